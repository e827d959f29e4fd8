#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file's whole content, or nothing when it cannot be read: a missing file compares as empty.
QByteArray readFileBytes(const QString &path);

// Replaces the file with these bytes; false unless every byte was written.
bool writeFileBytes(const QString &path, const QByteArray &bytes);

// The names of the files in a folder, hidden ones too, in name order: what a write left behind.
QStringList fileNamesIn(const QString &folder);
