#pragma once

#include "picture/pictureformats.h"
#include "platform/usererror.h"

#include <QDir>
#include <QString>

// The one shape of every decoder's failure: "Cannot read <file>: <reason>".
inline UserError readError(const QString &path, const QString &reason)
{
    // Libraries' messages may be empty or end in a line break.
    const QString said = reason.trimmed();
    return UserError(QStringLiteral("Cannot read %1: %2")
                         .arg(QDir::toNativeSeparators(path),
                             said.isEmpty() ? QStringLiteral("damaged file") : said));
}

// Refuses a claimed size before anything of that size is allocated.
inline void checkPictureSize(const QString &path, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        throw readError(
            path, QStringLiteral("invalid picture size %1 x %2").arg(width).arg(height));
    if (width > MaxPicturePixels || height > MaxPicturePixels || width * height > MaxPicturePixels)
        throw readError(path,
            QStringLiteral("picture too large (%1 x %2 pixels; at most %3 megapixels are read)")
                .arg(width)
                .arg(height)
                .arg(MaxPicturePixels / 1'000'000));
}
