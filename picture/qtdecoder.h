#pragma once

#include "picture/decoders.h"

#include <QString>

// The families Qt's image readers take, with the row's format forced: the registered extension
// chooses the decoder, never the content, so PNG data named .bmp fails instead of loading by
// accident. The colour space Qt reads is passed on as the decoder's profile. Throw
// UserError("Cannot read <file>: <reason>").
PictureHeader qtPictureHeader(const QString &path, const FamilyDecoder &row, bool upright);
OpenedPicture openWithQt(const QString &path, const FamilyDecoder &row, bool upright);

// A .fax file is either a TIFF fax or raw Group 3 data without any header, which the row's
// GraphicsMagick coder reads; other TIFF files as openWithQt.
OpenedPicture openTiff(const QString &path, const FamilyDecoder &row, bool upright);

// An icon file holds the same picture at several sizes; the largest is taken, so its size
// needs them all read.
PictureHeader iconHeader(const QString &path, const FamilyDecoder &row, bool upright);
OpenedPicture openIcon(const QString &path, const FamilyDecoder &row, bool upright);
