#pragma once

#include <QList>
#include <QString>

#include <optional>

// The decoder families of the registered picture formats.
enum class PictureFamily {
    Metafile,
    Icon,
    Bitmap,
    Jpeg,
    Targa,
    Tiff,
    EncapsulatedPostScript,
    Pcx,
    AliasWavefront,
    Sgi,
    Photoshop,
    PortableAnyMap,
    AutodeskAnimator,
    KodakPhotoCd,
    DrHaloCut,
    PaintShopPro,
    Png,
    Gif,
    WebP,
    Heif,
    Avif,
    JpegXl,
    CameraRaw,
    Video,
};

struct PictureFormat
{
    QString extension; // lower case, no dot
    QString description;
    PictureFamily family;
};

// Decoded pictures larger than this are refused before their pixels are allocated: a header
// that claims a huge size must not exhaust memory, while 150-megapixel photographs still pass.
constexpr qint64 MaxPicturePixels = 150'000'000;

// In order of registration; an extension may stand more than once and the last row wins.
const QList<PictureFormat> &registeredPictureFormats();

// The extension of a name: from its last "." to the end, dot included, when no separator
// ("/", "\" or ":") follows that dot; otherwise empty.
QString extensionOf(const QString &name);

// The family registered last for the path's extension, compared without regard to case.
std::optional<PictureFamily> familyForPath(const QString &path);

// Whether the path's extension names a video clip, which shows as its poster frame.
bool isVideoPath(const QString &path);

// The extensions of the video clips as a filter's free text: ".mp4.m4v.mov...".
QString videoExtensions();
