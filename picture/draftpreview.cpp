#include "picture/draftpreview.h"

#include "picture/colorprofile.h"
#include "picture/exiv2access.h"
#include "picture/jpegcodec.h"
#include "picture/jpegpicture.h"
#include "picture/orientation.h"
#include "picture/pictureformats.h"
#include "picture/pngprofile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

// Proportions within 1 % of each other.
bool sameAspect(QSize preview, QSize picture)
{
    const qint64 across = qint64(preview.width()) * picture.height();
    const qint64 down = qint64(preview.height()) * picture.width();
    return std::abs(across - down) * 100 <= down;
}

// At least the thumbnail's size: the preview's longer side reaches the needed one's, and its
// shorter side within the 1 % its proportions may differ by.
bool largeEnough(QSize preview, QSize needed)
{
    const int longSide = std::max(needed.width(), needed.height());
    return std::max(preview.width(), preview.height()) >= longSide
        && std::min(preview.width(), preview.height()) * 101
        >= std::min(needed.width(), needed.height()) * 100;
}

bool fits(const QImage &image, QSize picture, const NeededSize &needed)
{
    return !image.isNull() && sameAspect(image.size(), picture)
        && largeEnough(image.size(), needed(picture));
}

// The IFD1 thumbnail of a JPEG's Exif segment, stored as the picture is: turned by the
// picture's orientation and converted from the picture's own ICC profile, which a camera
// applies to both.
std::optional<DraftPreview> exifThumbnail(
    const QString &path, Orientation orientation, const NeededSize &needed)
{
    const PictureHeader head = jpegPictureHeader(path);
    const QByteArray exif = jpegExifSegment(head.jpegHead);
    if (exif.isEmpty())
        return std::nullopt;
    QByteArray thumbnail;
    prepareExiv2();
    try {
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte *>(exif.constData()),
            static_cast<uint32_t>(exif.size()));
        const Exiv2::ExifThumbC reader(data);
        if (std::string(reader.mimeType()) != "image/jpeg")
            return std::nullopt;
        const Exiv2::DataBuf bytes = reader.copy();
        if (bytes.size_ <= 0)
            return std::nullopt;
        thumbnail = QByteArray(reinterpret_cast<const char *>(bytes.pData_), bytes.size_);
    } catch (...) {
        return std::nullopt;
    }
    const JpegHeader header = readJpegHeader(path, head.jpegHead);
    const int turn = orientation == Orientation::Upright ? jpegOrientation(head.jpegHead) : 1;
    QImage image = decodeJpeg(path, thumbnail, 1, header.iccProfile);
    if (image.isNull() || hasBlackBars(image))
        return std::nullopt;
    image = applyOrientation(image, turn);
    const QSize picture = orientedSize(header.size, turn);
    if (!fits(image, picture, needed))
        return std::nullopt;
    return DraftPreview { image, picture };
}

// The desktop's thumbnail of the file, when one was made from the file as it is now: the
// smallest of the large sizes that is large enough. It is upright already, so a picture shown
// as stored takes none.
std::optional<DraftPreview> sharedThumbnail(
    const QString &path, Orientation orientation, const NeededSize &needed)
{
    if (orientation != Orientation::Upright)
        return std::nullopt;
    const QFileInfo info(path);
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
    const qint64 modified = info.lastModified().toSecsSinceEpoch();
    std::optional<QSize> picture;
    const QDir folder(sharedThumbnailFolder());
    for (const char *size : { "large", "x-large", "xx-large" }) {
        const QString thumbnailPath = folder.filePath(QLatin1String(size) + u'/' + name);
        if (!QFileInfo::exists(thumbnailPath))
            continue;
        // The reader's own text() splits keys at their first colon, so the keys are read from
        // the image, which keeps them whole.
        QImage image = QImageReader(thumbnailPath, "png").read();
        bool whole = false;
        const qint64 thumbnailTime = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&whole);
        if (image.isNull() || image.text(QStringLiteral("Thumb::URI")).toUtf8() != uri || !whole
            || thumbnailTime != modified)
            continue;
        if (!picture)
            picture = readPictureSize(path, orientation);
        image = convertToSrgb(image, readPngIccProfile(thumbnailPath));
        if (fits(image, *picture, needed))
            return DraftPreview { image, *picture };
    }
    return std::nullopt;
}

// Near black, allowing for a JPEG's noise.
bool nearBlack(const uchar *rgb)
{
    constexpr int Darkest = 24;
    return rgb[0] <= Darkest && rgb[1] <= Darkest && rgb[2] <= Darkest;
}

// How many lines from the given edge are wholly near black.
int barDepth(const QImage &rgb, bool rows, bool fromEnd)
{
    const int lines = rows ? rgb.height() : rgb.width();
    const int length = rows ? rgb.width() : rgb.height();
    int depth = 0;
    for (; depth < lines / 2; ++depth) {
        const int line = fromEnd ? lines - 1 - depth : depth;
        for (int i = 0; i < length; ++i) {
            const int x = rows ? i : line;
            const int y = rows ? line : i;
            if (!nearBlack(rgb.constScanLine(y) + 3 * x))
                return depth;
        }
    }
    return depth;
}

} // namespace

std::optional<DraftPreview> readDraftPreview(
    const QString &path, Orientation orientation, const NeededSize &needed)
{
    try {
        const std::optional<PictureFamily> family = familyForPath(path);
        if (family == PictureFamily::Jpeg) {
            if (std::optional<DraftPreview> preview = exifThumbnail(path, orientation, needed))
                return preview;
        }
        return sharedThumbnail(path, orientation, needed);
    } catch (...) {
        return std::nullopt;
    }
}

QString sharedThumbnailFolder()
{
    // Only an absolute path counts, as the XDG base directories say.
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base =
        QDir::isAbsolutePath(cache) ? cache : QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

bool hasBlackBars(const QImage &image)
{
    // A bar is at least two lines deep on each side, and leaves the picture between them.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    constexpr int Deepest = 2;
    const auto barred = [&](bool rows) {
        const int top = barDepth(rgb, rows, false);
        const int bottom = barDepth(rgb, rows, true);
        const int lines = rows ? rgb.height() : rgb.width();
        return top >= Deepest && bottom >= Deepest && top + bottom < lines;
    };
    return !rgb.isNull() && (barred(true) || barred(false));
}
