#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

// 24-bit bitmaps (QImage::Format_RGB888) and the drawing that the sheet and its thumbnails
// need. Nothing here blends: copies replace pixels, text paints only its glyphs.

// A white bitmap. Throws UserError when the pixels cannot be allocated.
QImage newBitmap(int width, int height, const QColor &color = Qt::white);

// The picture as a 24-bit bitmap; where it is transparent it shows white.
QImage toBitmap24(const QImage &picture);

void fillBitmap(QImage &bitmap, const QColor &color);

// Repeats the tile at its own size from the bitmap's top-left corner, or as if the bitmap were
// the rows from firstRow on of a larger one tiled from its corner.
void tileBitmap(QImage &bitmap, const QImage &tile, int firstRow = 0);

// Paints the outermost ring of pixels.
void frameBitmap(QImage &bitmap, const QColor &color);

// The character height of a font in pixels: its pixel size, or its point size at the
// bitmaps' resolution.
int characterHeight(const QFont &font);

// The advance width of the text in the font, as drawText paints it onto a bitmap.
int textWidth(const QString &text, const QFont &font);

// topLeft is the top-left corner of the text's line box; only the glyphs are painted.
void drawText(
    QImage &bitmap, QPoint topLeft, const QString &text, const QFont &font, const QColor &color);

// Replaces the destination's pixels under the source; what falls outside is cut off.
void copyBitmapAt(QImage &destination, const QImage &source, QPoint topLeft);

// Stretches the whole source onto the whole destination (already sized, 24-bit): each
// destination pixel is the area average of the source pixels it covers, partly covered
// ones weighted by their share. A copy at the same size is identical to the source.
void areaAverageScale(const QImage &source, QImage &destination);
