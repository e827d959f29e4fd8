#include "picture/picture.h"

#include "picture/colorprofile.h"
#include "picture/decoders.h"
#include "picture/heifdecoder.h"
#include "picture/jpegcodec.h"
#include "picture/magickdecoder.h"
#include "picture/orientation.h"
#include "picture/picturesource.h"
#include "picture/pngprofile.h"
#include "picture/rawdecoder.h"
#include "picture/readerror.h"
#include "platform/usererror.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

PictureFamily registeredFamily(const QString &path)
{
    const std::optional<PictureFamily> family = familyForPath(path);
    if (family)
        return *family;
    const QString extension = extensionOf(QFileInfo(path).fileName());
    if (extension.size() < 2)
        throw readError(
            path, QStringLiteral("no picture format is known for names without an extension"));
    throw readError(path,
        QStringLiteral("no picture format is registered for the extension \"%1\"").arg(extension));
}

// The same short reasons for every family, before any decoder sees the file.
void checkReadableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw readError(path, QStringLiteral("file not found"));
    if (info.isDir())
        throw readError(path, QStringLiteral("it is a folder, not a file"));
    if (info.size() == 0)
        throw readError(path, QStringLiteral("the file is empty"));
}

QByteArray readFile(const QString &path, qint64 maxSize = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw readError(path, file.errorString());
    QByteArray data = maxSize < 0 ? file.readAll() : file.read(maxSize);
    if (file.error() != QFileDevice::NoError)
        throw readError(path, file.errorString());
    return data;
}

// Qt refuses pictures over 128 MB decoded by default. The limit is raised once, for the whole
// process, to what MaxPicturePixels needs at four bytes a pixel; the size check before each
// read is what keeps to the pixel limit itself.
void raiseQtAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr qint64 MiB = 1024 * 1024;
        QImageReader::setAllocationLimit(int((MaxPicturePixels * 4 + MiB - 1) / MiB));
    });
}

QByteArray qtFormat(PictureFamily family, const QString &path)
{
    switch (family) {
    case PictureFamily::Bitmap:
        return "bmp"; // .rle and .dib files are bitmaps with a file header too
    case PictureFamily::Icon:
        return "ico";
    case PictureFamily::Png:
        return "png";
    case PictureFamily::Gif:
        return "gif";
    case PictureFamily::Tiff:
        return "tiff";
    case PictureFamily::PortableAnyMap:
        return extensionOf(path).mid(1).toLower().toLatin1(); // pbm, pgm or ppm
    case PictureFamily::WebP:
        return "webp";
    default:
        return {};
    }
}

bool readByQt(PictureFamily family)
{
    return family == PictureFamily::Bitmap || family == PictureFamily::Icon
        || family == PictureFamily::Png || family == PictureFamily::Gif
        || family == PictureFamily::Tiff || family == PictureFamily::PortableAnyMap
        || family == PictureFamily::WebP;
}

// Families whose decoder chooses what to decode once the target size is known.
std::optional<OpenedPicture> openDeferred(
    const QString &path, PictureFamily family, Orientation orientation)
{
    switch (family) {
    case PictureFamily::Heif:
    case PictureFamily::Avif:
        return openHeifPicture(path, orientation == Orientation::Upright);
    case PictureFamily::CameraRaw:
        return openRawPicture(path, orientation == Orientation::Upright);
    default:
        return std::nullopt;
    }
}

// The family's format is forced: the registered extension chooses the decoder, never the
// content, so PNG data named .bmp fails instead of loading by accident.
void openReader(QImageReader &reader, const QString &path, const QByteArray &format)
{
    raiseQtAllocationLimit();
    reader.setFileName(path);
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

QString qtReason(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::InvalidDataError:
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("damaged or not a %1 picture")
            .arg(QString::fromLatin1(reader.format()).toUpper());
    default:
        return reader.errorString();
    }
}

// Reads the current image of the reader after checking its size from the header.
QImage readChecked(QImageReader &reader, const QString &path)
{
    const QSize size = reader.size();
    if (size.isValid())
        checkPictureSize(path, size.width(), size.height());
    QImage image = reader.read();
    if (image.isNull())
        throw readError(path, qtReason(reader));
    return image;
}

QImage readWithQt(const QString &path, PictureFamily family)
{
    QImageReader reader;
    openReader(reader, path, qtFormat(family, path));
    return readChecked(reader, path);
}

// An icon file holds the same picture at several sizes; the largest makes the best thumbnail.
QImage readIcon(const QString &path)
{
    QImageReader reader;
    openReader(reader, path, "ico");
    QImage best = readChecked(reader, path);
    for (int i = 1; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QImage image = readChecked(reader, path);
        if (qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
            best = image;
    }
    return best;
}

// The ICC profile the file embeds. Qt's PNG reader also makes a colour space of the gAMA and
// cHRM chunks, which carry no profile: such pictures are taken as sRGB, as they always were.
QByteArray embeddedIccProfile(const QString &path, PictureFamily family, const QImage &image)
{
    if (family == PictureFamily::Png)
        return readPngIccProfile(path);
    return image.colorSpace().iccProfile();
}

bool isFax(const QString &path)
{
    return extensionOf(path).compare(QLatin1String(".fax"), Qt::CaseInsensitive) == 0;
}

// The whole picture on white, in 24 bits: transparent parts show the background they would
// have on the sheet.
QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_RGB888);
}

QSize jpegFileSize(const QString &path, Orientation orientation)
{
    // The markers before the first scan sit at the start; only a file with unusually large
    // metadata needs reading in full.
    constexpr qint64 HeadBytes = 256 * 1024;
    QByteArray head = readFile(path, HeadBytes);
    QSize size;
    if (head.size() < HeadBytes) {
        size = readJpegHeader(path, head).size;
    } else {
        try {
            size = readJpegHeader(path, head).size;
        } catch (const UserError &) {
            head = readFile(path);
            size = readJpegHeader(path, head).size;
        }
    }
    return orientation == Orientation::Upright ? orientedSize(size, jpegOrientation(head)) : size;
}

// The families whose orientation exiv2 reads from the file; a JPEG's comes from its data.
bool carriesFileOrientation(PictureFamily family)
{
    return family == PictureFamily::Tiff || family == PictureFamily::Png
        || family == PictureFamily::WebP;
}

} // namespace

Picture Picture::load(const QString &path, Orientation orientation)
{
    checkReadableFile(path);
    const PictureFamily family = registeredFamily(path);
    Picture picture;
    picture.m_path = path;
    if (family == PictureFamily::Jpeg) {
        picture.m_kind = PictureKind::Jpeg;
        picture.m_jpegData = readFile(path);
        const JpegHeader header = readJpegHeader(path, picture.m_jpegData);
        picture.m_size = header.size;
        picture.m_iccProfile = header.iccProfile;
        if (orientation == Orientation::Upright)
            picture.m_orientation = jpegOrientation(picture.m_jpegData);
        picture.m_size = orientedSize(picture.m_size, picture.m_orientation);
        return picture;
    }
    if (std::optional<OpenedPicture> opened = openDeferred(path, family, orientation)) {
        picture.m_size = opened->size;
        picture.m_orientation = opened->orientation;
        picture.m_iccProfile = opened->iccProfile;
        picture.m_source = opened->source;
        return picture;
    }
    if (family == PictureFamily::JpegXl) {
        int stored = 1;
        picture.m_image = decodeWithMagick(path, family, &stored, &picture.m_iccProfile);
        picture.m_size = picture.m_image.size();
        if (orientation == Orientation::Upright && stored > 1) {
            picture.m_orientation = stored;
            if (stored >= 5)
                picture.m_size.transpose();
        }
        return picture;
    }
    if (family == PictureFamily::Icon) {
        picture.m_kind = PictureKind::Icon;
        picture.m_image = readIcon(path);
    } else if (family == PictureFamily::Tiff && isFax(path)) {
        // A .fax file is either a TIFF fax or raw Group 3 data without any header.
        try {
            picture.m_image = readWithQt(path, family);
            picture.m_iccProfile = embeddedIccProfile(path, family, picture.m_image);
        } catch (const UserError &) {
            picture.m_image = decodeOtherFamily(path, family);
        }
    } else if (readByQt(family)) {
        picture.m_image = readWithQt(path, family);
        picture.m_iccProfile = embeddedIccProfile(path, family, picture.m_image);
    } else {
        if (family == PictureFamily::Metafile)
            picture.m_kind = PictureKind::Metafile;
        picture.m_image = decodeOtherFamily(path, family);
    }
    if (picture.m_image.isNull())
        throw readError(path, QStringLiteral("the picture has no pixels"));
    if (orientation == Orientation::Upright && carriesFileOrientation(family))
        picture.m_orientation = fileOrientation(path);
    picture.m_size = orientedSize(picture.m_image.size(), picture.m_orientation);
    return picture;
}

void Picture::setJpegScale(int denominator)
{
    Q_ASSERT(denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8);
    m_denominator = denominator >= 8 ? 8 : denominator >= 4 ? 4 : denominator >= 2 ? 2 : 1;
}

void Picture::setTargetSize(int width, int height)
{
    Q_ASSERT(width > 0 && height > 0);
    m_targetSize = QSize(width, height);
    if (m_kind == PictureKind::Jpeg)
        setJpegScale(jpegScaleFor(m_size, m_targetSize));
}

QImage Picture::toImage(QString *damage) const
{
    if (damage)
        damage->clear();
    QImage image;
    switch (m_kind) {
    case PictureKind::Jpeg:
        // Its rows are converted to sRGB as they are decoded, while they are in the cache.
        image = decodeJpeg(m_path, m_jpegData, m_denominator, m_iccProfile, damage);
        break;
    case PictureKind::Metafile:
    case PictureKind::Icon:
        image = onWhite(m_image);
        break;
    case PictureKind::Raster:
        // A deferred source is given the target as the picture is stored, before it is turned.
        image = m_source
            ? m_source->decode(m_orientation >= 5 ? m_targetSize.transposed() : m_targetSize)
            : m_image;
        break;
    }
    if (m_kind != PictureKind::Jpeg)
        image = convertToSrgb(image, m_iccProfile);
    // The last step, on the pixels as they are used (a reduced JPEG stays reduced): the turn
    // only moves them.
    return applyOrientation(image, m_orientation);
}

QSize readPictureSize(const QString &path, Orientation orientation)
{
    checkReadableFile(path);
    const PictureFamily family = registeredFamily(path);
    if (family == PictureFamily::Jpeg)
        return jpegFileSize(path, orientation);
    const bool upright = orientation == Orientation::Upright;
    if (family == PictureFamily::Heif || family == PictureFamily::Avif)
        return heifPictureSize(path, upright);
    if (family == PictureFamily::CameraRaw)
        return rawPictureSize(path, upright);
    if (family == PictureFamily::JpegXl) {
        int stored = 1;
        const QSize size = magickPictureSize(path, family, &stored);
        return upright && stored >= 5 ? size.transposed() : size;
    }
    if (readByQt(family) && family != PictureFamily::Icon) {
        QImageReader reader;
        openReader(reader, path, qtFormat(family, path));
        const QSize size = reader.size();
        if (size.isValid()) {
            checkPictureSize(path, size.width(), size.height());
            if (orientation == Orientation::Upright && carriesFileOrientation(family))
                return orientedSize(size, fileOrientation(path));
            return size;
        }
        // No size in the header that Qt can give: decoding tells the size or the reason.
        const Picture picture = Picture::load(path, orientation);
        return { picture.width(), picture.height() };
    }
    if (readByQt(family))
        return readIcon(path).size(); // icons are small; the chosen size needs them all read
    return otherFamilySize(path, family);
}

int jpegScaleFor(QSize full, QSize target)
{
    Q_ASSERT(target.width() > 0 && target.height() > 0);
    const double ratio =
        std::min(double(full.width()) / target.width(), double(full.height()) / target.height());
    const int whole = int(ratio);
    if (whole >= 8)
        return 8;
    if (whole >= 4)
        return 4;
    if (whole >= 2)
        return 2;
    return 1;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        throw UserError(QStringLiteral("Cannot write JPEG data: the picture is empty"));
    // libjpeg takes three 8-bit samples a pixel; a picture already in that format is passed
    // without a copy.
    return encodeJpegRgb888(onWhite(image), quality);
}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        throw UserError(QStringLiteral("Cannot write PNG data: the picture is empty"));
    QImage rgb = onWhite(image);
    // No colour chunk: the bytes depend on the pixels alone, as the JPEG's do.
    rgb.setColorSpace(QColorSpace());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(rgb))
        throw UserError(QStringLiteral("Cannot write PNG data: %1").arg(writer.errorString()));
    return bytes;
}
