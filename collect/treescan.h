#pragma once

#include "collect/folderwalker.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// One folder of a tree that holds pictures of its own.
struct TreeFolder
{
    QString path; // as reached from the root, ending in '/'
    QString relativePath; // from the root, '/' between names; empty for the root itself
    QStringList files; // full paths, in the order "Add files" lists them
};

// A tree of folders, each with its own pictures, for one sheet a folder.
struct TreeScan
{
    QList<TreeFolder> folders; // parents before their sub-folders, siblings in name order
    // Folders reached through a link that leads out of the root; they are walked, once.
    QStringList outsideRoot;
    WalkLeftOut leftOut; // revisited: folders a link led back to, not walked again
    QStringList undecodableNames;
    bool stopped = false;
};

// Walks root and every sub-folder (names starting with '.' left out, links followed once) and
// groups the files that pass extensionsText (see scanFilterFor) by their folder. A raised stop
// flag ends the walk at its next folder.
TreeScan scanTree(const QString &root, const QString &extensionsText,
    std::shared_ptr<const std::atomic_bool> stop = nullptr);
