#pragma once

#include "picture/picturesource.h"

#include <QString>

// A JPEG file as Picture keeps it: its bytes and header, decoded on demand at the reduction
// asked for (jpegcodec.h), each row converted from the APP2 profile to sRGB as it is decoded.
// Throw UserError("Cannot read <file>: <reason>").
OpenedPicture openJpegPicture(const QString &path);
// The size from the frame header, as stored, with the bytes that hold the Exif segment.
PictureHeader jpegPictureHeader(const QString &path);
