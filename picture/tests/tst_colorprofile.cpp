/*
 * Checks that pictures carrying an ICC profile come out in sRGB, first by calling convertToSrgb on
 * images in memory, then by loading whole files through Picture. The expected colours come from
 * Qt's matrix conversion, the sRGB formula or a profile with a known effect. Where a profile is
 * missing, damaged, unsuitable or already sRGB, the pixels must stay as they were. Conversion is
 * also run on several threads at once.
 */
#include "picture/colorprofile.h"
#include "picture/picture.h"
#include "picture/tests/iccfixtures.h"
#include "picture/tests/jpegfixtures.h"
#include "picture/tests/madeprofiles.h"
#include "testsupport/filebytes.h"
#include "testsupport/formatbytes.h"
#include "testsupport/pictures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

class TestColorProfile : public QObject
{
    Q_OBJECT

private slots:
    void convertsToSrgb_data();
    void convertsToSrgb();
    void keepsPicturesItCannotConvert_data();
    void keepsPicturesItCannotConvert();
    void convertsOnManyThreadsAtOnce();
    void picturesComeInSrgb_data();
    void picturesComeInSrgb();
    void srgbTaggedPicturesKeepTheirBytes_data();
    void srgbTaggedPicturesKeepTheirBytes();

private:
    // Shared by the tests that load files. Rows reuse names such as a.jpg, so each one overwrites
    // the file of an earlier row and must write before it loads.
    QTemporaryDir m_dir;
};

namespace {

// All three channels differ, so a mixed-up channel order gives another colour.
const QColor Red(200, 30, 40);

QImage picture(QImage::Format format, QColor colour)
{
    QImage image(7, 5, format); // rows of odd length: a stride slip shows
    image.fill(colour);
    return image;
}

// Adobe RGB's primaries with a gamma of their own: as many distinct profiles as needed.
QColorSpace adobePrimariesWithGamma(int i)
{
    // For i from 0 to 11, as used below, the gamma runs from 1.6 to 2.7.
    return QColorSpace(QColorSpace::Primaries::AdobeRgb, 1.6f + 0.1f * float(i));
}

// The picture as Qt writes it in the format, tagged with the colour space.
QByteArray taggedPicture(
    const QImage &picture, QColorSpace::NamedColorSpace space, const char *format)
{
    // setColorSpace only labels the copy and leaves the stored values alone. Whoever reads the
    // file has to do the converting, and the caller's picture stays untagged.
    QImage tagged = picture;
    tagged.setColorSpace(QColorSpace(space));
    return encodedPicture(tagged, format);
}

// An iCCP chunk as PNG stores it: a name, the compression method and the zlib stream.
QByteArray withIccpChunk(const QByteArray &png, const QByteArray &profile)
{
    // The length 6 is needed because the text holds zero bytes: one ends the name, the other is
    // the compression method. qCompress puts a 4-byte length in front of the zlib stream, which
    // PNG does not have, so mid(4) drops it. withPngChunk places the chunk right after the header,
    // ahead of any palette and pixel data, as PNG demands for iCCP.
    return withPngChunk(png, "iCCP", QByteArray("made\0\0", 6) + qCompress(profile).mid(4));
}

// Smooth shades of every hue, so that a change to any range of values shows.
QImage shades()
{
    // Red runs from 0 to 95 * 255 / 95 = 255 and green from 0 to 63 * 4 = 252, while blue starts
    // again from 0 whenever x * y passes a multiple of 256.
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 95, y * 4, (x * y) % 256));
    }
    return image;
}

// The PNG made a lossless JPEG XL file by cjxl, which keeps its profile; empty when cjxl is
// not installed.
QByteArray jpegXlFrom(const QByteArray &png)
{
    // The result is also empty when the input cannot be written, when cjxl fails or takes more
    // than 60 seconds, or when its output cannot be opened. The test skips a row with empty bytes.
    // Distance 0 asks cjxl for lossless coding.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cjxl"));
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.png"));
    const QString out = dir.filePath(QStringLiteral("out.jxl"));
    if (program.isEmpty() || !writeFileBytes(in, png))
        return {};
    QProcess process;
    process.start(program, { in, out, QStringLiteral("-d"), QStringLiteral("0") });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestColorProfile::convertsToSrgb_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QColor>("expected");

    const QColor grey(100, 100, 100);
    // For sample 100 the formula gives 168, far enough from 100 that an unconverted picture fails.
    const int linearGrey = linearGreyInSrgb(100);
    const QColor translucent(200, 30, 40, 128);
    // inSrgb maps an opaque colour, so the alpha is put back afterwards; the conversion must leave
    // it unchanged.
    QColor translucentInSrgb = inSrgb(Red, QColorSpace::DisplayP3);
    translucentInSrgb.setAlpha(128);

    QTest::newRow("Adobe RGB, 24 bits")
        << picture(QImage::Format_RGB888, Red) << profileOf(QColorSpace::AdobeRgb)
        << inSrgb(Red, QColorSpace::AdobeRgb);
    QTest::newRow("Adobe RGB, 32 bits")
        << picture(QImage::Format_RGB32, Red) << profileOf(QColorSpace::AdobeRgb)
        << inSrgb(Red, QColorSpace::AdobeRgb);
    QTest::newRow("Display P3, alpha kept")
        << picture(QImage::Format_ARGB32, translucent) << profileOf(QColorSpace::DisplayP3)
        << translucentInSrgb;
    // Here red is stored as about 200 * 128 / 255 = 100. The transfer curve is not linear, so
    // converting that stored value directly would give a wrong colour; the alpha has to be divided
    // out first.
    QTest::newRow("Display P3, premultiplied alpha")
        << picture(QImage::Format_ARGB32_Premultiplied, translucent)
        << profileOf(QColorSpace::DisplayP3) << translucentInSrgb;
    // The pixels are only indices here, so the conversion has to reach the colours in the table.
    QTest::newRow("ProPhoto, palette")
        << picture(QImage::Format_RGB32, Red).convertToFormat(QImage::Format_Indexed8)
        << profileOf(QColorSpace::ProPhotoRgb) << inSrgb(Red, QColorSpace::ProPhotoRgb);
    QTest::newRow("linear grey on a grey picture") << picture(QImage::Format_Grayscale8,
        grey) << linearGreyProfile() << QColor(linearGrey, linearGrey, linearGrey);
    // Three channels but a one-channel profile: it applies because red, green and blue are equal
    // in every pixel. The same profile on coloured pixels is expected to change nothing, as a row
    // of the next table shows.
    QTest::newRow("linear grey on grey held in RGB") << picture(QImage::Format_RGB888,
        grey) << linearGreyProfile() << QColor(linearGrey, linearGrey, linearGrey);
}

void TestColorProfile::convertsToSrgb()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, profile);
    QFETCH(QColor, expected);

    // A deep copy. Plain assignment would share the pixels, and a write that went round Qt's copy
    // on write would then change both and pass unseen.
    const QImage before = image.copy();
    const QImage converted = convertToSrgb(image, profile);
    QCOMPARE(image, before); // the picture given stays as it was
    QCOMPARE(converted.size(), image.size());
    QCOMPARE(converted.hasAlphaChannel(), image.hasAlphaChannel());
    // The first, last and middle pixels of the 7 x 5 picture. Two conversions that round
    // differently are compared, hence the slack of 2 in colour and 1 in alpha.
    for (QPoint at : { QPoint(0, 0), QPoint(6, 4), QPoint(3, 2) }) {
        const QColor actual = converted.pixelColor(at);
        QVERIFY2(
            coloursNear(actual, expected, 2) && std::abs(actual.alpha() - expected.alpha()) <= 1,
            qPrintable(describeColour(actual) + ", expected " + describeColour(expected)));
    }
}

void TestColorProfile::keepsPicturesItCannotConvert_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("profile");

    const QImage red = picture(QImage::Format_RGB888, Red);
    QTest::newRow("no profile") << red << QByteArray();
    // Two makers' profiles for the same colour space; both must be recognised as needing no
    // conversion.
    QTest::newRow("sRGB made by Qt") << red << profileOf(QColorSpace::SRgb);
    QTest::newRow("sRGB made by littleCMS") << red << srgbProfileOfLittleCms();
    // An ICC header takes 128 bytes, so it survives whole and the cut falls in what follows.
    QTest::newRow("cut short") << red << profileOf(QColorSpace::AdobeRgb).left(200);
    QTest::newRow("not a profile") << red << QByteArray("ICC_PROFILE but nothing more");
    QTest::newRow("CMYK profile, RGB pixels") << red << swappedCmykProfile();
    // One grey channel cannot describe coloured pixels.
    QTest::newRow("grey profile, colour pixels") << red << linearGreyProfile();
    // The pixels are grey, but the format has an alpha channel, and with a grey profile such a
    // picture is expected back unchanged.
    QTest::newRow("grey profile, translucent grey")
        << picture(QImage::Format_ARGB32, QColor(90, 90, 90, 100)) << linearGreyProfile();
}

void TestColorProfile::keepsPicturesItCannotConvert()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, profile);

    // An unconverted picture must share its data with the one given. The pointers are read with
    // constBits because bits would detach a shared image and make them differ.
    const QImage kept = convertToSrgb(image, profile);
    // The very same pixels, not a copy of them.
    QCOMPARE(kept.constBits(), image.constBits());
    QCOMPARE(kept.format(), image.format());
}

// More profiles than the transforms kept, on several threads: transforms are made, shared and
// dropped from the cache while others use them.
void TestColorProfile::convertsOnManyThreadsAtOnce()
{
    constexpr int Profiles = 12;
    std::vector<QByteArray> profiles;
    std::vector<QColor> expected;
    for (int i = 0; i < Profiles; ++i) {
        const QColorSpace space = adobePrimariesWithGamma(i);
        profiles.push_back(space.iccProfile());
        // Worked out before the threads start, so that they only read this list.
        expected.push_back(
            QColor(space.transformationToColorSpace(QColorSpace::SRgb).map(Red.rgb())));
    }
    const QImage source = picture(QImage::Format_RGB888, Red);
    // A failed QCOMPARE returns only from the function it stands in, so the threads just count
    // mismatches and the main thread checks the total.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and has to outlive the threads.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                // 5 and 12 have no common factor, so 12 rounds visit all 12 profiles and 60 rounds
                // visit each five times. The threads start at profiles 0, 7, 2 and 9, which keeps
                // them on different ones when they run in step.
                const int i = (round * 5 + t * 7) % Profiles;
                const QImage converted = convertToSrgb(source, profiles[i]);
                if (!coloursNear(converted.pixelColor(3, 2), expected[i], 2))
                    ++wrong;
            }
        });
    }
    // Joining comes before anything that could leave the function: the threads use its locals, and
    // destroying a thread that is still joinable ends the program.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void TestColorProfile::picturesComeInSrgb_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scale"); // for a JPEG
    QTest::addColumn<QColor>("expected");

    const QImage red = filledPicture({ 64, 48 }, Red);
    const QByteArray adobe = profileOf(QColorSpace::AdobeRgb);
    const QColor adobeRed = inSrgb(Red, QColorSpace::AdobeRgb);
    const QByteArray jpeg = encodeJpeg(red, 95);
    QTest::newRow("JPEG, Adobe RGB") << "a.jpg" << withIccProfile(jpeg, adobe) << 1 << adobeRed;
    // 64 x 48 becomes 8 x 6. The picture is one flat colour, so the smaller size does not alter
    // what is expected.
    QTest::newRow("JPEG at an eighth, Adobe RGB")
        << "a.jpg" << withIccProfile(jpeg, adobe) << 8 << adobeRed;
    // The profile swaps red and blue, so 200, 30, 40 must come out near 40, 30, 200. A loader that
    // ignored it and used the plain ink conversion would give back roughly the first colour.
    QTest::newRow("JPEG, CMYK through its profile")
        << "a.jpg"
        << withIccProfile(writeJpegFixture(red, JpegColour::CmykAdobe), swappedCmykProfile()) << 1
        << redBlueSwapped(Red);
    QTest::newRow("PNG, Adobe RGB")
        << "a.png" << taggedPicture(red, QColorSpace::AdobeRgb, "PNG") << 1 << adobeRed;
    QTest::newRow("PNG, Display P3 with alpha")
        << "a.png"
        << taggedPicture(filledPicture({ 8, 8 }, Red).convertToFormat(QImage::Format_ARGB32),
               QColorSpace::DisplayP3, "PNG")
        << 1 << inSrgb(Red, QColorSpace::DisplayP3);
    const int grey = linearGreyInSrgb(100);
    QImage greyPicture(8, 8, QImage::Format_Grayscale8);
    greyPicture.fill(QColor(100, 100, 100));
    QTest::newRow("PNG, grey, linear grey profile")
        << "a.png" << withIccpChunk(encodedPicture(greyPicture, "PNG"), linearGreyProfile()) << 1
        << QColor(grey, grey, grey);
    QTest::newRow("JPEG XL, Adobe RGB")
        << "a.jxl" << jpegXlFrom(taggedPicture(red, QColorSpace::AdobeRgb, "PNG")) << 1 << adobeRed;
    QTest::newRow("TIFF, Adobe RGB")
        << "a.tif" << taggedPicture(red, QColorSpace::AdobeRgb, "TIFF") << 1 << adobeRed;
    // gAMA and cHRM are no profile: the picture is taken as sRGB, as before.
    QTest::newRow("PNG, gamma 1.8 only, as stored")
        << "a.png" << withPngChunk(encodedPicture(red, "PNG"), "gAMA", be32(55556)) << 1 << Red;
    // The pixels are RGB, so a profile for four inks cannot apply and the colour stays as stored.
    QTest::newRow("PNG, CMYK profile, as stored")
        << "a.png" << withIccpChunk(encodedPicture(red, "PNG"), swappedCmykProfile()) << 1 << Red;
    // Name, method byte and checksum are all in order; only the compressed data is broken. The
    // picture must still load.
    QTest::newRow("PNG, damaged profile, as stored")
        << "a.png"
        << withPngChunk(encodedPicture(red, "PNG"), "iCCP", QByteArray("made\0\0not zlib", 14)) << 1
        << Red;
}

void TestColorProfile::picturesComeInSrgb()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(int, scale);
    QFETCH(QColor, expected);

    if (bytes.isEmpty())
        QSKIP("the tool that makes this fixture is not installed");
    const QString path = m_dir.filePath(fileName);
    QVERIFY(writeFileBytes(path, bytes));
    // The scale is set between loading and toImage, so that it is in place when the image is asked
    // for.
    Picture picture = Picture::load(path);
    if (picture.kind() == PictureKind::Jpeg)
        picture.setJpegScale(scale);
    const QImage image = picture.toImage();
    // Slack of 3, since loss from JPEG coding can add to the rounding of the conversion.
    const QColor actual = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY2(coloursNear(actual, expected, 3),
        qPrintable(describeColour(actual) + ", expected " + describeColour(expected)));
}

void TestColorProfile::srgbTaggedPicturesKeepTheirBytes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("untagged");
    QTest::addColumn<QByteArray>("tagged");

    // For JPEG and PNG the tagged file is the untagged one with a segment or chunk inserted, so
    // both hold the same compressed pixels. TIFF is encoded twice from the same shades.
    const QByteArray jpeg = encodeJpeg(shades(), 90);
    const QByteArray png = encodedPicture(shades(), "PNG");
    QTest::newRow("JPEG, sRGB made by Qt")
        << "a.jpg" << jpeg << withIccProfile(jpeg, profileOf(QColorSpace::SRgb));
    QTest::newRow("JPEG, sRGB made by littleCMS")
        << "a.jpg" << jpeg << withIccProfile(jpeg, srgbProfileOfLittleCms());
    QTest::newRow("PNG, sRGB made by littleCMS")
        << "a.png" << png << withIccpChunk(png, srgbProfileOfLittleCms());
    QTest::newRow("TIFF, sRGB made by Qt") << "a.tif" << encodedPicture(shades(), "TIFF")
                                           << taggedPicture(shades(), QColorSpace::SRgb, "TIFF");
}

void TestColorProfile::srgbTaggedPicturesKeepTheirBytes()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, untagged);
    QFETCH(QByteArray, tagged);

    // Were the two files equal, the comparison below would prove nothing.
    QVERIFY(tagged != untagged);
    const QString path = m_dir.filePath(fileName);
    QVERIFY(writeFileBytes(path, untagged));
    // Must be an image before the next write, because the tagged file goes to the same path.
    const QImage before = Picture::load(path).toImage();
    QVERIFY(writeFileBytes(path, tagged));
    QImage after = Picture::load(path).toImage();
    // Checked by itself, so that a conversion that only changes the pixel layout is reported as
    // such.
    QCOMPARE(after.format(), before.format());
    // Qt keeps the file's colour space beside the pixels; what is written comes of the pixels.
    after.setColorSpace(before.colorSpace());
    QVERIFY(after == before);
}

// No window or font is used here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestColorProfile)
#include "tst_colorprofile.moc"
