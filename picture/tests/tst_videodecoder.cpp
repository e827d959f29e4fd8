/*
 * Checks that clips decode to the right pixels, turn, size and details, and that unreadable ones
 * end in a UserError with a reason and nothing on standard error. Tests that need a clip get its
 * path from clip(), whose files gather in one temporary directory shared by the whole run. Decoded
 * frames are compared with those of ffmpegFrame() through difference(), or judged by lumaOf()
 * where brightness is enough. Calls that may provoke FFmpeg's logger run inside standardErrorOf(),
 * so the text they print can be checked. The last tests repeat decoding and failing on several
 * threads and compare with results got beforehand on one.
 */
#include "picture/picture.h"
#include "picture/videodecoder.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/manythreads.h"
#include "testsupport/videoclips.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <vector>
#include <unistd.h>

// Clips through Picture, as the engine takes them, and the clip readers beside it, over small
// clips made by the ffmpeg program.
class TestVideoDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and calls the one ending in _data first, to fill the
    // rows for the slot named without that ending. Renaming one of a pair breaks the link.
    void loadsClips_data();
    void loadsClips();
    void posterSkipsBlackStart();
    void refusesUnreadableClips_data();
    void refusesUnreadableClips();
    void damagedClipsStayQuiet_data();
    void damagedClipsStayQuiet();
    void framesAtTime_data();
    void framesAtTime();
    void decodesOnSeveralThreadsAtOnce();
    void decodesOnAnotherThreadThanOpened();
    void durationText_data();
    void durationText();

private:
    QString clip(const QString &name);

    // Lives as long as the test object and is removed with its files. Tests share the names in it:
    // text.mp4 is written by two of them, with the same bytes, so their order does not matter.
    QTemporaryDir m_dir;
};

namespace {

// Brightness on the grey scale of 0 to 255. A black frame has both values near 0; a frame of one
// flat colour has a deviation of 0 whatever its mean.
struct Luma
{
    double mean = 0;
    double deviation = 0;
};

// Takes both figures from one pass, using variance = mean of squares - square of mean. Half the
// pixels at 0 and half at 200 give a mean of 100, a mean square of 20000 and a deviation of 100.
// An image without pixels gives 0/0, and the NaN mean then fails a check for bright as well as one
// for dark.
Luma lumaOf(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    double squares = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const double value = grey.constScanLine(y)[x];
            sum += value;
            squares += value * value;
        }
    const double count = double(grey.width()) * grey.height();
    const double mean = sum / count;
    // On a flat image rounding can leave the variance just below zero, and the root of that would
    // be NaN.
    return { mean, std::sqrt(std::max(0.0, squares / count - mean * mean)) };
}

// The mean of the channels' absolute differences, 0 to 255; 255 when the sizes differ.
double difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    // One common format, so that differing pixel layouts or an alpha channel do not count as
    // differences.
    const QImage first = a.convertToFormat(QImage::Format_RGB888);
    const QImage second = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    // Three bytes a pixel are compared; the padding that may end a scan line is left out.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width() * 3; ++x)
            sum += std::abs(int(first.constScanLine(y)[x]) - int(second.constScanLine(y)[x]));
    // Two null images have equal sizes and arrive here as 0/0. The NaN fails a check such as `<
    // 3`, so two missing frames do not pass as a match.
    return sum / (double(first.width()) * first.height() * 3);
}

// What the call wrote on standard error (file descriptor 2, where FFmpeg's default logger
// writes), caught in a file while it runs.
QByteArray standardErrorOf(const std::function<void()> &call)
{
    QTemporaryFile caught;
    if (!caught.open())
        qFatal("cannot make a file for standard error");
    // Text still buffered from before the call must go to the real standard error, not into the
    // file.
    std::fflush(stderr);
    // The duplicate keeps the real standard error open while descriptor 2 points at the file. The
    // descriptor belongs to the whole process, so output of other threads is caught too.
    const int kept = dup(STDERR_FILENO);
    dup2(caught.handle(), STDERR_FILENO);
    // An exception from the call must not leave the rest of the test run writing into the file, so
    // the descriptor is put back before it travels on.
    try {
        call();
    } catch (...) {
        std::fflush(stderr);
        dup2(kept, STDERR_FILENO);
        close(kept);
        throw;
    }
    // Flushed before the descriptor is put back; otherwise the call's buffered text would escape
    // the file and the result would look empty.
    std::fflush(stderr);
    dup2(kept, STDERR_FILENO);
    close(kept);
    // Read while `caught` still exists, since its destructor removes the file.
    return readFileBytes(caught.fileName());
}

// What a refusal's text must start with; the tests take the rest of the message as the reason.
QString cannotReadPrefix(const QString &path)
{
    return QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(path));
}

} // namespace

QString TestVideoDecoder::clip(const QString &name)
{
    return videoClip(m_dir.path(), name);
}

void TestVideoDecoder::loadsClips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("upright");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<int>("posterMs"); // the key frame the poster is

    const QSize wide(160, 120);
    // An invalid time, which is what VideoInfo holds for a clip without a usable creation date.
    const QDateTime none;
    for (const char *name : { "h264.mp4", "h264.mov", "h264.mkv", "hevc.mp4", "hevc.mov",
             "vp9.webm", "vp9.mkv", "av1.mp4", "av1.webm", "av1.mkv", "h264.mts", "mpeg2video.mpg",
             "mpeg4.avi", "wmv2.wmv" }) {
        // The file name up to its first dot doubles as the expected codec name: "h264.mts" gives
        // "h264". A clip added to this list must be named after its codec.
        const QString codec = QString::fromLatin1(name).section(u'.', 0, 0);
        QTest::newRow(name) << QString::fromLatin1(name) << true << wide << 1 << codec << 2000
                            << none << 1000;
    }
    // A phone's portrait clip is stored turned, with a matrix that turns it back.
    QTest::newRow("portrait upright") << "portrait.mp4" << true << QSize(120, 160) << 6 << "h264"
                                      << 2000 << none << 1000;
    // The same file as the row above, but with its turn ignored: the size stays 160 x 120 and the
    // orientation 1.
    QTest::newRow("portrait as stored") << "portrait.mp4" << false << wide << 1 << "h264" << 2000
                                        << none << 1000;
    QTest::newRow("turned 180") << "turned-180.mp4" << true << wide << 3 << "h264" << 2000
                                << none << 1000;
    QTest::newRow("turned 270") << "turned-270.mp4" << true << QSize(120, 160) << 8 << "h264"
                                << 2000 << none << 1000;
    // One frame at 10 frames a second lasts 100 ms, and the poster can only be the frame at 0.
    QTest::newRow("one frame") << "one-frame.mp4" << true << wide << 1 << "h264" << 100 << none
                               << 0;
    QTest::newRow("creation time") << "dated.mov" << true << wide << 1 << "h264" << 2000
                                   << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)
                                   << 1000;
}

void TestVideoDecoder::loadsClips()
{
    QFETCH(QString, name);
    QFETCH(bool, upright);
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QFETCH(QString, codec);
    QFETCH(int, durationMs);
    QFETCH(QDateTime, created);
    QFETCH(int, posterMs);
    const QString path = clip(name);
    QVERIFY(!path.isEmpty());

    const VideoInfo info = readVideoInfo(path);
    // The same for all rows, turned or not: the matrix changes how a clip is shown, not the size
    // it is stored with.
    QCOMPARE(info.storedSize, QSize(160, 120));
    QCOMPARE(info.videoCodec, codec);
    // Containers round or pad the duration differently; 100 ms is one frame at 10 frames a second.
    QVERIFY2(std::abs(info.durationMs - durationMs) <= 100, qPrintable(QString::number(info.durationMs)));
    QCOMPARE(qRound(info.framesPerSecond), 10);
    QVERIFY(info.audioCodec.isEmpty());
    QCOMPARE(info.created, created);

    const Orientation asked = upright ? Orientation::Upright : Orientation::AsStored;
    // The size asked for on its own must agree with that of the loaded picture below.
    QCOMPARE(readPictureSize(path, asked), size);
    Picture picture = Picture::load(path, asked);
    QCOMPARE(QSize(picture.width(), picture.height()), size);
    QCOMPARE(picture.orientation(), orientation);
    // Pixels, colours and turn as the ffmpeg program shows the frame.
    const QImage whole = picture.toImage();
    const QImage shown = ffmpegFrame(path, posterMs, upright);
    QCOMPARE(shown.size(), size);
    // A mean below 3 of 255 leaves room for rounding in the colour conversion. A clip turned by
    // 180 degrees keeps its size, so a missed turn shows up here and not in the size checks.
    QVERIFY2(difference(whole, shown) < 3, qPrintable(QString::number(difference(whole, shown))));
    picture.setTargetSize(size.width() / 2, size.height() / 2);
    const QImage image = picture.toImage();
    // Reduced to the target or not, the poster keeps the picture's proportions and turn.
    QVERIFY2(image.width() >= size.width() / 2 && image.width() <= size.width(),
        qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    // Multiplied crosswise to compare proportions without division: 80 x 60 from 160 x 120 gives
    // 80 * 120 = 60 * 160 = 9600.
    QCOMPARE(image.width() * size.height(), image.height() * size.width());
    // testsrc2 is bright and busy everywhere.
    const Luma luma = lumaOf(image);
    QVERIFY2(luma.mean > 40 && luma.deviation > 20,
        qPrintable(QStringLiteral("mean %1, deviation %2").arg(luma.mean).arg(luma.deviation)));
}

void TestVideoDecoder::posterSkipsBlackStart()
{
    // Black until 1.5 s, key frames every second: the key frame at the poster's time (1 s) is
    // black, the next is not.
    const QString path = clip(QStringLiteral("black-start.mp4"));
    QVERIFY(!path.isEmpty());
    // Proves the premise first: if the frame at 1 s were not black, a bright poster would say
    // nothing about skipping.
    QVERIFY(lumaOf(ffmpegFrame(path, 1000)).mean < 20);
    const QImage poster = Picture::load(path).toImage();
    QCOMPARE(poster.size(), QSize(160, 120));
    const Luma luma = lumaOf(poster);
    QVERIFY2(luma.mean > 40 && luma.deviation > 20,
        qPrintable(QStringLiteral("mean %1, deviation %2").arg(luma.mean).arg(luma.deviation)));
}

void TestVideoDecoder::refusesUnreadableClips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // when not one of the made clips
    QTest::addColumn<QString>("reason"); // empty: any reason of FFmpeg's own

    QTest::newRow("audio only") << "audio-only.mp4" << QByteArray()
                                << "the file holds no video";
    QTest::newRow("index lost") << "truncated.mp4" << QByteArray() << QString();
    QTest::newRow("not a clip") << "text.mp4" << QByteArray("nothing to see here\n")
                                << QString();
    // Its content is empty as well, which otherwise means a made clip, so the test recognises this
    // row by its file name.
    QTest::newRow("empty") << "empty.mkv" << QByteArray() << QString();
    // Lists of other files must not be followed, whatever the name says.
    QTest::newRow("playlist") << "playlist.mp4"
                              << QByteArray("#EXTM3U\n#EXTINF:1,\nh264.mp4\n#EXT-X-ENDLIST\n")
                              << QString();
    QTest::newRow("concatenation") << "list.mov"
                                   << QByteArray("ffconcat version 1.0\nfile h264.mp4\n")
                                   << QString();
}

void TestVideoDecoder::refusesUnreadableClips()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // The file must exist beside the lists. Were it missing, a reader that followed them would
    // fail too, and the refusal would prove nothing.
    QVERIFY(!clip(QStringLiteral("h264.mp4")).isEmpty()); // what the lists name
    QString path;
    // Rows with content, and the empty file, are written here; the others are made by clip().
    if (content.isEmpty() && name != u"empty.mkv") {
        path = clip(name);
    } else {
        path = m_dir.filePath(name);
        QVERIFY(writeFileBytes(path, content));
    }
    QVERIFY(!path.isEmpty());

    QString message;
    // Opening and decoding are both inside, as either may refuse the file. If neither throws, the
    // message stays empty and the prefix check fails.
    const QByteArray written = standardErrorOf([&] {
        try {
            Picture::load(path).toImage();
        } catch (const UserError &error) {
            message = error.text();
        }
    });
    QVERIFY2(message.startsWith(cannotReadPrefix(path)), qPrintable(message));
    const QString said = message.mid(cannotReadPrefix(path).size());
    if (!reason.isEmpty())
        QCOMPARE(said, reason);
    // Rows without a set reason still need a specific one; the general "damaged file" does not
    // count.
    QVERIFY2(!said.isEmpty() && said != u"damaged file", qPrintable(message));
    QCOMPARE(written, QByteArray());
    // Reading only the details must refuse the same files as loading the picture does.
    QVERIFY_THROWS_EXCEPTION(UserError, readVideoInfo(path));
}

void TestVideoDecoder::damagedClipsStayQuiet_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("frames cut short") << "cut-frames.mp4";
    QTest::newRow("frames overwritten") << "damaged.mp4";
}

void TestVideoDecoder::damagedClipsStayQuiet()
{
    // The decoder complains of every damaged frame; the complaints become a reason or nothing.
    QFETCH(QString, name);
    const QString path = clip(name);
    QVERIFY(!path.isEmpty());
    const QString prefix = cannotReadPrefix(path);
    QStringList refusals;
    QImage poster;
    // Six decodes, at three times and both accuracies. Each must give a frame of full size or
    // throw a UserError; the try sits inside the loops so that one refusal does not end the
    // others.
    const QByteArray written = standardErrorOf([&] {
        for (const bool accurate : { false, true })
            for (const qint64 time : { 0, 500, 1500 }) {
                try {
                    QCOMPARE(decodeVideoFrame(path, time, QSize(), accurate).size(),
                        QSize(160, 120));
                } catch (const UserError &error) {
                    refusals += error.text();
                }
            }
        // Outside the try on purpose: a poster is required here, so an exception is passed on by
        // standardErrorOf() and fails the test.
        poster = Picture::load(path).toImage();
    });
    for (const QString &refusal : std::as_const(refusals))
        QVERIFY2(refusal.startsWith(prefix) && refusal.size() > prefix.size(),
            qPrintable(refusal));
    // The first key frame is whole in both.
    QCOMPARE(poster.size(), QSize(160, 120));
    QCOMPARE(written, QByteArray());
}

void TestVideoDecoder::framesAtTime_data()
{
    QTest::addColumn<QString>("name");
    // Transport and program streams start their clocks late.
    for (const char *name : { "h264.mp4", "hevc.mkv", "vp9.webm", "av1.mp4", "h264.mts",
             "mpeg2video.mpg", "wmv2.wmv", "mpeg4.avi" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestVideoDecoder::framesAtTime()
{
    // Key frames at 0 and 1 s: at 1.5 s the key frame before is the one of 1 s, and the frame
    // shown is five frames later; testsrc2 moves between them.
    QFETCH(QString, name);
    const QString path = clip(name);
    QVERIFY(!path.isEmpty());
    const QImage keyFrame = ffmpegFrame(path, 1000);
    const QImage shown = ffmpegFrame(path, 1500);
    QVERIFY(!keyFrame.isNull() && !shown.isNull());
    // The two reference frames must lie well apart, more than 10, so that a result within 3 of one
    // cannot also be within 3 of the other.
    QVERIFY(difference(keyFrame, shown) > 10);

    // Without accuracy the key frame at or before the time is enough; with it, below, decoding
    // must go on to the frame shown at 1.5 s.
    const QImage nearest = decodeVideoFrame(path, 1500, QSize(), false);
    QVERIFY2(difference(nearest, keyFrame) < 3, qPrintable(QString::number(difference(nearest, keyFrame))));
    const QImage exact = decodeVideoFrame(path, 1500, QSize(), true);
    QVERIFY2(difference(exact, shown) < 3, qPrintable(QString::number(difference(exact, shown))));
    // A time past the end gives the last frame; a smaller target a smaller frame.
    QVERIFY(!decodeVideoFrame(path, 60'000, QSize(), true).isNull());
    // The target is a lower bound, not an exact size: a width of 40 or 80 passes, the full 160
    // does not.
    const QImage small = decodeVideoFrame(path, 1500, QSize(40, 30), true);
    QVERIFY2(small.width() >= 40 && small.width() < 160,
        qPrintable(QStringLiteral("%1 x %2").arg(small.width()).arg(small.height())));
}

void TestVideoDecoder::decodesOnSeveralThreadsAtOnce()
{
    // Workers decode clips side by side; each failure's reason must be its own clip's.
    QStringList paths;
    for (const char *name :
        { "h264.mp4", "truncated.mp4", "vp9.webm", "audio-only.mp4", "av1.mkv", "text.mp4" }) {
        // Not a made clip: only its path is formed here. It must stay last in the list, because
        // the write after the loop goes to paths.last().
        const QString path = QString::fromLatin1(name) == u"text.mp4"
            ? m_dir.filePath(QStringLiteral("text.mp4"))
            : clip(QString::fromLatin1(name));
        QVERIFY(!path.isEmpty());
        paths << path;
    }
    QVERIFY(writeFileBytes(paths.last(), "nothing to see here\n"));
    // Packs either both images or the error's text into one QVariant, so that a single comparison
    // covers success and failure alike.
    const auto outcome = [&](int i) {
        try {
            const QImage image = Picture::load(paths[i]).toImage();
            const QImage frame = decodeVideoFrame(paths[i], 1500, QSize(), true);
            return QVariant::fromValue(QList<QImage> { image, frame });
        } catch (const UserError &error) {
            return QVariant(error.text());
        }
    };
    // Worked out one after another on this thread, before any workers start, as the measure for
    // the threaded results.
    QList<QVariant> expected;
    for (int i = 0; i < paths.size(); ++i)
        expected << outcome(i);
    QVERIFY(expected[0] != expected[2]); // the comparison sees pixels
    QCOMPARE(expected[1].typeId(), QMetaType::QString);
    const ThreadedCheck found = checkOnThreads(int(paths.size()), 3 * int(paths.size()),
        [&](int i) { return outcome(i) == expected[i]; });
    QCOMPARE(found.errors, 0);
    QCOMPARE(found.mismatches, 0);
}

void TestVideoDecoder::decodesOnAnotherThreadThanOpened()
{
    // A picture keeps the clip it opened for its size and decodes from it later, perhaps on
    // another worker, which also lets it go; failures after that, on either thread, still give
    // their own reasons.
    const QString path = clip(QStringLiteral("h264.mp4"));
    QVERIFY(!path.isEmpty());
    const QString text = m_dir.filePath(QStringLiteral("not-a-clip.mp4"));
    QVERIFY(writeFileBytes(text, "nothing to see here\n"));
    const QImage expected = Picture::load(path).toImage();
    // Gives an empty text if nothing is thrown, which the length check on the refusal would catch.
    const auto reason = [&] {
        try {
            Picture::load(text).toImage();
        } catch (const UserError &error) {
            return error.text();
        }
        return QString();
    };
    const QString refusal = reason();
    QVERIFY(refusal.size() > cannotReadPrefix(text).size());

    std::vector<std::future<QImage>> decoded;
    // The capture is initialised here, so each picture is loaded on the test's thread, while
    // toImage() runs on the worker. The reset() destroys the picture there too, instead of leaving
    // that to whichever thread frees the task; it changes the capture, hence `mutable`.
    for (int i = 0; i < 4; ++i)
        decoded.push_back(std::async(std::launch::async,
            [picture = std::optional(Picture::load(path))]() mutable {
                const QImage image = picture->toImage();
                picture.reset();
                return image;
            }));
    // get() waits for the worker and rethrows what it threw. Once the loop is through, all four
    // pictures have been let go on their workers.
    for (std::future<QImage> &image : decoded)
        QCOMPARE(image.get(), expected);
    // Asked again on this thread and then on a new one: a message target left behind by the moved
    // pictures would change or lose the reason.
    QCOMPARE(reason(), refusal);
    QCOMPARE(std::async(std::launch::async, reason).get(), refusal);
}

void TestVideoDecoder::durationText_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0:00";
    QTest::newRow("seconds") << qint64(7'000) << "0:07";
    // 59.6 s rounds to 60 s, which must carry into the minutes and not show as "0:60".
    QTest::newRow("rounded up to a minute") << qint64(59'600) << "1:00";
    QTest::newRow("minutes") << qint64(83'000) << "1:23";
    // 3723 s is 1 h, 2 min and 3 s; once there are hours, the minutes are padded to two digits.
    QTest::newRow("hours") << qint64(3'723'000) << "1:02:03";
    // A length below zero is shown as none at all, without a minus sign.
    QTest::newRow("negative") << qint64(-5'000) << "0:00";
}

void TestVideoDecoder::durationText()
{
    QFETCH(qint64, durationMs);
    QFETCH(QString, text);
    QCOMPARE(videoDurationText(durationMs), text);
}

// Supplies main(), which creates the application object and runs the slots. The moc output is
// included after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestVideoDecoder)
#include "tst_videodecoder.moc"
