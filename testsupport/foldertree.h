#pragma once

#include <QString>
#include <QStringList>

// Creates empty files under root; a path ending in "/" makes a folder. Folders on the way are
// made as needed.
bool makeFileTree(const QString &root, const QStringList &paths);

// Names from a pattern whose one place marker takes 0000, 0001, ... up to count - 1, so that
// their name order is their number order.
QStringList numberedNames(const QString &pattern, int count);

// "root/" before every path, as a scan with full paths lists them.
QStringList pathsUnder(const QString &root, const QStringList &paths);
