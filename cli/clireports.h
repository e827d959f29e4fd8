#pragma once

#include "collect/folderwalker.h"

#include <QStringList>

// What vistrel-cli tells of the files a folder walk did not list, on standard error.

// Names that are not valid UTF-8: said even with --quiet, as a picture that cannot be loaded is.
void reportSkippedNames(const QStringList &paths);

// Files left out by the filter, sub-folders not entered and our own sheets: once a run, so that
// a folder listed in part does not pass unnoticed.
void reportLeftOut(const WalkLeftOut &leftOut);
