/*
 * Runs the saving of sheets against a FakeSaveHost, which stands in for the window: a test puts
 * the sheet, areas, settings and the dialog's answer into it, saves, then looks at the files in a
 * temporary folder and at what the host recorded. Saving has two halves, chooseSheetToSave() and
 * writeSheetToSave(); most tests run them together through saveWithoutPause(). Expected files are
 * largely built with the program's own encoders and compared byte by byte, so these tests show
 * what is passed on and written rather than pinning the formats themselves. Failures arrive as a
 * UserError and must leave existing files and the host's record unchanged.
 */
#include "output/gallerypage.h"
#include "output/mappage.h"
#include "output/sheetsave.h"
#include "output/tests/fakesavehost.h"
#include "picture/picture.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/manifestbytes.h"
#include "testsupport/poppler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

namespace {

// Red is painted last and covers the few pixels where it meets the blue rectangle. The RGB888
// format matters to formatAndPageFollowTheChoice(), which compares a saved PNG with this image
// pixel by pixel.
QImage drawnSheet(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(4, 4, width / 2, height / 2, Qt::darkBlue);
    painter.fillRect(width / 2, height / 2, width / 3, height / 3, Qt::red);
    return image;
}

} // namespace

// There are no members: host, folder and files are made inside the test functions, so a row can be
// run alone or in another order.
class TestSheetSave : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatIsChecked_data();
    void writesWhatIsChecked();
    void formatAndPageFollowTheChoice_data();
    void formatAndPageFollowTheChoice();
    void initialFolder_data();
    void initialFolder();
    void encodesAtQuality_data();
    void encodesAtQuality();
    void keepsTheSheetFromBeforeThePause();
    void failureChangesNothing_data();
    void failureChangesNothing();
    void savesWholeSeries_data();
    void savesWholeSeries();
    void savesPdf_data();
    void savesPdf();
    void savesPdfOnPaper_data();
    void savesPdfOnPaper();
    void refusesReplacingWhatTheUserOwns_data();
    void refusesReplacingWhatTheUserOwns();
};

void TestSheetSave::writesWhatIsChecked_data()
{
    QTest::addColumn<bool>("hasSheet");
    QTest::addColumn<QString>("answer"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("saveMap");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("image"); // the file expected, empty for none
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("opened");

    // An answer is given and both options are on, so the missing sheet is the one thing that can
    // stop this save.
    QTest::newRow("no sheet: no dialog") << false << "sheet.jpg" << true << true << ""
                                         << "" << false;
    QTest::newRow("cancel") << true << "" << true << true << ""
                            << "" << false;
    QTest::newRow("sheet, page, browser") << true << "sheet.jpg" << true << true << "sheet.jpg"
                                          << "sheet_index.html" << true;
    QTest::newRow("browser clear") << true << "sheet.jpg" << true << false << "sheet.jpg"
                                   << "sheet_index.html" << false;
    // The browser option is on, but without a page there is nothing to open.
    QTest::newRow("map clear") << true << "sheet.jpg" << false << true << "sheet.jpg"
                               << "" << false;
    QTest::newRow("no extension gets .jpg") << true << "sheet" << true << false << "sheet.jpg"
                                            << "sheet_index.html" << false;
    // An existing extension is kept as typed, capitals included. The page name drops the last
    // extension alone, so my.sheet.JPEG gives my.sheet_index.html.
    QTest::newRow("other extension kept")
        << true << "my.sheet.JPEG" << true << false << "my.sheet.JPEG"
        << "my.sheet_index.html" << false;
}

void TestSheetSave::writesWhatIsChecked()
{
    QFETCH(bool, hasSheet);
    QFETCH(QString, answer);
    QFETCH(bool, saveMap);
    QFETCH(bool, browser);
    QFETCH(QString, image);
    QFETCH(QString, page);
    QFETCH(bool, opened);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeSaveHost window;
    if (hasSheet)
        window.image = drawnSheet(120, 80);
    // An empty answer is not stored, which leaves the host's answer unset; that is how the fake
    // dialog reports a cancel.
    if (!answer.isEmpty())
        window.answer = dir.filePath(answer);
    window.settings.mapPage = saveMap;
    window.settings.openPageAfterSave = browser;
    // The picture a.jpg is not created. The area just carries its path and size into the page.
    window.areas = { MapArea { 4, 4, 50, 30, dir.filePath(QStringLiteral("a.jpg")), 800, 600 } };

    saveWithoutPause(window);

    // The dialog is asked once, even if it is then cancelled, and not at all without a sheet.
    QCOMPARE(window.dialogCalls.size(), hasSheet ? 1 : 0);
    if (hasSheet) {
        QCOMPARE(window.dialogCalls[0].filter, window.sheetFilter());
        QCOMPARE(window.dialogCalls[0].defaultSuffix, QStringLiteral("jpg"));
    }
    QStringList expectedFiles;
    if (!image.isEmpty()) {
        expectedFiles.append(image);
        // Naming the format makes the load fail, with an empty size, if the file holds something
        // other than JPEG.
        QCOMPARE(QImage(dir.filePath(image), "JPEG").size(), QSize(120, 80));
    }
    if (!page.isEmpty()) {
        expectedFiles.append(page);
        // The page is compared as a whole with one built from the same image path, sheet width and
        // areas, so a wrong value in any of the three shows.
        QCOMPARE(readFileBytes(dir.filePath(page)),
            mapPageBytes(dir.filePath(image), 120, window.areas));
        QCOMPARE(window.pagesNoted, QStringList { dir.filePath(page) });
    } else {
        QVERIFY(window.pagesNoted.isEmpty());
    }
    expectedFiles.sort();
    // The full listing is compared, so a temporary file left behind fails the test as surely as a
    // missing sheet.
    QCOMPARE(fileNamesIn(dir.path()), expectedFiles);
    QCOMPARE(window.opened, opened ? QStringList { dir.filePath(page) } : QStringList());
}

void TestSheetSave::formatAndPageFollowTheChoice_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("gallery");
    QTest::addColumn<QByteArray>("format"); // what the file holds, by its content
    QTest::addColumn<QString>("page");

    QTest::newRow("JPEG, classic page")
        << "sheet.jpg" << false << QByteArray("jpeg") << "sheet_index.html";
    QTest::newRow("PNG, gallery page")
        << "sheet.png" << true << QByteArray("png") << "sheet_index.html";
    QTest::newRow("PNG in capitals, classic page")
        << "Sheet 2.PNG" << false << QByteArray("png") << "Sheet 2_index.html";
    // An extension that is not PNG does not change the format: sheet.gif keeps its name and holds
    // JPEG data.
    QTest::newRow("another extension stays JPEG")
        << "sheet.gif" << true << QByteArray("jpeg") << "sheet_index.html";
}

void TestSheetSave::formatAndPageFollowTheChoice()
{
    QFETCH(QString, answer);
    QFETCH(bool, gallery);
    QFETCH(QByteArray, format);
    QFETCH(QString, page);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeSaveHost window;
    window.image = drawnSheet(120, 80);
    window.answer = dir.filePath(answer);
    window.settings.openPageAfterSave = false;
    window.settings.pageStyle = gallery ? PageStyle::Gallery : PageStyle::Classic;
    // The blank and the # in the name must be escaped in the page's links.
    window.areas = { MapArea { 4, 4, 50, 30, dir.filePath(QStringLiteral("a #1.jpg")), 800, 600 } };
    // The picture lies in a folder beside the sheet's, so its manifest path climbs out.
    window.listed = { PictureIdentity { dir.filePath(QStringLiteral("in/a #1.jpg")), 0, 1, 4321,
        QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC), QSize(800, 600),
        0x0123456789abcdefu } };
    // The folder has to exist first: saving into a missing one is an error, as the first row of
    // failureChangesNothing() shows. The folder "in" is not needed, since the picture's identity
    // is given here and not read from disk.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
    // Sheet and page both move into "out". Seen from there, the picture is ../in/a #1.jpg, the
    // path expected in the manifest below.
    answer = QStringLiteral("out/") + answer;
    page = QStringLiteral("out/") + page;
    window.answer = dir.filePath(answer);

    saveWithoutPause(window);

    const QString imagePath = dir.filePath(answer);
    QImageReader reader(imagePath);
    // Without this the reader would go by the extension, and for sheet.gif it would report or try
    // GIF. It has to be set before format() is asked.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), QSize(120, 80));
    // The PNG reader may choose another pixel layout, and images in different formats do not
    // compare equal, so the saved one is converted first. JPEG is lossy and is compared as encoded
    // bytes further down.
    if (format == "png") // lossless: every pixel as drawn
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB888), window.image);
    const QByteArray file = readFileBytes(imagePath);
    // With the manifest taken out, the file must equal a plain encoding of the same image: adding
    // the manifest may not disturb other bytes.
    QCOMPARE(
        withoutManifest(file), sheetFileBytes(imagePath, window.image, window.settings.quality));
    const SheetManifest manifest = sheetManifest(window.listed, 0, 1, imagePath);
    // value(0) gives an empty entry when the list is empty, so a missing picture fails the
    // comparison instead of ending the program.
    QCOMPARE(manifest.pictures.value(0).path, QStringLiteral("../in/a #1.jpg"));
    QString error;
    QCOMPARE(readManifest(file, &error), std::optional(manifest));
    // The gallery page carries the manifest too; the classic page stays as it always was.
    GalleryPage galleryPage = galleryPageFor(imagePath, QSize(120, 80), window.areas);
    // The manifest must be in the page description before galleryPageBytes() runs, as the expected
    // bytes are made from it.
    galleryPage.manifest = manifestXmp(manifest);
    const QByteArray expectedPage =
        gallery ? galleryPageBytes(galleryPage) : mapPageBytes(imagePath, 120, window.areas);
    QCOMPARE(readFileBytes(dir.filePath(page)), expectedPage);
    // Reading the page back must give exactly one manifest, equal to the one in the image.
    if (gallery)
        QCOMPARE(readManifests(expectedPage, &error), std::optional(QList { manifest }));
}

void TestSheetSave::initialFolder_data()
{
    QTest::addColumn<bool>("copyFiles");
    QTest::addColumn<QString>("expected");
    QTest::newRow("copies: their destination") << true << "/data/copies";
    QTest::newRow("no copies: the source folder") << false << "/data/source";
}

void TestSheetSave::initialFolder()
{
    QFETCH(bool, copyFiles);
    QFETCH(QString, expected);

    FakeSaveHost window;
    window.image = drawnSheet(8, 8);
    // Both folders are set in both rows, so the result depends on copyFiles alone. No answer is
    // given, and the host records the folder proposed before the cancel.
    window.settings.copyFiles = copyFiles;
    window.settings.destinationFolder = QStringLiteral("/data/copies");
    window.settings.sourceFolder = QStringLiteral("/data/source");
    saveWithoutPause(window); // cancelled: nothing written

    QCOMPARE(window.dialogCalls.size(), 1);
    QCOMPARE(window.dialogCalls[0].initialFolder, expected);
}

void TestSheetSave::encodesAtQuality_data()
{
    QTest::addColumn<int>("quality");
    // Two far-apart qualities are used so that a fixed value in the saving code could match one
    // row at most.
    QTest::newRow("lowest") << 10;
    QTest::newRow("highest") << 100;
}

void TestSheetSave::encodesAtQuality()
{
    QFETCH(int, quality);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeSaveHost window;
    window.image = drawnSheet(64, 48);
    window.settings.quality = quality;
    // Without the page the image is the one file this save produces.
    window.settings.mapPage = false;
    window.answer = dir.filePath(QStringLiteral("q.jpg"));
    saveWithoutPause(window);

    // The manifest is the one segment added to the encoded sheet.
    const QByteArray file = readFileBytes(*window.answer);
    // Encoding the same pixels at the same quality gives the same bytes, so equality shows both
    // that the quality reached the encoder and that the sheet was not altered on the way.
    QCOMPARE(withoutManifest(file), encodeJpeg(window.image, quality));
    QString error;
    QVERIFY2(readManifest(file, &error), qPrintable(error));
}

// Calls the two halves of a save separately and changes the window in between. The image comes
// from before the pause, while the page is built from the window as it is afterwards.
void TestSheetSave::keepsTheSheetFromBeforeThePause()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeSaveHost window;
    window.image = drawnSheet(100, 60);
    window.answer = dir.filePath(QStringLiteral("s.jpg"));
    window.areas = { MapArea { 1, 1, 10, 10, dir.filePath(QStringLiteral("old.jpg")), 9, 9 } };

    const std::optional<SheetToSave> taken = chooseSheetToSave(window);
    // The check also guards the dereference below, because a failed QVERIFY leaves the function.
    QVERIFY(taken);
    QVERIFY(!QFileInfo::exists(*window.answer)); // nothing is written before the pause
    // A GO pressed during the pause builds a new sheet and new entries.
    const MapAreas newAreas = { MapArea {
        2, 2, 20, 20, dir.filePath(QStringLiteral("new.jpg")), 7, 7 } };
    window.image = drawnSheet(300, 200);
    window.areas = newAreas;
    writeSheetToSave(window, *taken);

    QCOMPARE(QImage(*window.answer, "JPEG").size(), QSize(100, 60));
    // The page uses the width 300 and the areas of the new sheet, although the image beside it is
    // still the old one, 100 pixels wide.
    QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("s_index.html"))),
        mapPageBytes(*window.answer, 300, newAreas));
}

void TestSheetSave::failureChangesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("filesAfter");
    QTest::newRow("image folder gone") << "folder" << QStringList { "earlier_index.html" };
    // The sheet and page from before stay in the list, and their contents are checked at the end
    // of the test.
    QTest::newRow("disk full while writing the image")
        << "full" << QStringList { "earlier_index.html", "sheet.jpg", "sheet_index.html" };
    // In this row sheet_index.html is a folder and is not in the list of files. sheet.jpg is
    // missing from it too: when the page fails, the new image may not stay behind.
    QTest::newRow("page cannot replace a folder: no sheet without its page")
        << "page" << QStringList { "earlier_index.html" };
}

void TestSheetSave::failureChangesNothing()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, filesAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("sheet.jpg"));
    const QString page = dir.filePath(QStringLiteral("sheet_index.html"));
    FakeSaveHost window;
    window.image = drawnSheet(400, 300);
    window.settings.quality = 100;
    window.answer = image;

    // What the window remembers from an earlier SAVE.
    window.pagesNoted = { dir.filePath(QStringLiteral("earlier_index.html")) };
    // Writes just the page, earlier_index.html, with no image beside it. It appears in the
    // expected files of all three rows and must survive every fault.
    writeMapPage(dir.filePath(QStringLiteral("earlier.jpg")), 10, {});

    // Optional, because the limit is set in one row alone and has to start late: after the earlier
    // files are written, as the 1000 bytes of the old image would already exceed it.
    std::optional<FileSizeLimit> fullDisk;
    QByteArray earlierImage, earlierPage;
    if (fault == QLatin1String("folder")) {
        window.answer = dir.filePath(QStringLiteral("gone/sheet.jpg"));
    } else if (fault == QLatin1String("page")) {
        // A folder under the page's name cannot be replaced by a file, so the page fails while the
        // image itself could be written.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sheet_index.html")));
    } else {
        // A good sheet and page from before; writes past the limit fail as on a full disk.
        QVERIFY(writeFileBytes(image, QByteArray(1000, 'x')));
        earlierImage = readFileBytes(image);
        writeMapPage(image, 10, {});
        earlierPage = readFileBytes(page);
        fullDisk.emplace(500); // less than any JPEG header with its tables
        QVERIFY(fullDisk->applied());
    }

    QString message;
    // Catching the error here lets the function go on, so that the size limit is lifted before the
    // results are checked.
    try {
        saveWithoutPause(window);
    } catch (const UserError &error) {
        message = error.text();
    }
    if (fullDisk)
        QVERIFY(fullDisk->restore());

    // All three faults must give the same kind of message. If nothing was thrown, the text is
    // empty and the check fails as well.
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file")), qPrintable(message));
    // The record still names the earlier page alone, so a failed save neither adds its page nor
    // clears what was noted before.
    QCOMPARE(window.pagesNoted, QStringList { dir.filePath(QStringLiteral("earlier_index.html")) });
    QVERIFY(window.opened.isEmpty());
    QCOMPARE(fileNamesIn(dir.path()), filesAfter);
    if (fault == QLatin1String("full")) {
        // The old image must still be its 1000 bytes: a file opened for writing in place would
        // have been cut short by the limit.
        QCOMPARE(readFileBytes(image), earlierImage);
        QCOMPARE(readFileBytes(page), earlierPage);
    }
}

void TestSheetSave::savesWholeSeries_data()
{
    QTest::addColumn<bool>("saveMap");
    QTest::addColumn<QStringList>("files");
    // The list is in character order, where "-" comes before "." and "." before "_". That puts
    // s-2.jpg ahead of s.jpg, although it is the second sheet.
    QTest::newRow("sheets and pages") << true
                                      << QStringList { "s-2.jpg", "s-2_index.html", "s-3.jpg",
                                             "s-3_index.html", "s.jpg", "s_index.html" };
    QTest::newRow("sheets only") << false << QStringList { "s-2.jpg", "s-3.jpg", "s.jpg" };
}

// SAVE writes every sheet of a series under the chosen name, each page with its own areas and
// the links to its neighbours; the first page is the one noted and opened.
void TestSheetSave::savesWholeSeries()
{
    QFETCH(bool, saveMap);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeSaveHost window;
    // The heights 80, 90 and 100 tell the sheets apart, so a sheet saved under its neighbour's
    // name is noticed.
    for (int i = 0; i < 3; ++i)
        window.series.append(drawnSheet(120, 80 + 10 * i));
    // The second sheet is the one on show, yet s.jpg must hold the first: what is shown does not
    // decide the order or the names.
    window.image = window.series.at(1); // the one shown
    // The answer has no extension. The first sheet becomes s.jpg, and the other names are formed
    // from that completed one.
    window.answer = dir.filePath(QStringLiteral("s"));
    window.settings.mapPage = saveMap;
    for (int i = 0; i < 3; ++i) {
        window.areas.append(
            MapArea { 4, 4, 50, 30, dir.filePath(QStringLiteral("p%1.jpg").arg(i)), 800, 600 });
        // Set after the append, as the braces above give no sheet number. It counts from 0 and
        // decides which sheet's page gets the area.
        window.areas.last().sheet = i;
    }

    saveWithoutPause(window);

    QCOMPARE(fileNamesIn(dir.path()), files);
    for (int i = 0; i < 3; ++i) {
        // Index 0 gives the chosen name itself, 1 gives s-2.jpg and 2 gives s-3.jpg.
        const QString sheetPath = seriesSheetPath(dir.filePath(QStringLiteral("s.jpg")), i);
        QCOMPARE(QImage(sheetPath, "JPEG").size(), QSize(120, 80 + 10 * i));
        if (saveMap)
            QCOMPARE(readFileBytes(mapPagePath(sheetPath)),
                mapPageBytes(sheetPath, 120, sheetMapAreas(window.areas, i),
                    SeriesLinks { i, 3, 80 + 10 * i }));
    }
    const QStringList first =
        saveMap ? QStringList { dir.filePath(QStringLiteral("s_index.html")) } : QStringList();
    QCOMPARE(window.pagesNoted, first);
    // The test does not set openPageAfterSave and so relies on the host starting with it on.
    // Without pages the list is empty and nothing opens.
    QCOMPARE(window.opened, first);
}

void TestSheetSave::savesPdf_data()
{
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("pageSize");
    QTest::newRow("one sheet on A4, opened")
        << 1 << int(Paper::A4) << "s.pdf" << true << "595.28 x 841.89 pts (A4)";
    // The extension in capitals must select PDF as well, and the file keeps it as typed.
    QTest::newRow("series on letter, not opened")
        << 3 << int(Paper::Letter) << "s.PDF" << false << "612 x 792 pts (letter)";
    QTest::newRow("series on A3") << 2 << int(Paper::A3) << "s.pdf" << true
                                  << "841.89 x 1190.55 pts (A3)";
}

// One PDF of every sheet, each page linking only its own sheet's pictures; no page beside it,
// whatever "MAP file" says.
void TestSheetSave::savesPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    QFETCH(int, sheets);
    QFETCH(int, paper);
    QFETCH(QString, answer);
    QFETCH(bool, browser);
    QFETCH(QString, pageSize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeSaveHost window;
    for (int i = 0; i < sheets; ++i)
        window.series.append(drawnSheet(120, 80 + 10 * i));
    window.image = window.series.at(0);
    // A single sheet is held in image alone, with an empty series, so the first row takes the path
    // for a window without a series.
    if (sheets == 1)
        window.series.clear();
    window.answer = dir.filePath(answer);
    window.settings.paper = Paper(paper);
    // This layout puts a whole sheet on each page, so the page count below equals the number of
    // sheets. savesPdfOnPaper() leaves the layout as the host starts it.
    window.settings.pdfLayout = PdfLayout::Sheet;
    window.settings.dotsPerInch = 150;
    window.settings.openPageAfterSave = browser;
    QStringList linked;
    for (int i = 0; i < sheets; ++i) {
        const QString picture = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        window.areas.append(MapArea { 4, 4, 50, 30, picture, 800, 600 });
        window.areas.last().sheet = i;
        // The expected text is page number, blank, path. Pages count from 1 and sheets from 0, so
        // p0.jpg is expected as "1 " and its path.
        linked.append(QStringLiteral("%1 ").arg(i + 1) + picture);
    }

    saveWithoutPause(window);

    // The PDF must be the sole file: no page is written beside it and no separate image per sheet.
    QCOMPARE(fileNamesIn(dir.path()), QStringList { answer });
    const QString path = dir.filePath(answer);
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), { path });
    QCOMPARE(pdfInfoField(info, QStringLiteral("Pages")), QString::number(sheets));
    QCOMPARE(pdfInfoField(info, QStringLiteral("Page size")), pageSize);
    QStringList links;
    const QStringList lines =
        popplerOutput(QStringLiteral("pdfinfo"), { QStringLiteral("-url"), path })
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1)) { // after the heading: page, type, address
        const QStringList fields = line.simplified().split(u' ');
        // An address with an unescaped blank would split into more than three fields and stop
        // here.
        QCOMPARE(fields.size(), 3);
        links.append(fields[0] + u' ' + QUrl(fields[2], QUrl::StrictMode).toLocalFile());
    }
    QCOMPARE(links, linked);
    // Each sheet's manifest is a file of its own in the PDF.
    QString error;
    const std::optional<QList<SheetManifest>> manifests =
        readManifests(readFileBytes(path), &error);
    QVERIFY2(manifests, qPrintable(error));
    QCOMPARE(manifests->size(), sheets);
    // The manifests must come in sheet order, and the sheet number in them counts from 1.
    for (int i = 0; i < sheets; ++i)
        QCOMPARE(manifests->at(i).sheet, i + 1);
    QVERIFY(window.pagesNoted.isEmpty());
    // The browser option opens the PDF itself, although it is not noted as a page.
    QCOMPARE(window.opened, browser ? QStringList { path } : QStringList());
}

void TestSheetSave::savesPdfOnPaper_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("written") << false;
    QTest::newRow("stopped: nothing written, the earlier file kept") << true;
}

// The window's settings lay the pages out: orientation, grid and margins; the cells the window
// made again for the print go onto them, one manifest for the document.
void TestSheetSave::savesPdfOnPaper()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    QFETCH(bool, stopped);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("proofs.pdf"));
    // A known content is in place beforehand, so the stopped row can tell an untouched file from
    // one emptied or rewritten.
    QVERIFY(writeFileBytes(path, "earlier"));
    FakeSaveHost window;
    window.image = drawnSheet(120, 80);
    window.answer = path;
    // Makes the host act as if the user had stopped the work of preparing the cells for paper.
    window.paperStopped = stopped;
    window.settings.paper = Paper::A4;
    window.settings.landscape = true;
    window.settings.gridColumns = 2;
    window.settings.gridRows = 2;
    window.settings.marginMm = 15;
    window.settings.openPageAfterSave = false;
    // Five cells on a grid of 2 by 2 fill one page and put one cell on a second, which is where
    // the two pages expected below come from.
    for (int i = 0; i < 5; ++i)
        window.areas.append(
            MapArea { 4, 4, 50, 30, dir.filePath(QStringLiteral("p%1.jpg").arg(i)), 800, 600 });

    saveWithoutPause(window);

    // Stopping is not an error: the save has to return without throwing, since a UserError is not
    // caught in this test.
    if (stopped) {
        QCOMPARE(readFileBytes(path), QByteArray("earlier"));
        return;
    }
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), { path });
    QCOMPARE(pdfInfoField(info, QStringLiteral("Pages")), QStringLiteral("2"));
    // Landscape turns the page itself, so the two sides of A4 trade places in the reported size.
    QCOMPARE(pdfInfoField(info, QStringLiteral("Page size")), QStringLiteral("841.89 x 595.28 pts (A4)"));
    const QString links = popplerOutput(QStringLiteral("pdfinfo"), { QStringLiteral("-url"), path });
    // This asks that each picture is linked somewhere in the document and does not check on which
    // page.
    for (const MapArea &area : window.areas)
        QVERIFY2(links.contains(QUrl::fromLocalFile(area.fileName).toString()), qPrintable(links));
    QString error;
    const std::optional<QList<SheetManifest>> manifests = readManifests(readFileBytes(path), &error);
    QVERIFY2(manifests, qPrintable(error));
    // The grid pages form one document with one manifest, unlike savesPdf(), where each sheet
    // brings its own.
    QCOMPARE(manifests->size(), 1);
}

// The test functions are found through the slots declared in the class, so the one defined below
// this line runs like the others.
QTEST_MAIN(TestSheetSave)
#include "tst_sheetsave.moc"

void TestSheetSave::refusesReplacingWhatTheUserOwns_data()
{
    QTest::addColumn<QString>("answer"); // the name chosen in the dialog
    QTest::addColumn<int>("sheets");
    QTest::addColumn<bool>("saveMap");
    QTest::addColumn<QString>("message"); // empty: the save goes ahead

    // The %1 in the messages stands for the temporary folder, which is not known until the test
    // runs and is filled in there.
    QTest::newRow("the sheet onto a listed picture")
        << "IMG_10.jpg" << 1 << true
        << "The sheet would replace %1/IMG_10.jpg, which is a listed picture";
    // The link has a path of its own that is not in the protected list, so the check must follow
    // it to IMG_10.jpg. The message still names link.jpg, the name that was chosen.
    QTest::newRow("through a link to a listed picture")
        << "link.jpg" << 1 << false
        << "The sheet would replace %1/link.jpg, which is a listed picture";
    QTest::newRow("a PNG sheet onto the default image")
        << "default.png" << 1 << true
        << "The sheet would replace %1/default.png, which is the default image";
    // The chosen name tile.jpg is free; the clash comes with the second sheet, tile-2.jpg. All
    // names must be checked before the first sheet is written, or tile.jpg would be left behind.
    QTest::newRow("a series' second sheet onto the background picture")
        << "tile.jpg" << 2 << true
        << "Sheet 2 of the series would replace %1/tile-2.jpg, which is the background picture";
    // The image copy.jpg is free as well, but the page derived from it would land on a protected
    // file.
    QTest::newRow("the page onto a picture the sheet links to")
        << "copy.jpg" << 1 << true
        << "The map page would replace %1/copy_index.html, which is a picture the sheet links to";
    QTest::newRow("the PDF onto a listed picture")
        << "scan.pdf" << 1 << true
        << "The PDF would replace %1/scan.pdf, which is a listed picture";
    // earlier.jpg exists too but is not protected, so being there already is no reason to refuse.
    QTest::newRow("any other file is replaced without asking") << "earlier.jpg" << 1 << true << "";
}

// The dialog replaces files without asking; the pictures the user owns are the exception.
void TestSheetSave::refusesReplacingWhatTheUserOwns()
{
    QFETCH(QString, answer);
    QFETCH(int, sheets);
    QFETCH(bool, saveMap);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto file = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    const QStringList owned { "IMG_10.jpg", "default.png", "tile-2.jpg", "copy_index.html",
        "scan.pdf", "earlier.jpg" };
    // Each file holds its own name as text, so a file that was overwritten or mixed up with
    // another is recognised afterwards.
    for (const QString &name : owned)
        QVERIFY(writeFileBytes(dir.filePath(name), name.toUtf8()));
    QVERIFY(QFile::link(file("IMG_10.jpg"), file("link.jpg")));

    FakeSaveHost window;
    window.answer = dir.filePath(answer);
    window.settings.mapPage = saveMap;
    if (sheets == 1)
        window.image = drawnSheet(120, 80);
    else
        window.series = { drawnSheet(120, 80), drawnSheet(120, 90) };
    if (sheets > 1)
        window.image = window.series.first();
    // An entry pairs a path with the words that end the message. missing.jpg is not on disk, so a
    // protected path that does not exist must not upset the check.
    window.protectedList = { { file("IMG_10.jpg"), "a listed picture" },
        { file("scan.pdf"), "a listed picture" }, { file("default.png"), "the default image" },
        { file("tile-2.jpg"), "the background picture" },
        { file("copy_index.html"), "a picture the sheet links to" },
        { file("missing.jpg"), "a listed picture" } };

    QString error;
    try {
        saveWithoutPause(window);
    } catch (const UserError &e) {
        error = e.text();
    }
    if (message.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The old content was plain text, which no image reader accepts, so a readable image
        // proves that the file was replaced.
        QVERIFY(QImageReader(dir.filePath(answer)).canRead());
        return;
    }
    // Just the start is compared, which leaves the program free to add advice after it. If no
    // error was thrown, the text is empty and this fails.
    QVERIFY2(error.startsWith(message.arg(dir.path())), qPrintable(error));
    // Nothing was written: every file keeps its bytes and no sheet or page was added.
    for (const QString &name : owned)
        QCOMPARE(readFileBytes(dir.filePath(name)), name.toUtf8());
    // The one extra entry is link.jpg: six files and the link make seven, and a new sheet or page
    // would make it more.
    QCOMPARE(fileNamesIn(dir.path()).size(), owned.size() + 1);
    QVERIFY(window.pagesNoted.isEmpty());
    QVERIFY(window.opened.isEmpty());
}
