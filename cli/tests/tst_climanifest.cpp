/*
 * Runs the built vistrel-cli in a temporary folder and reads back the manifests from the sheets,
 * PDFs and pages it writes. Three generated pictures, made once before the tests, serve all the
 * rows, and the expected values are taken from those files on disk, not from constants. One test
 * compares each output's manifests with the pictures, one checks that a manifest does not alter
 * the decoded image, and one scans a folder that already holds a sheet. Because the picture folder
 * is shared and scanned, a test that saves a sheet into it removes the sheet again.
 */
#include "output/sheetmanifest.h"
#include "picture/picture.h"
#include "testsupport/filebytes.h"
#include "testsupport/manifestbytes.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The manifests vistrel-cli writes into its outputs, read back as a later check would read them,
// and the sheets it leaves out of a folder's scan.
class TestCliManifest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputsCarryManifests_data();
    void outputsCarryManifests();
    void manifestLeavesPixelsAlone_data();
    void manifestLeavesPixelsAlone();
    void ownSheetsLeftOutOfScan_data();
    void ownSheetsLeftOutOfScan();

private:
    struct Result
    {
        // Stays -1 when the program does not start, crashes or runs out of time, so a check for 0
        // fails in those cases too.
        int exitCode = -1;
        QString err;
    };
    Result run(const QStringList &arguments) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Checks that the manifests list exactly these pictures, numbered from 1 in this order, as
    // they are on disk; paths are resolved from the folder of the file that carries them.
    void compareWithDisk(const QList<SheetManifest> &manifests, const QString &carrier,
        const QStringList &pictures) const;

    QTemporaryDir m_dir;
    // The order matters: it gives the numbers expected in the manifests, and for the folder scan
    // it must also be the order in which the scan lists the files.
    const QStringList m_pictures { "pictures/landscape.png", "pictures/portrait.jpg",
        "pictures/square.png" };
};

namespace {

// Dots over the plain fill give the picture detail. The remainder keeps each channel within 0 to
// 255: at x = 300 the red value is 44.
QImage drawn(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    for (int x = 0; x < width; x += 5)
        for (int y = 0; y < height; y += 3)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 40));
    return image;
}

// Both sides of a comparison go through one pixel format, so that a difference can only come from
// the pixels. Bytes that cannot be decoded give a null image.
QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB888);
}

} // namespace

void TestCliManifest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir("pictures"));
    QVERIFY(drawn(400, 300, Qt::red).save(path(m_pictures[0])));
    QVERIFY(writeFileBytes(path(m_pictures[1]), encodeJpeg(drawn(300, 400, Qt::green), 90)));
    QVERIFY(drawn(200, 200, Qt::blue).save(path(m_pictures[2])));
}

TestCliManifest::Result TestCliManifest::run(const QStringList &arguments) const
{
    QProcess process;
    // The rows name outputs and pictures relative to the temporary folder, and path() resolves the
    // same names for the test's own reads.
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(VISTREL_CLI_PATH), arguments);
    Result result;
    const bool finished = process.waitForFinished(60000);
    // Read even after a timeout or a crash, so that the failure message shows what the program had
    // said by then.
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// The numbering runs on from one manifest to the next: three pictures at two a sheet must give 1
// to 2, then 3 to 3. A failed check here returns from this method only, so a caller that goes on
// afterwards has to ask whether the test has failed.
void TestCliManifest::compareWithDisk(const QList<SheetManifest> &manifests, const QString &carrier,
    const QStringList &pictures) const
{
    const QDir folder = QFileInfo(carrier).absoluteDir();
    int number = 0;
    for (const SheetManifest &manifest : manifests) {
        // The count covers the whole series: each file of two JPEG sheets carries one manifest,
        // yet both must say 2.
        QCOMPARE(manifest.sheetCount, manifests.size());
        QCOMPARE(manifest.firstNumber, number + 1);
        for (const ManifestPicture &listed : manifest.pictures) {
            ++number;
            QCOMPARE(listed.number, number);
            // value() gives an empty name past the end of the list, so a surplus entry fails the
            // path comparison below instead of indexing out of range.
            const QString expected = path(pictures.value(number - 1));
            const QFileInfo found(folder.filePath(listed.path));
            QVERIFY2(!listed.path.startsWith('/'), qPrintable(listed.path));
            // Canonical paths resolve "../" and links. A listed path that leads to no file gives
            // an empty string and so fails.
            QCOMPARE(found.canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
            QCOMPARE(listed.size, found.size());
            QCOMPARE(listed.modified, found.lastModified().toUTC());
            QCOMPARE(listed.pixelSize, QImageReader(expected).size());
            QCOMPARE(listed.hash, contentHashOfFile(expected));
        }
        QCOMPARE(manifest.lastNumber, number);
    }
    // Catches manifests that stop short: the loops alone would pass an empty list.
    QCOMPARE(number, pictures.size());
}

void TestCliManifest::outputsCarryManifests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("carriers"); // the files that carry the manifests, in order
    // How many manifests the carrier at the same index must hold.
    QTest::addColumn<QList<int>>("sheetsInEach");

    QTest::newRow("JPEG") << QStringList { "-o", "jpeg/sheet.jpg" }
                          << QStringList { "jpeg/sheet.jpg" } << QList<int> { 1 };
    QTest::newRow("PNG") << QStringList { "-o", "png/sheet.png" } << QStringList { "png/sheet.png" }
                         << QList<int> { 1 };
    // Three pictures at two a sheet make two sheets, and here one file carries both manifests.
    QTest::newRow("PDF of two sheets")
        << QStringList { "--pdf-layout", "sheet", "--per-sheet", "2", "-o", "pdf/sheets.pdf" }
        << QStringList { "pdf/sheets.pdf" } << QList<int> { 2 };
    // On paper the document is one list, whatever its pages.
    QTest::newRow("PDF on paper") << QStringList { "--per-sheet", "2", "-o", "paper/sheets.pdf" }
                                  << QStringList { "paper/sheets.pdf" } << QList<int> { 1 };
    QTest::newRow("series of two JPEGs")
        << QStringList { "--per-sheet", "2", "-o", "series/sheet.jpg" }
        << QStringList { "series/sheet.jpg", "series/sheet-2.jpg" } << QList<int> { 1, 1 };
    // The manifest is read from the page here, not from the JPEG beside it.
    QTest::newRow("gallery page") << QStringList { "--page", "gallery", "-o", "gallery/sheet.jpg" }
                                  << QStringList { "gallery/sheet_index.html" } << QList<int> { 1 };
    // Pictures in the sheet's own folder are named bare, and one above it with "../".
    QTest::newRow("sheet beside its pictures")
        << QStringList { "-o", "pictures/sheet.jpg" } << QStringList { "pictures/sheet.jpg" }
        << QList<int> { 1 };
}

void TestCliManifest::outputsCarryManifests()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, carriers);
    QFETCH(QList<int>, sheetsInEach);
    QDir(m_dir.path()).mkpath(QFileInfo(path(carriers.first())).path());
    // A sheet left among the pictures would be left out of the other rows' scans.
    const auto removeSheet = qScopeGuard([&] {
        if (carriers.first().startsWith("pictures/"))
            QFile::remove(path(carriers.first()));
    });
    const Result result = run(QStringList { "-q", "--cols", "2" } + arguments + m_pictures);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    QList<SheetManifest> manifests;
    for (int i = 0; i < carriers.size(); ++i) {
        QString error;
        const std::optional<QList<SheetManifest>> read =
            readManifests(readFileBytes(path(carriers[i])), &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->size(), sheetsInEach[i]);
        manifests += *read;
    }
    // Sheet numbers run through all the carriers: the second JPEG of a series holds sheet 2,
    // though it is the only one in its file.
    for (int i = 0; i < manifests.size(); ++i)
        QCOMPARE(manifests[i].sheet, i + 1);
    // The first carrier's folder serves for all of them, as the files of a row share one folder.
    compareWithDisk(manifests, path(carriers.first()), m_pictures);
    // A failed comparison in the helper does not end this test, and first() below needs a list
    // that is not empty.
    if (QTest::currentTestFailed())
        return;
    const QList<ManifestPicture> first = manifests.first().pictures;
    if (carriers.first().startsWith("pictures/"))
        QCOMPARE(first.first().path, QStringLiteral("landscape.png"));
    else
        QCOMPARE(first.first().path, QStringLiteral("../pictures/landscape.png"));

    // The PDF's files are found by its own structure too, as a PDF reader lists them.
    if (carriers.first().endsWith(".pdf")
        && !QStandardPaths::findExecutable(QStringLiteral("pdfdetach")).isEmpty()) {
        QProcess detach;
        detach.start("pdfdetach", { "-list", path(carriers.first()) });
        QVERIFY(detach.waitForFinished(30000));
        const QString listing = QString::fromUtf8(detach.readAllStandardOutput());
        const int files = sheetsInEach.first();
        // The manifest must be the last file listed: with two sheets, "2 embedded files" and "2:
        // manifest.xmp".
        QVERIFY2(listing.contains(QStringLiteral("%1 embedded files").arg(files))
                && listing.contains(QStringLiteral("%1: manifest.xmp").arg(files)),
            qPrintable(listing));
    }
}

void TestCliManifest::manifestLeavesPixelsAlone_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("JPEG") << "pixels/sheet.jpg";
    QTest::newRow("PNG") << "pixels/sheet.png";
}

// The manifest is a segment of its own: the image decodes as it does without it, and the rest
// of the file is one a decoder reads whole.
void TestCliManifest::manifestLeavesPixelsAlone()
{
    QFETCH(QString, sheet);
    QDir(m_dir.path()).mkpath("pixels");
    const Result result = run(QStringList { "-q", "-o", sheet } + m_pictures);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QByteArray file = readFileBytes(path(sheet));
    const QByteArray plain = withoutManifest(file);
    // Proves that something was really cut out. Otherwise the last comparison would set the file
    // against itself.
    QVERIFY(plain.size() < file.size());
    QString error;
    QVERIFY(!readManifest(plain, &error));
    const QImage withManifest = decoded(file);
    // Two null images compare equal, so without this check two failed decodings would pass.
    QVERIFY(!withManifest.isNull());
    QCOMPARE(withManifest, decoded(plain));
}

void TestCliManifest::ownSheetsLeftOutOfScan_data()
{
    QTest::addColumn<QString>("sheet"); // saved into the pictures' folder
    QTest::addColumn<bool>("quiet");
    QTest::newRow("JPEG") << "pictures/index.jpg" << false;
    QTest::newRow("PNG") << "pictures/index.png" << false;
    QTest::newRow("quiet") << "pictures/index.jpg" << true;
}

void TestCliManifest::ownSheetsLeftOutOfScan()
{
    QFETCH(QString, sheet);
    QFETCH(bool, quiet);
    // Every format, so that the PNG pictures and a PNG sheet are looked at too.
    const Result first = run({ "-q", "--extensions", "*", "-o", sheet, "pictures" });
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    // The next row expects exactly one sheet to be left out, so this one must not stay in the
    // folder.
    const auto removeSheet = qScopeGuard([&] { QFile::remove(path(sheet)); });

    // The second sheet goes outside the scanned folder, so that the first is the one the scan has
    // to leave out.
    QDir(m_dir.path()).mkpath("again");
    QStringList arguments { "--extensions", "*", "-o", "again/sheet.jpg", "pictures" };
    if (quiet)
        arguments.prepend("-q");
    const Result second = run(arguments);
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    // The notice must appear without -q and be absent with it; the comparison checks both cases.
    QCOMPARE(second.err.contains("1 index sheet made by Vistrel was left out"), !quiet);
    QString error;
    const std::optional<SheetManifest> manifest =
        readManifest(readFileBytes(path("again/sheet.jpg")), &error);
    QVERIFY2(manifest, qPrintable(error));
    // The sheet must be left out in the quiet row too: if it were taken as a picture, the manifest
    // would list four entries instead of three.
    compareWithDisk({ *manifest }, path("again/sheet.jpg"), m_pictures);
}

QTEST_MAIN(TestCliManifest)
#include "tst_climanifest.moc"
