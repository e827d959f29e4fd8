#include "picture/photoshopdecoder.h"

#include "picture/bytereader.h"

#include <QList>

#include <array>

namespace {

enum Mode { Bitmap = 0, Greyscale = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Duotone = 8 };

struct Header
{
    int channels = 0;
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
            const qint64 count = qMin<qint64>(qMin<qint64>(n + 1, inSize - i), outSize - o);
            memcpy(out + o, in + i, size_t(count));
            i += n + 1;
            o += count;
        } else if (n > 128) {
            if (i >= inSize)
                break;
            const qint64 count = qMin<qint64>(257 - n, outSize - o);
            memset(out + o, in[i++], size_t(count));
            o += count;
        }
    }
}

// CMYK is kept as four bytes a pixel until applyBlackInk() converts it.
QImage::Format pictureFormat(int mode)
{
    switch (mode) {
    case Bitmap:
        return QImage::Format_Mono;
    case Indexed:
        return QImage::Format_Indexed8;
    case Greyscale:
    case Duotone:
        return QImage::Format_Grayscale8;
    case Cmyk:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_RGB888;
    }
}

// The picture before its rows are read: no ink for CMYK, black otherwise.
QImage newPicture(const Header &header, const uchar *colourData, const QString &path)
{
    QImage image(int(header.width), int(header.height), pictureFormat(header.mode));
    if (image.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    image.fill(header.mode == Cmyk ? Qt::white : Qt::black);
    if (header.mode == Bitmap) {
        image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) }); // 1 is black ink
    } else if (header.mode == Indexed) {
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(colourData[i], colourData[256 + i], colourData[512 + i]);
        image.setColorTable(table);
    }
    return image;
}

qint64 rowBytes(const Header &header)
{
    return header.depth == 1 ? (header.width + 7) / 8 : header.width * (header.depth / 8);
}

// Channels are stored one after another; each row goes straight to its place in the picture.
// Of 16-bit samples only the first (high) byte is kept.
void storeRow(QImage &image, const Header &header, int channel, int y, const uchar *row)
{
    uchar *line = image.scanLine(y);
    if (header.depth == 1) {
        memcpy(line, row, size_t(rowBytes(header)));
        return;
    }
    const int width = image.width();
    const int step = header.depth / 8;
    const int stride = image.depth() / 8;
    for (int x = 0; x < width; ++x)
        line[qint64(x) * stride + channel] = row[qint64(x) * step];
}

// Raw rows: the file must hold every row of the channels drawn before the picture is made, so a
// header alone cannot claim hundreds of megabytes.
void checkRawRows(const ByteReader &in, const Header &header, int channels, const QString &path)
{
    if (qint64(channels) * header.height * rowBytes(header) > in.remaining())
        throw readError(path, QStringLiteral("truncated file"));
}

// PackBits rows: the table of row lengths must be there, and each row drawn must be long enough
// to fill its row (a two-byte run gives at most 128 bytes), else the row could never be whole.
void checkPackBitsRows(
    const ByteReader &in, const Header &header, int channels, const QString &path)
{
    ByteReader counts = in;
    const qint64 shortest = 2 * ((rowBytes(header) + 127) / 128);
    for (qint64 row = 0; row < qint64(channels) * header.height; ++row) {
        const auto length = counts.u16be();
        if (!length)
            throw readError(path, QStringLiteral("truncated file"));
        if (*length < shortest)
            throw readError(path, QStringLiteral("damaged Photoshop file: a row is too short"));
    }
}

void readRawRows(
    ByteReader &in, const Header &header, int channels, QImage &image, const QString &path)
{
    const qint64 bytes = rowBytes(header);
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < image.height(); ++y) {
            const uchar *row = in.take(bytes);
            if (!row)
                throw readError(path, QStringLiteral("truncated file"));
            storeRow(image, header, c, y, row);
        }
    }
}

void readPackBitsRows(
    ByteReader &in, const Header &header, int channels, QImage &image, const QString &path)
{
    // One 16-bit compressed length per row of every channel, then the rows in that order.
    const uchar *counts = in.take(qint64(header.channels) * header.height * 2);
    if (!counts)
        throw readError(path, QStringLiteral("truncated file"));
    const qint64 bytes = rowBytes(header);
    QByteArray buffer(bytes, '\0');
    auto *row = reinterpret_cast<uchar *>(buffer.data());
    bool truncated = false;
    for (int c = 0; c < channels && !truncated; ++c) {
        for (int y = 0; y < image.height() && !truncated; ++y) {
            const qint64 index = qint64(c) * header.height + y;
            const qint64 length = (counts[2 * index] << 8) | counts[2 * index + 1];
            const qint64 available = qMin(length, in.remaining());
            buffer.fill('\0');
            unpackBits(in.take(available), available, row, bytes);
            storeRow(image, header, c, y, row);
            truncated = available < length; // a truncated file keeps the rows it has
        }
    }
}

// Ink is stored inverted (255 is none), so each colour is (1 - ink) * (1 - black).
void applyBlackInk(QImage &cmyk)
{
    const int width = cmyk.width();
    for (int y = 0; y < cmyk.height(); ++y) {
        uchar *line = cmyk.scanLine(y);
        for (int x = 0; x < width; ++x) {
            uchar *pixel = line + 4 * x;
            const int k = pixel[3];
            for (int c = 0; c < 3; ++c)
                pixel[c] = uchar((pixel[c] * k + 127) / 255);
            pixel[3] = 255;
        }
    }
}

} // namespace

QSize photoshopSize(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    return QSize(int(header.width), int(header.height));
}

QImage decodePhotoshop(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    const int needed = neededChannels(header, path);

    quint32 colourLength = 0;
    const uchar *colourData = section(in, path, &colourLength);
    quint32 skipped = 0;
    section(in, path, &skipped); // image resources
    section(in, path, &skipped); // layers and masks
    if (header.mode == Indexed && colourLength < 768)
        throw readError(path, QStringLiteral("indexed picture without its colour table"));

    const auto compression = in.u16be();
    if (!compression)
        throw readError(path, QStringLiteral("truncated file"));
    if (*compression > 1)
        throw readError(
            path, QStringLiteral("unsupported Photoshop compression %1").arg(*compression));

    if (*compression == 0)
        checkRawRows(in, header, needed, path);
    else
        checkPackBitsRows(in, header, needed, path);
    QImage image = newPicture(header, colourData, path);
    if (*compression == 0)
        readRawRows(in, header, needed, image, path);
    else
        readPackBitsRows(in, header, needed, image, path);
    if (header.mode == Cmyk)
        applyBlackInk(image);
    return image;
}
