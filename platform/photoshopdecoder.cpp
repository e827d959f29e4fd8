/*
 * Reads the size or the flattened picture of an 8BPS file through a forward-only walk of the
 * mapped bytes. A size query stops after the header, so it can succeed for a colour mode or depth
 * that decoding refuses. Decoding goes on past the colour table, resources and layers, in file
 * order, to the picture data, which is stored channel by channel. Raw or unpacked, that data ends
 * up addressed as equal planes, from which each colour mode builds its own QImage.
 */
#include "platform/photoshopdecoder.h"

#include "platform/bytereader.h"

#include <QList>

#include <array>

namespace {

// The values are the mode numbers stored in the file, so they must not be renumbered.
enum Mode { Bitmap = 0, Greyscale = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Duotone = 8 };

struct Header
{
    // Counts every stored channel, including extras such as alpha, so it can exceed what the
    // colour mode needs.
    int channels = 0;
    // Wide enough for the file's unsigned 32-bit sizes, so a huge value reaches checkPictureSize
    // without turning negative.
    qint64 width = 0;
    qint64 height = 0;
    int depth = 0;
    int mode = 0;
};

Header readHeader(ByteReader &in, const QString &path)
{
    const uchar *signature = in.take(4);
    if (!signature || QByteArray(reinterpret_cast<const char *>(signature), 4) != "8BPS")
        throw readError(path, QStringLiteral("not a Photoshop file"));
    const auto version = in.u16be();
    if (!version)
        throw readError(path, QStringLiteral("truncated file"));
    if (*version == 2)
        throw readError(path, QStringLiteral("large document format (PSB) is not supported"));
    if (*version != 1)
        throw readError(path, QStringLiteral("unsupported Photoshop version %1").arg(*version));
    in.skip(6);
    const auto channels = in.u16be();
    const auto height = in.u32be();
    const auto width = in.u32be();
    const auto depth = in.u16be();
    const auto mode = in.u16be();
    // Testing the last field covers them all: a four-byte read fails with at most three bytes
    // left, too few for depth and mode together.
    if (!mode)
        throw readError(path, QStringLiteral("truncated file"));
    Header header { int(*channels), *width, *height, int(*depth), int(*mode) };
    if (header.channels < 1 || header.channels > 56)
        throw readError(path, QStringLiteral("invalid channel count %1").arg(header.channels));
    checkPictureSize(path, header.width, header.height);
    return header;
}

int neededChannels(const Header &header, const QString &path)
{
    int needed = 0;
    switch (header.mode) {
    case Bitmap:
        if (header.depth != 1)
            throw readError(path, QStringLiteral("invalid bitmap depth %1").arg(header.depth));
        // Needs no channel check, since readHeader already insists on at least one.
        return 1;
    case Greyscale:
    case Duotone: // the duotone inks are not drawn; their data is a greyscale picture
    case Indexed:
        needed = 1;
        break;
    case Rgb:
        needed = 3;
        break;
    case Cmyk:
        needed = 4;
        break;
    default:
        throw readError(
            path, QStringLiteral("unsupported Photoshop colour mode %1").arg(header.mode));
    }
    if (header.depth != 8 && header.depth != 16)
        throw readError(path, QStringLiteral("unsupported Photoshop depth %1").arg(header.depth));
    if (header.mode == Indexed && header.depth != 8)
        throw readError(path, QStringLiteral("invalid indexed depth %1").arg(header.depth));
    if (header.channels < needed)
        throw readError(path, QStringLiteral("too few channels for its colour mode"));
    return needed;
}

// A section that starts with its 32-bit length; returns its start.
const uchar *section(ByteReader &in, const QString &path, quint32 *length)
{
    const auto size = in.u32be();
    const uchar *data = size ? in.take(*size) : nullptr;
    // A zero length is a valid empty section, for which a null start is accepted; callers must
    // look at the length before using the pointer.
    if (!data && (!size || *size != 0))
        throw readError(path, QStringLiteral("truncated file"));
    *length = *size;
    return data;
}

// PackBits: a count n below 128 copies n + 1 bytes, above 128 repeats the next byte 257 - n
// times, 128 does nothing. Output beyond the row is dropped; a short row stays zero.
void unpackBits(const uchar *in, qint64 inSize, uchar *out, qint64 outSize)
{
    qint64 i = 0, o = 0;
    while (i < inSize && o < outSize) {
        const int n = in[i++];
        if (n < 128) {
            // Bounded by both the input left and the room in the row. The input position still
            // moves by the full n + 1, which ends the loop when the run was cut short.
            const qint64 count = qMin<qint64>(qMin<qint64>(n + 1, inSize - i), outSize - o);
            memcpy(out + o, in + i, size_t(count));
            i += n + 1;
            o += count;
        } else if (n > 128) {
            if (i >= inSize)
                break;
            // For example, n = 254 writes the next byte three times.
            const qint64 count = qMin<qint64>(257 - n, outSize - o);
            memset(out + o, in[i++], size_t(count));
            o += count;
        }
    }
}

} // namespace

QSize photoshopSize(const QString &path)
{
    const MappedFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    return QSize(int(header.width), int(header.height));
}

QImage decodePhotoshop(const QString &path)
{
    const MappedFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    const int needed = neededChannels(header, path);

    quint32 colourLength = 0;
    // Kept as a pointer into the mapping and checked for size only when the mode is indexed; the
    // section must be read in any mode to reach the ones behind it.
    const uchar *colourData = section(in, path, &colourLength);
    quint32 skipped = 0;
    section(in, path, &skipped); // image resources
    section(in, path, &skipped); // layers and masks

    const auto compression = in.u16be();
    if (!compression)
        throw readError(path, QStringLiteral("truncated file"));
    if (*compression > 1)
        throw readError(
            path, QStringLiteral("unsupported Photoshop compression %1").arg(*compression));

    const int width = int(header.width);
    const int height = int(header.height);
    // One-bit rows are padded to whole bytes: 10 pixels take 2 bytes, while 10 samples of 16 bits
    // take 20.
    const qint64 rowBytes =
        header.depth == 1 ? (header.width + 7) / 8 : header.width * (header.depth / 8);
    // Planes of the needed channels, one after another, each height rows of rowBytes.
    const qint64 planeBytes = rowBytes * header.height;
    QByteArray planes;
    if (*compression == 0) {
        const uchar *raw = in.take(planeBytes * needed);
        if (!raw)
            throw readError(path, QStringLiteral("truncated file"));
        // Borrows the mapped bytes without copying, so file must outlive planes; the images below
        // copy their pixels out.
        planes = QByteArray::fromRawData(reinterpret_cast<const char *>(raw), planeBytes * needed);
    } else {
        // One 16-bit compressed length per row of every channel, then the rows in that order.
        const uchar *counts = in.take(qint64(header.channels) * header.height * 2);
        if (!counts)
            throw readError(path, QStringLiteral("truncated file"));
        // Zero-filled because unpackBits may leave the end of a row, and a truncated file whole
        // rows, unwritten.
        planes = QByteArray(planeBytes * needed, '\0');
        if (planes.isNull())
            throw readError(path, QStringLiteral("not enough memory"));
        auto *out = reinterpret_cast<uchar *>(planes.data());
        for (qint64 row = 0; row < header.height * needed; ++row) {
            const qint64 length = (counts[2 * row] << 8) | counts[2 * row + 1];
            // A row cut off by the end of the file is still unpacked as far as it goes.
            const qint64 available = qMin(length, in.remaining());
            const uchar *packed = in.take(available);
            unpackBits(packed, available, out + row * rowBytes, rowBytes);
            if (available < length)
                break; // a truncated file keeps the rows it has
        }
    }
    const auto *data = reinterpret_cast<const uchar *>(planes.constData());
    const int step = header.depth / 8; // 16-bit samples: the first byte is the high one
    // Not for one-bit data, where step is 0; the bitmap branch returns before any use.
    auto sample = [&](int channel, int y, int x) {
        return data[channel * planeBytes + y * rowBytes + qint64(x) * step];
    };

    if (header.mode == Bitmap) {
        QImage image(width, height, QImage::Format_Mono);
        if (image.isNull())
            throw readError(path, QStringLiteral("not enough memory"));
        image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) }); // 1 is black ink
        // Copied row by row because QImage pads its lines to four bytes, while the file's rows are
        // only byte-aligned.
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), data + y * rowBytes, size_t(rowBytes));
        return image;
    }
    if (header.mode == Indexed) {
        if (colourLength < 768)
            throw readError(path, QStringLiteral("indexed picture without its colour table"));
        QImage image(width, height, QImage::Format_Indexed8);
        if (image.isNull())
            throw readError(path, QStringLiteral("not enough memory"));
        QList<QRgb> table(256);
        // The table is stored as 256 reds, then 256 greens, then 256 blues, hence the 768 bytes
        // required above.
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(colourData[i], colourData[256 + i], colourData[512 + i]);
        image.setColorTable(table);
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), data + y * rowBytes, size_t(width));
        return image;
    }
    if (header.mode == Greyscale || header.mode == Duotone) {
        QImage image(width, height, QImage::Format_Grayscale8);
        if (image.isNull())
            throw readError(path, QStringLiteral("not enough memory"));
        for (int y = 0; y < height; ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < width; ++x)
                line[x] = sample(0, y, x);
        }
        return image;
    }
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (header.mode == Rgb) {
                line[3 * x] = sample(0, y, x);
                line[3 * x + 1] = sample(1, y, x);
                line[3 * x + 2] = sample(2, y, x);
            } else {
                // Ink is stored inverted (255 is none), so each colour is (1 - ink) * (1 - black).
                const int k = sample(3, y, x);
                // Adding 127 rounds to the nearest value: samples of 128 and 128 give 16511 / 255,
                // which is 64.
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = uchar((sample(c, y, x) * k + 127) / 255);
            }
        }
    }
    return image;
}
