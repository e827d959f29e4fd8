#pragma once

#include "picture/pictureformats.h"

#include <QString>
#include <QStringList>

#include <optional>

// "*.gif;*.png;...;*.wmf": every registered extension, last registration first, duplicates kept.
QString registeredPictureMask();

// A picture dialog filter, "All (mask)|mask|Description (*.ext)|*.ext|...", over every row or
// the rows of one family, last registration first. A single row gives its own entry alone.
QString registeredPictureFilter(std::optional<PictureFamily> family = std::nullopt);

// The same filter as Qt file dialog name filters, entry for entry: "All (*.a;*.b)|*.a;*.b"
// becomes "All (*.a *.b)", so an entry's index is the same in both forms.
QStringList dialogNameFilters(const QString &filter);
