#include "picture/videodecoder.h"

#include "picture/readerror.h"
#include "picture/videoclip.h"
#include "picture/videocolour.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr int PosterTries = 5;

// The frame as sRGB pixels of size (its display size when invalid).
QImage convertedFrame(const VideoClip &clip, const AVFrame &frame, QSize size, const QString &path)
{
    return srgbVideoFrame(
        frame, size.isValid() ? size : clip.displaySize(frame.width, frame.height), path);
}

// The size to decode at: at least target in both directions, in the display's proportions,
// never more than the display size; invalid target: the display size.
QSize decodeSize(QSize display, QSize target)
{
    if (!target.isValid())
        return display;
    const double scale = std::min(1.0,
        std::max(
            double(target.width()) / display.width(), double(target.height()) / display.height()));
    return { std::max(1, int(std::ceil(display.width() * scale))),
        std::max(1, int(std::ceil(display.height() * scale))) };
}

// A black fade or a flat colour: the luma hardly varies.
bool almostUniform(const QImage &image)
{
    const QImage small = image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    double squares = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const double value = small.constScanLine(y)[x];
            sum += value;
            squares += value * value;
        }
    const double count = double(small.width()) * small.height();
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean)) < 4;
}

qint64 posterTime(const VideoInfo &info)
{
    constexpr qint64 TenSeconds = 10'000;
    if (info.durationMs >= TenSeconds)
        return info.durationMs / 10;
    return std::min<qint64>(1000, info.durationMs / 2);
}

QImage posterFrame(VideoClip &clip, const QString &path, QSize target)
{
    const VideoInfo info = clip.info();
    const QSize size = decodeSize(info.storedSize, target);
    clip.openDecoder(true, size);
    QImage first;
    for (const qint64 from : { posterTime(info), qint64(0) }) {
        clip.seek(from);
        for (int tried = 0; tried < PosterTries;) {
            const FramePointer frame = clip.nextFrame();
            if (!frame)
                break;
            QImage image = convertedFrame(clip, *frame, size, path);
            if (!almostUniform(image))
                return image;
            if (first.isNull())
                first = std::move(image);
            ++tried;
        }
        if (!first.isNull())
            return first;
        // Nothing after the poster's time: a clip shorter than its container says.
    }
    throw readError(path, QStringLiteral("the video has no frame"));
}

QImage frameAt(VideoClip &clip, const QString &path, qint64 timeMs, QSize target, bool accurate)
{
    const QSize size = decodeSize(clip.info().storedSize, target);
    clip.openDecoder(!accurate, size);
    timeMs = std::max<qint64>(0, timeMs);
    // A container without an index (MPEG transport and program streams) is sought by a search
    // over its timestamps that may land after the key frame before the time, even past the
    // last one: each new try starts further back, the last from the start.
    for (qint64 back = 0;; back = back > 0 ? back * 2 : 1000) {
        const qint64 from = std::max<qint64>(0, timeMs - back);
        clip.seek(from);
        FramePointer shown;
        while (FramePointer frame = clip.nextFrame()) {
            const qint64 time = clip.frameTime(*frame);
            if (!shown && time > timeMs && from > 0)
                break; // landed past the time
            if (time >= timeMs) // the frame shown at the time, or the key frame before it
                return convertedFrame(clip, shown && time > timeMs ? *shown : *frame, size, path);
            shown = std::move(frame);
        }
        // The last key frame before the time, or a time past the last frame: the last one.
        if (shown)
            return convertedFrame(clip, *shown, size, path);
        if (from == 0)
            break;
    }
    throw readError(
        path, QStringLiteral("the video has no frame at %1").arg(videoDurationText(timeMs)));
}

// Decodes from the clip opened for the picture's size, so that a cell opens its clip once; a
// second decode (a copy after the thumbnail) opens it again.
class ClipSource : public PictureSource
{
public:
    ClipSource(QString path, std::unique_ptr<VideoClip> opened)
        : m_path(std::move(path))
        , m_opened(std::move(opened))
    {
    }
    QImage decode(const DecodeRequest &request) const override
    {
        std::unique_ptr<VideoClip> clip;
        {
            std::lock_guard lock(m_mutex);
            clip = std::move(m_opened);
        }
        if (clip)
            clip->restartDeadline(); // the wait for memory since opening is not decoding time
        else
            clip = std::make_unique<VideoClip>(m_path);
        return decodeFrom(*clip, request.target);
    }

protected:
    virtual QImage decodeFrom(VideoClip &clip, QSize target) const = 0;
    const QString m_path;

private:
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<VideoClip> m_opened;
};

class PosterSource : public ClipSource
{
public:
    using ClipSource::ClipSource;

protected:
    QImage decodeFrom(VideoClip &clip, QSize target) const override
    {
        return posterFrame(clip, m_path, target);
    }
};

class FrameSource : public ClipSource
{
public:
    FrameSource(QString path, std::unique_ptr<VideoClip> opened, qint64 timeMs, bool accurate)
        : ClipSource(std::move(path), std::move(opened))
        , m_timeMs(timeMs)
        , m_accurate(accurate)
    {
    }

protected:
    QImage decodeFrom(VideoClip &clip, QSize target) const override
    {
        return frameAt(clip, m_path, m_timeMs, target, m_accurate);
    }

private:
    qint64 m_timeMs;
    bool m_accurate;
};

QSize turned(const VideoInfo &info, bool upright)
{
    return upright && info.orientation >= 5 ? info.storedSize.transposed() : info.storedSize;
}

// The clip's size, with a Source that decodes from the clip opened for it.
template <typename Source, typename... Choices>
OpenedPicture openedClip(const QString &path, bool upright, Choices... choices)
{
    auto clip = std::make_unique<VideoClip>(path);
    const VideoInfo info = clip->info();
    OpenedPicture opened;
    opened.size = turned(info, upright);
    opened.orientation = upright ? info.orientation : 1;
    opened.source = std::make_shared<Source>(path, std::move(clip), choices...);
    return opened;
}

} // namespace

VideoInfo readVideoInfo(const QString &path, QList<qint64> *keyFrames)
{
    const VideoClip clip(path);
    if (keyFrames)
        *keyFrames = clip.keyFrameTimes();
    return clip.info();
}

OpenedPicture openVideoPicture(const QString &path, bool upright)
{
    return openedClip<PosterSource>(path, upright);
}

OpenedPicture openVideoFrame(const QString &path, bool upright, qint64 timeMs, bool accurate)
{
    return openedClip<FrameSource>(path, upright, timeMs, accurate);
}

QSize videoPictureSize(const QString &path, bool upright)
{
    return turned(readVideoInfo(path), upright);
}

QImage decodeVideoFrame(const QString &path, qint64 timeMs, QSize target, bool accurate)
{
    VideoClip clip(path);
    return frameAt(clip, path, timeMs, target, accurate);
}

QList<qint64> nearestKeyFrames(const QList<qint64> &keys, const QList<qint64> &timesMs)
{
    if (keys.isEmpty())
        return timesMs;
    QList<qint64> nearest;
    for (const qint64 time : timesMs) {
        const auto after = std::lower_bound(keys.begin(), keys.end(), time);
        if (after == keys.end())
            nearest.append(keys.last());
        else if (after == keys.begin() || *after - time < time - *(after - 1))
            nearest.append(*after);
        else
            nearest.append(*(after - 1));
    }
    return nearest;
}

QString videoDurationText(qint64 durationMs)
{
    const qint64 seconds = std::max<qint64>(0, (durationMs + 500) / 1000);
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
