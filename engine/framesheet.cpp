/*
 * Turns clips into the parallel lists a sheet build takes: one entry per frame, and one header per
 * clip. planFrameSheets maps the clips over the pool; each task reads a clip's facts, works out
 * its frame times and writes its header. The results are then joined on the calling thread, so the
 * tasks share nothing but the stop flag.
 */
#include "engine/framesheet.h"

#include "engine/captiontemplate.h"
#include "picture/pictureformats.h"
#include "picture/readerror.h"
#include "picture/videodecoder.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

QString headerOf(const QString &path, const VideoInfo &info)
{
    QStringList parts;
    if (info.durationMs > 0)
        parts.append(videoDurationText(info.durationMs));
    // Orientations from 5 on include a quarter turn, so width and height change places: 1920 ×
    // 1080 as stored is shown as 1080 × 1920.
    const QSize size = info.orientation >= 5 ? info.storedSize.transposed() : info.storedSize;
    parts.append(QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height()));
    if (info.framesPerSecond > 0) {
        QString rate = QString::number(info.framesPerSecond, 'f', 2);
        // "30.00" loses its zeros up to the point, which goes next, leaving "30"; "29.97" stays
        // whole.
        while (rate.endsWith(u'0'))
            rate.chop(1);
        if (rate.endsWith(u'.'))
            rate.chop(1);
        parts.append(rate + QStringLiteral(" fps"));
    }
    parts.append(info.audioCodec.isEmpty() ? info.videoCodec
                                           : info.videoCodec + QStringLiteral(" / ") + info.audioCodec);
    CaptionValues values;
    values.fileSize = QFileInfo(path).size();
    parts += CaptionTemplate(QStringLiteral("{filesize}")).lines(values);
    return QFileInfo(path).fileName() + QStringLiteral(" \u2014 ") + parts.join(QStringLiteral(", "));
}

} // namespace

QList<qint64> frameTimesOver(qint64 durationMs, int count)
{
    QList<qint64> times;
    // For 60000 ms and a count of 3 the times are 10000, 30000 and 50000. A negative duration
    // counts as 0, which puts every frame at 0.
    for (int i = 0; i < count; ++i)
        times.append(std::max<qint64>(0, durationMs) * (2 * i + 1) / (2 * qint64(count)));
    return times;
}

FrameSheets planFrameSheets(const QStringList &clips, int count, bool accurate, QThreadPool &pool,
    std::shared_ptr<const std::atomic_bool> stop)
{
    struct Planned
    {
        QList<qint64> times;
        QString header;
        QString problem;
    };
    const auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed); };
    const auto plan = [&](const QString &clip) {
        Planned planned;
        if (stopped())
            return planned;
        // A UserError becomes text here, so one bad clip does not end the mapping of the others.
        try {
            if (!isVideoPath(clip))
                throw readError(clip, QStringLiteral("not a video clip"));
            QList<qint64> keyFrames;
            const VideoInfo info = readVideoInfo(clip, accurate ? nullptr : &keyFrames);
            const QList<qint64> times = frameTimesOver(info.durationMs, count);
            planned.times = accurate ? times : nearestKeyFrames(keyFrames, times);
            planned.header = headerOf(clip, info);
        } catch (const UserError &error) {
            planned.problem = error.text();
        }
        return planned;
    };
    const QList<Planned> plans = QtConcurrent::blockingMapped<QList<Planned>>(&pool, clips, plan);
    FrameSheets sheets;
    // Tasks that saw the stop return neither times nor a problem, so they must not reach the loop
    // below, which would take them for readable clips.
    if (stopped()) {
        sheets.stopped = true;
        return sheets;
    }
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const Planned &planned = plans.at(i);
        if (!planned.problem.isEmpty()) {
            sheets.unreadable.append(planned.problem);
            continue;
        }
        for (const qint64 time : planned.times) {
            sheets.files.append(clips.at(i));
            sheets.frameTimes.append(time);
        }
        sheets.sheetHeaders.append(planned.header);
    }
    return sheets;
}

SheetOptions frameSheetOptions(SheetOptions sheet, int count)
{
    sheet.perSheet = count;
    // The frames of a clip share one file, so only their times tell them apart.
    if (sheet.captions != CaptionMode::Template) {
        sheet.captions = CaptionMode::Template;
        sheet.captionTemplate = QStringLiteral("{time}");
    }
    return sheet;
}
