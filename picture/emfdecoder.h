#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Whether the bytes start with an enhanced metafile header (as opposed to a Windows metafile).
bool isEnhancedMetafile(const QByteArray &start);

// Enhanced metafiles drawn through SVG at their own size (the header's bounds) on white, into
// a 24-bit picture. Throw UserError.
QImage decodeEnhancedMetafile(const QString &path);
QSize enhancedMetafileSize(const QString &path);

// The Metafile family: an enhanced metafile as above, a Windows metafile through GraphicsMagick
// at 96 dots an inch, on white. Throw UserError.
QImage decodeMetafile(const QString &path);
QSize metafileSize(const QString &path);
