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
    int captionBand = 0; // under each cell's square, for its caption; 0 without captions
    int rows = 0;
    int height = 0;
    int scale = 1; // of the fixed margins above, below and beside the footer

    int gridTop() const { return 40 * scale + headerBand; }
    int rowPitch() const { return cell + captionBand; }
    int maximumSide() const { return cell - spacing; }
    QPoint cellOrigin(int index) const;
    // Top-left corner of a thumbnail of this size in the cell of the list index; an empty
    // thumbnail counts as 1 x 1.
    QPoint thumbnailPosition(int index, QSize thumbnail) const;
    QPoint headerPosition(int textWidth) const { return { half(width - textWidth), headerHeight }; }
    QPoint footerPosition(int footerSides) const
    {
        return { footerSides * scale, height - 20 * scale };
    }
    // The most rows one sheet holds under MaxSheetHeight; 0 when not even one does.
    int rowsThatFit() const;
};

SheetGeometry sheetGeometry(int width, int columns, int sides, int spacing, int headerHeight,
    bool hasHeader, int fileCount, int captionBand = 0);

// Every length of the geometry scale times over, so that each place on the sheet is exactly
// scale times its place on the sheet at 1.
SheetGeometry scaledGeometry(SheetGeometry geometry, int scale);

// The band under each square for captions of this many lines in a font of this character
// height: each line gets the height and a gap of 4 pixels; no lines, no band.
int captionBandHeight(int lines, int characterHeight);

// How a list is spread over sheets: every sheet but the last holds perSheet pictures, whole
// rows unless a limit per sheet cuts a row.
struct SheetSeries
{
    int perSheet = 0;
    int sheets = 1;

    int sheetOf(int index) const { return perSheet > 0 ? index / perSheet : 0; }
    int indexOnSheet(int index) const { return perSheet > 0 ? index % perSheet : index; }
    // How many of fileCount pictures the sheet holds.
    int countOn(int sheet, int fileCount) const;
};

// limit: pictures per sheet, 0 for none. A sheet that would pass MaxSheetHeight is split at
// the last row that fits; a geometry where not even one row fits stays a single sheet (the
// problem says why).
SheetSeries sheetSeries(const SheetGeometry &whole, int fileCount, int limit);

// Why a sheet with this geometry cannot be built (no room for a thumbnail, or too high for a
// JPEG file), or empty when it can.
QString sheetGeometryProblem(const SheetGeometry &geometry);
