#pragma once

#include "engine/sheetcomposer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThreadPool;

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
    bool stopped = false; // a stop was seen: the rest is empty
};

// The times of count frames over a clip of durationMs: the middles of count equal parts, so
// neither the first black frame nor the last is taken.
QList<qint64> frameTimesOver(qint64 durationMs, int count);

// The frames of every clip: the key frames nearest to frameTimesOver's times, or with accurate
// those times. A file that is not a clip, or cannot be read, is left out and told in
// unreadable. The clips are opened on the pool's threads while the caller's waits; a raised
// stop flag ends the reading early.
FrameSheets planFrameSheets(const QStringList &clips, int count, bool accurate, QThreadPool &pool,
    std::shared_ptr<const std::atomic_bool> stop = nullptr);

// A frame sheet's options from the sheet's own: count frames, so one clip, a sheet, and each
// frame captioned with its time unless the captions are a template of the user's own. Each
// sheet's header comes from BuildRequest::sheetHeaders.
SheetOptions frameSheetOptions(SheetOptions sheet, int count);
