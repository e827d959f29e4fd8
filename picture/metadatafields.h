#pragma once

#include "picture/exiv2access.h"
#include "picture/metadata.h"

// What each kind of metadata block says of a picture, read field by field and bounded; the
// reader lays them over one another (metadata.cpp).

PictureMetadata fromExif(const Exiv2::ExifData &exif);
PictureMetadata fromIptc(const Exiv2::IptcData &iptc);
PictureMetadata fromXmp(const Exiv2::XmpData &xmp);
