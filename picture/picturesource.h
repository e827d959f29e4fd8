#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

// A picture that is decoded only once its target size is known, because the file offers more
// than one source: a raw file's preview or its development, a HEIF file's thumbnail or its
// picture. Kept by Picture and shared by its copies, so decode() must not change it.
class PictureSource
{
public:
    virtual ~PictureSource() = default;

    // At least the target size (in the picture's own, not yet turned, orientation), or exactly
    // the full size when target is invalid. Throws UserError("Cannot read <file>: <reason>").
    virtual QImage decode(QSize target) const = 0;
};

// What opening such a file tells before any pixel is decoded.
struct OpenedPicture
{
    QSize size; // what decode() gives at full size, turned by orientation
    int orientation = 1; // the EXIF value still to apply to the decoded pixels
    QByteArray iccProfile; // empty when the file has none
    std::shared_ptr<const PictureSource> source;
};
