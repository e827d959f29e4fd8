#include "engine/sheetgeometry.h"

#include <algorithm>
#include <cmath>

QPoint SheetGeometry::cellOrigin(int index) const
{
    return { sides + index % columns * cell, gridTop() + index / columns * cell };
}

QPoint SheetGeometry::thumbnailPosition(int index, QSize thumbnail) const
{
    const int thumbnailWidth = thumbnail.isEmpty() ? 1 : thumbnail.width();
    const int thumbnailHeight = thumbnail.isEmpty() ? 1 : thumbnail.height();
    const int inner = cell - 2 * spacing;
    const QPoint origin = cellOrigin(index);
    return { origin.x() + spacing + half(inner - thumbnailWidth),
        origin.y() + spacing + half(inner - thumbnailHeight) };
}

SheetGeometry sheetGeometry(
    int width, int columns, int sides, int spacing, int headerHeight, bool hasHeader, int fileCount)
{
    Q_ASSERT(columns > 0);
    SheetGeometry geometry;
    geometry.width = width;
    geometry.columns = columns;
    geometry.sides = sides;
    geometry.spacing = spacing;
    geometry.headerHeight = headerHeight;
    geometry.headerBand = hasHeader ? 2 * headerHeight : 0;
    geometry.cell = int(std::floor(double(width - 2 * sides) / columns));
    geometry.rows = int(std::ceil(double(fileCount) / columns));
    geometry.height = geometry.rows * geometry.cell + 80 + geometry.headerBand;
    return geometry;
}

QString sheetGeometryProblem(const SheetGeometry &geometry)
{
    if (geometry.cell <= geometry.spacing)
        return QStringLiteral("The sheet is too narrow for this many columns: widen it, or use "
                              "fewer columns or narrower side borders.");
    if (geometry.height > MaxSheetHeight) {
        const int rowsThatFit = (MaxSheetHeight - 80 - geometry.headerBand) / geometry.cell;
        return QStringLiteral("The sheet would be %1 pixels high, more than the %2 a JPEG file "
                              "can hold. At these settings at most %3 files fit: use fewer "
                              "files, more columns or a narrower sheet.")
            .arg(geometry.height)
            .arg(MaxSheetHeight)
            .arg(std::max(0, rowsThatFit) * geometry.columns);
    }
    return {};
}
