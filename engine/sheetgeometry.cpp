/*
 * Lays out a sheet in whole pixels and spreads long lists over several sheets. sheetGeometry
 * builds a layout at scale 1, scaledGeometry may enlarge it once, and the position methods then
 * read it. sheetSeries takes the pictures per sheet from the rows that fit, and
 * sheetGeometryProblem puts into words why a layout cannot be used.
 */
#include "engine/sheetgeometry.h"

#include <algorithm>
#include <cmath>

QPoint SheetGeometry::cellOrigin(int index) const
{
    return { sides + index % columns * cell, gridTop() + index / columns * rowPitch() };
}

int SheetGeometry::rowsThatFit() const
{
    // The 80 is the fixed height that sheetGeometry adds to the rows. A header band taller than
    // the sheet would make the count negative, hence the 0.
    return rowPitch() > 0 ? std::max(0, (MaxSheetHeight - 80 * scale - headerBand) / rowPitch())
                          : 0;
}

SheetGeometry scaledGeometry(SheetGeometry geometry, int scale)
{
    // Scaling twice would enlarge the lengths twice while scale kept only the last factor. columns
    // and rows are counts and stay as they are.
    Q_ASSERT(scale > 0 && geometry.scale == 1);
    for (int *length : { &geometry.width, &geometry.sides, &geometry.spacing,
             &geometry.headerHeight, &geometry.headerBand, &geometry.cell, &geometry.captionBand,
             &geometry.height })
        *length *= scale;
    geometry.scale = scale;
    return geometry;
}

int captionBandHeight(int lines, int characterHeight)
{
    return lines > 0 ? lines * (characterHeight + 4) : 0;
}

int SheetSeries::countOn(int sheet, int fileCount) const
{
    if (perSheet <= 0)
        return fileCount;
    // With 10 files at 4 a sheet, sheet 2 gets 10 - 8 = 2 and sheet 3 gets 0, not -2.
    return std::clamp(fileCount - sheet * perSheet, 0, perSheet);
}

SheetSeries sheetSeries(const SheetGeometry &whole, int fileCount, int limit)
{
    SheetSeries series;
    int perSheet = whole.rowsThatFit() * whole.columns;
    if (limit > 0 && (perSheet == 0 || limit < perSheet))
        perSheet = limit;
    if (perSheet <= 0 || fileCount <= perSheet) {
        series.perSheet = std::max(fileCount, 0);
        return series;
    }
    series.perSheet = perSheet;
    // Rounds up: 10 files at 4 a sheet give 13 / 4 = 3.
    series.sheets = (fileCount + perSheet - 1) / perSheet;
    return series;
}

QPoint SheetGeometry::thumbnailPosition(int index, QSize thumbnail) const
{
    const int thumbnailWidth = thumbnail.isEmpty() ? 1 : thumbnail.width();
    const int thumbnailHeight = thumbnail.isEmpty() ? 1 : thumbnail.height();
    const int inner = cell - 2 * spacing;
    const QPoint origin = cellOrigin(index);
    // Can move back: a cell of 100 with spacing 10 has an inner 80, yet maximumSide() is 90, so
    // half(-10) leaves 5 on either side.
    return { origin.x() + spacing + half(inner - thumbnailWidth),
        origin.y() + spacing + half(inner - thumbnailHeight) };
}

SheetGeometry sheetGeometry(int width, int columns, int sides, int spacing, int headerHeight,
    bool hasHeader, int fileCount, int captionBand)
{
    Q_ASSERT(columns > 0);
    SheetGeometry geometry;
    geometry.width = width;
    geometry.columns = columns;
    geometry.sides = sides;
    geometry.spacing = spacing;
    geometry.headerHeight = headerHeight;
    geometry.headerBand = hasHeader ? 2 * headerHeight : 0;
    // Rounding down keeps the columns between the sides: 1400 pixels in 3 columns give 466, with 2
    // left over at the right.
    geometry.cell = int(std::floor(double(width - 2 * sides) / columns));
    geometry.captionBand = captionBand;
    geometry.rows = int(std::ceil(double(fileCount) / columns));
    geometry.height = geometry.rows * geometry.rowPitch() + 80 + geometry.headerBand;
    return geometry;
}

QString sheetGeometryProblem(const SheetGeometry &geometry)
{
    if (geometry.cell <= geometry.spacing)
        return QStringLiteral("The sheet is too narrow for this many columns: widen it, or use "
                              "fewer columns or narrower side borders.");
    if (geometry.height > MaxSheetHeight) {
        const int rowsThatFit = geometry.rowsThatFit();
        return QStringLiteral("The sheet would be %1 pixels high, more than the %2 a JPEG file "
                              "can hold. At these settings at most %3 files fit: use fewer "
                              "files, more columns or a narrower sheet.")
            .arg(geometry.height)
            .arg(MaxSheetHeight)
            .arg(std::max(0, rowsThatFit) * geometry.columns);
    }
    return {};
}
