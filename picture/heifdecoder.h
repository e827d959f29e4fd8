#pragma once

#include "picture/picturesource.h"

#include <QSize>
#include <QString>

// HEIF and AVIF through libheif: the primary picture, with the file's rotation, mirroring and
// cropping applied by libheif unless upright is false (the picture as stored). Opening reads
// the boxes only; the pixels are decoded from the file's thumbnail when it is large enough for
// the target and has the picture's proportions, otherwise from the picture. Alpha is kept, for
// the caller to lay on white. Throw UserError("Cannot read <file>: <reason>").
OpenedPicture openHeifPicture(const QString &path, bool upright);
QSize heifPictureSize(const QString &path, bool upright);
