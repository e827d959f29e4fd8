#pragma once

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

// What a sheet's manifest says of one listed picture, recorded as its cell is made: the engine
// fills it, the writers of the sheet files read it. It lives beside MapArea for the same reason.
struct PictureIdentity
{
    QString path; // the listed file, as listed
    qint32 sheet = 0; // which sheet of a series, from 0
    qint32 number = 0; // drawn on its thumbnail (its place in the list, from 1); 0: not placed
    qint64 size = -1; // bytes; -1 when the file's bytes could not be read
    QDateTime modified; // UTC, whole milliseconds
    // As stored in the file, before any EXIF turn, so that it says the same whatever the sheet's
    // orientation option; invalid when the picture did not decode.
    QSize pixelSize;
    quint64 hash = 0; // contentHash() of the file's bytes, when size is known

    // A picture whose bytes could not be read says nothing that could be checked later, so the
    // manifest leaves it out; its number stays in the sheet's range.
    bool known() const { return number > 0 && size >= 0; }
};

using PictureIdentities = QList<PictureIdentity>;
