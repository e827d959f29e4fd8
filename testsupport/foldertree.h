#pragma once

#include <QString>
#include <QStringList>

// Creates empty files under root; a path ending in "/" makes a folder. Folders on the way are
// made as needed.
bool makeFileTree(const QString &root, const QStringList &paths);

// "root/" before every path, as a scan with full paths lists them.
QStringList pathsUnder(const QString &root, const QStringList &paths);
