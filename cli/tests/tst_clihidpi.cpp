#include "testsupport/cliprocess.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

// Runs the built vistrel-cli with --hidpi, as a script would: each sheet again at twice the
// size beside it, which only the gallery page names.
class TestCliHidpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sheetsAtTwiceTheSize_data();
    void sheetsAtTwiceTheSize();
    void classicPageUnchanged();
    void refusesReplacingPicture();
    void folderScanLeavesCopyOut();
    void tooHighAtTwiceTheSize();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QStringList m_pictures;
};

namespace {

using Run = CliResult;

Run runCli(const QStringList &arguments)
{
    return runCliProgram(
        QStringLiteral(VISTREL_CLI_PATH), QStringList { "--no-cache" } + arguments, QString());
}

QSize imageSize(const QString &path)
{
    return QImageReader(path).size();
}

} // namespace

void TestCliHidpi::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QList<QSize> sizes { { 400, 300 }, { 301, 457 }, { 999, 333 } };
    for (int i = 0; i < 5; ++i)
        m_pictures << writeFilledPng(path(QStringLiteral("p%1.png").arg(i)),
            sizes.at(i % sizes.size()), QColor::fromRgb(qRgb(40 * i, 90, 200 - 30 * i)));
}

void TestCliHidpi::sheetsAtTwiceTheSize_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("sheets"); // each named with its copy at "@2x" and its page
    QTest::addColumn<QString>("hidpiSuffix"); // of the copies' names
    QTest::newRow("one sheet") << "one/s.jpg" << QStringList() << QStringList { "s" } << ".jpg";
    QTest::newRow("series: a copy a sheet") << "series/s.jpg" << QStringList { "--per-sheet", "2" }
                                            << QStringList { "s", "s-2", "s-3" } << ".jpg";
    QTest::newRow("captions and header")
        << "captions/s.jpeg"
        << QStringList { "--captions", "name+date", "--header", "Holidays", "--cols", "3" }
        << QStringList { "s" } << ".jpeg";
    // The copy is always a JPEG, whatever the sheet.
    QTest::newRow("PNG sheet") << "png/s.png" << QStringList() << QStringList { "s" } << ".jpg";
}

void TestCliHidpi::sheetsAtTwiceTheSize()
{
    QFETCH(QString, output);
    QFETCH(QStringList, options);
    QFETCH(QStringList, sheets);
    QFETCH(QString, hidpiSuffix);
    const QString folder = path(output.section(u'/', 0, 0));
    QVERIFY(QDir().mkpath(folder));
    const QString suffix = output.mid(output.lastIndexOf(u'.'));
    const Run run = runCli(
        QStringList { "--hidpi", "--page", "gallery", "-o", path(output) } + options + m_pictures);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList expectedFiles;
    for (const QString &sheet : sheets) {
        const QString hidpiName = sheet + "@2x" + hidpiSuffix;
        expectedFiles << sheet + suffix << hidpiName << sheet + "_index.html";
        const QSize size = imageSize(folder + u'/' + sheet + suffix);
        QVERIFY(size.isValid());
        QCOMPARE(imageSize(folder + u'/' + hidpiName), size * 2);
        QCOMPARE(QImageReader(folder + u'/' + hidpiName).format(), QByteArray("jpeg"));
        QVERIFY2(run.out.contains(QStringLiteral("Sheet at twice the size written to %1 (%2 x %3 "
                                                 "pixels)\n")
                                      .arg(folder + u'/' + hidpiName)
                                      .arg(2 * size.width())
                                      .arg(2 * size.height())),
            qPrintable(run.out));
        // The page offers its own sheet's copy, and no other.
        const QString page =
            QString::fromUtf8(readFileBytes(folder + u'/' + sheet + "_index.html"));
        const QString encoded = QString(hidpiName).replace(u'@', QStringLiteral("%40"));
        QVERIFY2(
            page.contains(QStringLiteral("srcset=\"%1 1x, %2 2x\"").arg(sheet + suffix, encoded)),
            qPrintable(page.left(2000)));
        QCOMPARE(page.count(QStringLiteral("@2x")) + page.count(QStringLiteral("%402x")),
            page.count(encoded));
    }
    QStringList written = QDir(folder).entryList(QDir::Files);
    written.sort();
    expectedFiles.sort();
    QCOMPARE(written, expectedFiles);
}

// The classic page has no use for the copy: it and the sheet stay as they are without it.
void TestCliHidpi::classicPageUnchanged()
{
    QVERIFY(QDir().mkpath(path("classic")));
    const QString sheet = path("classic/s.jpg");
    const QString page = path("classic/s_index.html");
    Run run = runCli(QStringList { "-o", sheet, "--per-sheet", "3" } + m_pictures);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QByteArray pageBefore = readFileBytes(page);
    const QByteArray sheetBefore = readFileBytes(sheet);
    run = runCli(QStringList { "-o", sheet, "--per-sheet", "3", "--hidpi" } + m_pictures);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(readFileBytes(page), pageBefore);
    QCOMPARE(readFileBytes(sheet), sheetBefore);
    QVERIFY(!pageBefore.contains("2x"));
    QCOMPARE(imageSize(path("classic/s@2x.jpg")), imageSize(sheet) * 2);
    QCOMPARE(imageSize(path("classic/s-2@2x.jpg")), imageSize(path("classic/s-2.jpg")) * 2);
}

// The copy's name is checked with the other outputs before anything is built.
void TestCliHidpi::refusesReplacingPicture()
{
    QVERIFY(QDir().mkpath(path("clash")));
    const QString picture =
        writeFilledPng(path("clash/s@2x.png"), { 100, 80 }, QColor(Qt::darkGreen));
    const QByteArray before = readFileBytes(picture);
    const Run run = runCli({ "--hidpi", "-o", path("clash/s.png"), picture });
    QCOMPARE(run.exitCode, 0); // a PNG sheet's copy is s@2x.jpg, beside the picture
    // That copy listed as a picture of a JPEG sheet, whose copy would replace it.
    const QString listed = path("clash/s@2x.jpg");
    const QByteArray listedBefore = readFileBytes(listed);
    QVERIFY(!listedBefore.isEmpty());
    const Run clash = runCli({ "--hidpi", "-o", path("clash/s.jpg"), m_pictures.first(), listed });
    QCOMPARE(clash.exitCode, 2);
    QVERIFY2(clash.err.contains(QStringLiteral("--hidpi would replace the listed picture")),
        qPrintable(clash.err));
    QCOMPARE(readFileBytes(listed), listedBefore);
    QCOMPARE(readFileBytes(picture), before);
    QVERIFY(!QFileInfo::exists(path("clash/s.jpg")));
}

// The copy carries the sheet's manifest, so that a folder given as pictures leaves it out as
// it leaves out the sheet.
void TestCliHidpi::folderScanLeavesCopyOut()
{
    QVERIFY(QDir().mkpath(path("scan")));
    const QString picture = writeFilledPng(path("scan/p.png"), { 120, 90 }, QColor(Qt::blue));
    Run run = runCli({ "--hidpi", "-o", path("scan/s.jpg"), picture });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = runCli({ "--extensions", "*", "-o", path("scanned.jpg"), path("scan") });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("2 index sheets made by Vistrel were left out")),
        qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("1 picture)")), qPrintable(run.out));
}

// A sheet that fits a JPEG file at 1 but not at twice the size is refused before the build,
// rather than split into other sheets than the pages name.
void TestCliHidpi::tooHighAtTwiceTheSize()
{
    QVERIFY(QDir().mkpath(path("tall")));
    QStringList many;
    for (int i = 0; i < 8; ++i)
        many += m_pictures;
    const QStringList arguments { "-o", path("tall/t.jpg"), "--cols", "1", "--width", "1500" };
    const Run run = runCli(QStringList { "--hidpi" } + arguments + many);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("The sheet at twice the size for --hidpi would be "
                                             "3000 x ")),
        qPrintable(run.err));
    QCOMPARE(QDir(path("tall")).entryList(QDir::Files), QStringList());
    // At 1 it is one sheet.
    const Run single = runCli(arguments + many);
    QVERIFY2(single.exitCode == 0, qPrintable(single.err));
    QVERIFY2(single.out.startsWith(QStringLiteral("Sheet written to "))
            && single.out.count(QStringLiteral("Sheet written to")) == 1,
        qPrintable(single.out));
}

QTEST_MAIN(TestCliHidpi)
#include "tst_clihidpi.moc"
