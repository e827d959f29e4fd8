#include "engine/framesheet.h"

#include "engine/captiontemplate.h"
#include "picture/pictureformats.h"
#include "picture/readerror.h"
#include "picture/videodecoder.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString headerOf(const QString &path, const VideoInfo &info)
{
    QStringList parts;
    if (info.durationMs > 0)
        parts.append(videoDurationText(info.durationMs));
    const QSize size = info.orientation >= 5 ? info.storedSize.transposed() : info.storedSize;
    parts.append(QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height()));
    if (info.framesPerSecond > 0) {
        QString rate = QString::number(info.framesPerSecond, 'f', 2);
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
    for (int i = 0; i < count; ++i)
        times.append(std::max<qint64>(0, durationMs) * (2 * i + 1) / (2 * qint64(count)));
    return times;
}

FrameSheets planFrameSheets(const QStringList &clips, int count, bool accurate)
{
    FrameSheets sheets;
    for (const QString &clip : clips) {
        try {
            if (!isVideoPath(clip))
                throw readError(clip, QStringLiteral("not a video clip"));
            QList<qint64> keyFrames;
            const VideoInfo info = readVideoInfo(clip, accurate ? nullptr : &keyFrames);
            const QList<qint64> times = frameTimesOver(info.durationMs, count);
            for (const qint64 time : accurate ? times : nearestKeyFrames(keyFrames, times)) {
                sheets.files.append(clip);
                sheets.frameTimes.append(time);
            }
            sheets.sheetHeaders.append(headerOf(clip, info));
        } catch (const UserError &error) {
            sheets.unreadable.append(error.text());
        }
    }
    return sheets;
}
