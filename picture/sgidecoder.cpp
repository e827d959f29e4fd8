/*
 * Turns an SGI picture into an RGB888 image, or tells only its size. Both entry points pass the
 * file through the same header check, so a header refused by one is refused by the other. Decoding
 * then moves past the header and either takes the rows as they lie or expands each into a buffer
 * that is cleared between rows. Both ways end in one routine that turns the picture upright,
 * narrows the samples and drops alpha. The image is allocated only after the rows are known to lie
 * inside the file.
 */
#include "picture/sgidecoder.h"

#include "picture/bytereader.h"

namespace {

constexpr quint32 Magic = 474;
constexpr qint64 HeaderBytes = 512;
constexpr quint32 Verbatim = 0;
constexpr quint32 RunLength = 1;
constexpr int MaxRunPixels = 127; // a count byte holds 7 bits

// Holds values that have passed the checks of readHeader(): height and channels are already 1
// where the dimension field says they do not count, so later code need not know the dimension.
struct Header
{
    quint32 storage = 0;
    int bytesPerSample = 0;
    qint64 width = 0;
    qint64 height = 0;
    int channels = 0;
};

Header readHeader(ByteReader &in, const QString &path)
{
    const auto magic = in.u16be();
    const auto storage = in.u8();
    const auto bytesPerSample = in.u8();
    const auto dimension = in.u16be();
    const auto width = in.u16be();
    const auto height = in.u16be();
    const auto channels = in.u16be();
    if (!magic || *magic != Magic)
        throw readError(path, QStringLiteral("not an SGI file"));
    // The fields are read in file order, so having the last one means that the earlier ones are
    // there too and may be dereferenced below.
    if (!channels || !in.seek(104))
        throw readError(path, QStringLiteral("truncated file"));
    const auto colourMap = in.u32be();
    if (!colourMap || in.size() < HeaderBytes)
        throw readError(path, QStringLiteral("truncated file"));
    if (*storage != Verbatim && *storage != RunLength)
        throw readError(path, QStringLiteral("unsupported SGI storage %1").arg(*storage));
    if (*bytesPerSample != 1 && *bytesPerSample != 2)
        throw readError(
            path, QStringLiteral("unsupported SGI sample size %1").arg(*bytesPerSample));
    if (*colourMap != 0)
        throw readError(path, QStringLiteral("unsupported SGI colour map %1").arg(*colourMap));
    // One dimension is a single row, two a single channel.
    Header header { *storage, int(*bytesPerSample), *width, *dimension == 1 ? 1 : qint64(*height),
        *dimension < 3 ? 1 : int(*channels) };
    if (*dimension < 1 || *dimension > 3)
        throw readError(path, QStringLiteral("invalid SGI dimension %1").arg(*dimension));
    // Tested after the dimension has had its say: a two-dimensional file passes whatever its
    // channels field holds, because 1 has replaced it.
    if (header.channels < 1 || header.channels > 4)
        throw readError(
            path, QStringLiteral("unsupported SGI channel count %1").arg(header.channels));
    checkPictureSize(path, header.width, header.height);
    return header;
}

// 2-byte samples are rounded to 8 bits.
uchar sampleAt(const uchar *samples, qint64 x, int bytesPerSample)
{
    if (bytesPerSample == 1)
        return samples[x];
    const quint32 value = (quint32(samples[2 * x]) << 8) | samples[2 * x + 1];
    // Dividing by 257 maps 65535 to 255 exactly, and adding 128 first rounds to the nearest: 128
    // gives 0, 129 gives 1.
    return uchar((value + 128) / 257);
}

// Puts one stored row of one channel into the picture; grey goes to all three colours.
void storeRow(
    QImage &image, const Header &header, int channel, qint64 storedRow, const uchar *samples)
{
    if (channel >= 3 || (header.channels < 3 && channel > 0))
        return; // alpha
    uchar *line = image.scanLine(int(header.height - 1 - storedRow));
    for (qint64 x = 0; x < header.width; ++x) {
        const uchar value = sampleAt(samples, x, header.bytesPerSample);
        if (header.channels < 3) {
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = value;
        } else {
            line[3 * x + channel] = value;
        }
    }
}

// A count with its top bit set copies that many samples; without it, repeats the next one; 0
// ends the row. Output past the row is dropped; a short row stays zero.
void expandRow(ByteReader &in, int bytesPerSample, uchar *out, qint64 outSamples)
{
    qint64 o = 0;
    while (o < outSamples) {
        // The count is as wide as a sample, but only its low 8 bits are used, also in 2-byte
        // files. Data that ends early ends the row without an error.
        const auto code = bytesPerSample == 1 ? in.u8() : in.u16be();
        if (!code)
            return;
        const qint64 count = *code & 0x7f;
        if (count == 0)
            return;
        const qint64 kept = qMin(count, outSamples - o);
        if (*code & 0x80) {
            // The full run must be present even when only part of it is kept: with 90 of 100
            // samples filled, a count of 127 takes 127 samples and copies 10.
            const uchar *literal = in.take(count * bytesPerSample);
            if (!literal)
                return;
            memcpy(out + o * bytesPerSample, literal, size_t(kept * bytesPerSample));
        } else {
            const uchar *value = in.take(bytesPerSample);
            if (!value)
                return;
            for (qint64 i = 0; i < kept; ++i)
                memcpy(out + (o + i) * bytesPerSample, value, size_t(bytesPerSample));
        }
        o += kept;
    }
}

QImage newPicture(const Header &header, const QString &path)
{
    QImage image(int(header.width), int(header.height), QImage::Format_RGB888);
    if (image.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    image.fill(Qt::black);
    return image;
}

QImage readVerbatim(ByteReader &in, const Header &header, const QString &path)
{
    const qint64 rowBytes = header.width * header.bytesPerSample;
    // The file must hold every row before the picture is made.
    if (header.channels * header.height * rowBytes > in.remaining())
        throw readError(path, QStringLiteral("truncated file"));
    QImage image = newPicture(header, path);
    // The size check above guarantees that take() has a full row each time. Alpha rows are taken
    // too and then ignored by storeRow().
    for (int c = 0; c < header.channels; ++c) {
        for (qint64 y = 0; y < header.height; ++y)
            storeRow(image, header, c, y, in.take(rowBytes));
    }
    return image;
}

QImage readRunLength(ByteReader &in, const Header &header, const QString &path)
{
    // A table of row starts, then one of row lengths, each row of each channel in turn. Rows
    // may share their data, so only each row's own place is checked: inside the file and long
    // enough to fill its row.
    const qint64 rows = header.channels * header.height;
    const uchar *starts = in.take(rows * 4);
    const uchar *lengths = in.take(rows * 4);
    if (!starts || !lengths)
        throw readError(path, QStringLiteral("truncated file"));
    ByteReader startTable(starts, rows * 4);
    ByteReader lengthTable(lengths, rows * 4);
    // The best packing is runs of 127, each a count and one value. A width of 300 needs (300 +
    // 126) / 127 = 3 runs, so at least 6 bytes, or 12 with 2-byte samples.
    const qint64 shortest =
        2 * header.bytesPerSample * ((header.width + MaxRunPixels - 1) / MaxRunPixels);
    QList<std::pair<qint64, qint64>> places;
    places.reserve(rows);
    for (qint64 row = 0; row < rows; ++row) {
        // Each table holds exactly four bytes a row, so these reads cannot run out. The 64-bit
        // types keep start + length from wrapping.
        const qint64 start = *startTable.u32be();
        const qint64 length = *lengthTable.u32be();
        if (start < HeaderBytes || start + length > in.size() || length < shortest)
            throw readError(path, QStringLiteral("damaged SGI file"));
        places.append({ start, length });
    }
    QImage image = newPicture(header, path);
    QByteArray buffer(header.width * header.bytesPerSample, '\0');
    auto *samples = reinterpret_cast<uchar *>(buffer.data());
    for (qint64 row = 0; row < rows; ++row) {
        ByteReader data = in;
        data.seek(places[row].first);
        ByteReader rowData(data.take(places[row].second), places[row].second);
        // Without this, a row that ends early would show the previous row's samples in its
        // remainder.
        buffer.fill('\0');
        expandRow(rowData, header.bytesPerSample, samples, header.width);
        // The tables run channel by channel: with a height of 100, entry 250 is channel 2, stored
        // row 50.
        storeRow(image, header, int(row / header.height), row % header.height, samples);
    }
    return image;
}

} // namespace

QSize sgiSize(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    return QSize(int(header.width), int(header.height));
}

QImage decodeSgi(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const Header header = readHeader(in, path);
    // Cannot fail, as readHeader() has refused files shorter than the header. Both readers expect
    // to start here, at the first row or the table of starts.
    in.seek(HeaderBytes);
    return header.storage == Verbatim ? readVerbatim(in, header, path)
                                      : readRunLength(in, header, path);
}
