/*
 * Compares scaling, tiling, framing, copying and text drawing on small bitmaps with results worked
 * out here pixel by pixel. Scaling is held against hand-computed rows, exact two by two averages
 * and a floating-point area average over the same picture. The other tests look both at the pixels
 * an operation must change and at those it must leave alone. Many inputs come from a generated
 * pattern, so a copy that is shifted by a pixel or smeared does not pass unnoticed.
 */
#include "picture/bitmap.h"

#include <QTest>

namespace {

// A picture whose pixels are all different, so a shifted or averaged copy shows.
QImage noisyPicture(int width, int height, QImage::Format format = QImage::Format_RGB888)
{
    // setPixel takes a colour only in a direct-colour format; in an indexed one the value would be
    // a palette index. An indexed picture therefore has to be converted from a finished one.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7 + 13) % 256));
    return image;
}

// One pixel per grey level, in a single row. All three channels are equal, so a test may read back
// whichever it likes.
QImage rowPicture(const QList<int> &greys)
{
    QImage image(int(greys.size()), 1, QImage::Format_RGB888);
    for (int x = 0; x < greys.size(); ++x)
        image.setPixel(x, 0, qRgb(greys[x], greys[x], greys[x]));
    return image;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot named before the ending, which then runs once per row.
class TestBitmap : public QObject
{
    Q_OBJECT

private slots:
    void stretchAtSameSizeIsIdentical_data();
    void stretchAtSameSizeIsIdentical();
    void stretchAverages_data();
    void stretchAverages();
    void stretchHalvesToExactAverages();
    void stretchMatchesAreaAverage_data();
    void stretchMatchesAreaAverage();
    void tileRepeatsFromTopLeft();
    void frameIsOuterRing_data();
    void frameIsOuterRing();
    void copyIsClippedAtEdges();
    void textPaintsOnlyGlyphsBelowTopLeft();
};

void TestBitmap::stretchAtSameSizeIsIdentical_data()
{
    // The format travels as an int, and the test casts it back.
    QTest::addColumn<int>("format");
    QTest::newRow("24-bit") << int(QImage::Format_RGB888);
    QTest::newRow("32-bit") << int(QImage::Format_RGB32);
    QTest::newRow("indexed, converted first") << int(QImage::Format_Indexed8);
}

void TestBitmap::stretchAtSameSizeIsIdentical()
{
    QFETCH(int, format);
    // At 3 bytes a pixel, 37 pixels make 111 bytes, which QImage pads to 112. Code that takes
    // width times 3 for the row length slips one byte further on each row.
    QImage source = noisyPicture(37, 23);
    if (format != QImage::Format_RGB888)
        source = source.convertToFormat(QImage::Format(format));
    QImage destination = newBitmap(37, 23);
    areaAverageScale(source, destination);
    // The expected picture is made from the source as it now stands, not from the first pattern,
    // because going to 256 colours has already changed some pixels.
    QCOMPARE(destination, source.convertToFormat(QImage::Format_RGB888));
}

void TestBitmap::stretchAverages_data()
{
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<QList<int>>("expected");
    // Each result covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5 =
    // 150.
    QTest::newRow("3 to 2: half of the middle pixel each")
        << QList { 0, 90, 180 } << QList { 30, 150 };
    // Pixel 30 is split between both: (10 + 20 + 15) / 2.5 = 18 and (15 + 40 + 50) / 2.5 = 42.
    QTest::newRow("5 to 2: two and a half each")
        << QList { 10, 20, 30, 40, 50 } << QList { 18, 42 };
    QTest::newRow("3 to 1: all three") << QList { 0, 100, 200 } << QList { 100 };
    // Each result covers two thirds of a source pixel. The middle one takes a third from either
    // side, so it is the plain mean, 100.
    QTest::newRow("2 to 3: middle straddles both") << QList { 0, 200 } << QList { 0, 100, 200 };
    QTest::newRow("1 to 4: enlarged") << QList { 77 } << QList { 77, 77, 77, 77 };
}

void TestBitmap::stretchAverages()
{
    QFETCH(QList<int>, source);
    QFETCH(QList<int>, expected);
    QImage destination = newBitmap(int(expected.size()), 1);
    areaAverageScale(rowPicture(source), destination);
    QList<int> actual;
    for (int x = 0; x < destination.width(); ++x)
        actual << qRed(destination.pixel(x, 0));
    QCOMPARE(actual, expected);

    // The same along columns: the filter is separable.
    QImage column = newBitmap(1, int(expected.size()));
    // Turning by 90 degrees clockwise brings the left end of the row to the top, so the expected
    // values keep their order.
    areaAverageScale(rowPicture(source).transformed(QTransform().rotate(90)), column);
    QList<int> down;
    for (int y = 0; y < column.height(); ++y)
        down << qGreen(column.pixel(0, y));
    QCOMPARE(down, expected);
}

void TestBitmap::stretchHalvesToExactAverages()
{
    const QImage source = noisyPicture(64, 48);
    QImage destination = newBitmap(32, 24);
    areaAverageScale(source, destination);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // Sums stay whole until the one division. With 0, 1, 0, 0 the sum is 1 and (1 + 2) / 4
            // gives 0; rounding each direction by itself would make 0.5 into 1 twice and end at 1.
            // A sum of 10, which is 2.5, gives 3.
            int red = 0, green = 0, blue = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = source.pixel(2 * x + dx, 2 * y + dy);
                    red += qRed(p);
                    green += qGreen(p);
                    blue += qBlue(p);
                }
            // Rounded once, exact halves up.
            const QRgb expected = qRgb((red + 2) / 4, (green + 2) / 4, (blue + 2) / 4);
            if (destination.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
}

void TestBitmap::stretchMatchesAreaAverage_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("destination");
    QTest::newRow("7 x 5 to 3 x 2") << QSize(7, 5) << QSize(3, 2);
    QTest::newRow("3 x 2 to 7 x 5") << QSize(3, 2) << QSize(7, 5);
    QTest::newRow("100 x 75 to 33 x 29") << QSize(100, 75) << QSize(33, 29);
    QTest::newRow("one row to one pixel") << QSize(301, 1) << QSize(1, 1);
    QTest::newRow("one pixel to a block") << QSize(1, 1) << QSize(9, 4);
    // Shrinks across and enlarges down in the same call.
    QTest::newRow("long thin to square") << QSize(257, 3) << QSize(16, 16);
}

void TestBitmap::stretchMatchesAreaAverage()
{
    QFETCH(QSize, source);
    QFETCH(QSize, destination);
    const QImage picture = noisyPicture(source.width(), source.height());
    QImage stretched = newBitmap(destination.width(), destination.height());
    areaAverageScale(picture, stretched);

    // Reference: the exact area average in floating point.
    const double sx = double(source.width()) / destination.width();
    const double sy = double(source.height()) / destination.height();
    for (int y = 0; y < destination.height(); ++y)
        for (int x = 0; x < destination.width(); ++x) {
            double sum[3] = {};
            for (int j = 0; j < source.height(); ++j) {
                // Height of source row j that lies inside the destination pixel. From 5 rows to 2,
                // sy is 2.5: for y = 1 and j = 2 it is min(5, 3) - max(2.5, 2) = 0.5. Zero or less
                // means that they do not overlap.
                const double h = std::min((y + 1) * sy, j + 1.0) - std::max(y * sy, double(j));
                if (h <= 0)
                    continue;
                for (int i = 0; i < source.width(); ++i) {
                    const double w = std::min((x + 1) * sx, i + 1.0) - std::max(x * sx, double(i));
                    if (w <= 0)
                        continue;
                    const QRgb p = picture.pixel(i, j);
                    sum[0] += w * h * qRed(p);
                    sum[1] += w * h * qGreen(p);
                    sum[2] += w * h * qBlue(p);
                }
            }
            // The weights of one destination pixel add up to sx * sy, so dividing by that gives
            // the mean. One level of slack is allowed, since rounding to a whole level alone can
            // put a value half a level off.
            const QRgb actual = stretched.pixel(x, y);
            const int got[3] = { qRed(actual), qGreen(actual), qBlue(actual) };
            for (int c = 0; c < 3; ++c)
                if (std::abs(got[c] - sum[c] / (sx * sy)) > 1.0)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 channel %3: %4, expected %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(c)
                                         .arg(got[c])
                                         .arg(sum[c] / (sx * sy))));
        }
}

void TestBitmap::tileRepeatsFromTopLeft()
{
    // Neither side of the tile divides the bitmap: 8 is 3 + 3 + 2 and 5 is 2 + 2 + 1, so the last
    // column and row of tiles must be cut off.
    const QImage tile = noisyPicture(3, 2);
    QImage bitmap = newBitmap(8, 5);
    tileBitmap(bitmap, tile);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(bitmap.pixel(x, y), tile.pixel(x % 3, y % 2));
}

void TestBitmap::frameIsOuterRing_data()
{
    QTest::addColumn<QSize>("size");
    // The only size here with an inside, 5 x 2 pixels; in the other two every pixel belongs to the
    // ring.
    QTest::newRow("landscape") << QSize(7, 4);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("two rows") << QSize(5, 2);
}

void TestBitmap::frameIsOuterRing()
{
    QFETCH(QSize, size);
    QImage bitmap = newBitmap(size.width(), size.height());
    frameBitmap(bitmap, QColor(128, 128, 128));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Corners and rows that are both first and last count once. The inside must be white
            // although nothing here fills it.
            const bool edge = x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1;
            QCOMPARE(bitmap.pixel(x, y), edge ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
        }
}

void TestBitmap::copyIsClippedAtEdges()
{
    QImage sheet = newBitmap(10, 10);
    fillBitmap(sheet, Qt::blue);
    const QImage picture = noisyPicture(4, 4);
    copyBitmapAt(sheet, picture, QPoint(-2, 8)); // only its top-right 2 x 2 lands
    // Sheet pixel x, y shows picture pixel x + 2, y - 8. The two blue checks after these touch the
    // landed block from the right and from above.
    QCOMPARE(sheet.pixel(0, 8), picture.pixel(2, 0));
    QCOMPARE(sheet.pixel(1, 9), picture.pixel(3, 1));
    QCOMPARE(sheet.pixel(2, 8), QColor(Qt::blue).rgb());
    QCOMPARE(sheet.pixel(0, 7), QColor(Qt::blue).rgb());
    copyBitmapAt(sheet, picture, QPoint(12, 0)); // wholly outside: nothing, no crash
}

void TestBitmap::textPaintsOnlyGlyphsBelowTopLeft()
{
    QFont font(QStringLiteral("Lucida Sans"));
    font.setPixelSize(20);
    const QString text = QStringLiteral("Ab \u00e9\u4e2d");
    // Measured with the same text and font as the drawing, and used at the end as the limit for
    // how far right the glyphs may reach.
    const int width = textWidth(text, font);
    QVERIFY(width > 0);
    QCOMPARE(characterHeight(font), 20);

    QImage bitmap = newBitmap(200, 80);
    tileBitmap(bitmap, noisyPicture(5, 5));
    // Shares its pixels with bitmap until drawText writes; Qt then gives the written image its own
    // copy, and this one keeps the bare pattern.
    const QImage before = bitmap;
    drawText(bitmap, QPoint(30, 25), text, font, Qt::black);
    int changed = 0;
    QRect painted;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                // Grows the smallest rectangle around the changed pixels, starting from an empty
                // one.
                painted |= QRect(x, y, 1, 1);
            }
    // A filled text background would change nearly the whole rectangle, so less than half of it
    // may differ.
    QVERIFY(changed > 0);
    // Glyphs only: the pattern between them survives.
    QVERIFY(changed < painted.width() * painted.height() / 2);
    // The top-left point is the line box's corner, not the baseline.
    QVERIFY2(painted.top() >= 25 && painted.bottom() < 25 + 2 * 20,
        qPrintable(
            QStringLiteral("painted rows %1 to %2").arg(painted.top()).arg(painted.bottom())));
    // Two pixels of slack on either side of the measured span, since antialiased edges can reach a
    // little beyond it.
    QVERIFY(painted.left() >= 28 && painted.right() <= 30 + width + 2);
}

// Fonts need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestBitmap)
#include "tst_bitmap.moc"
