/*
 * Checks decoding and encoding of JPEG data by making test pictures, turning them into JPEG bytes
 * and comparing what the codec gives back with known sizes, colours or messages. The usual path is
 * a two-coloured picture from quarters(), a fixture writer, readJpegHeader, decodeJpeg and then
 * colour samples taken with a tolerance, since JPEG is lossy. Failing input is expected to raise
 * UserError, while input that decodes in part returns a picture and fills a damage text. The row
 * encoder is held to a stricter rule, equal bytes, because it is compared with the whole-picture
 * encoder and not with the source. The test class has no fields, so what one decode can pass on to
 * another lies in the codec itself, and two tests decode again to check that.
 */
#include "picture/jpegcodec.h"
#include "picture/tests/hostilefixtures.h"
#include "picture/tests/iccfixtures.h"
#include "picture/tests/jpegfixtures.h"
#include "picture/tests/madeprofiles.h"
#include "platform/usererror.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestJpegCodec : public QObject
{
    Q_OBJECT

private slots:
    void decodesAtScale_data();
    void decodesAtScale();
    void decodesColourSpaces_data();
    void decodesColourSpaces();
    void decodesThroughProfile_data();
    void decodesThroughProfile();
    void failsCleanlyInsideDecoding_data();
    void failsCleanlyInsideDecoding();
    void reportsDamage_data();
    void reportsDamage();
    void refusesWorkingMemoryPastBudget_data();
    void refusesWorkingMemoryPastBudget();
    void largePicturesStayTheirOwn();
    void rowsEncodeAsTheWhole_data();
    void rowsEncodeAsTheWhole();
};

namespace {

// Quarters: top left and bottom right in one colour, the other two in another, so that a
// slip in row order or row stride shows as a wrong colour.
QImage quarters(int width, int height, QColor a, QColor b)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(a);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The two tests differ in exactly the top right and bottom left quarters. In a 4x4
            // picture (0,0) gives true and true, so it stays a; (3,0) gives false and true, so it
            // becomes b. With odd sides the right and bottom parts are one pixel larger: 101
            // splits into 50 and 51.
            if ((x < width / 2) != (y < height / 2))
                image.setPixelColor(x, y, b);
        }
    }
    return image;
}

// Samples the middle of each quarter, far from the borders where lossy coding blends the colours.
// A failed QVERIFY2 returns from this helper only, so the caller would carry on; callers therefore
// use it as their last step.
void verifyQuarters(const QImage &image, QColor a, QColor b, int tolerance)
{
    const int w = image.width(), h = image.height();
    // For a 64x48 picture these are (16,12) and (48,36), and the b points are (48,12) and (16,36).
    const QPoint aPoints[] = { { w / 4, h / 4 }, { 3 * w / 4, 3 * h / 4 } };
    const QPoint bPoints[] = { { 3 * w / 4, h / 4 }, { w / 4, 3 * h / 4 } };
    for (QPoint p : aPoints) {
        QVERIFY2(coloursNear(image.pixelColor(p), a, tolerance),
            qPrintable(
                describeColour(image.pixelColor(p)) + " at a, expected " + describeColour(a)));
    }
    for (QPoint p : bPoints) {
        QVERIFY2(coloursNear(image.pixelColor(p), b, tolerance),
            qPrintable(
                describeColour(image.pixelColor(p)) + " at b, expected " + describeColour(b)));
    }
}

// The two colours differ by 180, 150 and 50 in red, green and blue, far more than the tolerances
// used here. Each also has unequal red and blue, so swapped channels show as well.
const QColor Red(200, 30, 40);
const QColor Green(20, 180, 90);

} // namespace

void TestJpegCodec::decodesAtScale_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("denominator");
    // Written out and not computed, since the scaled size rounds up: 101 / 8 = 12.6 gives 13, but
    // 101 / 4 = 25.25 must give 26 where rounding to nearest would give 25.
    QTest::addColumn<QSize>("expected");

    QTest::newRow("camera picture at 1/8") << QSize(4000, 3000) << 8 << QSize(500, 375);
    QTest::newRow("odd sides round up at 1/8") << QSize(101, 101) << 8 << QSize(13, 13);
    QTest::newRow("odd sides round up at 1/4") << QSize(101, 101) << 4 << QSize(26, 26);
    QTest::newRow("odd sides round up at 1/2") << QSize(101, 101) << 2 << QSize(51, 51);
    // A row of 101 RGB888 pixels takes 303 bytes, which QImage pads to 304, so code that treats
    // the rows as one packed run slips by a byte per row.
    QTest::newRow("full size, rows not 4-byte aligned") << QSize(101, 99) << 1 << QSize(101, 99);
    QTest::newRow("portrait at 1/4") << QSize(300, 401) << 4 << QSize(75, 101);
    QTest::newRow("smaller than the scale") << QSize(5, 3) << 8 << QSize(1, 1);
}

void TestJpegCodec::decodesAtScale()
{
    QFETCH(QSize, size);
    QFETCH(int, denominator);
    QFETCH(QSize, expected);

    const QByteArray jpeg = writeJpegFixture(
        quarters(size.width(), size.height(), Red, Green), JpegColour::YCbCr, false, 90);
    // The header reports the stored size whatever scale is asked for later.
    QCOMPARE(readJpegHeader(QStringLiteral("x.jpg"), jpeg).size, size);
    const QImage image = decodeJpeg(QStringLiteral("x.jpg"), jpeg, denominator);
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    // Only the 5x3 row, decoded to 1x1, skips the colour check: all four sample points would fall
    // on the same pixel, which cannot be both colours.
    if (expected.width() >= 8 && expected.height() >= 8)
        verifyQuarters(image, Red, Green, 12);
}

void TestJpegCodec::decodesColourSpaces_data()
{
    // Held as int so that -1, which is no JpegColour, can select the external tool.
    QTest::addColumn<int>("colour"); // JpegColour; -1: CMYK written by GraphicsMagick
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("components");
    QTest::addColumn<QColor>("expectedA");
    QTest::addColumn<QColor>("expectedB");

    // qGray weighs the channels 11, 16 and 5 out of 32, so Red becomes 2880 / 32 = 90 and Green
    // 110. They are 20 levels apart, twice the tolerance of 10, so swapped quarters still fail.
    const QColor greyA(qGray(Red.rgb()), qGray(Red.rgb()), qGray(Red.rgb()));
    const QColor greyB(qGray(Green.rgb()), qGray(Green.rgb()), qGray(Green.rgb()));
    QTest::newRow("YCbCr") << int(JpegColour::YCbCr) << false << 3 << Red << Green;
    QTest::newRow("progressive YCbCr") << int(JpegColour::YCbCr) << true << 3 << Red << Green;
    QTest::newRow("grey as RGB") << int(JpegColour::Grey) << false << 1 << greyA << greyB;
    QTest::newRow("progressive grey") << int(JpegColour::Grey) << true << 1 << greyA << greyB;
    QTest::newRow("CMYK, Adobe inverted")
        << int(JpegColour::CmykAdobe) << false << 4 << Red << Green;
    QTest::newRow("CMYK, plain ink") << int(JpegColour::CmykPlain) << false << 4 << Red << Green;
    QTest::newRow("YCCK") << int(JpegColour::Ycck) << false << 4 << Red << Green;
    QTest::newRow("progressive CMYK") << int(JpegColour::CmykAdobe) << true << 4 << Red << Green;
    // GraphicsMagick's own conversion to CMYK loses colour; its reading back is the reference.
    QTest::newRow("CMYK by GraphicsMagick") << -1 << false << 4 << QColor() << QColor();
}

void TestJpegCodec::decodesColourSpaces()
{
    QFETCH(int, colour);
    QFETCH(bool, progressive);
    QFETCH(int, components);
    QFETCH(QColor, expectedA);
    QFETCH(QColor, expectedB);

    QTemporaryDir dir;
    const QImage source = quarters(64, 48, Red, Green);
    QByteArray jpeg;
    if (colour >= 0) {
        jpeg = writeJpegFixture(source, JpegColour(colour), progressive);
    } else {
        // What real tools write, not only what this test's own writer believes.
        const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
        // In a test with data rows QSKIP leaves out the current row only, so the other colour
        // spaces are still checked on a machine without gm.
        if (gm.isEmpty())
            QSKIP("GraphicsMagick's gm is not installed");
        QVERIFY(source.save(dir.filePath(QStringLiteral("in.png"))));
        // execute() waits for the tool to end and returns its exit code, or a negative number if
        // it could not start or crashed; comparing with 0 catches all of these before the output
        // is opened.
        QCOMPARE(QProcess::execute(gm,
                     { QStringLiteral("convert"), dir.filePath(QStringLiteral("in.png")),
                         QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
                         QStringLiteral("-quality"), QStringLiteral("95"),
                         dir.filePath(QStringLiteral("out.jpg")) }),
            0);
        QFile file(dir.filePath(QStringLiteral("out.jpg")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        jpeg = file.readAll();
        QCOMPARE(QProcess::execute(gm,
                     { QStringLiteral("convert"), dir.filePath(QStringLiteral("out.jpg")),
                         dir.filePath(QStringLiteral("back.png")) }),
            0);
        const QImage back(dir.filePath(QStringLiteral("back.png")));
        // Replaces the invalid colours from the data row with what gm itself reads back, taken
        // from the top left quarter for a and the top right for b. The decoder is then measured
        // against gm's reading and not against Red and Green, which the conversion has already
        // changed.
        expectedA = back.pixelColor(back.width() / 4, back.height() / 4);
        expectedB = back.pixelColor(3 * back.width() / 4, back.height() / 4);
    }

    const JpegHeader header = readJpegHeader(QStringLiteral("x.jpg"), jpeg);
    QCOMPARE(header.components, components);
    QCOMPARE(header.size, source.size());
    const QImage image = decodeJpeg(QStringLiteral("x.jpg"), jpeg, 1);
    // Grey and four-component files must also come out as RGB888, so callers handle one pixel
    // layout.
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), source.size());
    verifyQuarters(image, expectedA, expectedB, 10);
}

void TestJpegCodec::decodesThroughProfile_data()
{
    QTest::addColumn<int>("colour"); // JpegColour
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QByteArray>("profile");
    // 65519 is the most one segment can hold: 65535 less 2 length bytes and 14 bytes of ICC marker
    // name and numbering. Smaller values force a split that the header reader has to join again.
    QTest::addColumn<int>("chunk"); // profile bytes in each APP2 segment
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QColor>("expectedA");
    QTest::addColumn<QColor>("expectedB");

    const int ycc = int(JpegColour::YCbCr);
    const QByteArray adobe = profileOf(QColorSpace::AdobeRgb);
    const QColor adobeA = inSrgb(Red, QColorSpace::AdobeRgb);
    const QColor adobeB = inSrgb(Green, QColorSpace::AdobeRgb);
    const QByteArray swapped = swappedCmykProfile();
    const QColor swappedA = redBlueSwapped(Red);
    const QColor swappedB = redBlueSwapped(Green);
    const int greyA = linearGreyInSrgb(qGray(Red.rgb()));
    const int greyB = linearGreyInSrgb(qGray(Green.rgb()));

    QTest::newRow("Adobe RGB") << ycc << false << adobe << 65519 << 1 << adobeA << adobeB;
    QTest::newRow("Adobe RGB at an eighth")
        << ycc << false << adobe << 65519 << 8 << adobeA << adobeB;
    QTest::newRow("Adobe RGB in three segments")
        << ycc << false << adobe << 160 << 1 << adobeA << adobeB;
    QTest::newRow("progressive, Display P3")
        << ycc << true << profileOf(QColorSpace::DisplayP3) << 65519 << 2
        << inSrgb(Red, QColorSpace::DisplayP3) << inSrgb(Green, QColorSpace::DisplayP3);
    QTest::newRow("grey, linear grey profile")
        << int(JpegColour::Grey) << false << linearGreyProfile() << 65519 << 1
        << QColor(greyA, greyA, greyA) << QColor(greyB, greyB, greyB);
    QTest::newRow("CMYK, Adobe inverted, through its profile")
        << int(JpegColour::CmykAdobe) << false << swapped << 65519 << 1 << swappedA << swappedB;
    QTest::newRow("CMYK, plain ink, through its profile")
        << int(JpegColour::CmykPlain) << false << swapped << 65519 << 2 << swappedA << swappedB;
    QTest::newRow("YCCK through its profile, profile in segments")
        << int(JpegColour::Ycck) << false << swapped << 20000 << 1 << swappedA << swappedB;
    // A profile that does not fit the picture's colours is left out.
    QTest::newRow("YCbCr with a CMYK profile")
        << ycc << false << swapped << 65519 << 1 << Red << Green;
    QTest::newRow("CMYK with an RGB profile")
        << int(JpegColour::CmykAdobe) << false << adobe << 65519 << 1 << Red << Green;
    // Keeps only the first 300 bytes of the profile. Decoding must go on and give the plain
    // colours, not raise an error.
    QTest::newRow("damaged profile")
        << ycc << false << adobe.left(300) << 65519 << 1 << Red << Green;
}

void TestJpegCodec::decodesThroughProfile()
{
    QFETCH(int, colour);
    QFETCH(bool, progressive);
    QFETCH(QByteArray, profile);
    QFETCH(int, chunk);
    QFETCH(int, denominator);
    QFETCH(QColor, expectedA);
    QFETCH(QColor, expectedB);

    const QImage source = quarters(64, 48, Red, Green);
    // The picture is encoded with its plain values first and the profile is added to the finished
    // bytes, so the profile changes only what the stored values mean.
    const QByteArray jpeg =
        withIccProfile(writeJpegFixture(source, JpegColour(colour), progressive), profile, chunk);
    const JpegHeader header = readJpegHeader(QStringLiteral("x.jpg"), jpeg);
    // Holds for the unfitting and damaged profiles too: the header hands over the joined bytes as
    // found, and whether they can be used is settled in decodeJpeg.
    QCOMPARE(header.iccProfile, profile);
    const QImage image = decodeJpeg(QStringLiteral("x.jpg"), jpeg, denominator, header.iccProfile);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    // 64x48 divides exactly by 1, 2 and 8, so QSize's rounding to nearest cannot disagree with the
    // decoder's rounding up.
    QCOMPARE(image.size(), source.size() / denominator);
    verifyQuarters(image, expectedA, expectedB, 10);
}

void TestJpegCodec::failsCleanlyInsideDecoding_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QString>("reason"); // expected in the message; empty: any
    const QImage picture = quarters(64, 64, Red, Green);
    QTest::newRow("impossible scan") << jpegBrokenAfterHeader(picture) << QString();
    QTest::newRow("second frame header") << jpegWithSecondFrameHeader(picture) << "two SOF markers";
    QTest::newRow("CMYK scan broken by a marker")
        << cmykJpegWithDamagedScan(picture) << "two SOF markers";
}

void TestJpegCodec::failsCleanlyInsideDecoding()
{
    // The error comes while decoding, after the picture's memory was handed out.
    QFETCH(QByteArray, jpeg);
    QFETCH(QString, reason);
    // An empty fixture stops the test here, where the cause is plain, and not later as a puzzling
    // header or message mismatch.
    QVERIFY(!jpeg.isEmpty());

    const QString path = QStringLiteral("/photos/broken.jpg");
    // Reading the header has to succeed, which proves that the error below comes from decodeJpeg
    // and not from a file refused at the start.
    QCOMPARE(readJpegHeader(path, jpeg).size, QSize(64, 64));
    try {
        decodeJpeg(path, jpeg, 2);
        QFAIL("decoding an impossible scan succeeded");
    } catch (const UserError &error) {
        // The message must name the file in the platform's own path style, so the expected prefix
        // goes through toNativeSeparators as well.
        QVERIFY2(error.text().startsWith(
                     QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(path))),
            qPrintable(error.text()));
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
    // The decoder is whole afterwards: the next file on this thread decodes normally.
    const QByteArray good = writeJpegFixture(quarters(16, 16, Red, Green), JpegColour::YCbCr);
    QCOMPARE(decodeJpeg(path, good, 1).size(), QSize(16, 16));
}

void TestJpegCodec::reportsDamage_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QString>("damage");
    const QImage picture = quarters(64, 64, Red, Green);
    QTest::newRow("whole") << writeJpegFixture(picture, JpegColour::YCbCr) << 1 << QString();
    QTest::newRow("whole, progressive")
        << writeJpegFixture(picture, JpegColour::YCbCr, true) << 2 << QString();
    QTest::newRow("cut short") << jpegCutShort(picture) << 1 << "Premature end of JPEG file";
    QTest::newRow("cut short, at 1/8")
        << jpegCutShort(picture) << 8 << "Premature end of JPEG file";
}

// A picture that decodes in part says so; the rows it has are kept.
void TestJpegCodec::reportsDamage()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, denominator);
    QFETCH(QString, damage);
    QVERIFY(!jpeg.isEmpty());
    // Starts with text so that the undamaged rows prove decodeJpeg clears the output; if it wrote
    // only on damage, this string would remain and the comparison would fail.
    QString reported = QStringLiteral("left from before");
    const QImage image =
        decodeJpeg(QStringLiteral("/photos/a.jpg"), jpeg, denominator, {}, &reported);
    QCOMPARE(reported, damage);
    QCOMPARE(image.size(), QSize(64, 64) / denominator);
    // (2,2) lies in the top left quarter even at 1/8, where the picture is 8x8 and a quarter is
    // 4x4. It is near the top because the early rows are the ones a cut file still has.
    QVERIFY(coloursNear(image.pixelColor(2, 2), Red, 12));
}

void TestJpegCodec::rowsEncodeAsTheWhole_data()
{
    QTest::addColumn<QList<int>>("rows"); // handed over in these counts
    QTest::addColumn<int>("quality");
    QTest::newRow("all at once") << QList<int> { 37 } << 60;
    // Parentheses make 37 entries of 1, while the braces in the row above make a single entry of
    // 37.
    QTest::newRow("one row at a time") << QList<int>(37, 1) << 60;
    // The parts end at rows 7, 16, 32 and 37, so the first stops inside an 8-row block and the
    // encoder must hold rows over between calls. In each row of this table the counts must add up
    // to the picture's height of 37.
    QTest::newRow("across block rows") << QList<int> { 7, 9, 16, 5 } << 90;
}

// A sheet encoded as its rows are made is byte for byte the sheet encoded whole.
void TestJpegCodec::rowsEncodeAsTheWhole()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, quality);
    // 53 and 37 are not multiples of 8, so blocks at the right and bottom edges are incomplete,
    // and both encoders must fill them alike for the bytes to match.
    const QImage picture =
        quarters(53, 37, Qt::darkCyan, Qt::yellow).convertToFormat(QImage::Format_RGB888);
    JpegRowEncoder encoder(picture.width(), picture.height(), quality);
    int top = 0;
    for (const int count : rows) {
        // Each part in a picture of its own, as a band that moves down the sheet would be.
        encoder.write(picture.copy(0, top, picture.width(), count + 3), count);
        top += count;
    }
    QCOMPARE(encoder.finish(), encodeJpegRgb888(picture, quality));
}

// Runs the tests under QCoreApplication, so no display is needed; QImage and QColor work without a
// GUI application.
QTEST_GUILESS_MAIN(TestJpegCodec)
void TestJpegCodec::refusesWorkingMemoryPastBudget_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("denominator");

    // A thumbnail needs the whole coefficient buffer of a progressive file as much as the
    // full picture does.
    QTest::newRow("YCbCr at 1/8") << hugeProgressiveJpeg(false) << 8;
    QTest::newRow("YCbCr whole") << hugeProgressiveJpeg(false) << 1;
    QTest::newRow("CMYK at 1/8") << hugeProgressiveJpeg(true) << 8;
}

void TestJpegCodec::refusesWorkingMemoryPastBudget()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, denominator);
    QVERIFY(!jpeg.isEmpty());

    const QString path = QStringLiteral("/photos/claims.jpg");
    QCOMPARE(readJpegHeader(path, jpeg).size, QSize(12000, 12000)); // under the pixel limit
    try {
        decodeJpeg(path, jpeg, denominator);
        QFAIL("decoding past the memory budget succeeded");
    } catch (const UserError &error) {
        QVERIFY2(error.text().startsWith(
                     QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(path))),
            qPrintable(error.text()));
        // Checks the reason as well as the prefix, since a fixture that failed for some other
        // cause would raise a UserError with the same opening.
        QVERIFY2(error.text().contains(QLatin1String("working memory")), qPrintable(error.text()));
    }
}

// Large decodes reuse the thread's last buffer once it is free; a picture still held must keep
// its pixels when the next one of its size is decoded.
void TestJpegCodec::largePicturesStayTheirOwn()
{
    // 1700 x 1700 x 3 = 8,670,000 bytes. Making the size much smaller could take the pictures out
    // of the range where buffers are reused, and the test would then pass without testing
    // anything.
    const QSize size(1700, 1700); // over 8 MB decoded
    const QByteArray red = encodedPicture(filledPicture(size, Qt::red), "JPEG", 90);
    const QByteArray blue = encodedPicture(filledPicture(size, Qt::blue), "JPEG", 90);
    // Held until the end of the test, so no later decode may write into its buffer. Red and blue
    // alternate so that an overwritten picture shows at its middle pixel.
    const QImage first = decodeJpeg(QStringLiteral("red.jpg"), red, 1);
    QImage second = decodeJpeg(QStringLiteral("blue.jpg"), blue, 1);
    QVERIFY(coloursNear(first.pixelColor(850, 850), Qt::red, 8));
    QVERIFY(coloursNear(second.pixelColor(850, 850), Qt::blue, 8));
    // QImage shares its data by reference count, and second is the only holder, so assigning an
    // empty image lets the buffer go.
    second = QImage(); // its buffer is free for the next decode
    const QImage third = decodeJpeg(QStringLiteral("red.jpg"), red, 1);
    QVERIFY(coloursNear(third.pixelColor(850, 850), Qt::red, 8));
    // third is still held here, so this decode needs a buffer other than the one third may have
    // taken over from second.
    const QImage fourth = decodeJpeg(QStringLiteral("blue.jpg"), blue, 1);
    QVERIFY(coloursNear(fourth.pixelColor(850, 850), Qt::blue, 8));
    // Looked at again only after all four decodes, since a buffer wrongly shared with fourth would
    // have turned first or third blue.
    QVERIFY(coloursNear(first.pixelColor(850, 850), Qt::red, 8));
    QVERIFY(coloursNear(third.pixelColor(850, 850), Qt::red, 8));
}

#include "tst_jpegcodec.moc"
