#include "picture/orientation.h"

#include "picture/exiv2access.h"

#include <QFile>
#include <QTransform>

namespace {

int orientationIn(const Exiv2::ExifData &exif)
{
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (found == exif.end() || found->count() < 1)
        return 1;
    const long value = found->toLong();
    return value >= 1 && value <= 8 ? int(value) : 1;
}

// The TIFF-structured bytes of the first Exif APP1 segment, found by walking the marker
// segments before the first scan; empty when there is none.
QByteArray exifSegment(const QByteArray &jpeg)
{
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(jpeg.at(i)); };
    if (jpeg.size() < 4 || byteAt(0) != 0xff || byteAt(1) != 0xd8)
        return {};
    static const QByteArray exifHeader("Exif\0\0", 6);
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (byteAt(pos) != 0xff)
            return {};
        const unsigned char marker = byteAt(pos + 1);
        if (marker == 0xff) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) // the first scan or the end: no Exif before it
            return {};
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { // no length follows
            pos += 2;
            continue;
        }
        const qsizetype length = (qsizetype(byteAt(pos + 2)) << 8) | byteAt(pos + 3);
        if (length < 2 || pos + 2 + length > jpeg.size())
            return {};
        if (marker == 0xe1 && length - 2 > exifHeader.size()
            && jpeg.sliced(pos + 4, exifHeader.size()) == exifHeader) {
            return jpeg.sliced(pos + 4 + exifHeader.size(), length - 2 - exifHeader.size());
        }
        pos += 2 + length;
    }
    return {};
}

} // namespace

QByteArray jpegExifSegment(const QByteArray &jpeg)
{
    return exifSegment(jpeg);
}

int jpegOrientation(const QByteArray &jpeg)
{
    const QByteArray exif = exifSegment(jpeg);
    if (exif.isEmpty())
        return 1;
    prepareExiv2();
    try {
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte *>(exif.constData()),
            static_cast<uint32_t>(exif.size()));
        return orientationIn(data);
    } catch (...) {
        return 1; // a damaged segment leaves the picture as stored
    }
}

int fileOrientation(const QString &path)
{
    prepareExiv2();
    try {
        QFile file(path);
        const auto image = openMapped(file);
        if (!image)
            return 1;
        image->readMetadata();
        return orientationIn(image->exifData());
    } catch (...) {
        return 1;
    }
}

bool orientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize orientedSize(QSize stored, int orientation)
{
    return orientationSwapsSides(orientation) ? stored.transposed() : stored;
}

QImage applyOrientation(const QImage &image, int orientation)
{
    // Quarter turns through QTransform take Qt's exact rotation of whole pixels; in Qt's
    // coordinates, with y pointing down, a positive angle turns clockwise.
    const auto turned = [&](qreal degrees) {
        return image.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5: // transpose: the top left stays
        return turned(90).mirrored(true, false);
    case 6:
        return turned(90);
    case 7: // transverse: the top left goes to the bottom right
        return turned(90).mirrored(false, true);
    case 8:
        return turned(270);
    default:
        return image;
    }
}
