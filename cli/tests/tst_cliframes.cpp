#include "testsupport/filebytes.h"
#include "testsupport/taggedpictures.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(VISTREL_CLI_PATH, arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The captions of the areas of a classic page, which names each area by its caption.
QStringList captionsIn(const QString &page)
{
    const QString text = QStringDecoder(QStringDecoder::Utf16)(readFileBytes(page));
    QStringList captions;
    static const QRegularExpression title(QStringLiteral("title=\"([^\"]*)\" alt="));
    for (const QRegularExpressionMatch &match : title.globalMatch(text))
        captions.append(match.captured(1));
    return captions;
}

} // namespace

// vistrel-cli --frames on clips made by the ffmpeg program: which frames, their captions, one
// sheet a clip, and clips that cannot be read.
class TestCliFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // 8 s with a key frame every 2 s; testsrc2 draws a moving picture, so frames differ.
        QVERIFY(runProgram("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=8",
                "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p",
                path("clip.mp4") }));
        QVERIFY(runProgram("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac",
                path("sound.mp4") }));
    }

    void frames_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("captions");
        // The middles of four equal parts are 1, 3, 5 and 7 s; the nearest key frames before
        // them on a tie.
        QTest::newRow("nearest key frames")
            << QStringList() << QStringList { "00:00:00", "00:00:02", "00:00:04", "00:00:06" };
        QTest::newRow("accurate") << QStringList { "--accurate" }
                                  << QStringList { "00:00:01", "00:00:03", "00:00:05", "00:00:07" };
        // A template of the user's own replaces the time alone.
        QTest::newRow("own caption")
            << QStringList { "--caption", "{time} {name}" }
            << QStringList { "00:00:00 clip.mp4", "00:00:02 clip.mp4", "00:00:04 clip.mp4",
                   "00:00:06 clip.mp4" };
    }

    void frames()
    {
        QFETCH(QStringList, extra);
        QFETCH(QStringList, captions);
        const QString sheet = path(QString("frames-%1.jpg").arg(m_run++));
        const QString map = sheet + ".json";
        const Run run = runCli(QStringList { "--frames", "4", "--cols", "4", "--width", "600",
                                   "--sides", "10", "-o", sheet, "--map-json", map, "--quiet" }
            + extra + QStringList { path("clip.mp4") });
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(captionsIn(QString(sheet).replace(".jpg", "_index.html")), captions);
        // The map gives each frame's time, where a page starts the clip.
        QStringList times;
        for (const QJsonValue &area : QJsonDocument::fromJson(readFileBytes(map)).array())
            times.append(QString("00:00:%1").arg(area.toObject().value("time").toDouble(), 2, 'f',
                0, QChar('0')));
        QCOMPARE(times, QStringList(captions.mid(0, 4)).replaceInStrings(" clip.mp4", ""));
        // The page opens the clip at the frame's time.
        const QString page = QStringDecoder(QStringDecoder::Utf16)(
            readFileBytes(QString(sheet).replace(".jpg", "_index.html")));
        for (const QString &time : times)
            QVERIFY2(page.contains(QString("clip.mp4#t=%1'").arg(time.right(2).toInt())),
                qPrintable(time));
        QVERIFY(QImage(sheet).width() == 600);
        // Every frame's entry in the sheet's manifest holds the clip's own hash, read once for
        // all of them (the folder's other clips are on no sheet).
        const Run verified = runCli({ "--verify", sheet });
        QVERIFY2(verified.out.contains("4 pictures: 4 present, 0 missing, 0 changed, 0 moved"),
            qPrintable(verified.out + verified.err));
    }

    // Each clip gets its own sheet; one that holds no video is told and left out.
    void seriesOfClips()
    {
        const QString sheet = path("series.jpg");
        const QString map = path("series.json");
        const Run run = runCli({ "--frames", "3", "--width", "600", "--sides", "10", "-o", sheet,
            "--map-json", map, "--quiet", path("clip.mp4"), path("sound.mp4"), path("clip.mp4") });
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains("Cannot read " + path("sound.mp4") + ": the file holds no video"),
            qPrintable(run.err));
        QVERIFY(QFile::exists(sheet));
        QVERIFY(QFile::exists(path("series-2.jpg")));
        QVERIFY(!QFile::exists(path("series-3.jpg")));
        const QJsonArray areas = QJsonDocument::fromJson(readFileBytes(map)).array();
        QCOMPARE(areas.size(), 6);
        QCOMPARE(areas.at(2).toObject().value("sheet").toInt(), 1);
        QCOMPARE(areas.at(3).toObject().value("sheet").toInt(), 2);
    }

    // The header describes the clip: two sheets of one clip and another clip differ there.
    void headerDescribesTheClip()
    {
        QVERIFY(QFile::copy(path("clip.mp4"), path("other name.mp4")));
        const QString sheet = path("header.jpg");
        const Run run = runCli({ "--frames", "2", "--width", "600", "--sides", "10",
            "--header-size", "20", "--no-numbers", "-o", sheet, "--quiet", path("clip.mp4"),
            path("other name.mp4") });
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QImage first(sheet);
        const QImage second(path("header-2.jpg"));
        QCOMPARE(first.size(), second.size());
        const QRect band(0, 0, first.width(), 40);
        QVERIFY(first.copy(band) != second.copy(band));
        // The frames below are the same clip's (unnumbered: the series counts on).
        const QRect grid(0, 60, first.width(), first.height() - 120);
        QCOMPARE(first.copy(grid), second.copy(grid));
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    int m_run = 0;
};

QTEST_MAIN(TestCliFrames)
#include "tst_cliframes.moc"
