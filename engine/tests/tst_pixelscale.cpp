#include "engine/sheetcomposer.h"
#include "engine/tests/fakebuildhost.h"
#include "testsupport/pictures.h"

#include <QTemporaryDir>
#include <QTest>

// A sheet at twice the pixels (SheetOptions::pixelScale) stands in for the sheet at 1 on
// high-density screens, under the areas of the sheet at 1: every place on it must be twice
// the place on the sheet at 1, or the thumbnails slip further from their links row by row.
class TestPixelScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twiceEveryPlace_data();
    void twiceEveryPlace();
    void fontsDrawnLarger();

private:
    QTemporaryDir m_dir;
    QStringList m_files;
    QString m_default;
};

void TestPixelScale::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Shapes whose halves and thirds round differently at 1 and at 2.
    const QList<QSize> sizes { { 400, 300 }, { 301, 457 }, { 999, 333 }, { 77, 513 } };
    for (int i = 0; i < 11; ++i)
        m_files << writeFilledPng(m_dir.filePath(QStringLiteral("p%1.png").arg(i)),
            sizes.at(i % sizes.size()), QColor::fromRgb(qRgb(20 * i, 90, 200 - 10 * i)));
    m_default =
        writeFilledPng(m_dir.filePath(QStringLiteral("default.png")), { 50, 60 }, Qt::yellow);
}

void TestPixelScale::twiceEveryPlace_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("captions");
    QTest::addColumn<int>("perSheet");
    QTest::newRow("plain") << 1500 << 8 << QString() << int(CaptionMode::None) << 0;
    QTest::newRow("header") << 1500 << 8 << QStringLiteral("Holidays") << int(CaptionMode::None)
                            << 0;
    // The fixed gap under each caption line would not double with the font alone.
    QTest::newRow("two caption lines, several rows")
        << 700 << 3 << QStringLiteral("Holidays") << int(CaptionMode::NameAndDate) << 0;
    // (1003 - 400) / 7 leaves 1 pixel, which at twice the width would widen every cell.
    QTest::newRow("width that does not share evenly")
        << 1003 << 7 << QString() << int(CaptionMode::Name) << 0;
    QTest::newRow("series") << 900 << 4 << QStringLiteral("Holidays") << int(CaptionMode::Name)
                            << 5;
}

void TestPixelScale::twiceEveryPlace()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(QString, header);
    QFETCH(int, captions);
    QFETCH(int, perSheet);
    const auto build = [&](int scale, QList<QImage> &sheets) {
        FakeBuildHost host;
        host.inputs.sheet = defaultSheetOptions();
        host.inputs.sheet.width = width;
        host.inputs.sheet.columns = columns;
        host.inputs.sheet.header = header;
        host.inputs.sheet.captions = CaptionMode(captions);
        host.inputs.sheet.perSheet = perSheet;
        host.inputs.sheet.pixelScale = scale;
        host.inputs.files = m_files;
        MapAreas areas(m_files.size());
        compose(host, m_default, areas);
        sheets = host.sheets;
        return areas;
    };
    QList<QImage> single;
    QList<QImage> doubled;
    const MapAreas atOne = build(1, single);
    const MapAreas atTwo = build(2, doubled);
    QCOMPARE(doubled.size(), single.size());
    for (qsizetype i = 0; i < single.size(); ++i)
        QCOMPARE(doubled[i].size(), single[i].size() * 2);
    for (qsizetype i = 0; i < atOne.size(); ++i) {
        const MapArea &one = atOne[i];
        const MapArea &two = atTwo[i];
        QCOMPARE(two.sheet, one.sheet);
        QCOMPARE(two.number, one.number);
        // A thumbnail scaled to twice the side rounds once, not twice: it may be a pixel off,
        // and so its centred place.
        const QRect expected(2 * one.left, 2 * one.top, 2 * one.width, 2 * one.height);
        const QRect actual(two.left, two.top, two.width, two.height);
        for (const auto &[got, wanted] :
            { std::pair(actual.left(), expected.left()), std::pair(actual.top(), expected.top()),
                std::pair(actual.right(), expected.right()),
                std::pair(actual.bottom(), expected.bottom()) })
            QVERIFY2(std::abs(got - wanted) <= 1,
                qPrintable(QStringLiteral("area %1: %2,%3 %4x%5, not within a pixel of "
                                          "%6,%7 %8x%9")
                               .arg(i)
                               .arg(actual.left())
                               .arg(actual.top())
                               .arg(actual.width())
                               .arg(actual.height())
                               .arg(expected.left())
                               .arg(expected.top())
                               .arg(expected.width())
                               .arg(expected.height())));
    }
}

// The header and the footer are drawn at twice their size: the doubled sheet's ink in the
// header band reaches twice as far down as the sheet at 1's.
void TestPixelScale::fontsDrawnLarger()
{
    const auto inkRows = [](const QImage &sheet, int bandHeight) {
        int lowest = -1;
        for (int y = 0; y < bandHeight; ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (sheet.pixel(x, y) != qRgb(255, 255, 255))
                    lowest = y;
        return lowest;
    };
    QList<int> lowest;
    for (int scale : { 1, 2 }) {
        FakeBuildHost host;
        host.inputs.sheet = defaultSheetOptions();
        host.inputs.sheet.header = QStringLiteral("Holidays");
        host.inputs.sheet.pixelScale = scale;
        host.inputs.files = m_files.mid(0, 1);
        MapAreas areas(1);
        compose(host, m_default, areas);
        QCOMPARE(host.sheets.size(), 1);
        const SheetGeometry geometry = sheetGeometry(host.inputs.sheet, 1);
        lowest << inkRows(host.sheets.first(), geometry.gridTop());
    }
    QVERIFY(lowest[0] > 0);
    QVERIFY2(std::abs(lowest[1] - 2 * lowest[0]) <= 3,
        qPrintable(QStringLiteral("%1 and %2").arg(lowest[0]).arg(lowest[1])));
}

QTEST_MAIN(TestPixelScale)
#include "tst_pixelscale.moc"
