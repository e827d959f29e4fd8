#pragma once

#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// Where everything goes on the pages of a contact sheet laid out for paper, worked out from the
// paper rather than from the screen sheet. All lengths are in points (1/72 inch), from the
// page's top-left corner.

struct PrintLayoutRequest
{
    QSizeF paper; // portrait, as the paper is named
    bool landscape = false;
    double margin = 10 * 72 / 25.4; // on every side
    int columns = 4;
    int rows = 0; // per page; 0: as many as fit
    double captionSize = 7; // the captions' font size
    int captionLines = 0; // under each thumbnail; 0: no captions
    double headerSize = 0; // the header's font size; 0: no header
    double footerSize = 7; // the footer's and "Page N of M"'s font size
    double gap = 4 * 72 / 25.4; // between cells, across and down
    int dotsPerInch = 300; // what the thumbnails are decoded for
};

struct PrintLayout
{
    QSizeF page; // as printed, landscape turned
    QRectF header; // the band the header is centred in; empty without one
    QRectF footer; // the band of the footer's text and "Page N of M"
    int columns = 0;
    int rows = 0; // per page
    double cell = 0; // the side of each thumbnail's square
    double captionHeight = 0; // under each square
    double captionSize = 0; // the captions' font size
    int pageCount = 0; // for the pictures asked for; at least 1
    double gridLeft = 0; // of the first column, the grid centred across the page
    double gridTop = 0; // of the first row, under the header
    double gap = 0; // between cells, across and down
    int pixelSide = 0; // the squares' side in pixels at the resolution asked for

    int perPage() const { return columns * rows; }
    int pageOf(int index) const { return index / perPage(); }
    // The square of the picture index (in the whole list), on its page.
    QRectF square(int index) const;
    // Where a thumbnail of these pixels is drawn: fitted into its square, centred.
    QRectF thumbnail(int index, QSize pixels) const;
    // The caption's box under it; empty without captions.
    QRectF caption(int index) const;
};

// The layout of count pictures. The columns are kept; the rows are as many as fit, or as
// asked, with the squares made smaller so that they fit. Throws UserError when not one cell
// fits the paper between its margins.
PrintLayout printLayout(const PrintLayoutRequest &request, int count);
