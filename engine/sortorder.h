#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// How the pictures of a sheet are ordered before they are numbered.
enum class SortKey {
    Given, // as listed: the arguments, each folder as scanned
    Name, // natural order of the file names, folder by folder
    Date, // the capture time, else the file's modification time
    ModificationTime,
    Size,
};

// What the order reads of one picture.
struct SortEntry
{
    QString path;
    QDateTime captured; // invalid when the file records none
    QDateTime modified;
    qint64 size = 0;
};

// "name", "date", "mtime", "size", "given"; nothing for another word.
std::optional<SortKey> sortKeyFromName(const QString &name);

// The indexes of entries in the order the key gives, reversed when asked. Equal keys keep the
// natural order of their names, so the order never depends on the scan's.
QList<int> sortedOrder(const QList<SortEntry> &entries, SortKey key, bool reverse);
