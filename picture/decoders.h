#pragma once

#include "picture/pictureformats.h"

#include <QImage>
#include <QSize>
#include <QString>

// Families that no Qt image reader takes: Targa, PCX, Dr. Halo CUT, Kodak Photo CD,
// Alias/Wavefront, Windows metafile, raw fax and Encapsulated PostScript through
// GraphicsMagick; Photoshop, Autodesk Animator, enhanced metafile, Paint Shop Pro and SGI by
// our own readers. Both throw UserError("Cannot read <file>: <reason>") and refuse pictures over
// MaxPicturePixels before allocating them. Metafiles come back drawn on white.
QImage decodeOtherFamily(const QString &path, PictureFamily family);
QSize otherFamilySize(const QString &path, PictureFamily family);
