#include "picture/videoclip.h"

#include "picture/readerror.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

constexpr int MaxVideoSide = 16384;
constexpr auto FrameDeadline = std::chrono::seconds(5);

// The demuxers of the clip extensions, and no other: content that probes as a playlist, a
// concatenation script or an image sequence would open other files.
constexpr const char *AllowedDemuxers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,mpegvideo,asf";

// FFmpeg's messages, caught on the thread that is decoding so that they can become the
// reason of its error; any other thread's are dropped.
thread_local QString *t_lastMessage = nullptr;

void logMessage(void *context, int level, const char *format, va_list arguments)
{
    if (level > AV_LOG_ERROR || !t_lastMessage)
        return;
    char line[512];
    int printPrefix = 0;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    QString text = QString::fromUtf8(line).simplified();
    if (!text.isEmpty())
        *t_lastMessage = text.left(200);
}

void initializeFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logMessage); });
}

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// dcraw's and EXIF's orientations from a display matrix, as the ffmpeg program turns clips.
int orientationOf(const int32_t *matrix)
{
    if (!matrix)
        return 1;
    double theta = -std::round(av_display_rotation_get(matrix));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    if (std::abs(theta - 90) < 1)
        return matrix[3] > 0 ? 5 : 6;
    if (std::abs(theta - 270) < 1)
        return matrix[3] < 0 ? 7 : 8;
    if (std::abs(theta - 180) < 1) {
        const bool horizontal = matrix[0] < 0;
        const bool vertical = matrix[4] < 0;
        return horizontal && vertical ? 3 : horizontal ? 2 : vertical ? 4 : 1;
    }
    return 1;
}

QDateTime creationTime(const AVDictionary *metadata)
{
    // Apple's own tag keeps the phone's offset from UTC; the common one is UTC.
    for (const char *key : { "com.apple.quicktime.creationdate", "creation_time" }) {
        const AVDictionaryEntry *entry = av_dict_get(metadata, key, nullptr, 0);
        if (!entry || !entry->value)
            continue;
        QString text = QString::fromUtf8(entry->value).trimmed();
        // "+0200" as ISO 8601 writes it with a colon.
        if (text.size() > 5
            && (text.at(text.size() - 5) == u'+' || text.at(text.size() - 5) == u'-'))
            text.insert(text.size() - 2, u':');
        QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        // Muxers without a clock write the epoch of 1904 or 1970.
        if (time.isValid() && time.date().year() > 1970)
            return time;
    }
    return {};
}

// Catches FFmpeg's messages on this thread while it lives, so that they become the reason of
// a clip's error instead of lines on standard error. Only while a call into the clip lasts: a
// clip may be kept open and used later on another thread.
class MessageCatcher
{
public:
    explicit MessageCatcher(QString &target)
        : m_earlier(std::exchange(t_lastMessage, &target))
    {
        initializeFfmpeg();
    }
    ~MessageCatcher() { t_lastMessage = m_earlier; }
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

private:
    QString *m_earlier;
};

} // namespace

VideoClip::VideoClip(const QString &path)
    : m_path(path)
{
    const MessageCatcher catcher(m_message);
    m_started = std::chrono::steady_clock::now();
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        throw readError(path, QStringLiteral("out of memory"));
    context->interrupt_callback = { &VideoClip::interrupted, this };
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", AllowedDemuxers, 0);
    // "file:" keeps a name such as "http:x.mp4" a name.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        fail(opened);
    m_format.reset(context);
    if (const int found = avformat_find_stream_info(context, nullptr); found < 0)
        fail(found);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const AVCodecParameters *parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && m_stream < 0)
            m_stream = int(i);
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && m_audioCodec.isEmpty())
            m_audioCodec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
    }
    if (m_stream < 0)
        throw readError(path, QStringLiteral("the file holds no video"));
    const AVCodecParameters *parameters = stream()->codecpar;
    if (parameters->width > MaxVideoSide || parameters->height > MaxVideoSide)
        throw readError(path,
            QStringLiteral("video too large (%1 x %2 pixels; at most %3 a side are read)")
                .arg(parameters->width)
                .arg(parameters->height)
                .arg(MaxVideoSide));
    if (parameters->width <= 0 || parameters->height <= 0)
        throw readError(path, QStringLiteral("the video stream has no size"));
}

VideoInfo VideoClip::info() const
{
    const AVStream *video = stream();
    const AVCodecParameters *parameters = video->codecpar;
    VideoInfo info;
    info.storedSize = displaySize(parameters->width, parameters->height);
    info.orientation = orientationOf(reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr)));
    if (m_format->duration > 0)
        info.durationMs = m_format->duration / (AV_TIME_BASE / 1000);
    else if (video->duration > 0)
        info.durationMs = av_rescale_q(video->duration, video->time_base, { 1, 1000 });
    const AVRational rate =
        video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        info.framesPerSecond = av_q2d(rate);
    info.videoCodec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
    info.audioCodec = m_audioCodec;
    info.created = creationTime(m_format->metadata);
    if (!info.created.isValid())
        info.created = creationTime(video->metadata);
    return info;
}

QSize VideoClip::displaySize(int width, int height) const
{
    const AVRational aspect = stream()->sample_aspect_ratio.num > 0
        ? stream()->sample_aspect_ratio
        : stream()->codecpar->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
        width = int(std::clamp<qint64>(
            qint64(std::llround(double(width) * aspect.num / aspect.den)), 1, MaxVideoSide));
    return { width, height };
}

void VideoClip::openDecoder(bool keyOnly, QSize target)
{
    const MessageCatcher catcher(m_message);
    const AVCodecParameters *parameters = stream()->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        throw readError(m_path,
            QStringLiteral("no decoder for %1 video")
                .arg(QString::fromUtf8(avcodec_get_name(parameters->codec_id))));
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec)
        throw readError(m_path, QStringLiteral("out of memory"));
    if (const int copied = avcodec_parameters_to_context(m_codec.get(), parameters); copied < 0)
        fail(copied);
    // Clips are decoded one a worker; the workers are the parallelism.
    m_codec->thread_count = 1;
    m_keyOnly = keyOnly;
    m_dropsNonKey = parameters->codec_id == AV_CODEC_ID_VP8
        || parameters->codec_id == AV_CODEC_ID_VP9 || parameters->codec_id == AV_CODEC_ID_AV1;
    if (keyOnly)
        m_codec->skip_frame = AVDISCARD_NONKEY;
    if (target.isValid()) {
        int lowres = 0;
        while (lowres < codec->max_lowres && (parameters->width >> (lowres + 1)) >= target.width()
            && (parameters->height >> (lowres + 1)) >= target.height())
            ++lowres;
        m_codec->lowres = lowres;
    }
    if (const int opened = avcodec_open2(m_codec.get(), codec, nullptr); opened < 0)
        fail(opened);
}

bool VideoClip::seek(qint64 timeMs)
{
    const MessageCatcher catcher(m_message);
    const AVStream *video = stream();
    qint64 timestamp = av_rescale_q(timeMs, { 1, 1000 }, video->time_base);
    if (video->start_time != AV_NOPTS_VALUE)
        timestamp += video->start_time;
    const bool sought =
        av_seek_frame(m_format.get(), m_stream, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
    if (m_codec)
        avcodec_flush_buffers(m_codec.get());
    m_ended = false;
    m_toSend.clear();
    m_held.reset();
    // MP4's and QuickTime's index lists every frame: their seeks land where asked.
    m_keyBefore = m_keyOnly && timeMs > 0
            && std::strcmp(m_format->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") != 0
        ? timeMs
        : -1;
    return sought;
}

FramePointer VideoClip::nextFrame()
{
    const MessageCatcher catcher(m_message);
    FramePointer frame(av_frame_alloc());
    if (!frame)
        throw readError(m_path, QStringLiteral("out of memory"));
    for (;;) {
        if (std::chrono::steady_clock::now() - m_started > FrameDeadline)
            throw readError(m_path, QStringLiteral("no frame within 5 s of decoding"));
        const int received = avcodec_receive_frame(m_codec.get(), frame.get());
        if (received >= 0)
            return frame;
        if (received == AVERROR_EOF)
            return nullptr;
        if (received != AVERROR(EAGAIN))
            fail(received);
        if (m_ended)
            return nullptr;
        if (!m_toSend.empty()) {
            // One packet at a time, each after the decoder asked for more.
            PacketPointer packet = std::move(m_toSend.front());
            m_toSend.pop_front();
            if (!packet) {
                m_ended = true;
                avcodec_send_packet(m_codec.get(), nullptr); // drains what it holds
                continue;
            }
            const int sent = avcodec_send_packet(m_codec.get(), packet.get());
            // A damaged packet is skipped as players skip it; the next key frame may do.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                fail(sent);
            continue;
        }
        readPacket();
    }
}

QList<qint64> VideoClip::keyFrameTimes() const
{
    AVStream *video = stream();
    QList<qint64> times;
    const int count = avformat_index_get_entries_count(video);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *entry = avformat_index_get_entry(video, i);
        if (!entry || !(entry->flags & AVINDEX_KEYFRAME))
            continue;
        qint64 timestamp = entry->timestamp;
        if (video->start_time != AV_NOPTS_VALUE)
            timestamp -= video->start_time;
        times.append(std::max<qint64>(
            0, av_rescale_q_rnd(timestamp, video->time_base, { 1, 1000 }, AV_ROUND_UP)));
    }
    std::sort(times.begin(), times.end());
    return times;
}

qint64 VideoClip::frameTime(const AVFrame &frame) const
{
    const AVStream *video = stream();
    qint64 timestamp = frame.best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        return 0;
    if (video->start_time != AV_NOPTS_VALUE)
        timestamp -= video->start_time;
    return av_rescale_q(timestamp, video->time_base, { 1, 1000 });
}

std::optional<qint64> VideoClip::packetTime(const AVPacket &packet) const
{
    const AVStream *video = stream();
    qint64 timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (timestamp == AV_NOPTS_VALUE)
        return std::nullopt;
    if (video->start_time != AV_NOPTS_VALUE)
        timestamp -= video->start_time;
    return av_rescale_q(timestamp, video->time_base, { 1, 1000 });
}

void VideoClip::fail(int error) const
{
    throw readError(
        m_path, !m_message.isEmpty() ? m_message : errorText(error));
}

void VideoClip::readPacket()
{
    PacketPointer packet(av_packet_alloc());
    if (!packet)
        throw readError(m_path, QStringLiteral("out of memory"));
    const int read = av_read_frame(m_format.get(), packet.get());
    if (read == AVERROR_EOF) {
        if (m_held)
            m_toSend.push_back(std::move(m_held));
        m_toSend.push_back(nullptr);
        return;
    }
    if (read < 0)
        fail(read);
    if (packet->stream_index != m_stream)
        return;
    const bool key = packet->flags & AV_PKT_FLAG_KEY;
    // The decoders of VP8, VP9 and AV1 decode every frame whatever they are told to skip;
    // the others are left to skip by their own judgement, as a demuxer may flag no key
    // frame at all (a seek from the start then still finds one).
    if (!key && (m_keyBefore >= 0 || (m_keyOnly && m_dropsNonKey)))
        return;
    if (m_keyBefore < 0) {
        m_toSend.push_back(std::move(packet));
        return;
    }
    const std::optional<qint64> time = packetTime(*packet);
    if (!m_held || (time && *time <= m_keyBefore)) {
        m_held = std::move(packet);
        return;
    }
    m_keyBefore = -1;
    m_toSend.push_back(std::move(m_held));
    m_toSend.push_back(std::move(packet));
}

int VideoClip::interrupted(void *opaque)
{
    const VideoClip *clip = static_cast<const VideoClip *>(opaque);
    return std::chrono::steady_clock::now() - clip->m_started > FrameDeadline ? 1 : 0;
}
