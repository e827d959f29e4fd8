/*
 * Checks, by exact pixel numbers, how thumbnails are laid out on a sheet, when a layout is
 * refused, and how a long list is split over several sheets. Each test runs once for every row of
 * its _data method, which holds the inputs and the expected results. The tests build on a
 * sheetGeometry result, which is compared directly, turned into a message by sheetGeometryProblem,
 * or divided by sheetSeries. No picture is read and no state passes from one test to the next.
 */
#include "engine/sheetgeometry.h"

#include <QTest>

// Qt Test finds the tests as private slots and pairs each with the slot of the same name plus
// _data, so the two must be renamed together.
class TestSheetGeometry : public QObject
{
    Q_OBJECT

private slots:
    void sheetSize_data();
    void sheetSize();
    void thumbnailPosition_data();
    void thumbnailPosition();
    void problems_data();
    void problems();
    void captionBand_data();
    void captionBand();
    void series_data();
    void series();
};

// The cell is the width less both sides, divided by the columns: (1500 - 2 * 200) / 8 gives 137.
// The height is rows * cell plus 128 with the header or 80 without, so 3 * 137 + 128 = 539. The
// footer starts 20 pixels above the bottom edge, at x = sides.
void TestSheetGeometry::sheetSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("sides");
    QTest::addColumn<bool>("hasHeader");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("footer");
    QTest::newRow("defaults, 20 files")
        << 1500 << 8 << 200 << true << 20 << 137 << 3 << 539 << QPoint(200, 519);
    QTest::newRow("last row filled exactly")
        << 1500 << 8 << 200 << true << 24 << 137 << 3 << 539 << QPoint(200, 519);
    QTest::newRow("one more opens a row")
        << 1500 << 8 << 200 << true << 25 << 137 << 4 << 676 << QPoint(200, 656);
    QTest::newRow("fewer files than columns")
        << 1500 << 8 << 200 << true << 3 << 137 << 1 << 265 << QPoint(200, 245);
    QTest::newRow("no header, no band")
        << 1500 << 8 << 200 << false << 20 << 137 << 3 << 491 << QPoint(200, 471);
    // (1000 - 2 * 1) / 3 is 332.67; rounding up would make three cells wider than the space
    // between the sides.
    QTest::newRow("cell rounds down")
        << 1000 << 3 << 1 << false << 3 << 332 << 1 << 412 << QPoint(1, 392);
}

void TestSheetGeometry::sheetSize()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, sides);
    QFETCH(bool, hasHeader);
    QFETCH(int, files);
    const SheetGeometry geometry = sheetGeometry(width, columns, sides, 10, 24, hasHeader, files);
    // QTEST compares with the named column of the current data row, so the expected values need no
    // QFETCH.
    QTEST(geometry.cell, "cell");
    QTEST(geometry.rows, "rows");
    QTEST(geometry.height, "height");
    QTEST(geometry.footerPosition(sides), "footer");
}

// The index gives row and column (index / 8 and index % 8), and the thumbnail is centred in that
// cell. File 9 has x = 200 + 137 + (137 - 127) / 2 = 342 and y = 88 + 137 + (137 - 95) / 2 = 246,
// where 88 is the top of the first row under a header.
void TestSheetGeometry::thumbnailPosition_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<bool>("hasHeader");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("file 0") << 10 << true << 0 << QSize(127, 95) << QPoint(205, 109);
    QTest::newRow("file 9: row 1, column 1")
        << 10 << true << 9 << QSize(127, 95) << QPoint(342, 246);
    QTest::newRow("file 19: row 2, column 3")
        << 10 << true << 19 << QSize(127, 95) << QPoint(616, 383);
    QTest::newRow("portrait") << 10 << true << 0 << QSize(95, 127) << QPoint(221, 93);
    QTest::newRow("no header: first row at 40")
        << 10 << false << 0 << QSize(127, 95) << QPoint(205, 61);
    // QSize() is -1 x -1. Taken as 1 x 1, it leaves 136 spare pixels each way: x = 200 + 137 + 68
    // and y = 88 + 68.
    QTest::newRow("empty counts as 1 x 1") << 10 << true << 1 << QSize() << QPoint(405, 156);
    // The spare 137 - 132 = 5 pixels split into 3 on the left and 2 on the right, so x is 203.
    // Halving 5 directly would give 202, so how the subtraction is arranged matters.
    QTest::newRow("P = 5: half(-5) is -2") << 5 << true << 0 << QSize(132, 99) << QPoint(203, 107);
}

void TestSheetGeometry::thumbnailPosition()
{
    QFETCH(int, space);
    QFETCH(bool, hasHeader);
    QFETCH(int, index);
    QFETCH(QSize, thumbnail);
    const SheetGeometry geometry = sheetGeometry(1500, 8, 200, space, 24, hasHeader, 20);
    QTEST(geometry.thumbnailPosition(index, thumbnail), "expected");
}

// A cell must be larger than the spacing of 10, or nothing is left for the thumbnail: (100 - 20) /
// 8 = 10 is refused, while (108 - 20) / 8 = 11 passes.
void TestSheetGeometry::problems_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("expected"); // a part of the message; empty: no problem
    QTest::newRow("defaults") << 1500 << 8 << 200 << 20 << QString();
    QTest::newRow("no cell at all: W = 2S") << 400 << 8 << 200 << 1 << QStringLiteral("too narrow");
    QTest::newRow("borders wider than the sheet")
        << 300 << 1 << 200 << 1 << QStringLiteral("too narrow");
    QTest::newRow("cell equal to the spacing")
        << 100 << 8 << 10 << 1 << QStringLiteral("too narrow");
    QTest::newRow("one pixel of thumbnail") << 108 << 8 << 10 << 1 << QString(); // C = 11
    QTest::newRow("highest sheet that fits") << 5000 << 1 << 1 << 13 << QString(); // 65054
    // The cell is 4998 pixels, so 14 rows take 69,972 and pass the limit of 65,500; 13 rows take
    // 64,974.
    QTest::newRow("one row too many") << 5000 << 1 << 1 << 14 << QStringLiteral("at most 13 files");
    // Of 65,500 pixels, 128 are not for rows. 65,372 / 137 gives 477 whole rows, and 477 * 8 =
    // 3816 files.
    QTest::newRow("thousands of files")
        << 1500 << 8 << 200 << 4000 << QStringLiteral("at most 3816 files");
}

void TestSheetGeometry::problems()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, sides);
    QFETCH(int, files);
    QFETCH(QString, expected);
    const QString problem =
        sheetGeometryProblem(sheetGeometry(width, columns, sides, 10, 24, true, files));
    // contains() is true for an empty text, so without this branch a row that expects no problem
    // would pass with any message.
    if (expected.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(expected), qPrintable(problem));
}

// With one line the pitch is 137 + 17 = 154, which gives the height 3 * 154 + 128 = 590. The same
// pitch lets 65,372 / 154 = 424 rows fit, or 3392 files.
void TestSheetGeometry::captionBand_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("height"); // 20 files at the defaults, with the header
    QTest::addColumn<QPoint>("file9"); // row 1, column 1, 127 x 95
    QTest::addColumn<QString>("problem"); // at 4000 files; empty: fits
    QTest::newRow("none: as before") << 0 << 0 << 539 << QPoint(342, 246) << "at most 3816";
    QTest::newRow("name") << 1 << 17 << 590 << QPoint(342, 263) << "at most 3392";
    QTest::newRow("name and date") << 2 << 34 << 641 << QPoint(342, 280) << "at most 3056";
}

// The band joins the row pitch: every row below the first moves down by it, and the
// 65,500-pixel check counts it.
void TestSheetGeometry::captionBand()
{
    QFETCH(int, lines);
    QFETCH(int, band);
    const int bandHeight = captionBandHeight(lines, 13);
    QCOMPARE(bandHeight, band);
    const SheetGeometry geometry = sheetGeometry(1500, 8, 200, 10, 24, true, 20, bandHeight);
    QTEST(geometry.height, "height");
    QTEST(geometry.thumbnailPosition(9, QSize(127, 95)), "file9");
    QCOMPARE(geometry.thumbnailPosition(0, QSize(127, 95)), QPoint(205, 109));
    const QString found =
        sheetGeometryProblem(sheetGeometry(1500, 8, 200, 10, 24, true, 4000, bandHeight));
    QFETCH(QString, problem);
    QVERIFY2(found.contains(problem), qPrintable(found));
}

// Without a header 65,420 pixels remain for rows. A limit of 0 means no limit; otherwise a sheet
// takes the smaller of the limit and what the height allows.
void TestSheetGeometry::series_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("counts"); // pictures on each sheet
    // 3273 wide, one column, no header: 20 rows of 3271 make exactly 65,500 pixels.
    QTest::newRow("exactly the highest sheet")
        << 3273 << 1 << 1 << 0 << 20 << 0 << QList<int> { 20 };
    QTest::newRow("one past it") << 3273 << 1 << 1 << 0 << 21 << 0 << QList<int> { 20, 1 };
    // The cell is 3254 here, and the band of 17 brings the pitch back to 3271, so again 20 rows
    // fit exactly.
    QTest::newRow("band counts in the pitch")
        << 3256 << 1 << 1 << 17 << 21 << 0 << QList<int> { 20, 1 };
    QTest::newRow("many sheets") << 3273 << 1 << 1 << 0 << 61 << 0 << QList<int> { 20, 20, 20, 1 };
    QTest::newRow("defaults: 3816 a sheet")
        << 1500 << 8 << 200 << 0 << 10000 << 0 << QList<int> { 3816, 3816, 2368 };
    QTest::newRow("limit: full sheets")
        << 1500 << 8 << 200 << 0 << 24 << 8 << QList<int> { 8, 8, 8 };
    // A limit need not be a multiple of the columns: 10 files in 8 columns end with a row of two.
    QTest::newRow("limit cuts a row")
        << 1500 << 8 << 200 << 0 << 25 << 10 << QList<int> { 10, 10, 5 };
    QTest::newRow("limit at the list's length")
        << 1500 << 8 << 200 << 0 << 20 << 20 << QList<int> { 20 };
    QTest::newRow("limit above the height's")
        << 3273 << 1 << 1 << 0 << 30 << 25 << QList<int> { 20, 10 };
    // One row needs 137 + 65400 = 65,537 pixels, more than there are. The series still puts all
    // three files on one sheet, and the refusal is left to sheetGeometryProblem.
    QTest::newRow("no row fits: one sheet, refused")
        << 1500 << 8 << 200 << 65400 << 3 << 0 << QList<int> { 3 };
}

void TestSheetGeometry::series()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, sides);
    QFETCH(int, band);
    QFETCH(int, files);
    QFETCH(int, limit);
    QFETCH(QList<int>, counts);
    // This geometry puts the whole list on one sheet, however high that gets; sheetSeries derives
    // the split from it.
    const SheetGeometry whole = sheetGeometry(width, columns, sides, 10, 24, false, files, band);
    const SheetSeries series = sheetSeries(whole, files, limit);
    QList<int> actual;
    for (int sheet = 0; sheet < series.sheets; ++sheet)
        actual << series.countOn(sheet, files);
    QCOMPARE(actual, counts);
    // Numbers run on: the first picture of every later sheet is at its sheet's start.
    for (int sheet = 1; sheet < series.sheets; ++sheet) {
        // Every sheet but the last holds counts.first() pictures. With 20 a sheet, picture 20 is
        // index 0 on sheet 1, and picture 19 is still on sheet 0.
        const int first = sheet * counts.first();
        QCOMPARE(series.sheetOf(first), sheet);
        QCOMPARE(series.indexOnSheet(first), 0);
        QCOMPARE(series.sheetOf(first - 1), sheet - 1);
    }
    // The geometry is built anew for the first sheet's own count. Such a sheet must be accepted,
    // except where not even one row fits.
    const SheetGeometry first =
        sheetGeometry(width, columns, sides, 10, 24, false, counts.first(), band);
    QCOMPARE(sheetGeometryProblem(first).isEmpty(), first.rowsThatFit() > 0);
}

// The arithmetic needs no application object. The .moc include has to stay below the class,
// because Q_OBJECT is used in a .cpp file.
QTEST_APPLESS_MAIN(TestSheetGeometry)
#include "tst_sheetgeometry.moc"
