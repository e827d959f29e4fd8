#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

// The local files of a file list that a file manager copied, in their order: from
// text/uri-list or x-special/gnome-copied-files. Other content gives an empty list.
QStringList clipboardFileList(const QMimeData &data);

// Unlike the folder scan, the filter is used exactly as typed: not lower-cased, "*" not special,
// and a bare "." extension is not refused.
bool extensionAccepted(const QString &extensionsText, const QString &lowerCasePath);

// Appends each accepted file of the clipboard's file list through append, in the list's order,
// with its letters as copied. Throws UserError("Cannot open clipboard") when there is no
// clipboard content to read.
void intakeClipboardFiles(const QMimeData *data, const QString &extensionsText,
    const std::function<void(const QString &path)> &append);
