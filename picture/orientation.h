#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The orientation a picture carries is the EXIF Orientation value: 1 for pixels stored upright,
// 2 to 8 for the mirror or turn (or both) that the stored pixels need to stand upright. Every
// reader gives 1 for a picture without the tag, or with a damaged or unknown one. exiv2 reads
// the tags; any number of threads may call these functions at once.

// The value in a JPEG's Exif segment. jpeg may be the file's first bytes only, as long as they
// reach past that segment; only the segment's bytes are handed to exiv2.
int jpegOrientation(const QByteArray &jpeg);

// The TIFF-structured bytes of a JPEG's first Exif segment, as jpegOrientation reads them;
// empty when there is none.
QByteArray jpegExifSegment(const QByteArray &jpeg);

// The value exiv2 finds in a TIFF, PNG (eXIf or its text chunks) or WebP file.
int fileOrientation(const QString &path);

// Values 5 to 8 turn the picture by a quarter: width and height change places.
bool orientationSwapsSides(int orientation);
QSize orientedSize(QSize stored, int orientation);

// The stored pixels made upright; every pixel moves exactly, none is resampled.
QImage applyOrientation(const QImage &image, int orientation);
