#pragma once

#include "picture/picture.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// A picture's own small rendering, taken for a draft thumbnail in place of a decode: the EXIF
// thumbnail of a JPEG, or the desktop's shared thumbnail (the freedesktop Thumbnail Managing
// Standard). HEIF and camera raw files already take their thumbnail or preview whenever a
// picture is loaded for a small target (Picture::setTargetSize), so they need nothing here.
struct DraftPreview
{
    QImage image; // upright unless asked AsStored, in sRGB
    QSize pictureSize; // the picture's own, from its header, as Picture::width() and height()
};

// The size a thumbnail needs from a picture of the given size (as Picture gives it).
using NeededSize = std::function<QSize(QSize picture)>;

// The first preview that is at least the needed size, has the picture's proportions within
// 1 %, is turned as the picture is shown and, for an embedded one, has no black bars on two
// opposite sides; none when no preview passes or the file cannot be read this way. Throws
// nothing: the picture is then decoded as usual, which reports any fault.
std::optional<DraftPreview> readDraftPreview(
    const QString &path, Orientation orientation, const NeededSize &needed);

// Where the desktop keeps its thumbnails: $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
QString sharedThumbnailFolder();

// Whether the picture shows near-black uniform bars on two opposite sides, the mark of a
// thumbnail made in other proportions than its picture's.
bool hasBlackBars(const QImage &image);
