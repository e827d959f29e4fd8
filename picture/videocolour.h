#pragma once

#include <QImage>
#include <QSize>
#include <QString>

struct AVFrame;

// A decoded video frame as sRGB pixels of size (scaled by libswscale): BT.601, BT.709 or
// BT.2020 from the frame's matrix and range, HDR (PQ, HLG) drawn down simply. Throws
// UserError naming path when the pixels cannot be converted.
QImage srgbVideoFrame(const AVFrame &frame, QSize size, const QString &path);
