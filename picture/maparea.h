#pragma once

#include <QList>
#include <QString>

// One thumbnail's area on a sheet and the picture it opens: the composer fills it, the page
// writers read it.
struct MapArea
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 width = 0; // 0 for a cell whose thumbnail could not be made
    qint32 height = 0;
    QString fileName;
    qint32 popupWidth = 0;
    qint32 popupHeight = 0;
    qint32 sheet = 0; // which sheet of a series, from 0
    QString caption {}; // the caption's text in one line; empty without captions
    qint64 frameTime = -1; // ms into the clip where a frame sheet's cell starts it; -1: none
    // Drawn on its thumbnail: its place in the list, from 1, or the number it had on the sheet
    // it was picked from; 0: not known
    qint32 number = 0;
};

using MapAreas = QList<MapArea>;
