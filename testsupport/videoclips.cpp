/*
 * Makes video clips by name with ffmpeg and keeps them in a folder, so that later requests for the
 * same name reuse the file. videoClip looks for the file and otherwise calls makeClip, which tries
 * the special names first and then reads the name as codec and extension. Some recipes start from
 * another clip in the same folder and damage or shorten its bytes. ffmpegFrame decodes one frame
 * for comparison, and madeClip stands apart: it writes to a given path each time and ends the test
 * on failure.
 */
#include "testsupport/videoclips.h"

#include "testsupport/filebytes.h"
#include "testsupport/taggedpictures.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace {

const QString Ffmpeg = QStringLiteral("ffmpeg");

// Options for every run: print errors only, never wait for keyboard input, and replace an existing
// output without asking.
QStringList ffmpegStart()
{
    return { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-nostdin"), QStringLiteral("-y") };
}

// At 10 frames a second, 2 s give 20 frames.
QStringList testSource(int seconds)
{
    return { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=160x120:rate=10:duration=%1").arg(seconds) };
}

// Fast settings of each encoder, a key frame every 10 frames.
QStringList encoder(const QString &codec)
{
    // Built once, at the first call. The keys are what a plain clip's name has before its first
    // dot.
    static const QHash<QString, QStringList> encoders {
        { QStringLiteral("h264"),
            { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                QStringLiteral("ultrafast") } },
        { QStringLiteral("hevc"),
            { QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"),
                QStringLiteral("ultrafast"), QStringLiteral("-x265-params"),
                QStringLiteral("log-level=none") } },
        { QStringLiteral("vp9"),
            { QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"),
                QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"),
                QStringLiteral("-b:v"), QStringLiteral("200k") } },
        { QStringLiteral("av1"),
            { QStringLiteral("-c:v"), QStringLiteral("libaom-av1"), QStringLiteral("-usage"),
                QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"),
                QStringLiteral("-b:v"), QStringLiteral("200k") } },
        { QStringLiteral("mpeg2video"), { QStringLiteral("-c:v"), QStringLiteral("mpeg2video") } },
        { QStringLiteral("mpeg4"), { QStringLiteral("-c:v"), QStringLiteral("mpeg4") } },
        { QStringLiteral("wmv2"), { QStringLiteral("-c:v"), QStringLiteral("wmv2") } },
    };
    // An unknown codec must give an empty list, because makeClip tells by that whether a recipe
    // exists; adding the common options first would hide it.
    const QStringList settings = encoders.value(codec);
    if (settings.isEmpty())
        return {};
    return settings
        + QStringList { QStringLiteral("-g"), QStringLiteral("10"), QStringLiteral("-pix_fmt"),
              QStringLiteral("yuv420p") };
}

// ffmpeg applies options to the next file named, so the output has to come last, after the
// encoder's settings.
bool runFfmpeg(const QStringList &arguments, const QString &output)
{
    return runProgram(Ffmpeg, ffmpegStart() + arguments + QStringList { output });
}

// 2 s of H.264 with its index first, so that a cut keeps it.
bool indexFirstClip(const QString &path)
{
    return runFfmpeg(testSource(2) + encoder(QStringLiteral("h264"))
            + QStringList { QStringLiteral("-movflags"), QStringLiteral("+faststart") },
        path);
}

// Returns true only when every step of the recipe succeeded. A new special name must be handled
// before the codec lookup at the end, which would refuse it.
bool makeClip(const QString &folder, const QString &name, const QString &path)
{
    // The turn is written after encoding, so the stored pixels stay 160 x 120 and unturned.
    if (name == u"portrait.mp4")
        return runFfmpeg(testSource(2) + encoder(QStringLiteral("h264")), path)
            && writeTags(path, { QStringLiteral("-Rotation=90") });
    // Both inputs have the same size and rate, as the concat filter needs to join them: 15 black
    // frames, then 15 of the pattern.
    if (name == u"black-start.mp4")
        return runFfmpeg(QStringList { QStringLiteral("-f"), QStringLiteral("lavfi"),
                             QStringLiteral("-i"), QStringLiteral("color=black:size=160x120:rate=10:duration=1.5"),
                             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=160x120:rate=10:duration=1.5"),
                             QStringLiteral("-filter_complex"),
                             QStringLiteral("[0][1]concat=n=2:v=1:a=0") }
                + encoder(QStringLiteral("h264")),
            path);
    if (name == u"one-frame.mp4")
        return runFfmpeg(testSource(1) + encoder(QStringLiteral("h264"))
                + QStringList { QStringLiteral("-frames:v"), QStringLiteral("1") },
            path);
    if (name == u"audio-only.mp4")
        return runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"),
                             QStringLiteral("aac") },
            path);
    // For "turned-180.mp4", mid(7) leaves "180.mp4" and the section before the dot is "180".
    if (name.startsWith(u"turned-")) // turned-180.mp4, turned-270.mp4
        return runFfmpeg(testSource(2) + encoder(QStringLiteral("h264")), path)
            && writeTags(path, { QStringLiteral("-Rotation=") + name.mid(7).section(u'.', 0, 0) });
    if (name == u"dated.mov")
        return runFfmpeg(testSource(2) + encoder(QStringLiteral("h264"))
                + QStringList { QStringLiteral("-metadata"),
                    QStringLiteral("creation_time=2024-05-06T07:08:09Z") },
            path);
    // This goes back through videoClip, which makes h264.mp4 if needed. That name is a plain one,
    // so the recursion ends there.
    if (name == u"truncated.mp4") {
        const QByteArray whole = readFileBytes(videoClip(folder, QStringLiteral("h264.mp4")));
        return !whole.isEmpty() && writeFileBytes(path, whole.left(whole.size() / 3));
    }
    // Both clips come from one index-first.mp4, which is made by whichever is asked for first and
    // stays in the folder.
    if (name == u"cut-frames.mp4" || name == u"damaged.mp4") {
        const QString whole = folder + QStringLiteral("/index-first.mp4");
        if (!QFileInfo::exists(whole) && !indexFirstClip(whole))
            return false;
        QByteArray bytes = readFileBytes(whole);
        // The index of 20 frames takes well under 2 KB; the first key frame comes after it.
        if (bytes.size() < 8000)
            return false;
        // With at least 8000 bytes in the whole file, the first quarter holds at least 2000,
        // enough for the index.
        if (name == u"cut-frames.mp4")
            return writeFileBytes(path, bytes.left(bytes.size() / 4));
        // Every seventh byte of the middle third is replaced, so the index in front stays
        // readable. In a file of 9000 bytes that is from 3000 up to 6000. The values depend only
        // on the position, so the same input is damaged the same way each time.
        for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; i += 7)
            bytes[i] = char(i * 131);
        return writeFileBytes(path, bytes);
    }
    const qsizetype dot = name.indexOf(u'.');
    const QStringList settings = encoder(name.left(dot));
    // left(-1) returns the whole name, so "h264" without an extension would find settings; the
    // test for the dot refuses it, since ffmpeg chooses the container by the extension.
    if (dot < 0 || settings.isEmpty()) {
        qWarning("no recipe for the clip %s", qPrintable(name));
        return false;
    }
    QStringList arguments = testSource(2) + settings;
    if (name.left(dot) == u"hevc") // the tag Apple's players want
        arguments += { QStringLiteral("-tag:v"), QStringLiteral("hvc1") };
    if (name.endsWith(u".mts") || name.endsWith(u".m2ts")) // a camcorder's transport stream
        arguments += { QStringLiteral("-f"), QStringLiteral("mpegts") };
    return runFfmpeg(arguments, path);
}

} // namespace

QString videoClip(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    // Only existence is checked, not content: after a change to a recipe, use a fresh folder to
    // get new clips.
    if (QFileInfo::exists(path))
        return path;
    return makeClip(folder, name, path) ? path : QString();
}

QImage ffmpegFrame(const QString &path, qint64 timeMs, bool upright)
{
    QProcess process;
    // The milliseconds are padded to three digits below: 1050 becomes "1.050", where "1.50" would
    // mean half a second past the first.
    QStringList arguments = ffmpegStart();
    // ffmpeg applies the display matrix by default. This option belongs to the input, so it must
    // stand before -i.
    if (!upright)
        arguments += QStringLiteral("-noautorotate");
    // Seeking after the input decodes from the start: slow, but exact in every container.
    arguments += { QStringLiteral("-i"), path, QStringLiteral("-ss"),
        QStringLiteral("%1.%2").arg(timeMs / 1000).arg(timeMs % 1000, 3, 10, QLatin1Char('0')),
        QStringLiteral("-frames:v"), QStringLiteral("1"),
        QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-c:v"),
        QStringLiteral("png"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
        QStringLiteral("-") };
    process.start(Ffmpeg, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("ffmpeg cannot decode %s: %s", qPrintable(path),
            process.readAllStandardError().constData());
        return {};
    }
    // PNG is lossless, so these are the pixels ffmpeg decoded. Output that holds no picture gives
    // a null image here too.
    return QImage::fromData(process.readAllStandardOutput(), "PNG")
        .convertToFormat(QImage::Format_RGB888);
}

// The caller's options follow the fixed ones, so they can add to or override them. The frame rate
// is 25 here, which makes 50 frames unless the options change it.
QString madeClip(const QString &path, const QStringList &outputOptions)
{
    const QStringList arguments = ffmpegStart()
        + QStringList { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc2=size=160x120:rate=25:duration=2"), QStringLiteral("-c:v"),
              QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") }
        + outputOptions + QStringList { path };
    if (!runProgram(Ffmpeg, arguments))
        qFatal("ffmpeg cannot make %s", qPrintable(path));
    return path;
}
