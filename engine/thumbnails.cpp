/*
 * Turns picture files into thumbnails and JPEG copies. For a thumbnail the target size is worked
 * out first, so that the decoder can deliver a reduced picture, and the decoded pixels are then
 * averaged down, whole or cropped to a square; a picture that fails is replaced by the default
 * image together with a report. A copy is decoded in full, reduced on request, encoded in memory
 * and only then written. The functions share no state: everything passes through arguments and
 * results.
 */
#include "engine/thumbnails.h"

#include "picture/bitmap.h"
#include "picture/muldiv.h"
#include "platform/filewrite.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// UserError carries its message as a QString, so it is taken from there; what() of other
// exceptions is read in the local 8-bit encoding.
QString errorText(const std::exception &error)
{
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->text();
    return QString::fromLocal8Bit(error.what());
}

UserError tooNarrow(QSize picture)
{
    return UserError(
        QStringLiteral("A picture of %1 x %2 pixels is too long and narrow to be scaled")
            .arg(picture.width())
            .arg(picture.height()));
}

} // namespace

// Only images with an alpha channel are converted; others keep their format and share their
// pixels.
QImage opaqueBitmap(const QImage &image)
{
    return image.hasAlphaChannel() ? toBitmap24(image) : image;
}

// The longer side becomes exactly side, also by enlarging. The other may round to 0, which callers
// have to check.
QSize fitToSide(int width, int height, int side)
{
    if (height > width)
        return { mulDivRounded(width, side, height), side };
    return { side, mulDivRounded(height, side, width) };
}

int jpegScaleDenominator(QSize full, int targetWidth, int targetHeight)
{
    if (targetWidth <= 0 || targetHeight <= 0)
        throw tooNarrow(full);
    return jpegScaleFor(full, QSize(targetWidth, targetHeight));
}

// The checked form of fitToSide: a 600 x 2 picture at 127 would get height 0 and is refused.
QSize thumbnailSize(QSize picture, int maximumSide)
{
    const QSize size = fitToSide(picture.width(), picture.height(), maximumSide);
    if (size.isEmpty())
        throw tooNarrow(picture);
    return size;
}

QSize decodeSizeFor(QSize picture, int maximumSide, ThumbnailFit fit)
{
    // Computed for Fill too, so a picture too narrow to fit is refused in either mode.
    const QSize fitted = thumbnailSize(picture, maximumSide);
    if (fit == ThumbnailFit::Fit || picture.width() == picture.height())
        return fitted;
    const int width = picture.width();
    const int height = picture.height();
    // The product is taken in 64 bits, as a long side times maximumSide could overflow an int. For
    // 400 x 100 at 50 the result is 200, and the decode size 200 x 50.
    const qint64 longSide = width < height ? qint64(height) * maximumSide / width
                                           : qint64(width) * maximumSide / height;
    // A sliver of a panorama is not worth a decode larger than any picture may be.
    constexpr qint64 LargestSide = 32767;
    if (longSide > LargestSide)
        return fitted;
    return width < height ? QSize(maximumSide, mulDivRounded(height, maximumSide, width))
                          : QSize(mulDivRounded(width, maximumSide, height), maximumSide);
}

QImage shapedThumbnail(
    const QImage &decoded, QSize picture, int maximumSide, const ThumbnailShape &shape)
{
    const QSize decodeSize = decodeSizeFor(picture, maximumSide, shape.fit);
    // The second condition catches the pictures decodeSizeFor did not enlarge for cropping:
    // squares, overlong panoramas and shapes so nearly square that both sizes round alike.
    if (shape.fit == ThumbnailFit::Fit || decodeSize == thumbnailSize(picture, maximumSide)) {
        const QSize size = thumbnailSize(picture, maximumSide);
        QImage thumbnail = newBitmap(size.width(), size.height());
        areaAverageScale(decoded, thumbnail);
        return thumbnail;
    }
    // The largest square of the decoded pixels, as near the focus as the picture allows.
    const int side = std::min(decoded.width(), decoded.height());
    // With 200 decoded columns and a side of 50, focus 0.5 starts at 75 and focus 0.1 at -5, held
    // at 0. The upper bound cannot be negative, since side is the shorter of the two lengths.
    const auto start = [&](double focus, int length) {
        const int centred = int(std::lround(focus * length - side / 2.0));
        return std::clamp(centred, 0, length - side);
    };
    const QRect square(start(shape.focus.x(), decoded.width()),
        start(shape.focus.y(), decoded.height()), side, side);
    QImage thumbnail = newBitmap(maximumSide, maximumSide);
    areaAverageScale(decoded.copy(square), thumbnail);
    return thumbnail;
}

QImage makeThumbnail(
    Picture &picture, int maximumSide, QString *damage, const ThumbnailShape &shape)
{
    const QSize full(picture.width(), picture.height());
    const QSize size = decodeSizeFor(full, maximumSide, shape.fit);
    // Has to come before toImage, which decodes for this target. It changes the caller's picture.
    picture.setTargetSize(size.width(), size.height());
    return shapedThumbnail(opaqueBitmap(picture.toImage(damage)), full, maximumSide, shape);
}

QImage placeholderThumbnail(int maximumSide)
{
    // Lighter than the frame drawn around every thumbnail, so the square still shows its edge.
    const QColor fill(160, 160, 160);
    const QColor cross(96, 96, 96);
    QImage image = newBitmap(maximumSide, maximumSide, fill);
    const int last = maximumSide - 1;
    // Draws both diagonals in one pass, from corner to corner.
    for (int i = 0; i <= last; ++i) {
        image.setPixelColor(i, i, cross);
        image.setPixelColor(last - i, i, cross);
    }
    return image;
}

// Here loadProblem tells why the listed picture failed, while error is set only if the default
// image fails as well.
Thumbnail defaultThumbnail(const QString &path, const std::exception &error, int maximumSide,
    const QString &defaultImagePath, Orientation orientation, ThumbnailFit fit)
{
    Thumbnail result;
    result.usedPath = path; // until the default image is read
    result.loadProblem = QStringLiteral("File loading problem: %1, %2").arg(path, errorText(error));
    try {
        Picture picture = Picture::load(defaultImagePath, orientation);
        // Set between loading and scaling: a default that loads but cannot be scaled is still
        // named as the path used.
        result.usedPath = defaultImagePath;
        result.image = makeThumbnail(picture, maximumSide, nullptr, { fit, { 0.5, 0.5 } });
    } catch (...) {
        result.image = QImage();
        result.error = std::current_exception();
    }
    return result;
}

Thumbnail loadThumbnail(const QString &path, int maximumSide, const QString &defaultImagePath,
    Orientation orientation, ThumbnailFit fit)
{
    // Optional, so that the picture can be made inside the try block and outlive it.
    std::optional<Picture> picture;
    try {
        picture = Picture::load(path, orientation);
    } catch (const std::exception &error) {
        return defaultThumbnail(path, error, maximumSide, defaultImagePath, orientation, fit);
    } catch (...) {
        // Something not derived from std::exception is no picture problem with a text to report,
        // so it is passed on in error and no default stands in.
        Thumbnail failed;
        failed.usedPath = path;
        failed.error = std::current_exception();
        return failed;
    }
    Thumbnail result;
    result.usedPath = path;
    try {
        result.image = makeThumbnail(*picture, maximumSide, &result.damage, { fit, { 0.5, 0.5 } });
    } catch (const std::exception &error) {
        // A header that reads is no promise that the pixels decode.
        return defaultThumbnail(path, error, maximumSide, defaultImagePath, orientation, fit);
    } catch (...) {
        result.image = QImage();
        result.error = std::current_exception();
    }
    return result;
}

QImage loadAsBitmap(const QString &path, Orientation orientation)
{
    std::optional<Picture> picture;
    try {
        picture = Picture::load(path, orientation);
    } catch (const std::exception &) {
        // Only loading is covered; an exception from toImage goes on to the caller.
        return {};
    }
    return toBitmap24(picture->toImage());
}

QSize reducedSize(QSize size, int maximumSide)
{
    const int width = size.width();
    const int height = size.height();
    // Never enlarges, and a maximum below 1 means no limit.
    if (maximumSide < 1 || (width <= maximumSide && height <= maximumSide))
        return size;
    const QSize reduced = width < height
        ? QSize(mulDivRounded(width, maximumSide, height), maximumSide)
        : QSize(maximumSide, mulDivRounded(height, maximumSide, width));
    // A side of 0 would leave a file that no decoder opens.
    return reduced.expandedTo(QSize(1, 1));
}

void refuseReplacingSource(const QString &source, const QString &destination)
{
    // A destination folder that holds the listed pictures would overwrite the originals.
    const QString sourceFile = QFileInfo(source).canonicalFilePath();
    // canonicalFilePath resolves links and is empty for a missing file. Without the isEmpty test,
    // a missing source and a missing destination would compare equal; this way the load reports
    // the source.
    if (!sourceFile.isEmpty() && sourceFile == QFileInfo(destination).canonicalFilePath())
        throw UserError(QStringLiteral("The copy of %1 would replace the picture itself: choose "
                                       "another destination folder.")
                            .arg(QDir::toNativeSeparators(source)));
}

QSize writeJpegCopy(const QString &source, const QString &destination, int maximumSide, bool reduce,
    Orientation orientation)
{
    refuseReplacingSource(source, destination);

    QImage bitmap;
    {
        // The inner block releases the picture before the scaling and encoding need memory of
        // their own.
        const Picture picture = Picture::load(source, orientation);
        bitmap = opaqueBitmap(picture.toImage()); // the stretch and the encoder take its format
    }
    if (reduce) {
        const QSize size = reducedSize(bitmap.size(), maximumSide);
        if (size != bitmap.size()) { // the same size would pass through unchanged
            QImage reduced = newBitmap(size.width(), size.height());
            areaAverageScale(bitmap, reduced);
            bitmap = reduced;
        }
    }
    // Taken before the bitmap is dropped below, which would leave a size of 0 x 0.
    const QSize written = bitmap.size();
    const QByteArray jpeg = encodeJpeg(bitmap, CopyQuality);
    bitmap = QImage();

    writeCopyFile(destination, jpeg);
    return written;
}

void writeCopyFile(const QString &destination, const QByteArray &jpeg)
{
    // Written whole or not at all, so a failed copy never damages an earlier copy; a link at
    // the copy's name is replaced, never written through to a file outside the folder.
    try {
        writeFileAtomically(destination, jpeg, std::nullopt, LinkAtTarget::Replace);
    } catch (const FileWriteError &error) {
        throw UserError(QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(destination), error.reason()));
    }
}

// Does not compare the two paths; refuseReplacingSource is the check for that. Only FileWriteError
// is turned into a UserError naming the destination.
void writeCopyOfFile(const QString &destination, const QString &source)
{
    try {
        writeFileCopyAtomically(destination, source, std::nullopt, LinkAtTarget::Replace);
    } catch (const FileWriteError &error) {
        throw UserError(QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(destination), error.reason()));
    }
}
