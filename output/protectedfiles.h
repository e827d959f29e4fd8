#pragma once

#include <QList>
#include <QString>

// A file the user owns that a save must never replace, and what it is to them ("a listed
// picture", "the default image").
struct ProtectedFile
{
    QString path;
    QString role;
};

// A file a save is about to write, and what it is ("The sheet", "The map page").
struct SaveTarget
{
    QString path;
    QString what;
};

// Throws UserError, before anything is written, when one of the targets is one of the
// protected files, links followed: "<what> would replace <file>, which is <role>: choose another
// name." Only targets that exist are looked up, so saving under a new name costs nothing.
void refuseReplacingProtected(const QList<SaveTarget> &targets, const QList<ProtectedFile> &files);
