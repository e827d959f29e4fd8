#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

// The mark a video clip's cell carries in the bottom right corner of its thumbnail: a white
// play triangle and the clip's length ("1:23") on a dark translucent rounded box, so that it
// reads on light and dark frames alike. Its height follows the cell's side, so a sheet of
// small cells is not covered by it.

// Where the mark goes on a thumbnail of this size in a cell of maximumSide, right of the
// columns up to numberRight that the cell's number takes (0 without a number); the length is
// left out where the room is too narrow for it, the whole mark where even the triangle does
// not fit (an empty rectangle). An empty duration gives the triangle alone.
QRect videoBadgeRect(QSize thumbnail, int maximumSide, const QString &duration, const QFont &font,
    int numberRight = 0);

// Draws the mark into the thumbnail (24-bit); font gives the face, its size is the mark's own.
void drawVideoBadge(QImage &thumbnail, int maximumSide, const QString &duration, const QFont &font,
    int numberRight = 0);
