#pragma once

#include "picture/videodecoder.h"

#include <QList>
#include <QSize>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

// The reading of one clip through FFmpeg's libraries, for the decoder of the video family.

struct FormatCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using FramePointer = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPointer = std::unique_ptr<AVPacket, PacketFreer>;

// An open clip: its container (local files only, by the demuxers of the clip extensions), its
// video stream and, once asked, the stream's decoder. Gives up when no frame comes within 5 s.
class VideoClip
{
public:
    explicit VideoClip(const QString &path);
    // FFmpeg's callbacks hold the clip's address.
    VideoClip(const VideoClip &) = delete;
    VideoClip &operator=(const VideoClip &) = delete;

    AVStream *stream() const { return m_format->streams[m_stream]; }

    VideoInfo info() const;

    // The stored frame's size with its pixels' proportions applied.
    QSize displaySize(int width, int height) const;

    // Opens the decoder; keyOnly skips every frame but key frames. target (display size, as
    // stored) lets a decoder with a low-resolution mode decode smaller.
    void openDecoder(bool keyOnly, QSize target);

    // Seeks to the key frame at or before timeMs; false when the container cannot seek. With
    // a key-frame decoder, the first frame after it is the last key frame at or before timeMs
    // even where the demuxer lands earlier (ASF, Matroska with sparse cues).
    bool seek(qint64 timeMs);

    // The next decoded frame, or null at the end of the stream.
    FramePointer nextFrame();

    // The key frames' times in ms from the stream's start, rounded up so that a seek to one
    // lands on it, in order; empty when the container keeps no index.
    QList<qint64> keyFrameTimes() const;

    // The frame's time in ms from the stream's start; 0 when it has none.
    qint64 frameTime(const AVFrame &frame) const;

    // The time of the packet's frame in ms from the stream's start; none when it has none.
    std::optional<qint64> packetTime(const AVPacket &packet) const;

    // Gives the clip 5 s again from now: a kept clip's wait before its decode is not decoding.
    void restartDeadline() { m_started = std::chrono::steady_clock::now(); }

    [[noreturn]] void fail(int error) const;

private:
    // Reads the next packet into the queue of those to send: the end of the stream as a null
    // one; with a key-frame decoder no other frame, and after a seek that may land early no
    // key frame while the next one is still at or before the time sought.
    void readPacket();

    static int interrupted(void *opaque);

    QString m_path;
    // FFmpeg's last error message while the clip was at work: the reason of its error.
    QString m_message;
    std::chrono::steady_clock::time_point m_started;
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecFreer> m_codec;
    int m_stream = -1;
    QString m_audioCodec;
    bool m_ended = false;
    bool m_keyOnly = false;
    bool m_dropsNonKey = false; // non-key packets are not sent with m_keyOnly
    qint64 m_keyBefore = -1; // the time sought while a key frame is held for it
    PacketPointer m_held;
    std::deque<PacketPointer> m_toSend;
};
