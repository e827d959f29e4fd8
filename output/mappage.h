#pragma once

#include "picture/maparea.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The page's path: the image path with "_index.html" in place of the file name's last
// extension, or appended when the file name holds no ".".
QString mapPagePath(const QString &imagePath);

// A frame sheet's cell starts its clip at the frame's time: "#t=12.5" (a media fragment), or
// nothing for any other cell.
QString timeFragment(const MapArea &area);

// The link an area opens for the picture fileName, relative to sheetFolder (an absolute
// folder): "../" as needed, "/" separators, case kept. Characters that would change what the
// relative URL means are percent-encoded; a first segment that would read as a scheme gets
// "./" in front. A name that is not an absolute path (such as the empty name of a cell a
// stopped build did not reach) is not made relative.
QString mapLink(const QString &sheetFolder, const QString &fileName);

// The page of one sheet of a series links to the pages of the sheets before and after it, in a
// line under the sheet.
struct SeriesLinks
{
    int sheetIndex = 0; // from 0
    int sheetCount = 1;
    int sheetHeight = 0;
};

// In a tree of sheets (one a folder), a folder's page links up to the top page and to the
// pages of the folders before and after it. Links are relative URLs, already percent-encoded;
// an empty one is left out.
struct TreeLinks
{
    QString index;
    QString previous;
    QString next;
    QString previousName; // plain text: the folders' names
    QString nextName;
};

// The file of sheet sheetIndex (from 0) of a series saved as imagePath: the first is imagePath
// itself, the others get "-2", "-3", ... before the file name's last extension.
QString seriesSheetPath(const QString &imagePath, int sheetIndex);

// The same sheet at twice the size, for high-density screens: "@2x" before the extension,
// which a PNG sheet's copy changes to ".jpg", as it is always a JPEG.
QString hidpiSheetPath(const QString &sheetPath);

// Text as an attribute value in double quotes or as element text: "&", """, "<" and ">" escaped.
QString htmlAttribute(const QString &text);

// The file name of the page of sheet sheetIndex in the series whose sheet links.sheetIndex is
// saved at imagePath.
QString seriesPageName(const QString &imagePath, const SeriesLinks &links, int sheetIndex);

// The whole page for the sheet at imagePath: UTF-16LE with its byte-order mark. mapAreas are
// the sheet's own (sheetMapAreas).
QByteArray mapPageBytes(const QString &imagePath, int sheetWidth, const MapAreas &mapAreas,
    const std::optional<SeriesLinks> &links = std::nullopt,
    const std::optional<TreeLinks> &tree = std::nullopt, int sheetHeight = 0);

// Writes the page beside the sheet, replacing an earlier one only once the new one is
// complete, and returns its absolute path. Throws UserError when it cannot be written.
QString writeMapPage(const QString &imagePath, int sheetWidth, const MapAreas &mapAreas);
