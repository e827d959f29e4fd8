#pragma once

#include "picture/decoders.h"

#include <QImage>
#include <QSize>
#include <QString>

// GraphicsMagick for the families whose row names a coder (FamilyDecoder::magickCoder):
// Targa, PCX, Dr. Halo CUT, Kodak Photo CD, Alias/Wavefront, Windows metafile (.wmf), raw
// Group 3 fax (family Tiff), Encapsulated PostScript and JPEG XL. The file is handed over with
// that coder forced, so neither its name nor its content can pick another coder. Pixels and
// size are as stored; orientation, when given, receives the EXIF orientation value the file
// carries (1 when it carries none), iccProfile, when given, the file's ICC profile (empty when
// it has none). Throw UserError("Cannot read <file>: <reason>").
QImage decodeWithMagick(const QString &path, PictureFamily family, int *orientation = nullptr,
    QByteArray *iccProfile = nullptr);
QSize magickPictureSize(const QString &path, PictureFamily family, int *orientation = nullptr);

// The rows of the families GraphicsMagick decodes as stored, without orientation or profile.
PictureHeader magickPictureHeader(const QString &path, const FamilyDecoder &row, bool upright);
OpenedPicture openWithMagick(const QString &path, const FamilyDecoder &row, bool upright);

// JPEG XL's row: upright by the EXIF orientation GraphicsMagick reads, with its ICC profile.
PictureHeader jpegXlPictureHeader(const QString &path, const FamilyDecoder &row, bool upright);
OpenedPicture openJpegXl(const QString &path, const FamilyDecoder &row, bool upright);
