#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names as the file system holds them: bytes, mostly but not always UTF-8. A byte that is
// not part of valid UTF-8 is kept in the QString as the lone surrogate U+DC80 + (byte - 0x80),
// so the name still says which file it is and can be shown, though Qt cannot open it.

QString fileNameFromBytes(const QByteArray &bytes);
QByteArray fileNameBytes(const QString &name); // the inverse
bool hasUndecodableBytes(const QString &name);
// The name for a message: each byte that is not UTF-8 written as \xNN.
QString shownFileName(const QString &name);
// Whether the file system holds the name's exact bytes.
bool fileNameExists(const QString &name);

// The entries of folder whose names are not valid UTF-8, which Qt's listing leaves out, in
// byte order; sub-folders among them only when wanted, other files only when their extension
// passes the lower-case filter. Dot entries never count.
QStringList undecodableEntries(
    const QString &folder, const QString &lowerCaseFilter, bool includeSubFolders);
