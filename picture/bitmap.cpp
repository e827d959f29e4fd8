/*
 * Makes, fills, tiles, frames and scales 24-bit bitmaps, and measures and paints text on them.
 * Scaling works in integers and in two passes: weight tables are built for columns and for rows,
 * source rows are stretched to the new width through a two-row cache, and the stretched rows are
 * summed by weight into each destination row. The cache relies on source rows being asked for from
 * top to bottom.
 */
#include "picture/bitmap.h"

#include "picture/muldiv.h"
#include "platform/usererror.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Filter weights are fixed point with 14 fraction bits; each destination pixel's weights sum
// to exactly One, so a 1:1 copy multiplies by One and comes back unchanged.
constexpr int WeightBits = 14;
constexpr quint32 One = 1u << WeightBits;
// The row pass keeps 8 fraction bits, so a column pass after it still rounds only once.
constexpr int RowShift = WeightBits - 8;
// Removes the row pass's 8 fraction bits together with the 14 of the column weights.
constexpr int ColumnShift = WeightBits + 8;

// For each destination index, the source indexes it covers and their weights. Destination
// pixel d covers source [d * src / dst, (d + 1) * src / dst); lengths are counted in units of
// 1 / dst source pixel, so every overlap is a whole number.
struct Taps
{
    // The source index of each destination pixel's first weight; its further weights belong to the
    // source indexes that follow.
    std::vector<int> first;
    std::vector<int> offset; // into weights; one more entry than destination pixels
    std::vector<quint32> weights;
};

// Both sizes must be positive. Going from 5 pixels to 2, destination 0 spans 0 to 5 in half pixels
// and overlaps sources 0, 1 and 2 by 2, 2 and 1. The weights round to 6554, 6554 and 3277, which
// add up to 16385, so the first of the largest drops to 6553 to make 16384.
Taps makeTaps(int sourceSize, int destinationSize)
{
    Taps taps;
    taps.first.resize(destinationSize);
    taps.offset.resize(destinationSize + 1);
    taps.weights.reserve(size_t(destinationSize) * (sourceSize / destinationSize + 2));
    for (int d = 0; d < destinationSize; ++d) {
        const qint64 low = qint64(d) * sourceSize;
        const qint64 high = low + sourceSize;
        const int firstSource = int(low / destinationSize);
        // The end of the span is exclusive. Without the -1, going from 4 pixels to 2 would give
        // destination 0 a third source pixel with no overlap.
        const int lastSource = int((high - 1) / destinationSize);
        taps.first[d] = firstSource;
        taps.offset[d] = int(taps.weights.size());
        qint64 sum = 0;
        size_t largest = taps.weights.size();
        for (int s = firstSource; s <= lastSource; ++s) {
            const qint64 overlap = std::min(high, qint64(s + 1) * destinationSize)
                - std::max(low, qint64(s) * destinationSize);
            // The overlaps of one destination pixel add up to sourceSize, so this is its share of
            // One, rounded to nearest.
            const auto weight = quint32((overlap * One + sourceSize / 2) / sourceSize);
            taps.weights.push_back(weight);
            sum += weight;
            if (weight > taps.weights[largest])
                largest = taps.weights.size() - 1;
        }
        // Rounding may leave the sum a unit or two off One; the largest weight absorbs it.
        taps.weights[largest] = quint32(qint64(taps.weights[largest]) + qint64(One) - sum);
    }
    taps.offset[destinationSize] = int(taps.weights.size());
    return taps;
}

struct Rgb888Pixels
{
    static void read(const uchar *row, int x, quint32 &r, quint32 &g, quint32 &b)
    {
        const uchar *p = row + 3 * x;
        r = p[0];
        g = p[1];
        b = p[2];
    }
};

struct Rgb32Pixels // alpha is ignored: the stretch is a plain copy
{
    static void read(const uchar *row, int x, quint32 &r, quint32 &g, quint32 &b)
    {
        // A QRgb is one native 32-bit value, so the channels come out right whatever the machine's
        // byte order.
        const QRgb pixel = reinterpret_cast<const QRgb *>(row)[x];
        r = quint32(qRed(pixel));
        g = quint32(qGreen(pixel));
        b = quint32(qBlue(pixel));
    }
};

template <typename Pixels> void stretchRow(const uchar *source, const Taps &taps, quint16 *out)
{
    const int width = int(taps.first.size());
    for (int d = 0; d < width; ++d) {
        quint32 red = 0, green = 0, blue = 0;
        const int begin = taps.offset[d];
        const int end = taps.offset[d + 1];
        int s = taps.first[d];
        for (int k = begin; k < end; ++k, ++s) {
            quint32 r, g, b;
            Pixels::read(source, s, r, g, b);
            const quint32 weight = taps.weights[k];
            red += weight * r;
            green += weight * g;
            blue += weight * b;
        }
        constexpr quint32 rounding = 1u << (RowShift - 1);
        // Weights that sum to One keep the total within 255 * 16384, which shifts down to 65280
        // and fits 16 bits.
        out[3 * d] = quint16((red + rounding) >> RowShift);
        out[3 * d + 1] = quint16((green + rounding) >> RowShift);
        out[3 * d + 2] = quint16((blue + rounding) >> RowShift);
    }
}

// Row-stretched source rows, kept for the next destination row: when shrinking, neighbouring
// destination rows share at most one source row; when enlarging, at most two.
class RowCache
{
public:
    RowCache(const QImage &source, const Taps &columnTaps)
        : m_source(source)
        , m_taps(columnTaps)
    {
        for (Slot &slot : m_slots)
            slot.values.resize(3 * columnTaps.first.size());
    }

    // Returns three values per destination pixel, stretching the source row unless a slot still
    // holds it. The pointer is good until that slot is refilled, so use a row before asking for
    // further ones.
    const quint16 *row(int y)
    {
        for (const Slot &slot : m_slots)
            if (slot.y == y)
                return slot.values.data();
        // Requests come in ascending order, so the slot with the smaller row number is the one no
        // longer needed.
        Slot &slot = m_slots[0].y < m_slots[1].y ? m_slots[0] : m_slots[1];
        slot.y = y;
        const uchar *line = m_source.constScanLine(y);
        if (m_source.format() == QImage::Format_RGB888)
            stretchRow<Rgb888Pixels>(line, m_taps, slot.values.data());
        else
            stretchRow<Rgb32Pixels>(line, m_taps, slot.values.data());
        return slot.values.data();
    }

private:
    struct Slot
    {
        // No source row is -1, so an empty slot never matches, and it is refilled before one that
        // holds a row.
        int y = -1;
        std::vector<quint16> values;
    };
    const QImage &m_source;
    const Taps &m_taps;
    Slot m_slots[2];
};

QImage asRgb888(const QImage &image)
{
    return image.format() == QImage::Format_RGB888 ? image
                                                   : image.convertToFormat(QImage::Format_RGB888);
}

const QImage &referenceDevice()
{
    // Text is measured on the same kind of device it is drawn on.
    static const QImage device(1, 1, QImage::Format_RGB888);
    return device;
}

} // namespace

QImage newBitmap(int width, int height, const QColor &color)
{
    QImage bitmap(width, height, QImage::Format_RGB888);
    // QImage reports a failed allocation, and also a width or height of zero, as a null image
    // instead of throwing.
    if (bitmap.isNull())
        throw UserError(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                            .arg(width)
                            .arg(height));
    bitmap.fill(color);
    return bitmap;
}

QImage toBitmap24(const QImage &picture)
{
    if (!picture.hasAlphaChannel())
        return asRgb888(picture);
    // Painting over white mixes partly transparent pixels with it: black at half opacity comes out
    // mid grey.
    QImage bitmap = newBitmap(picture.width(), picture.height());
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    return bitmap;
}

void fillBitmap(QImage &bitmap, const QColor &color)
{
    bitmap.fill(color);
}

void tileBitmap(QImage &bitmap, const QImage &tile, int firstRow)
{
    Q_ASSERT(bitmap.format() == QImage::Format_RGB888);
    if (tile.isNull() || bitmap.isNull())
        return;
    const QImage pattern = asRgb888(tile);
    const int rowBytes = 3 * bitmap.width();
    const int tileBytes = 3 * pattern.width();
    for (int y = 0; y < bitmap.height(); ++y) {
        // With a tile 10 rows high and firstRow 25, row 0 takes tile row 5, so strips painted
        // separately join up. firstRow must not be negative, as the remainder would be too.
        const uchar *from = pattern.constScanLine((firstRow + y) % pattern.height());
        uchar *to = bitmap.scanLine(y);
        // The last copy in a row is cut to fit: 300 bytes with a tile of 192 take 192 and then
        // 108.
        for (int x = 0; x < rowBytes; x += tileBytes)
            std::memcpy(to + x, from, size_t(std::min(tileBytes, rowBytes - x)));
    }
}

void frameBitmap(QImage &bitmap, const QColor &color)
{
    const int right = bitmap.width() - 1;
    const int bottom = bitmap.height() - 1;
    if (right < 0 || bottom < 0)
        return;
    const QRgb rgb = color.rgb();
    for (int x = 0; x <= right; ++x) {
        bitmap.setPixel(x, 0, rgb);
        bitmap.setPixel(x, bottom, rgb);
    }
    for (int y = 0; y <= bottom; ++y) {
        bitmap.setPixel(0, y, rgb);
        bitmap.setPixel(right, y, rgb);
    }
}

int characterHeight(const QFont &font)
{
    // A font set by point size reports a pixel size of -1. Its points, rounded to a whole number,
    // are then converted at 72 to the inch: 12 points at 96 dpi make 16 pixels.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return mulDivRounded(qRound(font.pointSizeF()), referenceDevice().logicalDpiY(), 72);
}

int textWidth(const QString &text, const QFont &font)
{
    const QImage &device = referenceDevice();
    return QFontMetrics(font, &device).horizontalAdvance(text);
}

void drawText(
    QImage &bitmap, QPoint topLeft, const QString &text, const QFont &font, const QColor &color)
{
    if (bitmap.isNull() || text.isEmpty())
        return;
    QPainter painter(&bitmap);
    painter.setFont(font);
    painter.setPen(color);
    painter.setBackgroundMode(Qt::TransparentMode);
    // QPainter places text by its baseline, so the ascent is added to get there from the top of
    // the line.
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent()), text);
}

void copyBitmapAt(QImage &destination, const QImage &source, QPoint topLeft)
{
    Q_ASSERT(destination.format() == QImage::Format_RGB888);
    const QRect target = QRect(topLeft, source.size()).intersected(destination.rect());
    if (target.isEmpty())
        return;
    const QImage pixels = asRgb888(source);
    // Clipping on the left or top skips that much of the source: at x = -5, copying starts with
    // source column 5.
    const int sourceX = target.x() - topLeft.x();
    const int sourceY = target.y() - topLeft.y();
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(destination.scanLine(target.y() + y) + 3 * target.x(),
            pixels.constScanLine(sourceY + y) + 3 * sourceX, size_t(3 * target.width()));
}

void areaAverageScale(const QImage &source, QImage &destination)
{
    Q_ASSERT(destination.format() == QImage::Format_RGB888);
    if (source.isNull() || destination.isNull())
        return;
    // These formats have a pixel reader above; others are converted first.
    const bool direct = source.format() == QImage::Format_RGB888
        || source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? source : asRgb888(source);

    const int width = destination.width();
    const Taps columnTaps = makeTaps(pixels.width(), width);
    const Taps rowTaps = makeTaps(pixels.height(), destination.height());
    RowCache rows(pixels, columnTaps);
    // 32 bits are enough: row values reach 65280 and the weights sum to 16384, so a sum stays at
    // or below 1069547520, which shifts down to 255.
    std::vector<quint32> sums(3 * size_t(width));
    constexpr quint32 rounding = 1u << (ColumnShift - 1);
    for (int y = 0; y < destination.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        int sourceY = rowTaps.first[y];
        for (int k = rowTaps.offset[y]; k < rowTaps.offset[y + 1]; ++k, ++sourceY) {
            const quint16 *row = rows.row(sourceY);
            const quint32 weight = rowTaps.weights[k];
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += weight * row[i];
        }
        uchar *out = destination.scanLine(y);
        for (size_t i = 0; i < sums.size(); ++i)
            out[i] = uchar((sums[i] + rounding) >> ColumnShift);
    }
}
