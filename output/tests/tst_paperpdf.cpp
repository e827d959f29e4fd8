/*
 * Lays out and draws a contact sheet into one PDF, writes a second PDF from it with the links and
 * an attached manifest, and inspects that second file with command-line tools. Each data row gives
 * a paper size, an orientation and a picture count, and the layout made from them sets both the
 * cells drawn and the pages expected. The tools qpdf, pdftotext and pdfinfo must be found by name,
 * since a program that does not start fails the checks on its exit code or output.
 */
#include "output/paperpdf.h"
#include "output/printlayout.h"
#include "testsupport/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

struct Output
{
    // Stays -1 when the program does not start, runs past the time limit or crashes, so a check
    // for 0 also covers those cases.
    int exitCode = -1;
    QString out;
};

Output run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Output output;
    // Waits at most 60 seconds. The exit code of a crashed process means nothing, so it is taken
    // only after a normal exit.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        output.exitCode = process.exitCode();
    // Error output follows standard output in one string, so a failed check can print whatever the
    // tool said.
    output.out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return output;
}

} // namespace

// Contact sheets on paper as PDF files, read back by qpdf and pdftotext as a printer's or a
// search tool's software would.
class TestPaperPdf : public QObject
{
    Q_OBJECT

private slots:
    void pagesHoldTextLinksAndOutline_data();
    void pagesHoldTextLinksAndOutline();
};

void TestPaperPdf::pagesHoldTextLinksAndOutline_data()
{
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("count");
    // With 16 cells to a page, 45 pictures need (45 + 15) / 16 = 3 pages, the last one part full.
    QTest::newRow("A4, three pages") << QSizeF(595.28, 841.89) << false << 45;
    QTest::newRow("Letter landscape, one page") << QSizeF(612, 792) << true << 5;
    QTest::newRow("A5, no picture") << QSizeF(419.53, 595.28) << false << 0;
}

void TestPaperPdf::pagesHoldTextLinksAndOutline()
{
    QFETCH(QSizeF, paper);
    QFETCH(bool, landscape);
    QFETCH(int, count);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PrintLayoutRequest request;
    request.paper = paper;
    request.landscape = landscape;
    request.columns = 4;
    request.captionLines = 2;
    request.headerSize = 12;
    request.dotsPerInch = 150;
    const PrintLayout layout = printLayout(request, count);
    const QString drawn = dir.filePath(QStringLiteral("drawn.pdf"));
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QFile file(drawn);
    QVERIFY(file.open(QIODevice::WriteOnly));
    PaperText text;
    text.title = QStringLiteral("Holiday");
    text.header = QStringLiteral("Holiday \u2013 2024");
    text.footer = QStringLiteral("Created with Vistrel - /photos/2024");
    PaperPdf pdf(file, layout, text, 85);
    for (int i = 0; i < count; ++i) {
        PaperCell cell;
        cell.thumbnail = stripedPicture(layout.pixelSide, layout.pixelSide * 2 / 3, 5, 30 * i, 120)
                             .convertToFormat(QImage::Format_RGB888);
        cell.number = i + 1;
        cell.caption = { QStringLiteral("IMG_%1.jpg").arg(1000 + i), QStringLiteral("2024-05-06") };
        cell.link = QStringLiteral("photos/IMG_%1.jpg").arg(1000 + i);
        pdf.addCell(cell);
    }
    // The PDF is finished and the file closed before the next step opens the same path to read it.
    pdf.finish();
    file.close();
    QCOMPARE(pdf.links().size(), count);
    const QByteArray manifest("<x:xmpmeta>the manifest</x:xmpmeta>");
    writePdfWithAdditions(drawn, path, pdf.links(),
        { { QStringLiteral("manifest.xmp"), manifest, QStringLiteral("application/rdf+xml") } });
    // Found by scanning, as the manifest readers find it.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A match on the raw bytes proves that the manifest is stored uncompressed and in one piece.
    QVERIFY(written.readAll().contains(manifest));

    const Output checked = run(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.out));
    // Rounds up to whole pages. With no picture the division gives 0, but the sheet still has one
    // page, hence the lower bound of 1.
    const int pages = std::max(1, (count + layout.perPage() - 1) / layout.perPage());
    QVERIFY2(checked.out.contains(QStringLiteral("No syntax or stream encoding errors")),
        qPrintable(checked.out));

    // Every name and "Page N of M" are text a search finds.
    const Output words = run(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
    QCOMPARE(words.exitCode, 0);
    for (int i = 0; i < count; ++i)
        QVERIFY2(words.out.contains(QStringLiteral("IMG_%1.jpg").arg(1000 + i)), qPrintable(words.out));
    for (int page = 1; page <= pages; ++page)
        QVERIFY(words.out.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
    QVERIFY(words.out.contains(QStringLiteral("Holiday \u2013 2024")));

    // Page sizes, links and the outline, as qpdf reads the structure.
    const Output json = run(QStringLiteral("qpdf"), { QStringLiteral("--json"), path });
    QCOMPARE(json.exitCode, 0);
    // The closing quote after /Page keeps the page tree's /Pages nodes out of the count.
    QCOMPARE(json.out.count(QStringLiteral("\"/Type\": \"/Page\"")), pages);
    // The colon limits the count to keys; an action's type, where /URI is a value, is not counted.
    QCOMPARE(json.out.count(QStringLiteral("\"/URI\":")), count);
    QVERIFY(json.out.contains(QStringLiteral("photos/IMG_1000.jpg")) || count == 0);
    // Counts one outline entry per page. The document's own title, "Holiday", does not end in a
    // page number and so does not match.
    QCOMPARE(json.out.count(QRegularExpression(QStringLiteral("\"/Title\": \"[^\"]*Page \\d+\""))), pages);
    QVERIFY(json.out.contains(QStringLiteral("manifest.xmp")));
    // The page's size, as the paper and its orientation give it.
    const QSizeF page = landscape ? paper.transposed() : paper;
    const Output info = run(QStringLiteral("pdfinfo"), { path });
    const QRegularExpressionMatch pagesLine =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
    // The exit code is not looked at here; a failed pdfinfo shows up as a missing line.
    QVERIFY2(pagesLine.hasMatch(), qPrintable(info.out));
    QCOMPARE(pagesLine.captured(1).toInt(), pages);
    const QRegularExpressionMatch sizeLine =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info.out);
    QVERIFY2(sizeLine.hasMatch(), qPrintable(info.out));
    // Paper sizes have two decimals, so the tolerance of 0.01 point allows only for rounding in
    // the printed figures.
    QVERIFY(std::abs(sizeLine.captured(1).toDouble() - page.width()) < 0.01);
    QVERIFY(std::abs(sizeLine.captured(2).toDouble() - page.height()) < 0.01);
}

QTEST_GUILESS_MAIN(TestPaperPdf)
#include "tst_paperpdf.moc"
