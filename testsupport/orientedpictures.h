#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// A photograph stored turned or mirrored, as cameras store them, with the EXIF Orientation value
// that makes it upright again. Upright it is 96 x 64 unless asked otherwise, with quarters red
// (top left), green (top right), blue (bottom left) and yellow (bottom right): every turn and
// mirror moves the colours somewhere else. Quarters of 48 x 32 pixels keep JPEG's 16-pixel
// blocks within one colour.

inline const QSize UprightFixtureSize(96, 64);

struct Quarters
{
    QColor topLeft;
    QColor topRight;
    QColor bottomLeft;
    QColor bottomRight;
};

Quarters uprightQuarters();

// Where the colours sit in the stored pixels of the picture for an orientation value (1 to 8;
// any other value stores it upright). Written out for each value from the EXIF definitions.
Quarters storedQuarters(int orientation);

// The stored pixels for an orientation value, 24 bits a pixel: 64 x 96 for the values 5 to 8.
QImage storedPicture(int orientation, QSize upright = UprightFixtureSize);

// The colours in the middle of each quarter of a picture.
Quarters quartersOf(const QImage &image);

bool quartersNear(const Quarters &actual, const Quarters &expected, int tolerance);
QString describeQuarters(const Quarters &quarters);

// Exif data (TIFF-structured, big-endian) holding only the Orientation tag with this value.
QByteArray exifWithOrientation(int value);

// The JPEG with an Exif APP1 segment holding the value right after its start marker.
QByteArray jpegWithOrientation(const QByteArray &jpeg, int value);

// The PNG with an eXIf chunk of these bytes, or holding the value, right after its header chunk.
QByteArray pngWithExif(const QByteArray &png, const QByteArray &exif);
QByteArray pngWithOrientation(const QByteArray &png, int value);

// The PNG with the value in a text chunk, as ImageMagick and exiv2 write Exif data into PNGs
// older than eXIf: "Raw profile type exif", the data in hexadecimal digits.
QByteArray pngWithOrientationText(const QByteArray &png, int value);

// The WebP (a simple lossy or lossless one, of this canvas size) made extended, with an EXIF
// chunk holding the value.
QByteArray webpWithOrientation(const QByteArray &webp, QSize canvas, int value);

// The stored picture for the value as a JPEG (quality 95) tagged with it; value 0 gives the
// upright picture without any Exif segment.
QByteArray orientedJpeg(int orientation, QSize upright = UprightFixtureSize);
