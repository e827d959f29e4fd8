#include "picture/metadata.h"

#include "picture/orientation.h"

#include <QFileInfo>

// Until the full reader lands: the capture date alone, from EXIF.
PictureMetadata readPictureMetadata(const QString &path)
{
    PictureMetadata metadata;
    const QDateTime taken = captureTime(path);
    if (taken != QFileInfo(path).lastModified())
        metadata.captured = taken;
    return metadata;
}

QString xmpSidecarPath(const QString &path)
{
    Q_UNUSED(path)
    return {};
}

void applyXmpPacket(PictureMetadata &metadata, const QByteArray &xmp)
{
    Q_UNUSED(metadata)
    Q_UNUSED(xmp)
}
