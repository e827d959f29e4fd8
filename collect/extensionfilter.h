#pragma once

#include <QString>

// The scan's extension rule: the name's extension, dot included, is not "." and occurs in the
// filter. Both are in lower case. On its own so that the low-level name functions can use it
// without the walk.
bool extensionInFilter(const QString &nameInLowerCase, const QString &lowerCaseFilter);
