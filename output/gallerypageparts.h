#pragma once

#include <QString>

// The fixed parts of a gallery page, apart from the writer that fills in a sheet's cells.

// The style sheet. sheetWidth caps the sheet at its own size; below narrowWidth CSS pixels the
// cells leave the sheet for a grid of their own; sheetUrl (and hidpiSheetUrl, when not empty)
// are the sheet image's URLs as one percent-encoded path segment, which CSS takes unquoted.
QString galleryStyle(int sheetWidth, int narrowWidth, const QString &sheetUrl,
    const QString &hidpiSheetUrl, bool clips);

// The bar that counts the picks and copies them; hidden until the script shows it.
QString galleryPicksBar();

// The viewer's markup and the page's script, with a clip's parts only when the page holds one.
QString galleryViewer(bool clips);
QString galleryScript(bool clips);
