#include "engine/thumbnails.h"
#include "picture/picture.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture of one colour in the program's own JPEG encoding.
QString writeJpeg(const QString &path, QSize size, QColor color)
{
    writeFileBytes(path, encodeJpeg(filledPicture(size, color), 90));
    return path;
}

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitRect_data();
    void fitRect();
    void jpegScale_data();
    void jpegScale();
    void reducedSize_data();
    void reducedSize();
    void loadThumbnail_data();
    void loadThumbnail();
    void jpegIsDecodedReduced_data();
    void jpegIsDecodedReduced();
    void loadAsBitmapOfMissingFileIsNull();
    void saveJpegCopy_data();
    void saveJpegCopy();
    void saveJpegCopyFailures_data();
    void saveJpegCopyFailures();

private:
    QTemporaryDir m_dir;
    QString m_landscape; // 400 x 300, red
    QString m_default; // 30 x 40, blue
};

void TestThumbnails::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_landscape = writeFilledPng(m_dir.filePath("landscape.png"), { 400, 300 }, Qt::red);
    m_default = writeFilledPng(m_dir.filePath("default.png"), { 30, 40 }, Qt::blue);
}

void TestThumbnails::fitRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("side");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("95.25 rounds down") << QSize(4000, 3000) << 127 << QSize(127, 95);
    QTest::newRow("portrait") << QSize(3000, 4000) << 127 << QSize(95, 127);
    QTest::newRow("square") << QSize(1000, 1000) << 127 << QSize(127, 127);
    QTest::newRow("84.67 rounds up") << QSize(300, 200) << 127 << QSize(127, 85);
    QTest::newRow("63.5 away from zero") << QSize(100, 50) << 127 << QSize(127, 64);
    QTest::newRow("small is enlarged") << QSize(50, 40) << 127 << QSize(127, 102);
    QTest::newRow("long and narrow: 0") << QSize(1000, 3) << 127 << QSize(127, 0);
}

void TestThumbnails::fitRect()
{
    QFETCH(QSize, picture);
    QFETCH(int, side);
    QTEST(fitToSide(picture.width(), picture.height(), side), "expected");
}

void TestThumbnails::jpegScale_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("denominator"); // 0: refused
    QTest::newRow("q 31.5: an eighth") << QSize(4000, 3000) << QSize(127, 95) << 8;
    QTest::newRow("q 5.04: a quarter") << QSize(640, 480) << QSize(127, 95) << 4;
    QTest::newRow("q 2.35: a half") << QSize(300, 200) << QSize(127, 85) << 2;
    QTest::newRow("q 4.0 exactly: a quarter") << QSize(508, 381) << QSize(127, 95) << 4;
    QTest::newRow("just under 2: full size") << QSize(253, 190) << QSize(127, 95) << 1;
    QTest::newRow("smaller side decides") << QSize(4000, 400) << QSize(127, 95) << 4;
    QTest::newRow("enlarged: full size") << QSize(50, 40) << QSize(127, 102) << 1;
    QTest::newRow("target side 0") << QSize(1000, 3) << QSize(127, 0) << 0;
}

void TestThumbnails::jpegScale()
{
    QFETCH(QSize, full);
    QFETCH(QSize, target);
    QFETCH(int, denominator);
    if (denominator == 0) {
        QVERIFY_THROWS_EXCEPTION(
            UserError, jpegScaleDenominator(full, target.width(), target.height()));
        return;
    }
    const int actual = jpegScaleDenominator(full, target.width(), target.height());
    QCOMPARE(actual, denominator);
    // Decoded sizes round up, so a reduced picture is never smaller than the target.
    if (actual > 1)
        QVERIFY((full.width() + actual - 1) / actual >= target.width());
    if (actual > 1)
        QVERIFY((full.height() + actual - 1) / actual >= target.height());
}

void TestThumbnails::reducedSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("533.33 rounds down") << QSize(3000, 2000) << 800 << QSize(800, 533);
    QTest::newRow("portrait") << QSize(2000, 3000) << 800 << QSize(533, 800);
    QTest::newRow("square takes the width rule") << QSize(1000, 1000) << 800 << QSize(800, 800);
    QTest::newRow("one over") << QSize(801, 600) << 800 << QSize(800, 599);
    QTest::newRow("1.5 rounds up") << QSize(1600, 3) << 800 << QSize(800, 2);
    QTest::newRow("equal to the maximum stays") << QSize(800, 600) << 800 << QSize(800, 600);
    QTest::newRow("small stays") << QSize(50, 40) << 800 << QSize(50, 40);
    QTest::newRow("short side 0 becomes 1") << QSize(1700, 1) << 800 << QSize(800, 1);
    QTest::newRow("maximum below 1: as it is") << QSize(3000, 2000) << 0 << QSize(3000, 2000);
}

void TestThumbnails::reducedSize()
{
    QFETCH(QSize, picture);
    QFETCH(int, maximum);
    QTEST(::reducedSize(picture, maximum), "expected");
}

void TestThumbnails::loadThumbnail_data()
{
    QTest::addColumn<QString>("file"); // in the test folder
    QTest::addColumn<bool>("defaultExists");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("used"); // "listed" or "default"
    QTest::addColumn<QSize>("size"); // 0 x 0: no thumbnail, an error instead
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("loads") << "landscape.png" << true << false << "listed" << QSize(127, 95)
                           << qRgb(255, 0, 0);
    QTest::newRow("capital extension")
        << "LANDSCAPE.PNG" << true << false << "listed" << QSize(127, 95) << qRgb(255, 0, 0);
    QTest::newRow("transparent shows white")
        << "clear.png" << true << false << "listed" << QSize(127, 85) << qRgb(255, 255, 255);
    QTest::newRow("missing: default stands in")
        << "missing.png" << true << true << "default" << QSize(95, 127) << qRgb(0, 0, 255);
    QTest::newRow("zero bytes: default stands in")
        << "empty.png" << true << true << "default" << QSize(95, 127) << qRgb(0, 0, 255);
    QTest::newRow("no registered format")
        << "notes.txt" << true << true << "default" << QSize(95, 127) << qRgb(0, 0, 255);
    QTest::newRow("default missing too")
        << "missing.png" << false << true << "listed" << QSize(0, 0) << QRgb(0);
    QTest::newRow("too narrow: no fallback")
        << "narrow.png" << true << false << "listed" << QSize(0, 0) << QRgb(0);
}

void TestThumbnails::loadThumbnail()
{
    QFETCH(QString, file);
    QFETCH(bool, defaultExists);
    QFETCH(bool, reported);
    QFETCH(QString, used);
    QFETCH(QSize, size);
    QFETCH(QRgb, colour);
    QFile::copy(m_landscape, m_dir.filePath("LANDSCAPE.PNG"));
    QVERIFY(writeFileBytes(m_dir.filePath("empty.png"), QByteArray()));
    QVERIFY(writeFileBytes(m_dir.filePath("notes.txt"), "not a picture"));
    writeFilledPng(m_dir.filePath("narrow.png"), { 600, 2 }, Qt::green);
    QImage clear(60, 40, QImage::Format_ARGB32);
    clear.fill(qRgba(255, 0, 0, 0)); // red, but wholly transparent
    clear.save(m_dir.filePath("clear.png"));

    const QString path = m_dir.filePath(file);
    const QString defaultPath = defaultExists ? m_default : m_dir.filePath("nodefault.png");
    const Thumbnail thumbnail = ::loadThumbnail(path, 127, defaultPath);

    QCOMPARE(thumbnail.usedPath, used == "listed" ? path : defaultPath);
    QCOMPARE(thumbnail.loadProblem.isEmpty(), !reported);
    if (reported)
        QVERIFY2(
            thumbnail.loadProblem.startsWith(QStringLiteral("File loading problem: %1, ").arg(path))
                && thumbnail.loadProblem.size() > path.size() + 24,
            qPrintable(thumbnail.loadProblem));
    QCOMPARE(thumbnail.image.size(), size);
    QCOMPARE(bool(thumbnail.error), size.isEmpty());
    if (!size.isEmpty()) {
        QCOMPARE(thumbnail.image.format(), QImage::Format_RGB888);
        QCOMPARE(thumbnail.image.pixel(size.width() / 2, size.height() / 2), colour);
    }
}

void TestThumbnails::jpegIsDecodedReduced_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("an eighth") << QSize(1600, 1200) << 8 << QSize(127, 95);
    QTest::newRow("q 4.0 exactly: a quarter") << QSize(508, 381) << 4 << QSize(127, 95);
    QTest::newRow("just under 2: full size") << QSize(253, 190) << 1 << QSize(127, 95);
    QTest::newRow("portrait, a half") << QSize(300, 400) << 2 << QSize(95, 127);
}

void TestThumbnails::jpegIsDecodedReduced()
{
    QFETCH(QSize, picture);
    const QString path = writeJpeg(m_dir.filePath("photo.JPG"), picture, QColor(200, 30, 60));
    Picture loaded = Picture::load(path);
    const QImage thumbnail = makeThumbnail(loaded, 127);
    QTEST(loaded.jpegScale(), "scale");
    QTEST(thumbnail.size(), "thumbnail");
    const QRgb middle = thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2);
    QVERIFY2(coloursNear(middle, QColor(200, 30, 60), 5), qPrintable(describeColour(middle)));
}

void TestThumbnails::loadAsBitmapOfMissingFileIsNull()
{
    QVERIFY(loadAsBitmap(m_dir.filePath("missing.png")).isNull());
    QCOMPARE(loadAsBitmap(m_default).size(), QSize(30, 40));
}

void TestThumbnails::saveJpegCopy_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("reduced landscape") << QSize(1200, 800) << true << 300 << QSize(300, 200);
    QTest::newRow("reduced portrait") << QSize(800, 1200) << true << 300 << QSize(200, 300);
    QTest::newRow("equal to the maximum") << QSize(300, 225) << true << 300 << QSize(300, 225);
    QTest::newRow("short side 0 becomes 1") << QSize(1700, 1) << true << 800 << QSize(800, 1);
    QTest::newRow("not reduced") << QSize(1200, 800) << false << 0 << QSize(1200, 800);
}

void TestThumbnails::saveJpegCopy()
{
    QFETCH(QSize, picture);
    QFETCH(bool, reduce);
    QFETCH(int, maximum);
    QFETCH(QSize, expected);
    QImage grey(picture, QImage::Format_Grayscale8); // one component in, three out
    grey.fill(Qt::gray);
    const QString source = m_dir.filePath("source.png");
    QVERIFY(grey.save(source));
    const QString destination = m_dir.filePath("copy.png");
    writeFilledPng(destination, { 5, 5 }, Qt::black); // replaced without a question
    writeJpegCopy(source, destination, maximum, reduce);
    QImageReader reader(destination);
    QCOMPARE(reader.format(), QByteArray("jpeg")); // JPEG data under the source's name
    const QImage copy = reader.read();
    QCOMPARE(copy.size(), expected);
    QVERIFY(copy.format() != QImage::Format_Grayscale8); // three components, also for grey
}

void TestThumbnails::saveJpegCopyFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::newRow("source missing") << "missing.png"
                                    << "out/copy.png"
                                    << "missing.png";
    QTest::newRow("source zero bytes") << "empty.png"
                                       << "out/copy.png"
                                       << "empty.png";
    QTest::newRow("destination folder missing") << "landscape.png"
                                                << "nowhere/copy.png"
                                                << "nowhere/copy.png";
    QTest::newRow("destination is the source") << "landscape.png"
                                               << "landscape.png"
                                               << "would replace the picture itself";
}

void TestThumbnails::saveJpegCopyFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    QVERIFY(writeFileBytes(m_dir.filePath("empty.png"), QByteArray()));
    QDir(m_dir.path()).mkpath("out");
    QFile::remove(m_dir.filePath("out/copy.png"));
    const QByteArray before = readFileBytes(m_dir.filePath(destination));
    try {
        writeJpegCopy(m_dir.filePath(source), m_dir.filePath(destination), 800, true);
        QFAIL("no error");
    } catch (const UserError &error) {
        QVERIFY2(error.text().contains(message), qPrintable(error.text()));
    }
    // Nothing written, nothing of the user's changed.
    QCOMPARE(readFileBytes(m_dir.filePath(destination)), before);
}

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
