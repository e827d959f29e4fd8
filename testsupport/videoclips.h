#pragma once

#include <QImage>
#include <QString>

// Small clips made by the ffmpeg program from its test sources: 160 x 120, 10 frames a second, a
// key frame every second, as phones and cameras would have written them.
//
// Plain clips are named "<codec>.<extension>": codec h264, hevc, vp9, av1 (libaom), mpeg2video,
// mpeg4 or wmv2, in the container the extension names (mts and m2ts: MPEG-TS); 2 s of testsrc2.
// The others:
//   portrait.mp4      H.264 with a display matrix that turns it by 90 degrees (written by exiftool)
//   turned-180.mp4    the same, turned by 180 degrees; turned-270.mp4 by 270
//   black-start.mp4   1.5 s of black, then 1.5 s of testsrc2
//   one-frame.mp4     a single frame
//   audio-only.mp4    a second of a sine tone, no video
//   truncated.mp4     h264.mp4 cut to a third: its index, at the end, is lost
//   cut-frames.mp4    h264.mp4 with its index first, cut after the first key frame's data
//   damaged.mp4       h264.mp4 with its index first and a run of its frames' bytes overwritten
//   dated.mov         H.264 whose container says it was made on 2024-05-06 07:08:09 UTC

// The clip's path in folder, made there first when it is not there yet; empty, with the
// program's output as a warning, when it cannot be made.
QString videoClip(const QString &folder, const QString &name);

// The frame the ffmpeg program decodes at timeMs (exact time, full size), as 24-bit RGB, turned
// by the display matrix when upright; null when the program fails.
QImage ffmpegFrame(const QString &path, qint64 timeMs, bool upright = false);

// A small H.264 clip in MP4 from FFmpeg's moving test pattern (160 x 120, 25 frames a second,
// 2 s) at path; outputOptions come before the file name ("-metadata", "creation_time=...", or
// "-r", "30000/1001"). The test ends when it cannot be made.
QString madeClip(const QString &path, const QStringList &outputOptions = {});
