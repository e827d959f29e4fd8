#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the desktop to open path with the default application for its type: a folder in the
// file manager, a page in the browser, a picture in the viewer, through xdg-open (or Qt's own
// launcher where there is none). Returns at once. When nothing opens it (no application for its
// type, a missing file, no opener), failed gets the desktop's reason later, on the calling
// thread's event loop. An empty path is ignored.
void openWithDefaultApplication(
    const QString &path, std::function<void(const QString &reason)> failed = {});

// The folder picker, titled "Select source folder" and modal over every window of the program.
// Starts in root, or in the home folder when root is empty. Returns the chosen folder ending in
// exactly one "/", or an empty text when the user cancels.
QString pickFolder(const QString &root, QWidget *parent = nullptr);

// path with a "/" appended unless it already ends in one.
QString withTrailingSlash(const QString &path);
