#include "testsupport/orientedpictures.h"

#include "testsupport/formatbytes.h"
#include "testsupport/pictures.h"

#include <QPainter>

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor Blue(0, 0, 255);
const QColor Yellow(255, 255, 0);

// The CRC that closes every PNG chunk (ISO 3309, over the type and the data).
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

} // namespace

Quarters uprightQuarters()
{
    return { Red, Green, Blue, Yellow };
}

Quarters storedQuarters(int orientation)
{
    switch (orientation) {
    case 2: // mirrored left to right
        return { Green, Red, Yellow, Blue };
    case 3: // turned half round
        return { Yellow, Blue, Green, Red };
    case 4: // mirrored top to bottom
        return { Blue, Yellow, Red, Green };
    case 5: // the first row is the upright left column, top down
        return { Red, Blue, Green, Yellow };
    case 6: // the first row is the upright right column, top down
        return { Green, Yellow, Red, Blue };
    case 7: // the first row is the upright right column, bottom up
        return { Yellow, Green, Blue, Red };
    case 8: // the first row is the upright left column, bottom up
        return { Blue, Red, Yellow, Green };
    default:
        return uprightQuarters();
    }
}

QImage storedPicture(int orientation, QSize upright)
{
    const bool turned = orientation >= 5 && orientation <= 8;
    const QSize size = turned ? upright.transposed() : upright;
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    const Quarters quarters = storedQuarters(orientation);
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, quarters.topLeft);
    painter.fillRect(w, 0, w, h, quarters.topRight);
    painter.fillRect(0, h, w, h, quarters.bottomLeft);
    painter.fillRect(w, h, w, h, quarters.bottomRight);
    return image;
}

Quarters quartersOf(const QImage &image)
{
    const int left = image.width() / 4;
    const int right = image.width() * 3 / 4;
    const int top = image.height() / 4;
    const int bottom = image.height() * 3 / 4;
    return { image.pixelColor(left, top), image.pixelColor(right, top),
        image.pixelColor(left, bottom), image.pixelColor(right, bottom) };
}

bool quartersNear(const Quarters &actual, const Quarters &expected, int tolerance)
{
    return coloursNear(actual.topLeft, expected.topLeft, tolerance)
        && coloursNear(actual.topRight, expected.topRight, tolerance)
        && coloursNear(actual.bottomLeft, expected.bottomLeft, tolerance)
        && coloursNear(actual.bottomRight, expected.bottomRight, tolerance);
}

QString describeQuarters(const Quarters &quarters)
{
    return QStringLiteral("top %1 %2, bottom %3 %4")
        .arg(describeColour(quarters.topLeft), describeColour(quarters.topRight),
            describeColour(quarters.bottomLeft), describeColour(quarters.bottomRight));
}

QByteArray exifWithOrientation(int value)
{
    // Header, then one directory of one entry: tag 0x0112, type SHORT, one value, padded.
    return QByteArray("MM\0\x2a", 4) + be32(8) + be16(1) + be16(0x0112) + be16(3) + be32(1)
        + be16(value) + be16(0) + be32(0);
}

QByteArray jpegWithOrientation(const QByteArray &jpeg, int value)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifWithOrientation(value);
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(int(payload.size()) + 2) + payload
        + jpeg.mid(2);
}

QByteArray pngWithOrientation(const QByteArray &png, int value)
{
    return pngWithExif(png, exifWithOrientation(value));
}

namespace {

QByteArray withChunk(const QByteArray &png, const QByteArray &type, const QByteArray &data)
{
    // The signature (8 bytes) and the IHDR chunk (25 bytes) come first in every PNG.
    const qsizetype afterHeader = 8 + 25;
    const QByteArray typeAndData = type + data;
    const QByteArray chunk = be32(quint32(data.size())) + typeAndData + be32(pngCrc(typeAndData));
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

} // namespace

QByteArray pngWithExif(const QByteArray &png, const QByteArray &exif)
{
    return withChunk(png, "eXIf", exif);
}

QByteArray pngWithOrientationText(const QByteArray &png, int value)
{
    const QByteArray exif = QByteArray("Exif\0\0", 6) + exifWithOrientation(value);
    const QByteArray text = QByteArray("Raw profile type exif\0\nexif\n", 28)
        + QByteArray::number(exif.size()).rightJustified(8, ' ') + '\n' + exif.toHex() + '\n';
    return withChunk(png, "tEXt", text);
}

namespace {

QByteArray le24(quint32 value)
{
    return QByteArray(1, char(value & 0xff)) + char((value >> 8) & 0xff)
        + char((value >> 16) & 0xff);
}

QByteArray riffChunk(const QByteArray &fourCc, const QByteArray &data)
{
    QByteArray chunk = fourCc + le32(quint32(data.size())) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

} // namespace

QByteArray webpWithOrientation(const QByteArray &webp, QSize canvas, int value)
{
    // RIFF, size, WEBP, then the one image chunk of a simple file.
    const QByteArray image = webp.mid(12);
    constexpr char ExifFlag = 0x08;
    const QByteArray extended = QByteArray(1, ExifFlag) + QByteArray(3, '\0')
        + le24(quint32(canvas.width() - 1)) + le24(quint32(canvas.height() - 1));
    const QByteArray body = QByteArray("WEBP") + riffChunk("VP8X", extended) + image
        + riffChunk("EXIF", exifWithOrientation(value));
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

QByteArray orientedJpeg(int orientation, QSize upright)
{
    const QByteArray jpeg = encodedPicture(storedPicture(orientation, upright), "JPEG", 95);
    return orientation == 0 ? jpeg : jpegWithOrientation(jpeg, orientation);
}
