#pragma once

#include <QString>
#include <QStringList>

// A small H.264 clip in MP4 from FFmpeg's moving test pattern (160 x 120, 25 frames a second,
// 2 s), made by the ffmpeg program; outputOptions come before the file name
// ("-metadata", "creation_time=...", or "-r", "30000/1001"). The test ends when it cannot be
// made.
QString madeClip(const QString &path, const QStringList &outputOptions = {});
