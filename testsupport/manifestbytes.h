#pragma once

#include <QByteArray>

// A JPEG or PNG sheet file with the segments that carry an XMP packet taken out (JPEG APP1 with
// XMP or Extended XMP, PNG iTXt "XML:com.adobe.xmp"), as it was before its manifest was added;
// other bytes are returned as they are.
QByteArray withoutManifest(const QByteArray &file);
