#include "testsupport/filebytes.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built vistrel-cli on video clips made here by the ffmpeg program: their copies and
// what the pages and the map say of them.
class TestCliClips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copies_data();
    void copies();
    void galleryPlaysClips();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

namespace {

// A short clip of FFmpeg's test pattern; the codec's own options after the size.
bool makeClip(const QString &path, const QString &size, const QStringList &codec)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList { "-v", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=%1:rate=10:duration=1").arg(size) }
            + codec + QStringList { path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

const QStringList H264 { "-c:v", "libx264", "-pix_fmt", "yuv420p" };

int runCli(const QStringList &arguments, QString *errors)
{
    QProcess process;
    process.start(QStringLiteral(VISTREL_CLI_PATH), arguments);
    const bool finished = process.waitForFinished(60000);
    *errors = QString::fromUtf8(process.readAllStandardError());
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

void TestCliClips::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("a"));
    QVERIFY(QDir(m_dir.path()).mkpath("b"));
    QVERIFY(makeClip(path("a/clip.mp4"), "320x240", H264));
    // Another clip of the same name, and one whose container is not MP4.
    QVERIFY(makeClip(path("b/clip.mp4"), "160x96", H264));
    QVERIFY(makeClip(path("b/Walk.webm"), "96x160",
        { "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8" }));
    QVERIFY(QImage(QSize(200, 100), QImage::Format_RGB32).save(path("a/still.png")));
}

void TestCliClips::copies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("own size") << QStringList();
    QTest::newRow("resize leaves clips as they are") << QStringList { "--resize", "100" };
}

void TestCliClips::copies()
{
    QFETCH(QStringList, options);
    const QString folder = path(QStringLiteral("copies-%1").arg(options.size()));
    QVERIFY(QDir().mkpath(folder));
    const QString map = folder + ".json";
    QString errors;
    const int status = runCli(options
            + QStringList { "--copy-to", folder, "--map-json", map, "-o", folder + "-sheet.jpg",
                path("a/clip.mp4"), path("a/still.png"), path("b/clip.mp4"),
                path("b/Walk.webm") },
        &errors);
    QVERIFY2(status == 0, qPrintable(errors));

    // A clip's copy is the clip's own bytes under its own extension, named apart from another
    // clip of the same name as pictures are; the picture beside them is still a JPEG copy.
    const QStringList copies { "clip.mp4", "still.jpg", "clip-2.mp4", "Walk.webm" };
    const QStringList sources { "a/clip.mp4", "", "b/clip.mp4", "b/Walk.webm" };
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
        QStringList({ "Walk.webm", "clip-2.mp4", "clip.mp4", "still.jpg" }));
    const QJsonArray recs = QJsonDocument::fromJson(readFileBytes(map)).array();
    QCOMPARE(recs.size(), 4);
    // The pop-up of a clip's copy is the clip's display size, as a picture's is its size.
    const QList<QSize> popups { { 340, 260 }, {}, { 180, 116 }, { 116, 180 } };
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QJsonObject rec = recs.at(i).toObject();
        QCOMPARE(rec.value("file").toString(), folder + '/' + copies.at(i));
        if (sources.at(i).isEmpty())
            continue;
        const QByteArray source = readFileBytes(path(sources.at(i)));
        QVERIFY(!source.isEmpty());
        QVERIFY2(readFileBytes(folder + '/' + copies.at(i)) == source, qPrintable(copies.at(i)));
        QCOMPARE(QSize(rec.value("popWidth").toInt(), rec.value("popHeight").toInt()),
            popups.at(i));
    }
}

void TestCliClips::galleryPlaysClips()
{
    QString errors;
    const QString sheet = path("gallery.jpg");
    const int status = runCli({ "--page", "gallery", "-o", sheet, path("a/still.png"),
                                  path("a/clip.mp4") },
        &errors);
    QVERIFY2(status == 0, qPrintable(errors));
    const QString page = QString::fromUtf8(readFileBytes(path("gallery_index.html")));
    // Only the clip's link is marked as one, and the viewer has the element that plays it.
    QVERIFY2(page.contains("<a href=\"a/clip.mp4\" data-clip title="), qPrintable(page));
    QVERIFY(page.contains("<a href=\"a/still.png\" title="));
    QVERIFY(page.contains("<video id=\"viewer-clip\" controls hidden></video>"));
}

QTEST_MAIN(TestCliClips)
#include "tst_cliclips.moc"
