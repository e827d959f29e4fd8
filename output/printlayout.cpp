/*
 * Works out the page geometry of a contact sheet once, then answers where any picture goes.
 * printLayout takes the margins, header and footer off the paper, sizes the squares from the
 * columns and rows, and stores the results; the other methods only do arithmetic on those. They
 * need a layout with at least one column and one row, since they divide by perPage().
 */
#include "output/printlayout.h"

#include "platform/usererror.h"

#include <algorithm>
#include <cmath>

namespace {

// A line of text in a font of this size, with its leading.
double lineHeight(double size)
{
    return size * 1.25;
}

} // namespace

QRectF PrintLayout::square(int index) const
{
    // With 4 columns and 2 rows, index 9 is place 1 on its page: column 1, row 0.
    const int onPage = index % perPage();
    const int column = onPage % columns;
    const int row = onPage / columns;
    return { gridLeft + column * (cell + gap), gridTop + row * (cell + captionHeight + gap), cell,
        cell };
}

QRectF PrintLayout::thumbnail(int index, QSize pixels) const
{
    const QRectF within = square(index);
    if (pixels.isEmpty())
        return { within.center(), QSizeF() };
    // The smaller ratio makes both sides fit, and it may exceed 1, so small pictures are enlarged.
    // In a square of 90, 300 by 200 pixels become 90 by 60, with 15 left above and below.
    const double scale =
        std::min(within.width() / pixels.width(), within.height() / pixels.height());
    const QSizeF size(pixels.width() * scale, pixels.height() * scale);
    return { within.left() + (within.width() - size.width()) / 2,
        within.top() + (within.height() - size.height()) / 2, size.width(), size.height() };
}

QRectF PrintLayout::caption(int index) const
{
    if (captionHeight <= 0)
        return {};
    const QRectF above = square(index);
    return { above.left(), above.bottom(), cell, captionHeight };
}

PrintLayout printLayout(const PrintLayoutRequest &request, int count)
{
    PrintLayout layout;
    layout.page = request.landscape ? request.paper.transposed() : request.paper;
    const QRectF content(request.margin, request.margin,
        layout.page.width() - 2 * request.margin, layout.page.height() - 2 * request.margin);
    const auto refuse = [] {
        return UserError(QStringLiteral(
            "Not one picture fits the paper: use fewer columns or rows, or smaller margins."));
    };
    // The column count is checked here because the cell width is divided by it below.
    if (content.width() <= 0 || content.height() <= 0 || request.columns < 1)
        throw refuse();

    double top = content.top();
    if (request.headerSize > 0) {
        layout.header = { content.left(), top, content.width(), lineHeight(request.headerSize) };
        top = layout.header.bottom() + request.gap;
    }
    const double footerHeight = lineHeight(request.footerSize);
    layout.footer = { content.left(), content.bottom() - footerHeight, content.width(),
        footerHeight };
    const double gridHeight = layout.footer.top() - request.gap - top;

    layout.columns = request.columns;
    layout.captionSize = request.captionSize;
    layout.captionHeight =
        request.captionLines > 0 ? request.captionLines * lineHeight(request.captionSize) : 0;
    // There is one gap fewer than columns: 500 points with 4 columns and gaps of 10 give (500 -
    // 30) / 4 = 117.5.
    double cell = (content.width() - (request.columns - 1) * request.gap) / request.columns;
    const double pitchExtra = layout.captionHeight + request.gap;
    // The last row needs no gap under it, so the height is counted with one gap added. With 490
    // points, a gap of 10, 4 rows and no captions, the cell may be at most 500 / 4 - 10 = 115.
    if (request.rows > 0) {
        layout.rows = request.rows;
        // Rows asked for make the squares smaller rather than run off the page.
        cell = std::min(cell, (gridHeight + request.gap) / request.rows - pitchExtra);
    } else {
        // The tiny addition keeps a row that fits exactly from being lost to rounding.
        layout.rows = int(std::floor((gridHeight + request.gap) / (cell + pitchExtra) + 1e-9));
        // Squares of full column width are too tall for even one row, so a single row is kept and
        // its squares shrink to the height.
        if (layout.rows < 1) {
            layout.rows = 1;
            cell = gridHeight - layout.captionHeight;
        }
    }
    if (cell < 1 || gridHeight <= 0)
        throw refuse();
    layout.cell = cell;
    // The grid is centred across the page and starts under the header.
    const double gridWidth = request.columns * cell + (request.columns - 1) * request.gap;
    layout.gridLeft = content.left() + (content.width() - gridWidth) / 2;
    layout.gridTop = top;
    layout.gap = request.gap;
    // Rounded up so that the print resolution is reached: 117.5 points at 300 dots per inch are
    // 489.6, so 490 pixels.
    layout.pixelSide = std::max(1, int(std::ceil(cell / 72.0 * request.dotsPerInch)));
    // Division rounded up: 17 pictures at 8 a page give 24 / 8 = 3 pages. No pictures still give
    // one page.
    layout.pageCount = std::max(1, (count + layout.perPage() - 1) / layout.perPage());
    return layout;
}
