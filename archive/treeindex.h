#pragma once

#include "archive/treeplan.h"
#include "output/mappage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

// What the top page shows of one folder. Paths are relative to the output folder, '/' between
// output names, so the summaries may as well come from the folders' written sheets.
struct FolderSummary
{
    QString relativePath; // the folder's own, from the root; empty for the root
    QString displayName; // the folder's own name
    int pictures = 0;
    QDateTime earliest; // capture times; invalid when none was known
    QDateTime latest;
    QString pagePath; // its first sheet's page
    QString previewPath;
    QSize previewSize;
    int sheets = 1;
};

// The top page: the folders as nested lists in the order given (parents before their
// sub-folders), each with its preview, name, picture count and capture dates, linked to its
// page. title names the tree. UTF-8 HTML5 without script or outside resources.
QByteArray treeIndexPageBytes(const QString &title, const QList<FolderSummary> &folders);

// Folder index's page links up to the top page and to the pages of the folders before and
// after it in the plan.
TreeLinks treeLinksFor(const TreePlan &plan, qsizetype index);

// A relative path of output names as a URL path: each segment percent-encoded as UTF-8.
QString encodedPath(const QString &relativePath);

// The page of a folder's first sheet, relative to the plan's output folder.
QString folderPagePath(const FolderPlan &folder);
