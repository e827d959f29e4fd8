#pragma once

#include "picture/pictureformats.h"

#include <QImage>
#include <QSize>
#include <QString>

// GraphicsMagick for Targa, PCX, Dr. Halo CUT, Kodak Photo CD, Alias/Wavefront, Windows
// metafile (.wmf), raw Group 3 fax (family Tiff), Encapsulated PostScript and JPEG XL. The
// file is handed over as bytes with the family's coder forced, so neither its name nor its
// content can pick another coder. Pixels and size are as stored; orientation, when given,
// receives the EXIF orientation value the file carries (1 when it carries none), iccProfile,
// when given, the file's ICC profile (empty when it has none). Throw
// UserError("Cannot read <file>: <reason>").
QImage decodeWithMagick(const QString &path, PictureFamily family, int *orientation = nullptr,
    QByteArray *iccProfile = nullptr);
QSize magickPictureSize(const QString &path, PictureFamily family, int *orientation = nullptr);
