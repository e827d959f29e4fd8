/*
 * Checks the thumbnail code's size arithmetic, its fallback when a picture fails to load, and its
 * JPEG copies, mostly with table-driven Qt tests: a slot ending in _data fills the rows and the
 * slot it is named after runs once for each row. The pictures are synthetic and go to one
 * temporary folder shared by the whole run, so files left by one slot are still there for the
 * next. The size functions are compared by exact results, the picture paths by size, format and
 * the colour of a middle pixel, with a tolerance where JPEG loss comes in.
 */
#include "engine/cellwork.h"
#include "engine/thumbnails.h"
#include "picture/jpegcodec.h"
#include "picture/picture.h"
#include "picture/tests/iccfixtures.h"
#include "picture/tests/jpegfixtures.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/formatbytes.h"
#include "testsupport/orientedpictures.h"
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
    // Quality 90 still shifts colours slightly, so tests that read such a picture back compare
    // with a tolerance.
    writeFileBytes(path, encodeJpeg(filledPicture(size, color), 90));
    return path;
}

// An EXIF block with a GPS position, as a phone writes it: what must never reach a web folder.
QByteArray exifWithGpsPosition()
{
    // The length is given because the literal contains a zero byte, at which the plain constructor
    // would stop. The value 8 is the offset of the first directory, right behind this 8-byte
    // header.
    QByteArray tiff = QByteArray("II*\0", 4) + le32(8);
    // The offset 26 follows from the layout: 8 bytes of header, 2 for the entry count, 12 for the
    // one entry and 4 for the next-directory link. Adding an entry here moves the GPS directory by
    // 12.
    tiff += le16(1) + le16(0x8825) + le16(4) + le32(1) + le32(26) + le32(0); // GPS IFD at 26
    // The text "N" with its terminating zero is 2 bytes long, so it fits in the entry's own 4-byte
    // value field and needs no offset.
    tiff += le16(1) + le16(1) + le16(2) + le32(2) + QByteArray("N\0\0\0", 4) + le32(0);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// The segments of a baseline JFIF file and nothing else: no EXIF, no profile, no comment.
bool onlyBaselineSegments(const QByteArray &jpeg)
{
    // The list includes the start-of-scan marker itself, which is why 0xDA has to be among the
    // allowed ones.
    const QList<int> markers = jpegMarkersBeforeScan(jpeg);
    const QList<int> baseline { 0xE0, 0xDB, 0xC0, 0xC4, 0xDA };
    // The two contains() checks are needed because all_of is true for an empty list: without them,
    // data with no markers at all would pass as a clean JPEG.
    return markers.contains(0xE0) && markers.contains(0xC0)
        && std::all_of(
            markers.begin(), markers.end(), [&](int marker) { return baseline.contains(marker); });
}

// The pictures read this way have one colour throughout, so the middle pixel stands for the whole
// and keeps clear of any effect at the edges.
QColor middleColour(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// Qt Test finds the private slots by name through the meta-object and runs them in the order they
// are declared. A new test needs its declaration here, and a table needs the exact name of its
// test plus _data.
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
    void filledThumbnail_data();
    void filledThumbnail();
    void loadThumbnail_data();
    void loadThumbnail();
    void jpegIsDecodedReduced_data();
    void jpegIsDecodedReduced();
    void loadAsBitmapOfMissingFileIsNull();
    void saveJpegCopy_data();
    void saveJpegCopy();
    void saveJpegCopyFailures_data();
    void saveJpegCopyFailures();
    void thumbnailsAndCopiesAreSrgbWithoutMetadata_data();
    void thumbnailsAndCopiesAreSrgbWithoutMetadata();

private:
    // Deleted with its contents when the test object goes. Tests that need a certain starting
    // state write or remove their files themselves, since earlier rows have used the same names.
    QTemporaryDir m_dir;
    QString m_landscape; // 400 x 300, red
    QString m_default; // 30 x 40, blue
};

// Qt Test calls this once before the other tests, and a failure here skips them. The two sizes
// matter to later rows: 400 x 300 gives a 127 x 95 thumbnail, 30 x 40 gives 95 x 127, so the size
// alone tells which picture was used.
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
    // The longer side becomes 127 and the other follows in proportion: 3000 * 127 / 4000 = 95.25,
    // hence 95.
    QTest::newRow("95.25 rounds down") << QSize(4000, 3000) << 127 << QSize(127, 95);
    QTest::newRow("portrait") << QSize(3000, 4000) << 127 << QSize(95, 127);
    QTest::newRow("square") << QSize(1000, 1000) << 127 << QSize(127, 127);
    QTest::newRow("84.67 rounds up") << QSize(300, 200) << 127 << QSize(127, 85);
    QTest::newRow("63.5 away from zero") << QSize(100, 50) << 127 << QSize(127, 64);
    QTest::newRow("small is enlarged") << QSize(50, 40) << 127 << QSize(127, 102);
    // 3 * 127 / 1000 = 0.38 rounds to 0. fitToSide hands that back as it is; refusing such a size
    // is left to its callers.
    QTest::newRow("long and narrow: 0") << QSize(1000, 3) << 127 << QSize(127, 0);
}

void TestThumbnails::fitRect()
{
    QFETCH(QSize, picture);
    QFETCH(int, side);
    // QTEST compares with the named column of the current row, so the expected value needs no
    // QFETCH.
    QTEST(fitToSide(picture.width(), picture.height(), side), "expected");
}

void TestThumbnails::jpegScale_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("denominator"); // 0: refused
    // The number q in the row names is the smaller of full width / target width and full height /
    // target height; here 4000 / 127 = 31.5. The denominator is the largest of 1, 2, 4 and 8 that
    // does not exceed it.
    QTest::newRow("q 31.5: an eighth") << QSize(4000, 3000) << QSize(127, 95) << 8;
    QTest::newRow("q 5.04: a quarter") << QSize(640, 480) << QSize(127, 95) << 4;
    QTest::newRow("q 2.35: a half") << QSize(300, 200) << QSize(127, 85) << 2;
    QTest::newRow("q 4.0 exactly: a quarter") << QSize(508, 381) << QSize(127, 95) << 4;
    // The height alone would allow a half, 190 / 95 = 2, but 253 / 127 = 1.99 does not, and a
    // half-size decode would have to be enlarged again if the quotient were rounded.
    QTest::newRow("just under 2: full size") << QSize(253, 190) << QSize(127, 95) << 1;
    // The width would allow an eighth, 4000 / 127 = 31.5, but the height only 400 / 95 = 4.2, so a
    // quarter is the most that keeps both sides large enough.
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
        // A zero in the table is no denominator but the sign for this branch, which has to return
        // before the value is used as a divisor below.
        QVERIFY_THROWS_EXCEPTION(
            UserError, jpegScaleDenominator(full, target.width(), target.height()));
        return;
    }
    const int actual = jpegScaleDenominator(full, target.width(), target.height());
    QCOMPARE(actual, denominator);
    // Decoded sizes round up, so a reduced picture is never smaller than the target.
    if (actual > 1)
        QVERIFY((full.width() + actual - 1) / actual >= target.width());
    // For 508 x 381 at a quarter, the height comes to (381 + 3) / 4 = 96, which still covers the
    // target of 95.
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
    // 600 * 800 / 801 = 599.25, so a picture one pixel too wide loses a pixel in height as well.
    QTest::newRow("one over") << QSize(801, 600) << 800 << QSize(800, 599);
    QTest::newRow("1.5 rounds up") << QSize(1600, 3) << 800 << QSize(800, 2);
    QTest::newRow("equal to the maximum stays") << QSize(800, 600) << 800 << QSize(800, 600);
    QTest::newRow("small stays") << QSize(50, 40) << 800 << QSize(50, 40);
    // 1 * 800 / 1700 = 0.47 rounds to 0 and is raised to 1. A thumbnail of such a shape is
    // refused, whereas a copy still has to be a file that opens.
    QTest::newRow("short side 0 becomes 1") << QSize(1700, 1) << 800 << QSize(800, 1);
    QTest::newRow("maximum below 1: as it is") << QSize(3000, 2000) << 0 << QSize(3000, 2000);
}

void TestThumbnails::reducedSize()
{
    QFETCH(QSize, picture);
    QFETCH(int, maximum);
    // The leading :: is needed because the slot of the same name hides the function inside the
    // class.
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
    // With no default to read, usedPath keeps the listed path, since it changes only once the
    // default image has loaded.
    QTest::newRow("default missing too")
        << "missing.png" << false << true << "listed" << QSize(0, 0) << QRgb(0);
    // The file itself is a valid 600 x 2 PNG; it fails because its height would scale to 2 * 127 /
    // 600 = 0.42, which rounds to 0. So the fallback has to cover the scaling step as well as the
    // loading.
    QTest::newRow("too narrow: default stands in")
        << "narrow.png" << true << true << "default" << QSize(95, 127) << qRgb(0, 0, 255);
    QTest::newRow("too narrow, default missing too")
        << "narrow.png" << false << true << "listed" << QSize(0, 0) << QRgb(0);
    QTest::newRow("data that does not decode: default stands in")
        << "broken.jpg" << true << true << "default" << QSize(95, 127) << qRgb(0, 0, 255);
}

void TestThumbnails::loadThumbnail()
{
    QFETCH(QString, file);
    QFETCH(bool, defaultExists);
    QFETCH(bool, reported);
    QFETCH(QString, used);
    QFETCH(QSize, size);
    QFETCH(QRgb, colour);
    // The result is not checked because QFile::copy refuses to overwrite: from the second row on
    // the file is already there, as it is at once on a file system that ignores case.
    QFile::copy(m_landscape, m_dir.filePath("LANDSCAPE.PNG"));
    QVERIFY(writeFileBytes(m_dir.filePath("empty.png"), QByteArray()));
    QVERIFY(writeFileBytes(m_dir.filePath("notes.txt"), "not a picture"));
    writeFilledPng(m_dir.filePath("narrow.png"), { 600, 2 }, Qt::green);
    QVERIFY(
        writeFileBytes(m_dir.filePath("broken.jpg"), jpegWithSecondFrameHeader(storedPicture(1))));
    // If the alpha channel were merely dropped, the thumbnail would come out red; the white the
    // row expects shows that the picture is laid on a white ground.
    QImage clear(60, 40, QImage::Format_ARGB32);
    clear.fill(qRgba(255, 0, 0, 0)); // red, but wholly transparent
    clear.save(m_dir.filePath("clear.png"));

    const QString path = m_dir.filePath(file);
    const QString defaultPath = defaultExists ? m_default : m_dir.filePath("nodefault.png");
    const Thumbnail thumbnail = ::loadThumbnail(path, 127, defaultPath);

    QCOMPARE(thumbnail.usedPath, used == "listed" ? path : defaultPath);
    QCOMPARE(thumbnail.loadProblem.isEmpty(), !reported);
    // The fixed text around the path is 24 characters, 22 up to the path and the comma with its
    // space behind it, so a longer message proves that a reason follows.
    if (reported)
        QVERIFY2(
            thumbnail.loadProblem.startsWith(QStringLiteral("File loading problem: %1, ").arg(path))
                && thumbnail.loadProblem.size() > path.size() + 24,
            qPrintable(thumbnail.loadProblem));
    QCOMPARE(thumbnail.image.size(), size);
    // An image and an error exclude each other: error is set exactly in the rows whose size is 0 x
    // 0, which is also the size of a null QImage.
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
    // 1600 / 127 = 12.6 and 1200 / 95 = 12.6 would allow more, but an eighth is the strongest
    // reduction.
    QTest::newRow("an eighth") << QSize(1600, 1200) << 8 << QSize(127, 95);
    QTest::newRow("q 4.0 exactly: a quarter") << QSize(508, 381) << 4 << QSize(127, 95);
    QTest::newRow("just under 2: full size") << QSize(253, 190) << 1 << QSize(127, 95);
    // 400 / 127 = 3.15 and 300 / 95 = 3.16 lie between 2 and 4, so a half is used.
    QTest::newRow("portrait, a half") << QSize(300, 400) << 2 << QSize(95, 127);
}

void TestThumbnails::jpegIsDecodedReduced()
{
    QFETCH(QSize, picture);
    const QString path = writeJpeg(m_dir.filePath("photo.JPG"), picture, QColor(200, 30, 60));
    Picture loaded = Picture::load(path);
    const QImage thumbnail = makeThumbnail(loaded, 127);
    // The scale has to be read after makeThumbnail, which sets the target size on this same
    // object; that is why the picture is loaded here and not through loadThumbnail.
    QTEST(loaded.jpegScale(), "scale");
    QTEST(thumbnail.size(), "thumbnail");
    const QRgb middle = thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2);
    QVERIFY2(coloursNear(middle, QColor(200, 30, 60), 5), qPrintable(describeColour(middle)));
}

void TestThumbnails::loadAsBitmapOfMissingFileIsNull()
{
    // A file that cannot be loaded gives a null image and no exception. The second check makes
    // sure that a good file is returned in its own size, not scaled.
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
    // The maximum of 0 plays no part here, as writeJpegCopy looks at it only when reducing.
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
    // The reader tries the handler for the .png extension first and falls back to the file's
    // contents, so it recognises the JPEG data despite the name.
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
    // landscape.png is the picture initTestCase made, so this row also proves that the refusal
    // comes before anything is written over it.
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
    // The folder has to exist so that the rows with a bad source fail because of the source and
    // not the destination.
    QDir(m_dir.path()).mkpath("out");
    QFile::remove(m_dir.filePath("out/copy.png"));
    // In the row where destination and source are the same file, these are the bytes of the
    // picture itself; the last comparison shows they survived.
    const QByteArray before = readFileBytes(m_dir.filePath(destination));
    try {
        writeJpegCopy(m_dir.filePath(source), m_dir.filePath(destination), 800, true);
        // Reached only if nothing was thrown. Without it a call that wrongly succeeds would skip
        // the catch block and its check of the message.
        QFAIL("no error");
    } catch (const UserError &error) {
        QVERIFY2(error.text().contains(message), qPrintable(error.text()));
    }
    // Nothing written, nothing of the user's changed.
    QCOMPARE(readFileBytes(m_dir.filePath(destination)), before);
}

void TestThumbnails::thumbnailsAndCopiesAreSrgbWithoutMetadata_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QColor>("expected");

    const QColor brick(200, 30, 40);
    const QImage picture = filledPicture({ 800, 600 }, brick);
    // The profile says the numbers 200, 30, 40 are meant as Adobe RGB, so the same colour has
    // other numbers in sRGB. Output that still showed the plain brick would mean the profile had
    // been dropped without converting the pixels.
    const QColor adobeBrick = inSrgb(brick, QColorSpace::AdobeRgb);
    QByteArray phoneJpeg =
        withIccProfile(encodeJpeg(picture, 95), profileOf(QColorSpace::AdobeRgb));
    phoneJpeg = withJpegSegment(phoneJpeg, 0xFE, "taken at home");
    phoneJpeg = withJpegSegment(phoneJpeg, 0xE1, exifWithGpsPosition());
    QTest::newRow("JPEG with EXIF, a comment and Adobe RGB, reduced copy")
        << "photo.jpg" << phoneJpeg << true << adobeBrick;
    QTest::newRow("the same, full-size copy") << "photo.jpg" << phoneJpeg << false << adobeBrick;
    QImage tagged = picture;
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    QTest::newRow("PNG with Adobe RGB")
        << "picture.png" << encodedPicture(tagged, "PNG") << true << adobeBrick;
    // The control row: without a profile the numbers must come through unchanged, so a conversion
    // applied to every picture would be caught here.
    QTest::newRow("JPEG without a profile")
        << "plain.jpg" << withJpegSegment(encodeJpeg(picture, 95), 0xE1, exifWithGpsPosition())
        << true << brick;
}

void TestThumbnails::thumbnailsAndCopiesAreSrgbWithoutMetadata()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, resize);
    QFETCH(QColor, expected);

    const QString path = m_dir.filePath(fileName);
    QVERIFY(writeFileBytes(path, bytes));
    if (fileName.endsWith(".jpg"))
        QVERIFY(jpegMarkersBeforeScan(bytes).contains(0xE1)); // what the copy must leave out
    // The lambda takes a label because it is used for four images in each row, and the failure
    // message would otherwise not tell which one was off.
    const auto verifyColour = [&](QColor actual, const char *what) {
        QVERIFY2(coloursNear(actual, expected, 4),
            qPrintable(QString::fromLatin1(what) + ": " + describeColour(actual) + ", expected "
                + describeColour(expected)));
    };

    // The sheet's thumbnail without copies, and the copy written on its own.
    const Thumbnail thumbnail = ::loadThumbnail(path, 127, m_default);
    QCOMPARE(thumbnail.usedPath, path);
    verifyColour(middleColour(thumbnail.image), "thumbnail");
    // writeJpegCopy reports an error for a missing folder, so it has to be made first.
    QDir(m_dir.path()).mkpath("copies");
    const QString copyPath = m_dir.filePath("copies/" + fileName);
    writeJpegCopy(path, copyPath, 300, resize);
    const QByteArray written = readFileBytes(copyPath);
    QVERIFY(onlyBaselineSegments(written));
    verifyColour(middleColour(decodeJpeg(copyPath, written, 1)), "written copy");

    // A build with copies: both from one decode.
    CellJob job;
    // The same input and limits as above, now through prepareCell, which returns the encoded copy
    // in memory along with the thumbnail. Both routes must give the same sizes, colours and bare
    // segments.
    job.path = path;
    job.maximumSide = 127;
    job.defaultImagePath = m_default;
    job.options.copyFiles = true;
    job.options.destinationFolder = m_dir.filePath("copies");
    job.options.resizeCopies = resize;
    job.options.copySize = 300;
    const CellWork work = prepareCell(job);
    QVERIFY(!work.copyError);
    // 800 x 600 reduced to 300 gives a height of 600 * 300 / 800 = 225.
    QCOMPARE(work.copySize, resize ? QSize(300, 225) : QSize(800, 600));
    QVERIFY(onlyBaselineSegments(work.copyJpeg));
    verifyColour(middleColour(decodeJpeg(copyPath, work.copyJpeg, 1)), "cell's copy");
    verifyColour(middleColour(work.thumbnail.image), "cell's thumbnail");
}

// A picture red in its left quarter and blue elsewhere shows in its filled square what lies
// around the focus, and a filled picture is decoded with its short side at the square's.
void TestThumbnails::filledThumbnail_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPointF>("focus");
    QTest::addColumn<QSize>("decodeSize");
    QTest::addColumn<QRgb>("middle"); // the thumbnail's middle pixel
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    // At side 50 the picture is decoded as 200 x 50 with red in columns 0 to 49. The centred
    // square starts at 0.5 * 200 - 25 = 75, well inside the blue.
    QTest::newRow("centred") << QSize(400, 100) << QPointF(0.5, 0.5) << QSize(200, 50) << blue;
    // 0.1 * 200 - 25 = -5 is held at 0, so the square covers exactly the red quarter.
    QTest::newRow("on the left") << QSize(400, 100) << QPointF(0.1, 0.5) << QSize(200, 50) << red;
    QTest::newRow("past the edge stays inside")
        << QSize(400, 100) << QPointF(-3, 7) << QSize(200, 50) << red;
    // The square spans the full width of 50 and red ends near column 12, so the middle at 25 is
    // blue.
    QTest::newRow("tall, short side wide")
        << QSize(100, 400) << QPointF(0.5, 0.5) << QSize(50, 200) << blue;
    QTest::newRow("square as fitted")
        << QSize(100, 100) << QPointF(0.9, 0.9) << QSize(50, 50) << red;
}

void TestThumbnails::filledThumbnail()
{
    QFETCH(QSize, picture);
    QFETCH(QPointF, focus);
    QFETCH(QSize, decodeSize);
    QFETCH(QRgb, middle);
    QCOMPARE(decodeSizeFor(picture, 50, ThumbnailFit::Fill), decodeSize);
    QImage image(picture, QImage::Format_RGB888);
    image.fill(Qt::blue);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() / 4; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    // A square picture is cropped nowhere: its middle is that of the whole.
    if (picture.width() == picture.height())
        image.fill(Qt::red);
    // The scaled image plays the part of the decoder's output, while the original size is passed
    // separately because the crop is decided from it. scaled() ignores the aspect ratio by default
    // and so gives exactly decodeSize.
    const QImage thumbnail =
        shapedThumbnail(image.scaled(decodeSize), picture, 50, { ThumbnailFit::Fill, focus });
    QCOMPARE(thumbnail.size(), QSize(50, 50));
    QCOMPARE(thumbnail.pixel(25, 25), middle);
    // A panorama too long to hold at the square's height is fitted instead.
    QCOMPARE(decodeSizeFor(QSize(10000, 100), 500, ThumbnailFit::Fill), QSize(500, 5));
}

// Supplies main() with an application object. The .moc include below it is needed because a class
// with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
