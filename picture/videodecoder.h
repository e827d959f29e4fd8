#pragma once

#include "picture/picturesource.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Video clips through FFmpeg's libraries (libavformat, libavcodec, libswscale). Only local
// files are opened, only by the container demuxers of the clip extensions (a playlist or a
// concatenation script named .mp4 is refused), and FFmpeg's own messages become the reason of
// the error, never a line on standard error. Decoding gives up when no frame comes within
// 5 s. Every function may be called from any number of threads at once.

// What a clip's container and streams say of it.
struct VideoInfo
{
    QSize storedSize; // the video stream's display size as stored, before any turn
    // The EXIF orientation that turns the stored frames as the stream's display matrix asks
    // (a phone's portrait clip is stored turned): 1 when there is none.
    int orientation = 1;
    qint64 durationMs = 0; // 0 when the container does not say
    double framesPerSecond = 0; // 0 when unknown
    QString videoCodec; // FFmpeg's short name: "h264", "hevc", "vp9", "av1"
    QString audioCodec; // empty without sound
    // The container's creation time (a phone's own local time with its offset when it writes
    // one); invalid when it has none.
    QDateTime created;
};

// Throws UserError("Cannot read <file>: <reason>") for a file no demuxer of ours opens, one
// without a video stream, or one larger than 16384 pixels a side. keyFrames, when given,
// receives the times of the key frames in ms, in order: empty when the container keeps no
// index of them.
VideoInfo readVideoInfo(const QString &path, QList<qint64> *keyFrames = nullptr);

// The clip's poster frame: among the key frames near 10 % of its duration (from 1 s into clips
// under 10 s), the first that is not almost uniform (a black fade, a flat colour), at most five
// tried, the first of them when all are. Decoded at the smallest size that still gives the
// target: the decoder's low-resolution mode where it has one, else a scaled conversion.
// Turned by the display matrix when upright. Throw UserError.
OpenedPicture openVideoPicture(const QString &path, bool upright);
QSize videoPictureSize(const QString &path, bool upright);

// The frame at timeMs (as decodeVideoFrame finds it) as a picture that decodes once its target
// size is known, turned by the display matrix when upright: a cell of a clip's frame sheet.
OpenedPicture openVideoFrame(const QString &path, bool upright, qint64 timeMs, bool accurate);

// One frame at timeMs, as stored (not turned), at least target in size (invalid: the display
// size): the key frame nearest before it, or with accurate the frame shown at that time,
// decoded from that key frame. Throws UserError.
QImage decodeVideoFrame(const QString &path, qint64 timeMs, QSize target, bool accurate);

// For each time, the nearest of keyFrames (as readVideoInfo gives them), as decodeVideoFrame
// without accurate then shows it; the times as they are when keyFrames is empty.
QList<qint64> nearestKeyFrames(const QList<qint64> &keyFrames, const QList<qint64> &timesMs);

// A clip's length as a caption shows it: "0:07", "1:23", "1:02:03".
QString videoDurationText(qint64 durationMs);
