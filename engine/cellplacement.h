#pragma once

#include "engine/cellwork.h"
#include "engine/sheetgeometry.h"
#include "engine/thumbnails.h"
#include "picture/maparea.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

// How a prepared cell lands on its sheet: its thumbnail framed, numbered and marked on the
// band, and the map area that links it.

// Where a cell's thumbnail went on the sheet, and the picture it shows.
struct PlacedThumbnail
{
    QString usedPath;
    QPoint position;
    QSize size;
};

// Draws the thumbnail, framed, with its number and a clip's play mark, into band,
// which holds the sheet's rows from bandTop down; a null thumbnail leaves the cell empty.
PlacedThumbnail drawThumbnail(QImage &band, int bandTop, const SheetGeometry &geometry, int number,
    int indexOnSheet, const Thumbnail &thumbnail, const QFont &numberFont, int numberHeight,
    std::optional<NumberStyle> numberStyle, const std::optional<QString> &videoBadge);

// Fills entry for the placed thumbnail; the pop-up's size is the copy's or the picture's with
// a full-size pop-up, else the fixed one. Rethrows why the picture's size could not be read.
void recordMapArea(MapArea &entry, const CellOptions &cell, const PlacedThumbnail &placed,
    const QString &usedPath, const std::optional<QSize> &copySize, const CellWork &work,
    int sheetIndex, const QString &caption);
