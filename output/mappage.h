#pragma once

#include "picture/maparea.h"

#include <QByteArray>
#include <QString>

// The page's path: the image path with "_index.html" in place of the file name's last
// extension, or appended when the file name holds no ".".
QString mapPagePath(const QString &imagePath);

// The link an area opens for the picture fileName, relative to sheetFolder (an absolute
// folder): "../" as needed, "/" separators, case kept. Characters that would change what the
// relative URL means are percent-encoded; a first segment that would read as a scheme gets
// "./" in front. A name that is not an absolute path (such as the empty name of a cell a
// stopped build did not reach) is not made relative.
QString mapLink(const QString &sheetFolder, const QString &fileName);

// The whole page for the sheet at imagePath: UTF-16LE with its byte-order mark.
QByteArray mapPageBytes(const QString &imagePath, int sheetWidth, const MapAreas &mapAreas);

// Writes the page beside the sheet, replacing an earlier one only once the new one is
// complete, and returns its absolute path. Throws UserError when it cannot be written.
QString writeMapPage(const QString &imagePath, int sheetWidth, const MapAreas &mapAreas);
