/*
 * Runs the command line program as a separate process to lay out PDF contact sheets from seven
 * generated pictures, then reads the results back with outside tools. The pictures and the
 * temporary folder are made once, before the first test, and shared by the tests after it, so the
 * tests leave the pictures alone and use PDF names of their own. The layout test takes arguments
 * and expected page size and count from a table and checks one PDF from several sides: structure,
 * text, links, map and manifest. The others cover thumbnail resolution, picking by number, the
 * outline and refused arguments.
 */
#include "testsupport/cliprocess.h"
#include "testsupport/filebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Relative names in the arguments, such as x.pdf in the usage rows, resolve against
// workingDirectory, which the tests set to the temporary folder.
CliResult runCli(const QStringList &arguments, const QString &workingDirectory)
{
    return runCliProgram(QStringLiteral(VISTREL_CLI_PATH), arguments, workingDirectory);
}

// A tool's standard output, or a failure when it fails.
QString toolOutput(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    // exitCode() means nothing after a crash, so that case is given as -1 and a caller comparing
    // with 0 sees a failure.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The largest side of each image the PDF embeds, as pdfimages lists them.
QList<int> embeddedSides(const QString &pdf)
{
    QList<int> sides;
    const QStringList lines =
        toolOutput(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf })
            .split(QLatin1Char('\n'));
    // The list opens with a line of column headings and a line of dashes, which mid(2) drops; with
    // fewer lines than that the result is empty.
    for (const QString &line : lines.mid(2)) {
        // Columns are padded with runs of blanks; simplified() makes them single, so the split
        // gives one field a column. A row starting "1 0 image 800 1063" has its width in field 3
        // and its height in field 4, and adds 1063.
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // The output ends with a newline, so the last line is empty and splits into one field;
        // this drops it before fields 3 and 4 are read.
        if (fields.size() > 4)
            sides.append(std::max(fields[3].toInt(), fields[4].toInt()));
    }
    return sides;
}

} // namespace

// -o NAME.pdf: the contact sheet laid out for its paper, read back with the tools a printer or
// an archive would use: qpdf for the structure, pdfinfo for pages and links, pdftotext for the
// text, pdfimages for the thumbnails' pixels.
class TestCliPaper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutOnPaper_data();
    void layoutOnPaper();
    void thumbnailsFollowTheResolution();
    void picksFromThePrintedNumbers();
    void outlineByFolder();
    void usage_data();
    void usage();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QStringList m_pictures; // seven, of names a PDF's text and links must carry as they are
};

// Qt Test calls this once before the other tests. A skip or a failed check here keeps them from
// running, so they can take the four tools and all seven pictures as given.
void TestCliPaper::initTestCase()
{
    for (const char *tool : { "qpdf", "pdfinfo", "pdftotext", "pdfimages" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("qpdf or poppler-utils is not installed (scripts/install-deps installs them)");
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).mkdir(QStringLiteral("pictures"));
    // Blanks, the ü and the # have to be percent-encoded in a link yet read unchanged in a
    // caption. The order counts too: a picture's number on the sheet is its index here plus one.
    const QStringList names { "harbour", "mountain lake", "Zürich at night", "portrait", "dune",
        "forest_path", "city #7" };
    for (int i = 0; i < names.size(); ++i) {
        // Large enough that no thumbnail is limited by its picture; portrait among landscapes.
        const QSize size = i == 3 ? QSize(900, 1400) : QSize(1600, 1000 + 40 * i);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(40 * i, 160, 200));
        // The painter is a temporary that ends with this statement, so it has let go of the image
        // before save() reads it.
        QPainter(&picture).fillRect(0, 0, size.width() / 3, size.height() / 2, Qt::darkBlue);
        const QString file = path(QStringLiteral("pictures/%1.jpg").arg(names[i]));
        QVERIFY(picture.save(file, "JPEG", 80));
        m_pictures.append(file);
    }
}

void TestCliPaper::layoutOnPaper_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pageSize"); // as pdfinfo gives it
    QTest::addColumn<int>("pages");

    // Six cells a page: pictures 1 to 6, then 7 alone.
    QTest::newRow("A4, a grid per page")
        << QStringList { "--cols", "3", "--grid", "3x2" } << "595.28 x 841.89 pts (A4)" << 2;
    // Four cells a page, so 4 + 3 pictures; landscape puts the longer side, 792 points, first.
    QTest::newRow("letter landscape, one row a page")
        << QStringList { "--paper", "letter", "--landscape", "--grid", "4x1" }
        << "792 x 612 pts (letter)" << 2;
    // Two columns need four rows for seven pictures. Two pages mean that not all four fit in the
    // 160 mm that margins of 25 mm leave of A5's 210.
    QTest::newRow("A5, as many rows as fit, wide margins")
        << QStringList { "--paper", "a5", "--cols", "2", "--margins", "25" }
        << "419.53 x 595.28 pts" << 2;
    QTest::newRow("tabloid, every picture on one page, large captions")
        << QStringList { "--paper", "tabloid", "--cols", "4", "--caption-size", "12" }
        << "792 x 1224 pts" << 1;
    // Sheets of 3, 3 and 1 pictures give three pages, although the 4x4 grid has room for all seven
    // on one.
    QTest::newRow("a series: each sheet starts a page")
        << QStringList { "--per-sheet", "3", "--grid", "4x4" } << "595.28 x 841.89 pts (A4)"
        << 3;
}

void TestCliPaper::layoutOnPaper()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pageSize);
    QFETCH(int, pages);
    // The row's name makes the file name, so each row has a PDF of its own; map.json is
    // overwritten by the next row and has to be read within this one.
    const QString pdf = path(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    // At 72 dpi a pixel is as long as a point, 1/72 inch, so the map's numbers compare directly
    // with the page size pdfinfo gives in points.
    const CliResult built = runCli(QStringList { "--no-cache", "--captions", "name", "--header",
                                       "Summer 2026", "--dpi", "72", "--map-json", path("map.json"),
                                       "-o", pdf }
            + arguments + m_pictures,
        m_dir.path());
    QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    // Left open at the end so that it matches both "(1 page" and "(2 pages".
    QVERIFY2(built.out.contains(QStringLiteral("(%1 page").arg(pages)), qPrintable(built.out));

    int status = -1;
    const QString checked = toolOutput("qpdf", { "--check", pdf }, &status);
    QVERIFY2(status == 0, qPrintable(checked));
    const QString info = toolOutput("pdfinfo", { "-l", "99", pdf });
    // The newline after the number keeps an expected 2 from matching a count such as 20.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\n").arg(pages))),
        qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("Page    1 size:  ") + pageSize), qPrintable(info));

    // The text is real: every name, the header and "Page N of M" on every page.
    const QStringList pageTexts =
        toolOutput("pdftotext", { "-layout", pdf, "-" }).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so piece 0 is page 1. Names are looked for in all
    // pages together, since the page a picture lands on depends on the row.
    const QString text = pageTexts.join(QString());
    for (const QString &picture : m_pictures)
        QVERIFY2(text.contains(QFileInfo(picture).completeBaseName()),
            qPrintable(QFileInfo(picture).completeBaseName() + " missing from:\n" + text));
    for (int page = 1; page <= pages; ++page) {
        // value() gives an empty string for a page that is not there, so a short document fails
        // the check instead of reading past the list.
        QVERIFY2(pageTexts.value(page - 1).contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)),
            qPrintable(pageTexts.value(page - 1)));
        QVERIFY(pageTexts.value(page - 1).contains(QStringLiteral("Summer 2026")));
    }

    // Every thumbnail links to its picture.
    const QString links = toolOutput("pdfinfo", { "-url", pdf });
    // toEncoded() gives the percent-encoded form: "city #7.jpg" becomes city%20%237.jpg, since a
    // bare # would start a fragment and cut the path short.
    for (const QString &picture : m_pictures)
        QVERIFY2(links.contains(QString::fromLatin1(QUrl::fromLocalFile(picture).toEncoded())),
            qPrintable(links));

    // The map places each thumbnail on its page, inside the margins.
    const QJsonArray areas = QJsonDocument::fromJson(readFileBytes(path("map.json"))).array();
    QCOMPARE(areas.size(), m_pictures.size());
    // "595.28 x 841.89 pts (A4)" splits into 595.28, x, 841.89 and the rest, so the width is field
    // 0 and the height field 2.
    const QStringList size = pageSize.split(QLatin1Char(' '));
    const double width = size[0].toDouble();
    const double height = size[2].toDouble();
    // Margins are in millimetres, and times 72 / 25.4 they are points: 25 mm is 70.9, and the 10
    // mm expected without --margins is 28.3.
    const double margin = arguments.contains("--margins") ? 25 * 72 / 25.4 : 10 * 72 / 25.4;
    for (const QJsonValue &value : areas) {
        const QJsonObject area = value.toObject();
        // Positions are read as whole numbers, so each edge gets one unit of slack for rounding.
        QVERIFY(area["left"].toInt() >= margin - 1 && area["top"].toInt() >= margin - 1);
        QVERIFY(area["left"].toInt() + area["width"].toInt() <= width - margin + 1);
        QVERIFY(area["top"].toInt() + area["height"].toInt() <= height - margin + 1);
        // An area without a sheet entry counts as being on sheet 1.
        QVERIFY(area["sheet"].toInt(1) <= pages);
    }

    // The manifest makes the PDF a sheet --verify and --pick read.
    const CliResult verified = runCli({ "--verify", pdf }, m_dir.path());
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.err + verified.out));
    QVERIFY2(verified.out.startsWith(QStringLiteral("7 pictures: 7 present")), qPrintable(verified.out));
}

// Each thumbnail is decoded for the resolution the page prints it at, not taken from a screen
// sheet.
void TestCliPaper::thumbnailsFollowTheResolution()
{
    QList<int> sides[2];
    const int resolutions[2] = { 100, 300 };
    for (int i = 0; i < 2; ++i) {
        const QString pdf = path(QStringLiteral("dpi%1.pdf").arg(resolutions[i]));
        const CliResult built = runCli(QStringList { "-q", "--no-cache", "--grid", "2x2", "--dpi",
                                           QString::number(resolutions[i]), "-o", pdf }
                + m_pictures.first(4),
            m_dir.path());
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        sides[i] = embeddedSides(pdf);
        // One image a picture; this also makes the indexes in the loop below valid.
        QCOMPARE(sides[i].size(), 4);
    }
    // A 2x2 grid on A4 has squares of about 90 mm: over 1000 pixels at 300 dpi.
    for (int i = 0; i < 4; ++i) {
        // 90 mm is 90 / 25.4 * 300, about 1063 pixels. The long sides of these four pictures are
        // 1400 or more, so the pictures do not set the limit.
        QVERIFY2(sides[1][i] > 1000, qPrintable(QString::number(sides[1][i])));
        // Three times the resolution gives three times the side. A pixel of rounding at 100 dpi
        // counts three times here, hence the slack: 3 * 354 = 1062 against 1063 passes.
        QVERIFY2(std::abs(sides[1][i] - 3 * sides[0][i]) <= 3,
            qPrintable(QStringLiteral("%1 and %2").arg(sides[0][i]).arg(sides[1][i])));
    }
}

// The numbers printed are the ones --pick takes back to the files.
void TestCliPaper::picksFromThePrintedNumbers()
{
    const QString pdf = path("picks.pdf");
    const CliResult built =
        runCli(QStringList { "-q", "--no-cache", "--grid", "2x2", "-o", pdf } + m_pictures,
            m_dir.path());
    QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    const CliResult picked = runCli({ "--pick", "2, 5-6", pdf }, m_dir.path());
    QVERIFY2(picked.exitCode == 0, qPrintable(picked.err));
    // Numbers start at 1, so 2, 5 and 6 are indexes 1, 4 and 5. With four cells a page, 2 is on
    // the first page and 5 and 6 are on the second.
    QCOMPARE(picked.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList { m_pictures[1], m_pictures[4], m_pictures[5] }));
}

// Pictures from several folders give the outline an entry a folder, at its first page.
void TestCliPaper::outlineByFolder()
{
    for (const QString folder : { "trip", "trip/day one", "trip/day two" }) {
        QVERIFY(QDir().mkpath(path(folder)));
        for (int i = 0; i < 2; ++i)
            QVERIFY(QImage(QSize(90, 60), QImage::Format_RGB32)
                        .save(path(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i))));
    }
    const QString pdf = path("outline.pdf");
    // Only trip is named; --subs brings in the two folders below it. A page has two cells, as many
    // as each folder has pictures.
    const CliResult built = runCli(
        { "-q", "--no-cache", "--subs", "--grid", "2x1", "-o", pdf, path("trip") }, m_dir.path());
    QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    const QString json = toolOutput("qpdf", { "--json", pdf });
    // qpdf's JSON may put u: before a text string, depending on the JSON version, so the prefix is
    // optional and stays out of the capture.
    static const QRegularExpression Title(QStringLiteral("\"/Title\": \"(?:u:)?([^\"]*)\""));
    QStringList titles;
    for (auto match = Title.globalMatch(json); match.hasNext();)
        titles.append(match.next().captured(1));
    titles.removeOne(QStringLiteral("outline")); // the document's own title
    // The order of objects in the JSON need not be the outline's, so the titles are compared
    // sorted. An entry carries the folder's own name, "day one" and not "trip/day one".
    titles.sort();
    QCOMPARE(titles, (QStringList { "day one", "day two", "trip" }));
}

void TestCliPaper::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no columns") << QStringList { "--grid", "0x3", "-o", "x.pdf" } << "--grid takes";
    QTest::newRow("grid not a grid") << QStringList { "--grid", "four", "-o", "x.pdf" }
                                     << "--grid takes";
    QTest::newRow("margins too wide") << QStringList { "--margins", "60", "-o", "x.pdf" }
                                      << "--margins takes a number from 0 to 50";
    QTest::newRow("captions too small") << QStringList { "--caption-size", "2", "-o", "x.pdf" }
                                        << "--caption-size takes";
    QTest::newRow("paper options without a PDF")
        << QStringList { "--landscape", "-o", "x.jpg" } << "--landscape is for a PDF";
    QTest::newRow("paper options on the sheet layout")
        << QStringList { "--pdf-layout", "sheet", "--grid", "2x2", "-o", "x.pdf" }
        << "--grid lays out a PDF for paper";
    QTest::newRow("unknown layout") << QStringList { "--pdf-layout", "poster", "-o", "x.pdf" }
                                    << "--pdf-layout takes paper or sheet";
    // A5 is 148 x 210 mm; margins of 50 mm leave 48 x 110, and fifty columns in 48 mm get less
    // than 1 mm each.
    QTest::newRow("not one cell fits")
        << QStringList { "--paper", "a5", "--margins", "50", "--grid", "50x50", "-o", "x.pdf" }
        << "Not one picture fits the paper";
}

void TestCliPaper::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // One real picture is passed, so that a refusal comes from the row's arguments and not from
    // missing input.
    const CliResult result = runCli(arguments + m_pictures.first(1), m_dir.path());
    // Either code passes; what a row pins down is the message.
    QVERIFY2(result.exitCode == 2 || result.exitCode == 1, qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // No other test writes x.pdf, so finding it would mean that a refused run left output behind.
    QVERIFY(!QFileInfo::exists(path("x.pdf")));
}

QTEST_MAIN(TestCliPaper)
#include "tst_clipaper.moc"
