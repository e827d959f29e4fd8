#pragma once

#include "archive/treebuild.h"

#include <QByteArray>

#include <optional>

// A digest of every option that shapes a folder's outputs: the sheet's and the cells' options,
// the page's style, the quality, the map page, the preview's width, the default image, the
// folder's file names, its page's links up and across (so a neighbour added changes it) and
// the folder its footer names; not the date in the footer. Hex, as a manifest carries it.
QByteArray folderOptionsDigest(
    const TreePlan &plan, qsizetype index, const TreeBuildOptions &options);

// The summary of a folder whose outputs are up to date, read from what is already there: every
// file the plan puts there exists, its sheets' manifests read, carry optionsDigest and list the
// folder's pictures as they are now (count, order, relative path, byte size and modification
// time, stat'ed only). Nothing when any of that differs, so the folder is built again.
std::optional<FolderSummary> upToDateSummary(const TreePlan &plan, qsizetype index,
    const TreeBuildOptions &options, const QByteArray &optionsDigest);

// The summary of a folder as its written sheets' manifests give it, whatever options or
// pictures they were built from (for a top page made after the folders were built apart):
// its first sheet names the series, and every file of that series must be there. Nothing when
// the folder has not been built.
std::optional<FolderSummary> writtenSummary(
    const TreePlan &plan, qsizetype index, const TreeBuildOptions &options);
