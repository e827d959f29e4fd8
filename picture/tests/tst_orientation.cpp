/*
 * Checks that pictures with an orientation value come out upright, and as stored when that is
 * asked for. applyOrientation is tested alone first, then JPEG, PNG, WebP and TIFF files through
 * Picture and readPictureSize. The fixtures rest on one idea: storedPicture(n) is the picture that
 * value n turns into storedPicture(1), so one upright picture is the expected result for all
 * values. The data slots build files as bytes, and write() puts them into the temporary folder for
 * loading by path. The last test reads the capture time from Exif.
 */
#include "picture/metadata.h"
#include "picture/orientation.h"
#include "picture/picture.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/formatbytes.h"
#include "testsupport/manythreads.h"
#include "testsupport/orientedpictures.h"
#include "testsupport/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

// Makes the enum usable as a test data column. It has to stand at global scope, before the first
// addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(QImage::Format)

namespace {

// What JPEG coding at quality 95 leaves of the pure quarter colours, also decoded reduced.
constexpr int JpegTolerance = 40;

// A TIFF of the stored pixels with the orientation tag that Qt's writer sets for a transform.
QByteArray tiffWithOrientation(int orientation, QImageIOHandler::Transformation transformation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    // Has to be set before write(). The caller must pass the transformation that matches the
    // value, 90 degrees for 6 and 270 for 8, or pixels and tag would contradict each other.
    writer.setTransformation(transformation);
    // QVERIFY cannot be used in a function that returns a value, so a failure to make the fixture
    // ends the program.
    if (!writer.write(storedPicture(orientation)))
        qFatal("cannot write the TIFF fixture: %s", qPrintable(writer.errorString()));
    return bytes;
}

// An Exif segment whose directory lies beyond its end.
QByteArray jpegWithDamagedExif()
{
    const QByteArray jpeg = orientedJpeg(0);
    // The header sends the reader to offset 4000, while the data after "Exif" and its two zeros
    // has only 10 bytes. The segment's own length is right, so the JPEG around it stays readable.
    const QByteArray payload = QByteArray("Exif\0\0MM\0\x2a", 10) + be32(4000) + be16(1);
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(int(payload.size()) + 2) + payload
        + jpeg.mid(2);
}

} // namespace

class TestOrientation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void movesEveryPixel_data();
    void movesEveryPixel();
    void turnsJpegUpright_data();
    void turnsJpegUpright();
    void turnsOtherFormatsUpright_data();
    void turnsOtherFormatsUpright();
    void readsOnManyThreadsAtOnce();
    void captureTime_data();
    void captureTime();

private:
    QString write(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
};

void TestOrientation::initTestCase()
{
    // Checked once before the other tests, as write() would otherwise end the program at the first
    // fixture.
    QVERIFY(m_dir.isValid());
}

// Returns the path, so a fixture can be written and loaded in one expression. A name used before
// is overwritten.
QString TestOrientation::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    if (!writeFileBytes(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestOrientation::movesEveryPixel_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QImage::Format>("format");
    for (int value = 1; value <= 8; ++value)
        QTest::addRow("value %d", value) << value << QImage::Format_RGB888;
    // Values 5 to 7 swap the sides. These rows repeat them with four bytes per pixel, where the
    // rows above have three.
    QTest::newRow("value 5, 32 bits with alpha") << 5 << QImage::Format_ARGB32;
    QTest::newRow("value 6, 32 bits with alpha") << 6 << QImage::Format_ARGB32;
    QTest::newRow("value 7, 32 bits") << 7 << QImage::Format_RGB32;
}

void TestOrientation::movesEveryPixel()
{
    QFETCH(int, orientation);
    QFETCH(QImage::Format, format);
    // Every pixel lands exactly where the upright picture has it: nothing is resampled, and
    // the pixel format stays.
    const QImage upright =
        applyOrientation(storedPicture(orientation).convertToFormat(format), orientation);
    QCOMPARE(upright.format(), format);
    QCOMPARE(upright, storedPicture(1).convertToFormat(format));
}

void TestOrientation::turnsJpegUpright_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("stored"); // the picture the file holds, as storedPicture() makes it
    QTest::addColumn<bool>("turned"); // false: the file's orientation is taken as 1

    for (int value = 1; value <= 8; ++value)
        QTest::addRow("value %d", value) << orientedJpeg(value) << value << (value != 1);
    QTest::newRow("no Exif") << orientedJpeg(0) << 1 << false;
    // The valid values are 1 to 8; the numbers just outside on either side have to be treated as
    // 1.
    QTest::newRow("value 0") << jpegWithOrientation(orientedJpeg(0), 0) << 1 << false;
    QTest::newRow("value 9") << jpegWithOrientation(orientedJpeg(0), 9) << 1 << false;
    QTest::newRow("damaged Exif") << jpegWithDamagedExif() << 1 << false;
}

void TestOrientation::turnsJpegUpright()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, stored);
    QFETCH(bool, turned);
    // Named after the row, such as "value 3.jpg", so each row has its own file.
    const QString path = write(QStringLiteral("%1.jpg").arg(QTest::currentDataTag()), jpeg);
    const QSize storedSize = storedPicture(stored).size();
    const Quarters storedColours = storedQuarters(stored);

    // The expected size is the same for every row, since all the stored pictures show one upright
    // picture.
    Picture picture = Picture::load(path);
    QCOMPARE(QSize(picture.width(), picture.height()), UprightFixtureSize);
    QCOMPARE(readPictureSize(path), UprightFixtureSize);
    const QImage full = picture.toImage();
    QCOMPARE(full.size(), UprightFixtureSize);
    QVERIFY2(quartersNear(quartersOf(full), uprightQuarters(), JpegTolerance),
        qPrintable(describeQuarters(quartersOf(full))));
    // Turned after the reduced decode: the scale applies to the stored sides.
    picture.setJpegScale(4);
    // full was decoded before the scale was set, so one Picture gives both results; the scale
    // affects the later call only.
    const QImage reduced = picture.toImage();
    QCOMPARE(reduced.size(), UprightFixtureSize / 4);
    QVERIFY2(quartersNear(quartersOf(reduced), uprightQuarters(), JpegTolerance),
        qPrintable(describeQuarters(quartersOf(reduced))));

    const Picture kept = Picture::load(path, Orientation::AsStored);
    QCOMPARE(QSize(kept.width(), kept.height()), storedSize);
    QCOMPARE(readPictureSize(path, Orientation::AsStored), storedSize);
    // The colours must lie as the file holds them, which tells apart values 2 to 4, where the size
    // does not change.
    QVERIFY2(quartersNear(quartersOf(kept.toImage()), storedColours, JpegTolerance),
        qPrintable(describeQuarters(quartersOf(kept.toImage()))));

    // The tolerance used above would let a small shift or a second coding loss pass; comparing
    // with a plain file shows that nothing at all was done to the pixels.
    if (!turned) {
        // Exactly the pixels of the same picture without any Exif segment.
        const QString plain = write(QStringLiteral("plain.jpg"), orientedJpeg(0));
        QCOMPARE(full, Picture::load(plain).toImage());
    }
}

void TestOrientation::turnsOtherFormatsUpright_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stored");

    const QByteArray png6 = encodedPicture(storedPicture(6), "PNG");
    QTest::newRow("PNG eXIf, value 6") << "six.png" << pngWithOrientation(png6, 6) << 6;
    QTest::newRow("PNG eXIf, value 3")
        << "three.png" << pngWithOrientation(encodedPicture(storedPicture(3), "PNG"), 3) << 3;
    // Here the orientation is in a text chunk instead of an eXIf chunk, and has to be found there
    // as well.
    QTest::newRow("PNG text chunk, value 6")
        << "text.png" << pngWithOrientationText(encodedPicture(storedPicture(6), "PNG"), 6) << 6;
    QTest::newRow("PNG without eXIf")
        << "plain.png" << encodedPicture(storedPicture(1), "PNG") << 1;
    // Lossless at quality 100, so the pixels come back exactly.
    const QImage webp6 = storedPicture(6);
    QTest::newRow("WebP EXIF chunk, value 6")
        << "six.webp" << webpWithOrientation(encodedPicture(webp6, "WEBP", 100), webp6.size(), 6)
        << 6;
    QTest::newRow("TIFF, value 6")
        << "six.tif" << tiffWithOrientation(6, QImageIOHandler::TransformationRotate90) << 6;
    QTest::newRow("TIFF, value 8")
        << "eight.tif" << tiffWithOrientation(8, QImageIOHandler::TransformationRotate270) << 8;
}

void TestOrientation::turnsOtherFormatsUpright()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, stored);
    const QString path = write(name, bytes);

    const Picture picture = Picture::load(path);
    QCOMPARE(QSize(picture.width(), picture.height()), UprightFixtureSize);
    QCOMPARE(readPictureSize(path), UprightFixtureSize);
    // Lossless: exactly the upright pixels.
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_RGB888), storedPicture(1));

    const Picture kept = Picture::load(path, Orientation::AsStored);
    QCOMPARE(readPictureSize(path, Orientation::AsStored), storedPicture(stored).size());
    // QImage also compares the pixel format, and decoders may return others, so the result is
    // brought to RGB888 first.
    QCOMPARE(kept.toImage().convertToFormat(QImage::Format_RGB888), storedPicture(stored));
}

void TestOrientation::readsOnManyThreadsAtOnce()
{
    // exiv2 runs on the build's worker threads: shared state would show as a wrong picture.
    const QStringList paths = { write(QStringLiteral("threads.jpg"), orientedJpeg(6)),
        write(QStringLiteral("threads8.jpg"), orientedJpeg(8)),
        write(QStringLiteral("threads.png"),
            pngWithOrientation(encodedPicture(storedPicture(5), "PNG"), 5)),
        write(QStringLiteral("threads.tif"),
            tiffWithOrientation(6, QImageIOHandler::TransformationRotate90)) };
    // The files differ in format and value, but all show the same upright picture, so one
    // expectation serves every index.
    const ThreadedCheck found = checkOnThreads(int(paths.size()), 20, [&](int i) {
        const Picture picture = Picture::load(paths[i]);
        return quartersNear(quartersOf(picture.toImage()), uprightQuarters(), JpegTolerance)
            && readPictureSize(paths[i]) == UprightFixtureSize;
    });
    QCOMPARE(found.errors, 0);
    QCOMPARE(found.mismatches, 0);
}

namespace {

// Exif data (big-endian) whose Exif IFD holds DateTimeOriginal with this text, 20 bytes.
QByteArray exifWithDateTimeOriginal(const QByteArray &text)
{
    QByteArray exif("MM\0\x2a", 4);
    // Offsets count from the "MM". A directory with one entry takes 2 + 12 + 4 = 18 bytes, so the
    // first runs from 8 to 26, the second from 26 to 44, and the text follows.
    exif += be32(8);
    // IFD0 at 8: one entry pointing to the Exif IFD at 26.
    exif += be16(1) + be16(0x8769) + be16(4) + be32(1) + be32(26) + be32(0);
    // Exif IFD at 26: DateTimeOriginal, ASCII, 20 bytes at 44.
    exif += be16(1) + be16(0x9003) + be16(2) + be32(20) + be32(44) + be32(0);
    // Padded or cut to 19 characters, plus the closing zero: always the 20 bytes that the entry
    // declares.
    exif += text.leftJustified(19, ' ', true) + QByteArray(1, '\0');
    return exif;
}

QByteArray jpegWithExif(const QByteArray &jpeg, const QByteArray &exif)
{
    // With a date the Exif data has 44 + 20 = 64 bytes and the payload 70; the length field adds
    // its own two bytes and says 72.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exif;
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(int(payload.size()) + 2) + payload
        + jpeg.mid(2);
}

} // namespace

void TestOrientation::captureTime_data()
{
    QTest::addColumn<QByteArray>("exifDate"); // empty: no Exif at all
    QTest::addColumn<QDateTime>("expected"); // invalid: none, the file's time stands in
    QTest::newRow("DateTimeOriginal")
        << QByteArray("2021:07:04 09:15:30") << QDateTime(QDate(2021, 7, 4), QTime(9, 15, 30));
    QTest::newRow("no Exif: the file's time") << QByteArray() << QDateTime();
    // Cameras may leave the date blank or zero. The tag is then present but holds no date, and
    // must count as none.
    QTest::newRow("a camera without a clock") << QByteArray("    :  :     :  :  ") << QDateTime();
    QTest::newRow("zeros") << QByteArray("0000:00:00 00:00:00") << QDateTime();
}

void TestOrientation::captureTime()
{
    QFETCH(QByteArray, exifDate);
    QFETCH(QDateTime, expected);
    const QByteArray jpeg = orientedJpeg(0);
    const QString path = write(QStringLiteral("taken.jpg"),
        exifDate.isEmpty() ? jpeg : jpegWithExif(jpeg, exifWithDateTimeOriginal(exifDate)));
    // A known file time, unlike the date in the Exif row: if it were returned as the capture time,
    // the rows that expect an invalid one would fail.
    const QDateTime modified(QDate(2019, 3, 2), QTime(18, 45, 10));
    QFile file(path);
    // setFileTime works only on an open file. It is closed again before the metadata is read.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(readPictureMetadata(path).captured, expected);
}

QTEST_MAIN(TestOrientation)
#include "tst_orientation.moc"
