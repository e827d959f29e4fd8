#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Autodesk Animator cels and pictures: a 32-byte header, a 768-byte palette of 6-bit VGA
// values and 8-bit indices. A file that ends right after its pixels has no palette and is
// shown in grey levels, index 0 black to 255 white. Throw UserError.
QImage decodeAutodesk(const QString &path);
QSize autodeskSize(const QString &path);
