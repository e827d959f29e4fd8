#pragma once

#include "platform/shell.h" // openWithDefaultApplication, pickFolder, withTrailingSlash

#include <QCoreApplication>
#include <QStringList>

// The folder named by the first command-line argument, character for character, when it names
// an existing folder; otherwise an empty text. arguments as QCoreApplication::arguments(),
// the program first; arguments after the first are ignored.
QString commandLineFolder(const QStringList &arguments);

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
// text when neither holds the file.
QString readmePath(const QString &programFolder);

// Opens the readme found from programFolder with the desktop's viewer for RTF; nothing happens
// when there is none.
void openReadme(const QString &programFolder = QCoreApplication::applicationDirPath());
