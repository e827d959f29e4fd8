#pragma once

#include "output/mappage.h"
#include "picture/maparea.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// The page written beside a sheet. The values are those the settings file keeps.
enum class PageStyle {
    Classic = 0, // the image map with pop-up windows, UTF-16LE
    Gallery = 1, // the sheet scaled to the window, links and an in-page viewer, UTF-8
};

// The page in the chosen style for the sheet saved at imagePath (absolute), with the sheet's
// own areas (sheetMapAreas); a sheet of a series links to its neighbours' pages. The gallery
// page carries the sheet's manifest packet when one is given; the classic page stays as it
// always was, without it.
QByteArray indexPageBytes(PageStyle style, const QString &imagePath, QSize sheetSize,
    const MapAreas &mapAreas, const std::optional<SeriesLinks> &links = std::nullopt,
    const std::optional<TreeLinks> &tree = std::nullopt, const QByteArray &manifest = {},
    const QString &hidpiSheetPath = {});
