#include "engine/sheetgeometry.h"

#include <QTest>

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
};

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
    QTEST(geometry.cell, "cell");
    QTEST(geometry.rows, "rows");
    QTEST(geometry.height, "height");
    QTEST(geometry.footerPosition(sides), "footer");
}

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
    QTest::newRow("empty counts as 1 x 1") << 10 << true << 1 << QSize() << QPoint(405, 156);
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
    QTest::newRow("one row too many") << 5000 << 1 << 1 << 14 << QStringLiteral("at most 13 files");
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
    if (expected.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(expected), qPrintable(problem));
}

QTEST_APPLESS_MAIN(TestSheetGeometry)
#include "tst_sheetgeometry.moc"
