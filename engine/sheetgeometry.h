#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// The most pixels a JPEG file holds in either direction (with a margin for the encoders).
constexpr int MaxSheetHeight = 65500;

// Halves with truncation toward zero: half(-5) is -2.
constexpr int half(int value)
{
    return value / 2;
}

// Where everything goes on a sheet; all values in pixels.
struct SheetGeometry
{
    int width = 0;
    int columns = 1;
    int sides = 0;
    int spacing = 0;
    int headerHeight = 0;
    int headerBand = 0;
    int cell = 0;
    int rows = 0;
    int height = 0;

    int gridTop() const { return 40 + headerBand; }
    int maximumSide() const { return cell - spacing; }
    QPoint cellOrigin(int index) const;
    // Top-left corner of a thumbnail of this size in the cell of the list index; an empty
    // thumbnail counts as 1 x 1.
    QPoint thumbnailPosition(int index, QSize thumbnail) const;
    QPoint headerPosition(int textWidth) const { return { half(width - textWidth), headerHeight }; }
    QPoint footerPosition(int footerSides) const { return { footerSides, height - 20 }; }
};

SheetGeometry sheetGeometry(int width, int columns, int sides, int spacing, int headerHeight,
    bool hasHeader, int fileCount);

// Why a sheet with this geometry cannot be built (no room for a thumbnail, or too high for a
// JPEG file), or empty when it can.
QString sheetGeometryProblem(const SheetGeometry &geometry);
