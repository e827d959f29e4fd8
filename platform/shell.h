#pragma once

#include <QString>

class QWidget;

// Asks the desktop to open path with the default application for its type: a folder in the
// file manager, a page in the browser, a picture in the viewer. Returns at once; a failure is
// not reported. An empty path is ignored.
void openWithDefaultApplication(const QString &path);

// The folder picker, titled "Select source folder" and modal over every window of the program.
// Starts in root, or in the home folder when root is empty. Returns the chosen folder ending in
// exactly one "/", or an empty text when the user cancels.
QString pickFolder(const QString &root, QWidget *parent = nullptr);

// path with a "/" appended unless it already ends in one.
QString withTrailingSlash(const QString &path);
