#pragma once

#include <QList>
#include <QString>

// One thumbnail's place on the sheet and the picture its area opens.
struct TMapRec
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0; // 0 for a cell whose thumbnail could not be made
    qint32 Height = 0;
    QString FileName;
    qint32 PopWidth = 0;
    qint32 PopHeight = 0;
};

using TMapRecs = QList<TMapRec>;
