#pragma once

#include "picture/pictureformats.h"

#include <QImage>
#include <QSize>
#include <QString>

// GraphicsMagick for Targa, PCX, SGI, Dr. Halo CUT, Kodak Photo CD, Alias/Wavefront, Windows
// metafile (.wmf), raw Group 3 fax (family Tiff) and Encapsulated PostScript. The file is
// handed over as bytes with the family's coder forced, so neither its name nor its content
// can pick another coder. Throw UserError("Cannot read <file>: <reason>").
QImage decodeWithMagick(const QString &path, PictureFamily family);
QSize magickPictureSize(const QString &path, PictureFamily family);
