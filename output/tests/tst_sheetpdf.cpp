/*
 * Builds PDF files from drawn sheets and checks them from outside, through what the poppler
 * command line tools report or render. A test fills a SheetPdf with addSheet(), takes the bytes
 * from finish(), stores them with writePdf() in a temporary folder of its own, then compares the
 * tool's text or picture with expected values worked out by hand or by scaling the sheet again.
 * Paper names and repeatable output are checked directly, without a tool. The tests share no
 * members, so their order does not matter.
 */
#include "output/sheetpdf.h"
#include "picture/bitmap.h"
#include "testsupport/poppler.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Blue fills the upper left quarter and red the lower right, on white. The two differ in place and
// in colour, so a mirrored, turned or channel-swapped picture does not match the original.
QImage drawnSheet(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(20, 40, 160));
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(200, 30, 30));
    return image;
}

// Returns an empty path when the file cannot be opened or takes fewer bytes than given. The QFile
// is closed on return, so the bytes are on disk before a tool reads the path. The folder belongs
// to the caller and must outlive the path.
QString writePdf(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("sheets.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestSheetPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paperNames_data();
    void paperNames();
    void pagesAndPaper_data();
    void pagesAndPaper();
    void pageShowsTheSheet();
    void embedsNoMorePixelsThanTheResolutionPrints_data();
    void embedsNoMorePixelsThanTheResolutionPrints();
    void thumbnailsLinkToTheirPictures();
    void sameSheetsSameBytes();
};

// A skip in initTestCase() skips the whole class, so without pdfinfo the tests that need no tool
// do not run either.
void TestSheetPdf::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
}

void TestSheetPdf::paperNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("paper"); // -1: refused
    QTest::newRow("a4") << "a4" << int(Paper::A4);
    QTest::newRow("upper case") << "A4" << int(Paper::A4);
    QTest::newRow("letter") << "Letter" << int(Paper::Letter);
    QTest::newRow("a3") << "a3" << int(Paper::A3);
    QTest::newRow("a5") << "A5" << int(Paper::A5);
    QTest::newRow("legal") << "legal" << int(Paper::Legal);
    QTest::newRow("tabloid") << "Tabloid" << int(Paper::Tabloid);
    QTest::newRow("another size") << "b5" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestSheetPdf::paperNames()
{
    QFETCH(QString, name);
    QFETCH(int, paper);
    const std::optional<Paper> parsed = paperFromName(name);
    // A refused name becomes -1 to match the column, which holds plain ints so that the enum needs
    // no registration with Qt's meta types.
    QCOMPARE(parsed ? int(*parsed) : -1, paper);
    // The name given back for a paper must parse to the same paper, whatever spelling the row
    // started from.
    if (parsed)
        QCOMPARE(paperFromName(paperName(*parsed)), parsed);
}

void TestSheetPdf::pagesAndPaper_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<QString>("pageSize");
    QTest::newRow("one sheet on A4") << int(Paper::A4) << 1 << "595.28 x 841.89 pts (A4)";
    QTest::newRow("three sheets on letter") << int(Paper::Letter) << 3 << "612 x 792 pts (letter)";
    QTest::newRow("two sheets on A3") << int(Paper::A3) << 2 << "841.89 x 1190.55 pts (A3)";
    QTest::newRow("A5") << int(Paper::A5) << 1 << "419.53 x 595.28 pts";
    QTest::newRow("legal") << int(Paper::Legal) << 1 << "612 x 1008 pts";
    QTest::newRow("tabloid") << int(Paper::Tabloid) << 1 << "792 x 1224 pts";
}

void TestSheetPdf::pagesAndPaper()
{
    QFETCH(int, paper);
    QFETCH(int, sheets);
    QFETCH(QString, pageSize);
    // The dash in the title lies outside ASCII, so the title comes back intact only if it is
    // encoded in a way PDF readers understand.
    SheetPdf pdf(Paper(paper), 100, 80, QStringLiteral("Holiday – 2024"));
    // The sheets are 400, 700 and 1000 pixels high. Their shape must change neither the number of
    // pages nor the paper size.
    for (int i = 0; i < sheets; ++i)
        pdf.addSheet(drawnSheet(600, 400 + 300 * i), {});
    QCOMPARE(pdf.pageCount(), sheets);
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf.finish());
    QVERIFY(!path.isEmpty());
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), { path });
    QCOMPARE(pdfInfoField(info, QStringLiteral("Pages")), QString::number(sheets));
    QCOMPARE(pdfInfoField(info, QStringLiteral("Page size")), pageSize);
    QCOMPARE(pdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Holiday – 2024"));
}

void TestSheetPdf::pageShowsTheSheet()
{
    // Rendered at 72 dpi a point is a pixel: the sheet fills the printable width, top aligned.
    const QImage sheet = drawnSheet(1500, 1000);
    // At 300 dpi the printable width has room for about 2244 dots, more than the sheet's 1500
    // pixels, so the sheet goes in unreduced.
    SheetPdf pdf(Paper::A4, 300, 90, {});
    pdf.addSheet(sheet, {});
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf.finish());
    // pdftoppm takes a prefix, not a file name, and appends the page number itself: "page" becomes
    // page-1.png.
    popplerOutput(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), path,
            dir.filePath(QStringLiteral("page")) });
    const QImage page =
        QImage(dir.filePath(QStringLiteral("page-1.png"))).convertToFormat(QImage::Format_RGB888);
    // A4 is 595.28 by 841.89 points, and a renderer may round either way, hence the tolerance of
    // one pixel.
    QVERIFY(qAbs(page.width() - 595) <= 1 && qAbs(page.height() - 842) <= 1);

    // With 10 mm margins, 28.35 points, the width is 595.28 - 56.69 = 538.58 and the height two
    // thirds of it, 359.05. The rectangle is therefore 539 by 359 pixels, starting at 28, 28.
    const double width = 595.28 - 2 * PdfPageMargin;
    const QRect drawn(
        qRound(PdfPageMargin), qRound(PdfPageMargin), qRound(width), qRound(width * 1000 / 1500));
    QImage expected(drawn.size(), QImage::Format_RGB888);
    areaAverageScale(sheet, expected);
    const QImage shown = page.copy(drawn);
    qint64 difference = 0;
    // Two pixels are left out on each side: the sheet's true edges fall between whole pixels, so
    // the outermost ones are mixed with the white margin.
    for (int y = 2; y < shown.height() - 2; ++y) {
        for (int x = 2; x < shown.width() - 2; ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            difference +=
                qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        }
    }
    // The mean is taken per colour channel, here over 535 * 355 * 3 values. Less than 4 steps of
    // 255 leaves room for JPEG loss and a different scaling method, but not for a shifted or
    // wrongly coloured sheet.
    const double mean = double(difference) / ((shown.width() - 4) * (shown.height() - 4) * 3);
    QVERIFY2(mean < 4, qPrintable(QString::number(mean)));
    // The margins stay blank.
    QCOMPARE(page.pixelColor(5, 5), QColor(Qt::white));
    // The sheet starts at row 28 and is 359 rows high, so bottom() is 386 and this looks at row
    // 406, near the middle of the page's width.
    QCOMPARE(page.pixelColor(300, drawn.bottom() + 20), QColor(Qt::white));
}

void TestSheetPdf::embedsNoMorePixelsThanTheResolutionPrints_data()
{
    QTest::addColumn<QSize>("sheet");
    QTest::addColumn<int>("dotsPerInch");
    QTest::addColumn<QSize>("embedded");
    // A4's printable width is 190 mm: 7.48 inches.
    QTest::newRow("reduced to 150 dpi") << QSize(1500, 1000) << 150 << QSize(1123, 749);
    // 300 dpi would allow about 2244 dots across, but the sheet has just 1500 and keeps them.
    QTest::newRow("never enlarged") << QSize(1500, 1000) << 300 << QSize(1500, 1000);
    // A tall sheet fits the printable height, 277 mm: 10.9 inches.
    QTest::newRow("tall sheet, fitted by height") << QSize(1000, 8000) << 200 << QSize(273, 2184);
}

// Reads the pixel size from pdfimages, which lists the image as stored and not as drawn on the
// page. For the tall sheet, 277 / 25.4 * 200 = 2181.1 dots of height mean a width of 272.6,
// rounded up to 273, and the height is then 273 * 8 = 2184.
void TestSheetPdf::embedsNoMorePixelsThanTheResolutionPrints()
{
    QFETCH(QSize, sheet);
    QFETCH(int, dotsPerInch);
    QFETCH(QSize, embedded);
    SheetPdf pdf(Paper::A4, dotsPerInch, 80, {});
    pdf.addSheet(drawnSheet(sheet.width(), sheet.height()), {});
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf.finish());
    const QStringList lines =
        popplerOutput(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path })
            .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3); // two heading lines and the one image
    // The columns are padded with runs of blanks; simplified() makes them single so that the split
    // gives fixed positions: 2 is the type, 3 and 4 width and height, 8 the encoding.
    const QStringList fields = lines[2].simplified().split(u' ');
    QCOMPARE(QSize(fields[3].toInt(), fields[4].toInt()), embedded);
    QCOMPARE(fields[2], QStringLiteral("image"));
    QCOMPARE(fields[8], QStringLiteral("jpeg"));
}

void TestSheetPdf::thumbnailsLinkToTheirPictures()
{
    // The names hold characters that need care in an address or a PDF string: a space, #,
    // parentheses, a percent sign and a letter outside ASCII.
    const QStringList names = { QStringLiteral("/photos/plain.jpg"),
        QStringLiteral("/photos/with space #1 (a).jpg"), QStringLiteral("/fotos/Äpfel 100%.png") };
    MapAreas areas;
    for (int i = 0; i < names.size(); ++i)
        areas.append({ 10 + 100 * i, 10, 80, 60, names[i], 0, 0 });
    areas.append({ 320, 10, 0, 0, QString(), 0, 0 }); // a cell without a thumbnail
    SheetPdf pdf(Paper::A4, 150, 80, {});
    pdf.addSheet(drawnSheet(400, 100), areas);
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf.finish());
    const QStringList lines =
        popplerOutput(QStringLiteral("pdfinfo"), { QStringLiteral("-url"), path })
            .split(u'\n', Qt::SkipEmptyParts);
    QStringList linked;
    // A line holds page, type and address. Section 2 onward keeps an address whole even if it
    // contained a blank, and StrictMode then turns a badly escaped one into an empty path, which
    // fails the comparison.
    for (const QString &line : lines.mid(1)) // after the heading
        linked.append(QUrl(line.simplified().section(u' ', 2), QUrl::StrictMode).toLocalFile());
    // The lists must agree in order and length, so a link for the empty cell would fail here too.
    QCOMPARE(linked, names);
}

void TestSheetPdf::sameSheetsSameBytes()
{
    // Builds the whole document anew on each call, with a title and a link in it, so a time stamp
    // or random identifier that differed between the two calls would show up.
    const auto bytes = [] {
        SheetPdf pdf(Paper::Letter, 120, 75, QStringLiteral("x"));
        pdf.addSheet(drawnSheet(500, 300), { { 1, 2, 30, 40, QStringLiteral("/a.jpg"), 0, 0 } });
        return pdf.finish();
    };
    QCOMPARE(bytes(), bytes());
}

// No GUI application is needed: painting rectangles into a QImage works without one, as long as no
// text is drawn.
QTEST_GUILESS_MAIN(TestSheetPdf)
#include "tst_sheetpdf.moc"
