#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One per-user file through which a file manager shows a folder context-menu entry.
struct FileManagerEntry
{
    QString path; // absolute
    QByteArray content;
    bool executable = false; // the file manager runs or trusts the file only with execute bits
};

// The files that put menuText on the context menu of folders for the current user in Nautilus
// (a script), Dolphin (service menus for KF6 and KF5) and Nemo (an action), all under the user's
// data folder ($XDG_DATA_HOME, else ~/.local/share). Each starts program with the clicked folder
// as its first argument, the program path quoted for the file's format and the folder never
// read by a shell. The last entry is the primary one, at primaryFileManagerEntryPath(name).
// Empty when the data folder is unknown.
QList<FileManagerEntry> fileManagerEntries(
    const QString &name, const QString &menuText, const QString &program);

// The file whose presence means the entry is installed: Dolphin's KF6 service menu
// kio/servicemenus/<name>.desktop. Empty when the data folder is unknown.
QString primaryFileManagerEntryPath(const QString &name);

// Writes the entry whole or not at all, creating its folder; the file system's reason when that
// fails ("Permission denied").
std::optional<QString> writeFileManagerEntry(const FileManagerEntry &entry);

// Removes the file or link at path; the reason when something is left there.
std::optional<QString> removeFileManagerEntry(const QString &path);
