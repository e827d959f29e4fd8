#pragma once

#include <QString>

// A folder for the fixed-name temporary files that only the current user can enter: the
// folder "vistrel" under base (the per-user runtime folder when base is empty), created with
// mode 0700. An existing one must be a real folder owned by the user; its mode is narrowed to
// 0700. Throws UserError when the folder cannot be made safe, so no fixed name is ever written
// where another user could have planted a link.
QString privateTempFolder(const QString &base = QString());

// Removes the folders in parent named prefix + "<process id>-..." whose process has ended: the
// private temporary folders of programs that were killed. Folders of running processes, of
// other users and links are left alone.
void removeStaleProcessFolders(const QString &parent, const QString &prefix);
