#pragma once

#include "picture/picturesource.h"

#include <QSize>
#include <QString>

// Camera raw files through LibRaw (its thread-safe build: one LibRaw object a call). Opening
// reads the file's metadata and its embedded JPEG preview; the size is that of the developed
// picture, turned upright by the camera's orientation unless upright is false. The preview is
// decoded (at 1/2, 1/4 or 1/8 when that still gives the target) when it has the developed
// picture's proportions and is at least as large as the target; otherwise the raw data is
// developed, at half size when that is enough. Throw UserError("Cannot read <file>: <reason>").
OpenedPicture openRawPicture(const QString &path, bool upright);
QSize rawPictureSize(const QString &path, bool upright);
