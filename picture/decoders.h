#pragma once

#include "picture/picture.h"
#include "picture/pictureformats.h"
#include "picture/picturesource.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Where the EXIF orientation that turns a family's pixels upright comes from.
enum class OrientationFrom {
    None, // never turned
    JpegExif, // the Exif segment among a JPEG's markers, parsed by exiv2
    FileExif, // the file's metadata as exiv2 reads it (TIFF, PNG, WebP)
    Decoder, // the decoder's own, when it is asked for the picture upright
};

// Where the ICC profile that a family's pixels are converted from to sRGB comes from.
enum class ProfileFrom {
    None, // taken as sRGB
    JpegApp2, // the JPEG header's APP2 segments, applied to each row as it is decoded
    PngIccp, // PNG's iCCP chunk, read by libpng
    Decoder, // the one the decoder passes on (Qt's colour space, libheif, GraphicsMagick)
};

// One family's decoding: how its size is read from the header, how it is decoded, and where
// its orientation and colour profile come from. Picture::load() and readPictureSize() follow
// the row of the family registered for a file's extension, and nothing else.
struct FamilyDecoder
{
    PictureFamily family;
    PictureKind kind;
    OrientationFrom orientation;
    ProfileFrom profile;
    // Both take upright for the decoders that turn or crop the picture themselves (Decoder);
    // the others give it as stored. Both throw UserError("Cannot read <file>: <reason>") and
    // refuse pictures over MaxPicturePixels before allocating them.
    PictureHeader (*readHeader)(const QString &path, const FamilyDecoder &row, bool upright);
    // The pixels decoded at once, or a source that decodes them once the target is known.
    OpenedPicture (*openFile)(const QString &path, const FamilyDecoder &row, bool upright);
    const char *qtFormat = nullptr; // Qt's reader, forced; "": the extension names it
    const char *magickCoder = nullptr; // GraphicsMagick's coder, forced

    PictureHeader header(const QString &path, bool upright) const
    {
        return readHeader(path, *this, upright);
    }
    OpenedPicture open(const QString &path, bool upright) const
    {
        return openFile(path, *this, upright);
    }
};

// One row a family.
const QList<FamilyDecoder> &familyDecoders();
// The family's row; null for a family without one.
const FamilyDecoder *familyDecoder(PictureFamily family);

// A family's decoder as Picture calls it, without any turn or colour conversion: the size
// from the header and the whole picture, both as stored. Throw UserError.
QSize familyPictureSize(const QString &path, PictureFamily family);
QImage decodeFamilyPicture(const QString &path, PictureFamily family);
