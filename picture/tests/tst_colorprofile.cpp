#include "picture/colorprofile.h"
#include "picture/tests/iccfixtures.h"
#include "picture/tests/madeprofiles.h"
#include "testsupport/pictures.h"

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
};

namespace {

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
    return QColorSpace(QColorSpace::Primaries::AdobeRgb, 1.6f + 0.1f * float(i));
}

} // namespace

void TestColorProfile::convertsToSrgb_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QColor>("expected");

    const QColor grey(100, 100, 100);
    const int linearGrey = linearGreyInSrgb(100);
    const QColor translucent(200, 30, 40, 128);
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
    QTest::newRow("Display P3, premultiplied alpha")
        << picture(QImage::Format_ARGB32_Premultiplied, translucent)
        << profileOf(QColorSpace::DisplayP3) << translucentInSrgb;
    QTest::newRow("ProPhoto, palette")
        << picture(QImage::Format_RGB32, Red).convertToFormat(QImage::Format_Indexed8)
        << profileOf(QColorSpace::ProPhotoRgb) << inSrgb(Red, QColorSpace::ProPhotoRgb);
    QTest::newRow("linear grey on a grey picture") << picture(QImage::Format_Grayscale8,
        grey) << linearGreyProfile() << QColor(linearGrey, linearGrey, linearGrey);
    QTest::newRow("linear grey on grey held in RGB") << picture(QImage::Format_RGB888,
        grey) << linearGreyProfile() << QColor(linearGrey, linearGrey, linearGrey);
}

void TestColorProfile::convertsToSrgb()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, profile);
    QFETCH(QColor, expected);

    const QImage before = image.copy();
    const QImage converted = convertToSrgb(image, profile);
    QCOMPARE(image, before); // the picture given stays as it was
    QCOMPARE(converted.size(), image.size());
    QCOMPARE(converted.hasAlphaChannel(), image.hasAlphaChannel());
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
    QTest::newRow("sRGB made by Qt") << red << profileOf(QColorSpace::SRgb);
    QTest::newRow("cut short") << red << profileOf(QColorSpace::AdobeRgb).left(200);
    QTest::newRow("not a profile") << red << QByteArray("ICC_PROFILE but nothing more");
    QTest::newRow("CMYK profile, RGB pixels") << red << swappedCmykProfile();
    QTest::newRow("grey profile, colour pixels") << red << linearGreyProfile();
    QTest::newRow("grey profile, translucent grey")
        << picture(QImage::Format_ARGB32, QColor(90, 90, 90, 100)) << linearGreyProfile();
}

void TestColorProfile::keepsPicturesItCannotConvert()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, profile);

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
        expected.push_back(
            QColor(space.transformationToColorSpace(QColorSpace::SRgb).map(Red.rgb())));
    }
    const QImage source = picture(QImage::Format_RGB888, Red);
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                const int i = (round * 5 + t * 7) % Profiles;
                const QImage converted = convertToSrgb(source, profiles[i]);
                if (!coloursNear(converted.pixelColor(3, 2), expected[i], 2))
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestColorProfile)
#include "tst_colorprofile.moc"
