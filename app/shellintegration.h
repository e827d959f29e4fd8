#pragma once

#include "platform/shell.h" // openWithDefaultApplication, pickFolder, withTrailingSlash

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <optional>

// The folder named by the first command-line argument, character for character, when it names
// an existing folder; otherwise an empty text. arguments as QCoreApplication::arguments(),
// the program first; arguments after the first are ignored.
QString commandLineFolder(const QStringList &arguments);

// What the program prints instead of opening its window: the help for a first argument of
// "--help" or "-h", the version for "--version"; nothing for any other command line. arguments
// as main() gets them, the program first. The option wins over a folder of that name.
std::optional<QString> commandLineAnswer(const QStringList &arguments);

// Whether the folder context-menu entry called name is installed for the current user: true
// when its primary file, Dolphin's service menu kio/servicemenus/<name>.desktop in the user's
// data folder, exists. The window passes "Vistrel".
bool contextMenuEntryInstalled(const QString &name);

// Removes the entry's files when it is installed and returns false; otherwise writes them for
// Nautilus, Dolphin and Nemo, each starting this program on the clicked folder, and returns
// true. The window passes "Vistrel" and "Create an index with Vistrel". Throws UserError when a
// file cannot be written ("Failed to set data for '<file>'", after taking back the files
// already written) or removed ("Failed to delete '<file>'"); the entry then stays as it was.
bool toggleContextMenuEntry(const QString &name, const QString &menuText);

// The readme "vistrel.rtf": beside the program (a build folder, a portable copy), else in the
// installation's documentation folder (share/doc/vistrel beside the program's bin/); an empty
// text when neither holds the file. Its HTML rendering "vistrel.html" lies beside it.
QString readmePath(const QString &programFolder);

// The folder a picker opens in for a field holding fieldText: the folder it names, or the
// folder of the file it names, when that folder exists; otherwise the home folder.
enum class PickedItem { Folder, File };
QString pickerStartFolder(const QString &fieldText, PickedItem item);

// The message shown when no application opened path; reason is the desktop's own.
QString nothingOpenedText(const QString &path, const QString &reason);

// Opens the readme found from programFolder (see readmePath) with the desktop's viewer for RTF;
// nothing happens when there is none. When nothing opens it, its HTML rendering beside it opens
// in the browser instead. When nothing opens that either (or it is missing), failed gets the
// message for the last file tried, later, on the event loop.
void openReadme(const QString &programFolder, std::function<void(const QString &message)> failed);
