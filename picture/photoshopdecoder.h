#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The merged picture that Photoshop stores after its layers: raw or PackBits, 1, 8 or 16 bits,
// bitmap, greyscale, duotone, indexed, RGB or CMYK. Throw UserError.
QImage decodePhotoshop(const QString &path);
QSize photoshopSize(const QString &path);
