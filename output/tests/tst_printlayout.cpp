/*
 * Computes page layouts for several papers, orientations and grids and checks their geometry, then
 * checks that impossible requests throw. Each data row becomes one request, and the layout made
 * from it is tested for its page count, its pixel size and the rectangles of the first page's
 * cells. Later pages are covered by showing that the first cell of page two lies where the first
 * cell of page one does.
 */
#include "output/printlayout.h"
#include "platform/usererror.h"

#include <QTest>

#include <cmath>

// The layout of a contact sheet on paper: every cell whole on its page, inside the margins and
// between the header and the footer, none over another.
class TestPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    void cellsStayOnThePage_data();
    void cellsStayOnThePage();
    void refusesWhatCannotFit();
};

void TestPrintLayout::cellsStayOnThePage_data()
{
    QTest::addColumn<QSizeF>("paper"); // portrait, in points
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows"); // 0: as many as fit
    QTest::addColumn<int>("captionLines");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedRows"); // -1: not checked
    const QSizeF a4(595.28, 841.89);
    // 4 columns by 4 rows hold 16 pictures, so 100 need (100 + 15) / 16 = 7 pages.
    QTest::newRow("A4, 4 columns, as many rows as fit") << a4 << false << 4 << 0 << 2 << 100 << 4;
    QTest::newRow("A4 landscape") << a4 << true << 4 << 0 << 2 << 100 << 2;
    QTest::newRow("A4, a 3 x 4 grid asked for") << a4 << false << 3 << 4 << 1 << 25 << 4;
    // Six rows on 841.89 points leave at most about 140 points each, caption included, so here the
    // height limits the squares and not the column width.
    QTest::newRow("A4, more rows than squares of the column width hold")
        << a4 << false << 2 << 6 << 2 << 12 << 6;
    QTest::newRow("A3") << QSizeF(841.89, 1190.55) << false << 6 << 0 << 0 << 500 << -1;
    QTest::newRow("A5") << QSizeF(419.53, 595.28) << false << 3 << 0 << 1 << 10 << -1;
    QTest::newRow("Letter") << QSizeF(612, 792) << false << 5 << 0 << 3 << 40 << -1;
    QTest::newRow("Legal landscape") << QSizeF(612, 1008) << true << 8 << 0 << 1 << 40 << -1;
    // One picture on a seven-column sheet still expects seven columns: the grid does not shrink to
    // the pictures there are.
    QTest::newRow("Tabloid") << QSizeF(792, 1224) << false << 7 << 0 << 2 << 1 << -1;
    QTest::newRow("one column, one picture") << a4 << false << 1 << 0 << 0 << 1 << 1;
}

void TestPrintLayout::cellsStayOnThePage()
{
    QFETCH(QSizeF, paper);
    QFETCH(bool, landscape);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, captionLines);
    QFETCH(int, count);
    QFETCH(int, expectedRows);
    PrintLayoutRequest request;
    request.paper = paper;
    request.landscape = landscape;
    request.columns = columns;
    request.rows = rows;
    request.captionLines = captionLines;
    request.headerSize = 12;
    const PrintLayout layout = printLayout(request, count);

    QCOMPARE(layout.page, landscape ? paper.transposed() : paper);
    if (expectedRows >= 0)
        QCOMPARE(layout.rows, expectedRows);
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.pageCount, (count + layout.perPage() - 1) / layout.perPage());
    // The request leaves its resolution at the default, which this check takes as 300 dots per
    // inch. The side is rounded up: a 100 point cell is 416.67 pixels wide and gets 417.
    QCOMPARE(layout.pixelSide, int(std::ceil(layout.cell / 72.0 * 300)));
    const QRectF content = QRectF(QPointF(), layout.page)
                               .adjusted(request.margin, request.margin, -request.margin,
                                   -request.margin);
    // Absorbs floating-point rounding, so that a cell exactly on a margin counts as inside.
    constexpr double Slack = 1e-6;
    const QRectF roomy = content.adjusted(-Slack, -Slack, Slack, Slack);
    QVERIFY(roomy.contains(layout.header));
    QVERIFY(roomy.contains(layout.footer));
    QList<QRectF> onFirstPage;
    for (int i = 0; i < std::min(count, layout.perPage()); ++i) {
        const QRectF square = layout.square(i);
        // The caption's rectangle counts as part of the cell only when caption lines were asked
        // for.
        const QRectF whole = captionLines > 0 ? square.united(layout.caption(i)) : square;
        QVERIFY2(whole.left() >= content.left() - Slack && whole.right() <= content.right() + Slack,
            qPrintable(QString::number(i)));
        QVERIFY2(whole.top() >= layout.header.bottom() - Slack
                && whole.bottom() <= layout.footer.top() + Slack,
            qPrintable(QString::number(i)));
        QCOMPARE(square.width(), square.height());
        // Compares the cell with all earlier ones. Each of those is shrunk a little first, so that
        // cells sharing an edge do not count as overlapping.
        for (const QRectF &other : std::as_const(onFirstPage))
            QVERIFY(!other.adjusted(Slack, Slack, -Slack, -Slack).intersects(whole));
        onFirstPage.append(whole);
    }
    // A page's cells repeat on the next; the last picture is on the last page.
    QCOMPARE(layout.pageOf(count - 1), layout.pageCount - 1);
    if (count > layout.perPage())
        QCOMPARE(layout.square(layout.perPage()), layout.square(0));
}

void TestPrintLayout::refusesWhatCannotFit()
{
    PrintLayoutRequest request;
    request.paper = QSizeF(419.53, 595.28);
    // 400 columns on paper 419.53 points wide would leave about one point for each.
    request.columns = 400;
    QVERIFY_THROWS_EXCEPTION(UserError, printLayout(request, 10));
    // Back to a column count that fits, so that only the margin can cause the second refusal:
    // twice 300 points is more than either side of the paper.
    request.columns = 3;
    request.margin = 300;
    QVERIFY_THROWS_EXCEPTION(UserError, printLayout(request, 10));
}

QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
