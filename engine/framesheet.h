#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Sheets of a video's frames: for each clip, frames evenly spaced over its duration, on a sheet
// of its own under a header that describes the clip. The same for both programs.
struct FrameSheets
{
    QStringList files; // each clip once for each of its frames, in order
    QList<qint64> frameTimes; // the frame of each entry, in ms (BuildRequest::frameTimes)
    // One for each clip, so for each sheet: "clip.mp4 — 20:00, 1920 × 1080, 29.97 fps,
    // h264 / aac, 1.2 GB".
    QStringList sheetHeaders;
    QStringList unreadable; // "Cannot read <file>: <reason>" of clips left out
};

// The times of count frames over a clip of durationMs: the middles of count equal parts, so
// neither the first black frame nor the last is taken.
QList<qint64> frameTimesOver(qint64 durationMs, int count);

// The frames of every clip: the key frames nearest to frameTimesOver's times, or with accurate
// those times. A file that is not a clip, or cannot be read, is left out and told in
// unreadable.
FrameSheets planFrameSheets(const QStringList &clips, int count, bool accurate);
