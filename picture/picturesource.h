#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// How large a deferred picture must be decoded.
struct DecodeRequest
{
    // At least this, in the picture's own, not yet turned, orientation; invalid: the full size.
    QSize target;
    // A JPEG's reduction, 1, 2, 4 or 8: chosen by Picture from the target, or set by the caller.
    int denominator = 1;
    // Receives why a picture decoded only in part (empty when it decoded whole), when given.
    QString *damage = nullptr;
};

// A picture that is decoded only once its target size is known, because the file can be
// decoded reduced or offers more than one source: a JPEG at 1/2, 1/4 or 1/8, a raw file's
// preview or its development, a HEIF file's thumbnail or its picture. Kept by Picture and
// shared by its copies, so decode() must not change it.
class PictureSource
{
public:
    virtual ~PictureSource() = default;

    // Throws UserError("Cannot read <file>: <reason>").
    virtual QImage decode(const DecodeRequest &request) const = 0;
};

// What opening a file tells: its pixels, decoded at once, or a source that decodes them later.
struct OpenedPicture
{
    // What the pixels give at full size: as stored, or turned by the orientation the decoder
    // gives itself (OrientationFrom::Decoder).
    QSize size;
    int orientation = 1; // the decoder's own EXIF value still to apply to the decoded pixels
    QByteArray iccProfile; // the decoder's own profile; empty when the file has none
    std::shared_ptr<const PictureSource> source; // set: decoded in Picture::toImage()
    QImage image; // the pixels as stored, when there is no source
    QByteArray jpegData; // a JPEG's bytes, where its Exif segment is found
    // contentHash() of the file's bytes, when the decoder read them whole anyway.
    std::optional<quint64> contentHash;
};

// What a file's header tells of its size, without decoding it.
struct PictureHeader
{
    QSize size; // as OpenedPicture::size
    QByteArray jpegHead {}; // a JPEG's bytes up to its first scan at least, with its Exif segment
};
