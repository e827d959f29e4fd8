/*
 * Reads uncompressed 8-bit pictures from a file held in memory. Both entry points share the header
 * check, which leaves the reader at byte 32. The size query stops there, while decoding goes on to
 * a palette, or a grey ramp when there is none, and then to the pixel rows.
 */
#include "picture/autodeskdecoder.h"

#include "picture/bytereader.h"

#include <QList>

namespace {

constexpr quint32 Magic = 0x9119;
constexpr qint64 HeaderBytes = 32;
constexpr qint64 PaletteBytes = 768;

struct Header
{
    qint64 width = 0;
    qint64 height = 0;
};

Header readHeader(ByteReader &in, const QString &path)
{
    const auto magic = in.u16le();
    if (!magic || *magic != Magic)
        throw readError(path, QStringLiteral("not an Autodesk Animator file"));
    const auto width = in.u16le();
    const auto height = in.u16le();
    in.skip(4); // x and y offsets
    const auto depth = in.u8();
    const auto compression = in.u8();
    // The fields above end at byte 12, so a successful seek to byte 32 proves that each of them
    // was read and may be dereferenced.
    if (!compression || !in.seek(HeaderBytes))
        throw readError(path, QStringLiteral("truncated file"));
    if (*depth != 8)
        throw readError(path, QStringLiteral("unsupported Autodesk Animator depth %1").arg(*depth));
    if (*compression != 0)
        throw readError(
            path, QStringLiteral("unsupported Autodesk Animator compression %1").arg(*compression));
    checkPictureSize(path, *width, *height);
    return { *width, *height };
}

} // namespace

QSize autodeskSize(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    return QSize(int(header.width), int(header.height));
}

QImage decodeAutodesk(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    const qint64 pixelBytes = header.width * header.height;

    QList<QRgb> table(256);
    // The match must be exact: after the header, a 320 x 200 picture leaves 64000 bytes without a
    // palette and at least 64768 with one.
    if (in.remaining() == pixelBytes) {
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(i, i, i);
    } else {
        const uchar *palette = in.take(PaletteBytes);
        if (!palette)
            throw readError(path, QStringLiteral("truncated file"));
        // VGA values run 0..63; a palette with larger values was written with 8 bits.
        bool sixBit = true;
        for (int i = 0; i < PaletteBytes; ++i)
            sixBit = sixBit && palette[i] < 64;
        // Repeating the top bits at the bottom stretches 0..63 over 0..255: 63 becomes 252 | 3 =
        // 255, and 32 becomes 128 | 2 = 130.
        auto level = [sixBit](uchar v) { return sixBit ? (v << 2) | (v >> 4) : int(v); };
        for (int i = 0; i < 256; ++i)
            table[i] =
                qRgb(level(palette[3 * i]), level(palette[3 * i + 1]), level(palette[3 * i + 2]));
    }
    const uchar *pixels = in.take(pixelBytes);
    if (!pixels)
        throw readError(path, QStringLiteral("truncated file"));

    const int width = int(header.width);
    QImage image(width, int(header.height), QImage::Format_Indexed8);
    if (image.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    image.setColorTable(table);
    // QImage pads its rows to multiples of four bytes and the file does not, so the rows are
    // copied one by one.
    for (int y = 0; y < image.height(); ++y)
        memcpy(image.scanLine(y), pixels + qint64(y) * width, size_t(width));
    return image;
}
