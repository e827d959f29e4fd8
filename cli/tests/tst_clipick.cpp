/*
 * Checks that the numbers on a sheet lead back to the pictures they stand for. Two table-driven
 * tests call the number parser and its counterpart, which writes numbers as text, directly; the
 * others run the program and compare its exit code, output streams and files with what is
 * expected. Before each test and each table row, a new temporary folder gets seven pictures and
 * three kinds of output built from them, so a test may change or delete files without affecting
 * the next. The program under test builds these sheets itself, so a failed build already ends the
 * test in its setup.
 */
#include "cli/clioptions.h"
#include "cli/clipick.h"
#include "testsupport/cliprocess.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = CliResult;

Result runCli(const QStringList &arguments, const QString &workingDirectory)
{
    return runCliProgram(QStringLiteral(VISTREL_CLI_PATH), arguments, workingDirectory);
}

} // namespace

// vistrel-cli --pick: numbers from a sheet (or its series, or a PDF, or a gallery page) back to
// the files they show, listed, copied or made into a sheet of their own.
class TestCliPick : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void numbers_data();
    void numbers();
    void ranges_data();
    void ranges();
    void listsPicturesOfTheSeries_data();
    void listsPicturesOfTheSeries();
    void changedPictures();
    void copiesKeepTheirBytes();
    void sheetOfPicksKeepsNumbers();
    void usage_data();
    void usage();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Gives the names as full paths in the same order, the form in which a pick lists them, so the
    // result compares with the output line by line.
    QStringList pathsOf(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths << path(name);
        return paths;
    }

    // Held by pointer because init() replaces it: assigning a new folder destroys the old one,
    // which removes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Seven pictures p1..p7, and
// sheets of three a sheet: series.jpg, series-2.jpg; one PDF; one gallery page.
void TestCliPick::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Two of the arguments vary with i so that the files differ; with equal files a mixed-up
    // number would pass the byte comparisons of the copies.
    for (int i = 1; i <= 7; ++i)
        QVERIFY(stripedPicture(60 + i, 40, 4, 40 * i, 100)
                    .save(path(QStringLiteral("p%1.jpg").arg(i)), "JPEG"));
    // The order fixes the numbers: p1.jpg is picture 1 and p7.jpg is picture 7, in all three
    // outputs.
    const QStringList pictures = pathsOf({ "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg",
        "p6.jpg", "p7.jpg" });
    const QStringList common { "-q", "--per-sheet", "3", "--no-cache" };
    for (const QStringList &outputs : { QStringList { "-o", "series.jpg", "--no-map" },
             QStringList { "-o", "series.pdf" },
             QStringList { "-o", "page.jpg", "--page", "gallery" } }) {
        const Result built = runCli(common + outputs + pictures, m_dir->path());
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    }
    // Three a sheet gives pictures 1-3, 4-6 and 7, so the third file shows that the series was
    // split as the tests expect.
    QVERIFY(QFileInfo::exists(path("series-3.jpg")));
}

void TestCliPick::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ranges"); // as first-last pairs, or "refused"
    QTest::newRow("as the page copies them") << "3, 17, 42-45" << "3-3 17-17 42-45";
    QTest::newRow("no blanks") << "3,17,42-45" << "3-3 17-17 42-45";
    // Blanks separate numbers but may also surround a dash: "42 - 45" has to stay one range and
    // not fall apart into 42 and 45.
    QTest::newRow("blanks only, a spaced range") << "3 17 42 - 45" << "3-3 17-17 42-45";
    QTest::newRow("an en dash") << "42\u201345" << "42-45";
    QTest::newRow("one number") << "7" << "7-7";
    QTest::newRow("empty") << "" << "refused";
    QTest::newRow("only commas") << ", ," << "refused";
    // One bad part refuses the whole text; the valid 3 before it is not returned.
    QTest::newRow("a word") << "3,seven" << "refused";
    QTest::newRow("backwards range") << "45-42" << "refused";
    // Numbers start at 1, so 0 is refused even beside a valid 1.
    QTest::newRow("zero") << "0,1" << "refused";
    QTest::newRow("negative") << "-3" << "refused";
    // Eleven digits do not fit a 32-bit int, which ends at 2147483647; the number has to be
    // refused and not wrapped round to another one.
    QTest::newRow("too long a number") << "12345678901" << "refused";
}

// Turns both outcomes into one string, so that a single comparison covers them: ranges become
// pairs such as "3-3 17-17 42-45", and a thrown CliUsageError becomes "refused", which no pair can
// spell. The error must also show the user an example of the accepted form.
void TestCliPick::numbers()
{
    QFETCH(QString, text);
    QFETCH(QString, ranges);
    QString parsed;
    try {
        QStringList pairs;
        for (const NumberRange &range : parsePickNumbers(text))
            pairs << QStringLiteral("%1-%2").arg(range.first).arg(range.last);
        parsed = pairs.join(u' ');
    } catch (const CliUsageError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("\"3,17,42-45\"")), qPrintable(error.text()));
        parsed = QStringLiteral("refused");
    }
    QCOMPARE(parsed, ranges);
}

void TestCliPick::ranges_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("text");
    // An empty list gives empty text, which the parser refuses, so this is one result that cannot
    // be read back.
    QTest::newRow("none") << QList<int>() << "";
    QTest::newRow("runs and singles") << QList<int> { 3, 17, 42, 43, 44, 45 } << "3, 17, 42-45";
    // Sorted and without the second 3 the numbers are 3, 42, 43, 44 and 45, and the last four form
    // one run.
    QTest::newRow("out of order, twice") << QList<int> { 45, 3, 44, 3, 42, 43 } << "3, 42-45";
    QTest::newRow("a pair stays two numbers") << QList<int> { 8, 9 } << "8, 9";
    QTest::newRow("three make a range") << QList<int> { 7, 8, 9 } << "7-9";
}

// The expected texts have the form parsePickNumbers() takes, with a blank after each comma, so
// they can go back into --pick.
void TestCliPick::ranges()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, text);
    QCOMPARE(numberRangesText(numbers), text);
}

void TestCliPick::listsPicturesOfTheSeries_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QStringList>("listed"); // names, or the numbers no sheet holds
    QTest::addColumn<int>("exitCode");
    QTest::newRow("on the sheet given")
        << "series.jpg" << "1,3" << QStringList { "p1.jpg", "p3.jpg" } << 0;
    // From the second sheet, 2 is found on the first, 4 and 5 on the second and 7 on the third.
    // The list follows the numbers, not the order typed.
    QTest::newRow("on the other sheets of its series, in number order")
        << "series-2.jpg" << "7, 2, 4-5" << QStringList { "p2.jpg", "p4.jpg", "p5.jpg", "p7.jpg" }
        << 0;
    QTest::newRow("every sheet of a PDF")
        << "series.pdf" << "1,6-7" << QStringList { "p1.jpg", "p6.jpg", "p7.jpg" } << 0;
    QTest::newRow("a gallery page and its series' pages")
        << "page-3_index.html" << "2" << QStringList { "p2.jpg" } << 0;
    // Picture 3 exists, but numbers that are nowhere fail the whole pick, and only those are told.
    QTest::newRow("numbers no sheet holds") << "series.jpg" << "3,8,10-12"
                                            << QStringList { "8", "10-12" } << 2;
    // 6 and 7 exist, so the part not found starts at 8, and it is told as one range however long
    // it is.
    QTest::newRow("a range reaching past the end")
        << "series-3.jpg" << "6-9000000" << QStringList { "8-9000000" } << 2;
}

void TestCliPick::listsPicturesOfTheSeries()
{
    QFETCH(QString, sheet);
    QFETCH(QString, numbers);
    QFETCH(QStringList, listed);
    QFETCH(int, exitCode);
    const Result result = runCli({ "--pick", numbers, sheet }, m_dir->path());
    QCOMPARE(result.exitCode, exitCode);
    // Nothing is listed when a number is on no sheet, so a script reading standard output gets no
    // partial list. The message names the sheet as it was given.
    if (exitCode == 2) {
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err,
            QStringLiteral("vistrel-cli: No sheet of the series of %1 holds %2\n")
                .arg(sheet, listed.join(QStringLiteral(", "))));
        return;
    }
    // A pick that succeeds leaves the error stream empty, even without -q.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), pathsOf(listed));
}

// A picture changed since the sheet was made, or gone, is told and left out; --force takes a
// changed one.
void TestCliPick::changedPictures()
{
    // Four more bytes change the size and the hash, and writing the file again changes its time:
    // the three differences the message names.
    QVERIFY(writeFileBytes(path("p2.jpg"), readFileBytes(path("p2.jpg")) + "more"));
    QVERIFY(QFile::remove(path("p3.jpg")));
    Result result = runCli({ "--pick", "1-3", "series.jpg" }, m_dir->path());
    // 3 stands for a pick met in part: p1.jpg is still listed, unlike with the 2 of a number on no
    // sheet.
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), pathsOf({ "p1.jpg" }));
    QCOMPARE(result.err,
        QStringLiteral("vistrel-cli: series.jpg #2 p2.jpg: changed (size, time, hash) since the sheet was "
                       "made, left out (--force takes it)\n"
                       "vistrel-cli: series.jpg #3 p3.jpg: missing\n"));
    result = runCli({ "--pick", "1-3", "--force", "series.jpg" }, m_dir->path());
    // Still 3, since --force accepts p2.jpg as it is now but p3.jpg has no file to take.
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), pathsOf({ "p1.jpg", "p2.jpg" }));
}

// The copies are the pictures' own bytes under their own names; a name the folder holds with
// other bytes gets "-2", the same bytes are left as they are, and a link there is not written
// through.
void TestCliPick::copiesKeepTheirBytes()
{
    const QString out = path("out");
    QVERIFY(QDir().mkpath(out));
    // One run meets three cases: the name p1.jpg is free, p2.jpg is taken by other bytes, and
    // p3.jpg is a link to a file outside the folder.
    QVERIFY(writeFileBytes(out + "/p2.jpg", "someone else's"));
    QVERIFY(writeFileBytes(path("elsewhere.txt"), "not to be touched"));
    QVERIFY(QFile::link(path("elsewhere.txt"), out + "/p3.jpg"));
    Result result = runCli({ "--pick", "1-3", "--copy-to", "out", "series.jpg" }, m_dir->path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.out, QString());
    // The count goes to the error stream; standard output is kept for lists and stays empty here.
    QCOMPARE(result.err, QStringLiteral("vistrel-cli: 3 pictures copied to out\n"));
    QCOMPARE(readFileBytes(out + "/p1.jpg"), readFileBytes(path("p1.jpg")));
    QCOMPARE(readFileBytes(out + "/p2.jpg"), QByteArray("someone else's"));
    QCOMPARE(readFileBytes(out + "/p2-2.jpg"), readFileBytes(path("p2.jpg")));
    QCOMPARE(readFileBytes(out + "/p3-2.jpg"), readFileBytes(path("p3.jpg")));
    // Writing to out/p3.jpg would have followed the link and replaced these bytes.
    QCOMPARE(readFileBytes(path("elsewhere.txt")), QByteArray("not to be touched"));

    // This run has to look past p2.jpg and the link to p2-2.jpg and p3-2.jpg to find the bytes
    // copied before; stopping at the first name would add further copies each time.
    result = runCli({ "--pick", "1-3", "--copy-to", "out", "series.jpg" }, m_dir->path());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QStringLiteral("vistrel-cli: 0 pictures copied to out, 3 already there\n"));
    // The five are p1, p2, p2-2, the link p3 and p3-2.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::System).size(), 5);
}

// -o makes a sheet of the picks that keeps their numbers, so a pick from it names the same
// pictures; every sheet option applies.
void TestCliPick::sheetOfPicksKeepsNumbers()
{
    // 2 is on the sheet given, while 5 and 6 come from the second sheet of its series.
    Result result = runCli({ "-q", "--pick", "2,5-6", "series.jpg", "-o", "picks.jpg",
                               "--map-json", "picks.json", "--caption", "{number} {name}",
                               "--page", "gallery" },
        m_dir->path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(readFileBytes(path("picks.json")).contains("p5.jpg"));
    // The gallery page's pick marks and captions say the numbers picked from.
    const QByteArray page = readFileBytes(path("picks_index.html"));
    for (const char *number : { "2", "5", "6" })
        QVERIFY2(page.contains(QByteArray("data-number=\"") + number + "\""), number);
    // Renumbering the three picks from 1 would mark them 1, 2 and 3, so a 1 must not appear.
    QVERIFY(!page.contains("data-number=\"1\""));
    QVERIFY(page.contains("5 p5.jpg"));
    result = runCli({ "--pick", "5", "picks.jpg" }, m_dir->path());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), pathsOf({ "p5.jpg" }));
    // 3 falls in the gap between 2 and 5 and gives code 3 with a message about this sheet. The 1
    // tried next is below the sheet's lowest number and gives code 2.
    result = runCli({ "--pick", "3", "picks.jpg" }, m_dir->path());
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.err, QStringLiteral("vistrel-cli: picks.jpg lists no picture numbered 3\n"));
    result = runCli({ "--pick", "1", "picks.jpg" }, m_dir->path());
    QCOMPARE(result.exitCode, 2);
}

// The pictures and sheets the rows read are built by init(), so a row is refused for its options
// and not for a missing file.
void TestCliPick::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("two sheets") << QStringList { "--pick", "1", "series.jpg", "series-2.jpg" }
                                << "--pick takes one SHEET";
    QTest::newRow("force alone") << QStringList { "--force", "-o", "a.jpg", "p1.jpg" }
                                 << "--force needs --pick";
    QTest::newRow("with frames")
        << QStringList { "--pick", "1", "--frames", "4", "-o", "a.jpg", "series.jpg" }
        << "--pick does not go with --frames";
    QTest::newRow("a sheet and copies")
        << QStringList { "--pick", "1", "-o", "a.jpg", "--copy-to", "out", "series.jpg" }
        << "--pick builds a sheet with -o or copies the pictures with --copy-to, not both";
    // The message names the option that does not fit, --width, without its value.
    QTest::newRow("a build option without -o")
        << QStringList { "--pick", "1", "--width", "900", "series.jpg" }
        << "--pick without -o takes only --copy-to, --force and --quiet, not --width";
    QTest::newRow("not numbers") << QStringList { "--pick", "all", "series.jpg" }
                                 << "--pick takes numbers and ranges such as \"3,17,42-45\", not \"all\"";
}

void TestCliPick::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result = runCli(arguments, m_dir->path());
    QCOMPARE(result.exitCode, 2);
    // The message has to open the error stream, right after the program's name, so nothing may be
    // printed before the refusal.
    QVERIFY2(result.err.startsWith(QStringLiteral("vistrel-cli: ") + message), qPrintable(result.err));
    // The rows with -o name a.jpg, so finding it would mean that a refused command still built its
    // sheet.
    QVERIFY(!QFileInfo::exists(path("a.jpg")));
}

// Needs no display: the pictures are made as QImage, which works without a GUI application.
QTEST_GUILESS_MAIN(TestCliPick)
#include "tst_clipick.moc"
