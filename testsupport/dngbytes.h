#pragma once

#include "testsupport/formatbytes.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <utility>

// A minimal DNG, as cameras and converters write them: a little-endian TIFF whose first
// directory holds a JPEG preview (any JPEG bytes, or none) with the orientation tag, and whose
// sub-directory holds the raw data, an uncompressed RGGB mosaic sampled from the picture given,
// of 8 or 16 bits a sample. The colour matrix makes the camera's colours linear sRGB.

namespace dng {

struct Entry
{
    int tag;
    int type; // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL
    quint32 count;
    QByteArray value; // little-endian, count values of the type
};

inline QByteArray shorts(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += le16(v);
    return bytes;
}

inline QByteArray longs(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (quint32 v : values)
        bytes += le32(v);
    return bytes;
}

inline QByteArray rationals(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (double v : values)
        bytes += le32(quint32(qint32(qRound(v * 10000)))) + le32(10000);
    return bytes;
}

inline Entry shortEntry(int tag, int value)
{
    return { tag, 3, 1, shorts({ value }) };
}

inline Entry longEntry(int tag, quint32 value)
{
    return { tag, 4, 1, longs({ value }) };
}

inline Entry asciiEntry(int tag, const QByteArray &text)
{
    return { tag, 2, quint32(text.size() + 1), text + '\0' };
}

inline int typeSize(int type)
{
    switch (type) {
    case 3:
        return 2;
    case 4:
        return 4;
    case 5:
    case 10:
        return 8;
    default:
        return 1;
    }
}

// Appends a directory at the end of file (word-aligned), its large values after it; entries
// must come sorted by tag. Returns the directory's offset.
inline quint32 appendDirectory(QByteArray &file, const QList<Entry> &entries)
{
    if (file.size() % 2)
        file += '\0';
    const quint32 at = quint32(file.size());
    quint32 extra = at + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray directory = le16(int(entries.size()));
    QByteArray values;
    for (const Entry &entry : entries) {
        directory += le16(entry.tag) + le16(entry.type) + le32(entry.count);
        if (entry.value.size() <= 4) {
            directory += entry.value.leftJustified(4, '\0');
        } else {
            directory += le32(extra + quint32(values.size()));
            values += entry.value;
            if (values.size() % 2)
                values += '\0';
        }
    }
    directory += le32(0);
    file += directory + values;
    return at;
}

} // namespace dng

inline QByteArray dngFile(const QImage &picture, const QByteArray &previewJpeg, QSize previewSize,
    int orientation, int bitsPerSample = 16)
{
    using namespace dng;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const int maximum = bitsPerSample == 8 ? 255 : 65535;
    QByteArray mosaic;
    mosaic.reserve(qsizetype(width) * height * (bitsPerSample / 8));
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // RGGB: red on even rows and columns, blue on odd ones, green elsewhere.
            const int channel = (y % 2) + (x % 2);
            const int sample = row[3 * x + (channel == 0 ? 0 : channel == 2 ? 2 : 1)];
            if (bitsPerSample == 8)
                mosaic += char(sample);
            else
                mosaic += le16(sample * 257);
        }
    }

    QByteArray file = QByteArray("II") + le16(42) + le32(8);
    const quint32 previewAt = quint32(file.size());
    file += previewJpeg;
    if (file.size() % 2)
        file += '\0';
    const quint32 mosaicAt = quint32(file.size());
    file += mosaic;

    const quint32 rawDirectory = appendDirectory(file,
        { longEntry(254, 0), longEntry(256, quint32(width)), longEntry(257, quint32(height)),
            shortEntry(258, bitsPerSample), shortEntry(259, 1), shortEntry(262, 32803),
            longEntry(273, mosaicAt), shortEntry(277, 1), longEntry(278, quint32(height)),
            longEntry(279, quint32(mosaic.size())), shortEntry(284, 1),
            { 33421, 3, 2, shorts({ 2, 2 }) }, { 33422, 1, 4, QByteArray("\0\1\1\2", 4) },
            longEntry(50717, quint32(maximum)) });

    // The first directory must sit where the header points: it is written last and the
    // header's offset is patched.
    QList<Entry> first;
    const bool preview = !previewJpeg.isEmpty();
    first << longEntry(254, 1);
    if (preview) {
        first << longEntry(256, quint32(previewSize.width()))
              << longEntry(257, quint32(previewSize.height()))
              << Entry { 258, 3, 3, shorts({ 8, 8, 8 }) } << shortEntry(259, 7)
              << shortEntry(262, 6);
    }
    first << asciiEntry(271, "Vistrel") << asciiEntry(272, "Test camera");
    if (preview)
        first << longEntry(273, previewAt);
    first << shortEntry(274, orientation);
    if (preview) {
        first << shortEntry(277, 3) << longEntry(278, quint32(previewSize.height()))
              << longEntry(279, quint32(previewJpeg.size())) << shortEntry(284, 1);
    }
    first << longEntry(330, rawDirectory) << Entry { 50706, 1, 4, QByteArray("\1\4\0\0", 4) }
          << asciiEntry(50708, "Vistrel Test camera")
          << Entry { 50721, 10, 9,
                 rationals({ 3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040,
                     1.0570 }) }
          << Entry { 50728, 5, 3, rationals({ 1, 1, 1 }) } << shortEntry(50778, 21);
    const quint32 firstAt = appendDirectory(file, first);
    const QByteArray offset = le32(firstAt);
    file.replace(4, 4, offset);
    return file;
}
