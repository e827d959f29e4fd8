#pragma once

#include "collect/treescan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where one folder of a tree goes: known for every folder before anything is built, so a run
// may keep a part of the plan (a shard) or skip a folder that is up to date.
struct FolderPlan
{
    QString sourcePath; // the folder as scanned, ending in '/'
    QString relativePath; // from the root, '/' between names; empty for the root itself
    QString outputRelative; // the same path in output names, '/' between them; empty for the root
    QString name; // the output name the folder's files are named after
    QString displayName; // the folder's own name, as the index shows it
    QStringList files; // its pictures, full paths
    QString outputFolder; // absolute, ending in '/'
    QString sheetPath; // the first sheet of its series, absolute
    QString previewPath; // the small preview beside the sheet, absolute
    QString copyFolder; // under --copy-to's folder, ending in '/'; empty without copies
};

// Every folder of a tree and where its files go, in the index's order (parents before their
// sub-folders).
struct TreePlan
{
    QString root; // as given, without trailing separators
    QString outputFolder; // absolute, without a trailing separator
    QList<FolderPlan> folders;
    QString indexPagePath() const { return outputFolder + QStringLiteral("/index.html"); }
};

// A folder's name as a name that FAT and exFAT drives take: <>:"\|?* and control characters
// become '_', trailing dots and spaces too, and a name that would still mean something else
// ("", ".", "..") or a device name of such drives gets a '_' of its own.
QString safeOutputName(const QString &name);

// The output names of the folders under one parent, in the same order: mapped by
// safeOutputName and kept apart from each other and from the names reserved says are taken
// (the parent's own files), all compared without case, by " (2)", " (3)", ... on the later
// ones. names come in the index's order, so the suffixes stay where they were on the next run.
QStringList distinctOutputNames(
    const QStringList &names, const std::function<bool(const QString &)> &reserved);

// The plan for scan's folders under outputFolder (absolute). Folders inside outputFolder are
// left out (they hold earlier outputs). copyFolder: --copy-to's folder, or empty. sheetSuffix:
// the sheets' extension, ".jpg". Throws UserError if a path would leave outputFolder.
TreePlan planTree(const QString &root, const TreeScan &scan, const QString &outputFolder,
    const QString &copyFolder, const QString &sheetSuffix = QStringLiteral(".jpg"));
