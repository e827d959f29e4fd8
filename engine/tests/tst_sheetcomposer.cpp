/*
 * Runs compose() against a FakeBuildHost and checks what comes back: the sheets handed on,
 * messages, problems, status and the MapAreas the build fills. initTestCase writes the pictures
 * once, prepare gives a host the first few of them, and a test then changes options before the
 * build or, through afterCell, during it. The expected places rest on one layout: 200 pixels at
 * the left, 88 above the grid with a header or 40 without, eight square cells of 137 to a row, and
 * 40 below. A few tests call sheetGeometry, sheetProblem and elidedInMiddle without a host.
 */
#include "engine/sheetcomposer.h"
#include "engine/tests/fakebuildhost.h"
#include "picture/bitmap.h"
#include "picture/picture.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/orientedpictures.h"
#include "testsupport/pictures.h"

#include <QDate>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The colour tells which listed picture a pixel came from. Its green is 100, so it can be neither
// the frame's grey (128) nor white. For the indexes used, 0 to 19, red runs from 0 to 190 and blue
// from 200 down to 105; from index 26 on red would pass 255 and wrap round.
QRgb colourOf(int index)
{
    return qRgb(10 * index, 100, 200 - 5 * index);
}

// Pixels that differ from the colour inside the rectangle.
int inkIn(const QImage &sheet, const QRect &area, QRgb background)
{
    int ink = 0;
    // Clipping keeps pixel() inside the image. A rectangle that is empty or wholly off the sheet
    // therefore counts 0, so an expected 0 proves something only if the rectangle lies on the
    // sheet.
    const QRect clipped = area.intersected(sheet.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            ink += sheet.pixel(x, y) != background;
    return ink;
}

} // namespace

// Qt Test calls initTestCase first, and before each test the slot of the same name ending in
// _data, if there is one, to fill its rows. Every test makes its own host and areas; the files in
// m_dir are shared. Some tests need gone.png, nodefault.png and the folder "missing" to be absent
// there, so no test may create them.
class TestSheetComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerBand_data();
    void headerBand();
    void workedExample();
    void stoppedBuild_data();
    void stoppedBuild();
    void errorEndsBuildAfterFinish();
    void unloadableFile_data();
    void unloadableFile();
    void cellOptionsAreReadAtEveryCell();
    void background_data();
    void background();
    void copiesGoIntoFolderWithoutSeparator();
    void copyNeverReplacesReadPicture_data();
    void copyNeverReplacesReadPicture();
    void series_data();
    void series();
    void stopBetweenSheets();
    void captions_data();
    void captions();
    void badCaptionTemplate();
    void fillAndOutline();
    void elidedInMiddle_data();
    void elidedInMiddle();

private:
    void prepare(FakeBuildHost &host, int count);

    QTemporaryDir m_dir;
    QStringList m_files; // 400 x 300 PNGs, each its own colour
    QString m_default; // 300 x 400, white-free yellow
};

void TestSheetComposer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Twenty pictures make two full rows of eight and a third row of four, so both full and partly
    // filled rows are covered.
    for (int i = 0; i < 20; ++i)
        m_files << writeFilledPng(m_dir.filePath(QStringLiteral("p%1.png").arg(i)), { 400, 300 },
            QColor::fromRgb(colourOf(i)));
    m_default = writeFilledPng(m_dir.filePath("default.png"), { 300, 400 }, Qt::yellow);
}

// Sets the starting point most tests share: default options, a header, and the first pictures of
// the list. Call it before changing options, as it overwrites the whole sheet options and the file
// list. The default image is also passed to compose as an argument, which is where a test names a
// different one.
void TestSheetComposer::prepare(FakeBuildHost &host, int count)
{
    host.inputs.sheet = defaultSheetOptions();
    host.inputs.sheet.header = QStringLiteral("Holidays");
    host.inputs.files = m_files.mid(0, count);
    host.inputs.defaultImage = m_default;
}

void TestSheetComposer::headerBand_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("pointSize"); // 0: the 24-pixel font
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("firstTop");
    // Height: 88 above the grid, 3 rows of 137 for 20 pictures, 40 below, 539 in all. First top:
    // 88, plus 5 of margin, plus 16 to centre 95 pixels in 127, which is 109.
    QTest::newRow("header") << "Holidays" << 0 << 539 << 109;
    // The band is 48 pixels high; without it both the height and the first top drop by that much.
    QTest::newRow("no header, no band") << "" << 0 << 491 << 61;
    // Only an empty header gives up the band; one of blanks still counts as a header.
    QTest::newRow("spaces reserve the band") << "   " << 0 << 539 << 109;
    QTest::newRow("18 points are 24 pixels") << "Holidays" << 18 << 539 << 109;
}

void TestSheetComposer::headerBand()
{
    QFETCH(QString, header);
    QFETCH(int, pointSize);
    SheetOptions options = defaultSheetOptions();
    options.header = header;
    // A point size replaces the font's pixel size, and Qt refuses sizes of 0 or less, so 0 leaves
    // the default font as it is.
    if (pointSize > 0)
        options.headerFont.setPointSize(pointSize);
    const SheetGeometry geometry = sheetGeometry(options, 20);
    QTEST(geometry.height, "height");
    QTEST(geometry.thumbnailPosition(0, QSize(127, 95)).y(), "firstTop");
}

void TestSheetComposer::workedExample()
{
    FakeBuildHost host;
    prepare(host, 20);
    // Starts away from 0, so that the check at the end shows the build itself set it back.
    host.position = 20;
    MapAreas mapAreas(20);
    compose(host, m_default, mapAreas);

    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.sheets.size(), 1);
    const QImage sheet = host.sheets.first();
    QCOMPARE(sheet.size(), QSize(1500, 539));
    QCOMPARE(sheet.format(), QImage::Format_RGB888);

    // Indexes 0, 9 and 19 stand at row 0 column 0, row 1 column 1 and row 2 column 3. For the last
    // one, left is 200 + 3 * 137 + 5 = 616 and top is 88 + 2 * 137 + 5 + 16 = 383.
    const QList<QPoint> corners { { 205, 109 }, { 342, 246 }, { 616, 383 } };
    const QList<int> indexes { 0, 9, 19 };
    for (int k = 0; k < indexes.size(); ++k) {
        const MapArea &entry = mapAreas.at(indexes[k]);
        QCOMPARE(QPoint(entry.left, entry.top), corners[k]);
        QCOMPARE(QSize(entry.width, entry.height), QSize(127, 95));
    }
    for (int i = 0; i < 20; ++i) {
        const MapArea &entry = mapAreas.at(i);
        QCOMPARE(entry.fileName, m_files.at(i));
        // The picture's own 400 x 300 with 20 pixels added each way, not the thumbnail's size.
        QCOMPARE(QSize(entry.popupWidth, entry.popupHeight), QSize(420, 320));
        // Framed, and its own picture inside: the files keep list order.
        QCOMPARE(sheet.pixel(entry.left, entry.top), qRgb(128, 128, 128));
        // The last pixel of a 127 x 95 thumbnail: the frame lies inside the area, not around it.
        QCOMPARE(sheet.pixel(entry.left + 126, entry.top + 94), qRgb(128, 128, 128));
        QCOMPARE(sheet.pixel(entry.left + 1, entry.top + 1), colourOf(i));
        QCOMPARE(sheet.pixel(entry.left + 100, entry.top + 40), colourOf(i));
        // The number is drawn in white in the lower left corner, from (5, 95 - 13 - 5).
        QVERIFY(inkIn(sheet, QRect(entry.left + 5, entry.top + 72, 30, 20), colourOf(i)) > 0);
        // Above the number nothing but the picture's colour may show; the rectangle leaves out the
        // one-pixel frame.
        QCOMPARE(inkIn(sheet, QRect(entry.left + 1, entry.top + 1, 125, 60), colourOf(i)), 0);
    }
    // The right border takes what the columns leave: 204 pixels of background.
    QCOMPARE(inkIn(sheet, QRect(1296, 88, 204, 411), qRgb(255, 255, 255)), 0);
    // The header is centred in its band; the footer sits at (200, 519).
    QVERIFY(inkIn(sheet, QRect(600, 24, 300, 40), qRgb(255, 255, 255)) > 0);
    QCOMPARE(inkIn(sheet, QRect(0, 0, 500, 88), qRgb(255, 255, 255)), 0);
    QVERIFY(inkIn(sheet, QRect(200, 519, 300, 20), qRgb(255, 255, 255)) > 0);
    QCOMPARE(inkIn(sheet, QRect(0, 500, 200, 39), qRgb(255, 255, 255)), 0);
    // The rows between the end of the grid, 88 + 411 = 499, and the footer at 519 stay empty.
    QCOMPARE(inkIn(sheet, QRect(200, 499, 1300, 19), qRgb(255, 255, 255)), 0);

    QCOMPARE(host.status, m_files.last());
    QCOMPARE(host.position, 0);
    QCOMPARE(host.cellsPlaced, 20);
}

void TestSheetComposer::stoppedBuild_data()
{
    QTest::addColumn<int>("stopAtEvent"); // STOP pressed right after this file is placed
    QTest::addColumn<int>("placed");
    QTest::addColumn<QStringList>("messages");
    // A stop takes effect between rows: pressed after the third file, it still lets the row run to
    // its eighth.
    QTest::newRow("first row") << 3 << 8 << QStringList { "Operation aborted" };
    QTest::newRow("last file of a row") << 8 << 8 << QStringList { "Operation aborted" };
    // The ninth file opens the second row, which is completed up to file 16 before the build ends.
    QTest::newRow("second row") << 9 << 16 << QStringList { "Operation aborted" };
    // No row follows the last one, so nothing is left to abort and no message comes.
    QTest::newRow("last row: it completes, silently") << 17 << 20 << QStringList();
}

void TestSheetComposer::stoppedBuild()
{
    QFETCH(int, stopAtEvent);
    QFETCH(int, placed);
    FakeBuildHost host;
    prepare(host, 20);
    host.cell.fullSizePopup = false;
    host.afterCell = [&](int event) {
        if (event == stopAtEvent)
            host.abort = true;
    };
    // Every entry starts with recognisable old values, so entries the build did not reach can be
    // told from those it wrote.
    MapAreas mapAreas(20, EarlierEntry);
    compose(host, m_default, mapAreas);

    QTEST(host.messages, "messages");
    QCOMPARE(host.cellsPlaced, placed);
    // Holds for the last row too: even with all 20 pictures placed, a build that was stopped hands
    // on no sheet.
    QCOMPARE(host.sheets.size(), 0);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(mapAreas.at(i).fileName, i < placed ? m_files.at(i) : EarlierEntry.fileName);
    // With fullSizePopup off, the pop-up has the fixed width of 800 instead of the picture's 400 +
    // 20.
    QCOMPARE(mapAreas.at(placed - 1).popupWidth, 800);
    if (placed < 20)
        QCOMPARE(mapAreas.at(placed).left, EarlierEntry.left);
}

void TestSheetComposer::errorEndsBuildAfterFinish()
{
    FakeBuildHost host;
    prepare(host, 20);
    host.cell.copyFiles = true;
    // This folder is never made, so writing the first copy fails and the build breaks off in its
    // first cell.
    host.cell.destinationFolder = m_dir.filePath("missing/");
    MapAreas mapAreas(20, EarlierEntry);
    try {
        compose(host, m_default, mapAreas);
        QFAIL("the build did not fail");
    } catch (const UserError &error) {
        // The finish ran first: footer and hand-over of the partly filled sheet.
        QCOMPARE(host.sheets.size(), 1);
        const QImage sheet = host.sheets.first();
        QVERIFY(inkIn(sheet, QRect(200, 519, 300, 20), qRgb(255, 255, 255)) > 0);
        QCOMPARE(sheet.pixel(206, 110), colourOf(0)); // the failing cell's thumbnail is drawn
        QCOMPARE(sheet.pixel(348, 110), qRgb(255, 255, 255)); // and nothing after it
        // The copy comes before the record, so no entry changed.
        for (const MapArea &entry : mapAreas)
            QCOMPARE(entry.fileName, EarlierEntry.fileName);
        // A cell counts as placed only once it is complete, and the first one failed at its copy.
        QCOMPARE(host.cellsPlaced, 0);
        QVERIFY2(error.text().contains(m_dir.filePath("missing/p0.jpg")), qPrintable(error.text()));
    }
}

void TestSheetComposer::unloadableFile_data()
{
    QTest::addColumn<bool>("defaultExists");
    QTest::addColumn<bool>("fullSizePopup");
    QTest::addColumn<int>("unreadable"); // an UnreadablePictures
    QTest::addColumn<QString>("fileName"); // of entry 1: "default", "listed" or "earlier"
    QTest::addColumn<QRect>("entry"); // of entry 1
    QTest::addColumn<QSize>("popup");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QRgb>("centre"); // of the cell
    const int defaultImage = int(UnreadablePictures::DefaultImage);
    const int placeholder = int(UnreadablePictures::Placeholder);
    const int endBuild = int(UnreadablePictures::EndBuild);
    const QRgb yellow = QColor(Qt::yellow).rgb();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb cross = qRgb(96, 96, 96);
    // The upright default image is 95 wide in a square of 127. The second square's inside starts
    // at 200 + 137 + 5 = 342, so the centred image starts at 342 + 16 = 358. The pop-up is 300 x
    // 400 plus 20 each way.
    QTest::newRow("default stands in")
        << true << true << defaultImage << "default" << QRect(358, 93, 95, 127) << QSize(320, 420)
        << false << yellow;
    // With nothing to show, the area shrinks to a point in the middle of the square, 342 + 63 =
    // 405 and 93 + 63 = 156, yet the entry still names the listed file.
    QTest::newRow("no default: empty cell, middle of the square")
        << false << false << defaultImage << "listed" << QRect(405, 156, 0, 0) << QSize(800, 600)
        << false << white;
    // The pop-up needs the picture's size, which cannot be read. Name and area are recorded by
    // then, but the pop-up still holds the earlier 5 x 6.
    QTest::newRow("no default and own size: the build ends")
        << false << true << defaultImage << "listed" << QRect(405, 156, 0, 0) << QSize(5, 6) << true
        << white;
    QTest::newRow("placeholders: the default image stands in")
        << true << true << placeholder << "default" << QRect(358, 93, 95, 127) << QSize(320, 420)
        << false << yellow;
    // A placeholder has no size of its own to take, so the pop-up falls back to the fixed 800 x
    // 600 although fullSizePopup is on. It fills the whole 127 x 127 inside.
    QTest::newRow("placeholder, own size: the fixed pop-up")
        << false << true << placeholder << "listed" << QRect(342, 93, 127, 127) << QSize(800, 600)
        << false << cross;
    // EndBuild ends the build only when the default image does not load either.
    QTest::newRow("end build: the default image stands in")
        << true << false << endBuild << "default" << QRect(358, 93, 95, 127) << QSize(800, 600)
        << false << yellow;
    // Unlike the row without a default and with its own size, this one ends before anything is
    // recorded: the whole entry keeps its earlier values.
    QTest::newRow("end build, fixed pop-up: the build ends before the cell")
        << false << false << endBuild << "earlier" << QRect(1, 2, 3, 4) << QSize(5, 6) << true
        << white;
}

void TestSheetComposer::unloadableFile()
{
    QFETCH(bool, defaultExists);
    QFETCH(bool, fullSizePopup);
    QFETCH(int, unreadable);
    QFETCH(QString, fileName);
    QFETCH(QRect, entry);
    QFETCH(QSize, popup);
    QFETCH(bool, fails);
    QFETCH(QRgb, centre);
    FakeBuildHost host;
    prepare(host, 3);
    const QString missing = m_dir.filePath("gone.png");
    // The bad file sits between two good ones, so the last entry shows whether the build went on
    // past it.
    host.inputs.files[1] = missing;
    host.inputs.sheet.unreadable = UnreadablePictures(unreadable);
    host.cell.fullSizePopup = fullSizePopup;
    // Passed as compose's own argument; the default image that prepare put into the inputs stays
    // the existing one.
    const QString defaultPath = defaultExists ? m_default : m_dir.filePath("nodefault.png");
    MapAreas mapAreas(3, EarlierEntry);
    bool failed = false;
    try {
        compose(host, defaultPath, mapAreas);
    } catch (const UserError &) {
        failed = true;
    }
    QCOMPARE(failed, fails);
    QCOMPARE(host.messages.size(), 1);
    QVERIFY(host.messages.first().startsWith(
        QStringLiteral("File loading problem: %1, ").arg(missing)));
    // The same problem as data, whatever stood in.
    QCOMPARE(host.problems.size(), 1);
    QCOMPARE(host.problems.first().kind, PictureProblem::Kind::Unreadable);
    QCOMPARE(host.problems.first().index, 1);
    QCOMPARE(host.problems.first().path, missing);
    // The text message is made of the path and the same reason that the problem carries as data.
    QVERIFY(host.messages.first().endsWith(host.problems.first().reason));
    const MapArea &record = mapAreas.at(1);
    QCOMPARE(record.fileName,
        fileName == "default"       ? defaultPath
            : fileName == "earlier" ? EarlierEntry.fileName
                                    : missing);
    QCOMPARE(QRect(record.left, record.top, record.width, record.height), entry);
    QCOMPARE(QSize(record.popupWidth, record.popupHeight), popup);
    // The sheet is handed on even in the rows where the build ends with an error.
    QCOMPARE(host.sheets.size(), 1);
    const QImage sheet = host.sheets.first();
    const QRect cell(358, 93, 95, 127); // where the default image goes
    // In the "earlier" row the entry still holds 1, 2, 3 x 4, which is not where the cell lies, so
    // the cell's known place is sampled instead.
    QCOMPARE(sheet.pixel(fileName == "earlier" ? cell.center() : entry.center()), centre);
    // After a failure the third picture is never reached; otherwise it is placed as usual.
    QCOMPARE(mapAreas.at(2).fileName, fails ? EarlierEntry.fileName : m_files.at(2));
}

void TestSheetComposer::cellOptionsAreReadAtEveryCell()
{
    FakeBuildHost host;
    prepare(host, 3);
    host.cell.fullSizePopup = false;
    // The hook runs after each cell with the number placed so far, so a change made at 1 reaches
    // the second picture and not the first.
    host.afterCell = [&](int event) {
        if (event == 1)
            host.cell.popupWidth = 500;
        if (event == 2)
            host.count = 2; // the list shrank: the end test reads its current length
    };
    MapAreas mapAreas(3, EarlierEntry);
    // The build must ask the host anew for options and count at each cell. With values read once
    // at the start, the second pop-up would be 800 wide and the third entry would be overwritten.
    compose(host, m_default, mapAreas);
    QCOMPARE(mapAreas.at(0).popupWidth, 800);
    QCOMPARE(mapAreas.at(1).popupWidth, 500);
    QCOMPARE(mapAreas.at(2).fileName, EarlierEntry.fileName);
    QCOMPARE(host.sheets.size(), 1);
}

void TestSheetComposer::background_data()
{
    QTest::addColumn<bool>("useBackgroundImage");
    QTest::addColumn<QString>("backgroundImage");
    QTest::addColumn<QRgb>("atOrigin");
    QTest::addColumn<QRgb>("atTileRepeat"); // at (400, 300)
    QTest::addColumn<bool>("keepOrientation");
    QTest::newRow("colour") << false << "p0.png" << qRgb(0, 128, 0) << qRgb(0, 128, 0) << false;
    QTest::newRow("tiled picture")
        << true << "tile.png" << qRgb(255, 0, 0) << qRgb(255, 0, 0) << false;
    // A picture that fails to load gives white, not the background colour, and the build reports
    // no message.
    QTest::newRow("picture that does not load: white")
        << true << "gone.png" << qRgb(255, 255, 255) << qRgb(255, 255, 255) << false;
    QTest::newRow("empty picture text: colour")
        << true << "" << qRgb(0, 128, 0) << qRgb(0, 128, 0) << false;
    // Stored 300 x 400 with orientation 6: upright, its bottom left corner is the top left.
    QTest::newRow("tiled picture turned upright")
        << true << "turned-tile.png" << qRgb(255, 0, 0) << qRgb(255, 0, 0) << false;
    // As stored, the tile is 300 wide and its red pixel lies at the bottom left, in row 399. Both
    // samples then meet blue: (400, 0) falls on column 100 of the second tile.
    QTest::newRow("tiled picture kept as stored")
        << true << "turned-tile.png" << qRgb(0, 0, 255) << qRgb(0, 0, 255) << true;
}

void TestSheetComposer::background()
{
    QFETCH(bool, useBackgroundImage);
    QFETCH(QString, backgroundImage);
    QFETCH(bool, keepOrientation);
    QImage tile = filledPicture({ 400, 300 }, Qt::blue);
    // One red pixel marks the tile's origin, so red shows exactly where a tile starts.
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.save(m_dir.filePath("tile.png"));
    QImage turned = filledPicture({ 300, 400 }, Qt::blue);
    // Orientation 6 means a quarter turn clockwise for display, which brings the bottom left pixel
    // to the top left and makes the tile 400 x 300, like tile.png.
    turned.setPixel(0, 399, qRgb(255, 0, 0));
    QVERIFY(writeFileBytes(
        m_dir.filePath("turned-tile.png"), pngWithOrientation(encodedPicture(turned, "PNG"), 6)));

    FakeBuildHost host;
    prepare(host, 1);
    host.inputs.sheet.header.clear();
    host.inputs.sheet.backgroundColor = QColor(0, 128, 0);
    host.inputs.sheet.useBackgroundImage = useBackgroundImage;
    // An empty name must stay empty: filePath would make it the path of the folder, and the row
    // would no longer test an empty text.
    host.inputs.sheet.backgroundImage =
        backgroundImage.isEmpty() ? QString() : m_dir.filePath(backgroundImage);
    if (keepOrientation)
        host.inputs.sheet.orientation = Orientation::AsStored;
    MapAreas mapAreas(1);
    compose(host, m_default, mapAreas);
    QCOMPARE(host.messages, QStringList());
    // value(0) gives a null image when no sheet came, so the size check fails instead of an index
    // running out of range.
    const QImage sheet = host.sheets.value(0);
    // One row without a header: 40 + 137 + 40 = 217.
    QCOMPARE(sheet.size(), QSize(1500, 217));
    QTEST(sheet.pixel(0, 0), "atOrigin");
    // The sheet is lower than the tile's 300 pixels, so the repeat is looked for to the right:
    // column 400 is the first of the second tile.
    QTEST(sheet.pixel(400, 0), "atTileRepeat");
}

void TestSheetComposer::copiesGoIntoFolderWithoutSeparator()
{
    FakeBuildHost host;
    prepare(host, 2);
    QDir(m_dir.path()).mkpath("copies");
    host.cell.copyFiles = true;
    host.cell.destinationFolder = m_dir.filePath("copies"); // typed, no separator at the end
    host.cell.resizeCopies = true;
    // The longer side comes down to 100, so 400 x 300 becomes 100 x 75. The pop-up follows the
    // copy, with 20 added each way: 120 x 95.
    host.cell.copySize = 100;
    // The second file is missing, so the first copy is complete before the build fails.
    host.inputs.files[1] = m_dir.filePath("gone.png");
    MapAreas mapAreas(2);
    QVERIFY_THROWS_EXCEPTION(UserError, compose(host, m_default, mapAreas));
    // The copy is reduced, and its own size is the pop-up's.
    QCOMPARE(mapAreas.at(0).fileName, m_dir.filePath("copies/p0.jpg"));
    QCOMPARE(QSize(mapAreas.at(0).popupWidth, mapAreas.at(0).popupHeight), QSize(120, 95));
    QCOMPARE(QImageReader(mapAreas.at(0).fileName).size(), QSize(100, 75));
    // The default image stood in for the missing file, but the copy still reads the listed
    // file, fails, and ends the build without a copy.
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(fileNamesIn(m_dir.filePath("copies")), QStringList { "p0.jpg" });
}

void TestSheetComposer::copyNeverReplacesReadPicture_data()
{
    QTest::addColumn<QString>("read"); // what the picture is to the build
    QTest::newRow("default image") << "default";
    QTest::newRow("background picture") << "background";
    // p0.png's copy takes p0.jpg, the name of a picture listed after it.
    QTest::newRow("another listed picture") << "listed";
}

// The picture lies in the destination folder under the name of a listed picture's copy.
void TestSheetComposer::copyNeverReplacesReadPicture()
{
    QFETCH(QString, read);
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    // The first listed picture, p0.png, is copied as p0.jpg, which is exactly this path.
    const QString picture = destination.filePath("p0.jpg");
    QVERIFY(writeFileBytes(picture, encodeJpeg(filledPicture(QSize(30, 40), Qt::yellow), 90)));
    // Comparing the bytes at the end also catches a copy that was begun and then broken off.
    const QByteArray before = readFileBytes(picture);
    FakeBuildHost host;
    prepare(host, 1);
    host.cell.copyFiles = true;
    host.cell.destinationFolder = destination.path();
    QString defaultImage = m_default;
    if (read == QLatin1String("background")) {
        host.inputs.sheet.useBackgroundImage = true;
        host.inputs.sheet.backgroundImage = picture;
    } else if (read == QLatin1String("default")) {
        defaultImage = picture;
    } else {
        // Here the picture is listed second, so its file would be overwritten before the build
        // came to read it.
        host.inputs.files.append(picture);
    }
    MapAreas mapAreas(host.inputs.files.size());
    try {
        compose(host, defaultImage, mapAreas);
        QFAIL("the copy was written");
    } catch (const UserError &error) {
        QVERIFY2(error.text().contains("would replace " + picture), qPrintable(error.text()));
    }
    QCOMPARE(readFileBytes(picture), before);
    // The refusal must also leave no other file behind, neither a copy under another name nor a
    // partial one.
    QCOMPARE(fileNamesIn(destination.path()), QStringList { "p0.jpg" });
}

void TestSheetComposer::series_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("heights");
    QTest::newRow("no limit: one sheet") << 0 << QList<int> { 539 };
    // 8, 8 and 4 pictures take one row each, so all three sheets are 88 + 137 + 40 = 265 high.
    QTest::newRow("whole rows") << 8 << QList<int> { 265, 265, 265 };
    // Ten pictures need two rows, the second with only two in it: 88 + 2 * 137 + 40 = 402. The
    // second sheet starts a new row with picture 11 instead of filling up the gap.
    QTest::newRow("a limit that cuts a row") << 10 << QList<int> { 402, 402 };
}

// Each sheet is handed on as it completes; numbers and list order run on across the sheets,
// and every area is placed on its own sheet.
void TestSheetComposer::series()
{
    QFETCH(int, limit);
    QFETCH(QList<int>, heights);
    // The same pictures on a single sheet are the reference for the thumbnails of the series.
    FakeBuildHost whole;
    prepare(whole, 20);
    MapAreas wholeAreas(20);
    compose(whole, m_default, wholeAreas);

    FakeBuildHost host;
    prepare(host, 20);
    host.inputs.sheet.perSheet = limit;
    MapAreas mapAreas(20);
    compose(host, m_default, mapAreas);

    QList<int> actualHeights;
    QList<int> expectedIndexes;
    QList<bool> expectedLast;
    for (const QImage &sheet : host.sheets)
        actualHeights << sheet.height();
    for (int i = 0; i < heights.size(); ++i) {
        expectedIndexes << i;
        // Only the final sheet carries the last flag; in the row without a limit that is the first
        // sheet as well.
        expectedLast << (i + 1 == heights.size());
    }
    QCOMPARE(actualHeights, heights);
    QCOMPARE(host.sheetIndexes, expectedIndexes);
    QCOMPARE(host.lastFlags, expectedLast);
    QCOMPARE(host.cellsPlaced, 20);

    // A limit of 0 puts all 20 pictures on sheet 0, which keeps the divisions below valid.
    const int perSheet = limit > 0 ? limit : 20;
    for (int i = 0; i < 20; ++i) {
        const MapArea &entry = mapAreas.at(i);
        QCOMPARE(entry.sheet, i / perSheet);
        QCOMPARE(entry.fileName, m_files.at(i));
        // Where the picture would stand as the first of a list of its sheet's pictures.
        const SheetGeometry geometry = sheetGeometry(host.inputs.sheet, perSheet);
        // Places start over on each sheet: with a limit of 8, picture 9 (index 9) is on sheet 1 at
        // place 9 % 8 = 1.
        QCOMPARE(QPoint(entry.left, entry.top),
            geometry.thumbnailPosition(i % perSheet, QSize(entry.width, entry.height)));
        // The thumbnail, number and all, is the one the single sheet shows.
        const MapArea &single = wholeAreas.at(i);
        const QRect area(entry.left, entry.top, entry.width, entry.height);
        const QRect singleArea(single.left, single.top, single.width, single.height);
        // The pixels include the drawn number, so this fails if numbering starts again at 1 on the
        // second sheet.
        QCOMPARE(host.sheets.at(entry.sheet).copy(area), whole.sheets.first().copy(singleArea));
    }
}

// A stop at the row that starts the second sheet hands on nothing more and ends the build.
void TestSheetComposer::stopBetweenSheets()
{
    FakeBuildHost host;
    prepare(host, 20);
    host.inputs.sheet.perSheet = 8;
    // The eighth picture completes the first sheet, so the stop falls exactly between two sheets.
    host.afterCell = [&host](int placed) { host.abort = placed == 8; };
    MapAreas mapAreas(20);
    compose(host, m_default, mapAreas);
    QCOMPARE(host.cellsPlaced, 8);
    // The first sheet has all eight pictures by then, yet the stop keeps it back too.
    QCOMPARE(host.sheets.size(), 0);
    QVERIFY(host.messages.contains(QStringLiteral("Operation aborted")));
}

void TestSheetComposer::captions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("captionTemplate");
    QTest::addColumn<QString>("caption"); // of the first picture; "DATE" stands for its time
    // The height without captions is 265 for one row; each caption line adds 17 pixels. This mode
    // shows the name without its extension.
    QTest::newRow("none") << int(CaptionMode::None) << 265 << QString() << QString();
    QTest::newRow("name") << int(CaptionMode::Name) << 282 << QString() << QStringLiteral("p0");
    // Two lines, so 265 + 2 * 17 = 299. In the area's caption the lines are joined by a comma and
    // a space.
    QTest::newRow("name and date")
        << int(CaptionMode::NameAndDate) << 299 << QString() << QStringLiteral("p0, DATE");
    // Every line of the template has its room, whether or not a picture fills it.
    QTest::newRow("template of three lines, one empty")
        << int(CaptionMode::Template) << 316 << QStringLiteral("#{number} {name}\n{camera}\n{size}")
        << QStringLiteral("#1 p0.png, 400 \u00D7 300");
    // A doubled brace stands for one literal brace: the outer pairs become { and }, and {ext}
    // between them becomes png.
    QTest::newRow("template of literal braces")
        << int(CaptionMode::Template) << 282 << QStringLiteral("{{{ext}}}")
        << QStringLiteral("{png}");
}

// The caption is drawn in the band under the square; the area covers the thumbnail only.
void TestSheetComposer::captions()
{
    QFETCH(int, mode);
    QFETCH(QString, captionTemplate);
    QFETCH(QString, caption);
    FakeBuildHost host;
    prepare(host, 3);
    host.inputs.sheet.captions = CaptionMode(mode);
    host.inputs.sheet.captionTemplate = captionTemplate;
    MapAreas mapAreas(3);
    compose(host, m_default, mapAreas);
    QCOMPARE(host.sheets.size(), 1);
    const QImage sheet = host.sheets.first();
    QTEST(sheet.height(), "height");
    const MapArea &entry = mapAreas.first();
    QCOMPARE(QPoint(entry.left, entry.top), QPoint(205, 109));
    QCOMPARE(QSize(entry.width, entry.height), QSize(127, 95));
    const QString date =
        QFileInfo(m_files.first()).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The date is taken from the file itself, as the pictures are written when the tests run. An
    // empty line, such as {camera} for a plain PNG, leaves no stray comma in the caption.
    QCOMPARE(entry.caption, QString(caption).replace(QStringLiteral("DATE"), date));
    // The band lies under the cell's square: from 88 + 137 down.
    const int band = sheet.height() - 265;
    // The height beyond 265 is the caption band. Without captions it is 0, inkIn visits no pixel,
    // and both sides of the check are false.
    const int ink = inkIn(sheet, QRect(200, 225, 137, band), qRgb(255, 255, 255));
    QCOMPARE(ink > 0, band > 0);
}

// A template that is not one is refused before anything is drawn, with the reason.
void TestSheetComposer::badCaptionTemplate()
{
    SheetOptions options = defaultSheetOptions();
    options.captions = CaptionMode::Template;
    options.captionTemplate = QStringLiteral("{stem} {shutterspeed}");
    QVERIFY(sheetProblem(options, 3).contains(QStringLiteral("{shutterspeed}")));
    options.captionTemplate = QStringLiteral("{stem}\n{date}");
    // An empty text means the sheet has no problem; known fields pass, also over two lines.
    QCOMPARE(sheetProblem(options, 3), QString());
}

// Filled, every thumbnail takes the square's inside whole, whatever its shape, and its area is
// that square; the pop-up keeps the picture's own size. Outlined numbers add dark pixels around
// the white ones and change nothing else.
void TestSheetComposer::fillAndOutline()
{
    QTemporaryDir dir;
    // Three times as high as wide: fitted it is only 42 pixels wide (127 / 3), so fitting and
    // filling differ clearly.
    const QString tall =
        writeFilledPng(dir.filePath(QStringLiteral("tall.png")), { 300, 900 }, Qt::red);
    const auto build = [&](ThumbnailFit fit, NumberStyle numbers, MapAreas &mapAreas) {
        FakeBuildHost host;
        prepare(host, 2);
        host.inputs.files = QStringList { m_files.first(), tall };
        host.inputs.sheet.fit = fit;
        host.inputs.sheet.numberStyle = numbers;
        mapAreas = MapAreas(2);
        compose(host, m_default, mapAreas);
        return host.sheets.value(0);
    };
    MapAreas fitted;
    MapAreas filled;
    MapAreas outlined;
    const QImage fitSheet = build(ThumbnailFit::Fit, NumberStyle::Plain, fitted);
    const QImage fillSheet = build(ThumbnailFit::Fill, NumberStyle::Plain, filled);
    const QImage outlineSheet = build(ThumbnailFit::Fill, NumberStyle::Outline, outlined);
    // The fitted reference: if this sheet filled its square too, the comparison of pixels below
    // would prove nothing.
    QCOMPARE(QSize(fitted[1].width, fitted[1].height), QSize(42, 127));
    for (const MapArea &area : filled) {
        QCOMPARE(QSize(area.width, area.height), QSize(127, 127));
        QCOMPARE(area.top, 88 + 5);
    }
    // Both squares start at their cell's left edge plus 5: 200 + 5 and 337 + 5. Neither picture is
    // moved in to be centred.
    QCOMPARE(QPoint(filled[0].left, filled[1].left), QPoint(205, 342));
    // 300 x 900 plus 20 each way, so filling the square leaves the pop-up's proportions alone.
    QCOMPARE(QSize(filled[1].popupWidth, filled[1].popupHeight), QSize(320, 920));
    // The tall picture, red through and through, fills its square but for the frame.
    QCOMPARE(fillSheet.pixel(filled[1].left + 2, filled[1].top + 2), qRgb(255, 0, 0));
    // Checked near both sides, inside the frame, which runs along column 126.
    QCOMPARE(fillSheet.pixel(filled[1].left + 124, filled[1].top + 2), qRgb(255, 0, 0));
    // The fitted picture starts some 42 pixels further right, so the background shows at this
    // spot.
    QVERIFY(fitSheet.pixel(filled[1].left + 2, filled[1].top + 2) != qRgb(255, 0, 0));
    // The number's corner: dark outline pixels appear, the rest of the sheet is the same.
    int darker = 0;
    int elsewhere = 0;
    for (int y = 0; y < fillSheet.height(); ++y)
        for (int x = 0; x < fillSheet.width(); ++x) {
            // The two sheets differ in number style alone, so each pixel that is not equal comes
            // from the outline.
            if (fillSheet.pixel(x, y) == outlineSheet.pixel(x, y))
                continue;
            // The lower left corner of the 127-pixel square, its last 37 rows, with room for the
            // number and its outline.
            const QRect number(filled[0].left, filled[0].top + 90, 30, 37);
            const QRect number2(filled[1].left, filled[1].top + 90, 30, 37);
            if (number.contains(x, y) || number2.contains(x, y))
                darker += qGray(outlineSheet.pixel(x, y)) < qGray(fillSheet.pixel(x, y));
            else
                ++elsewhere;
        }
    // The outline must darken a fair number of pixels, so a stray one or two do not pass for it.
    QVERIFY(darker > 10);
    QCOMPARE(elsewhere, 0);
}

void TestSheetComposer::elidedInMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("head"); // the start kept; the whole text when it fits
    QTest::addColumn<QString>("tail");
    QTest::newRow("fits") << "IMG_0001" << 500 << "IMG_0001"
                          << "IMG_0001";
    QTest::newRow("long name") << "Holiday in the mountains, day 12, evening" << 120 << "Hol"
                               << "ing";
    // One pixel has no room even for the ellipsis, so the result is empty and not a text that is
    // too wide.
    QTest::newRow("one character wide") << "IMG_0001" << 1 << ""
                                        << "";
}

// The start and the end are kept, the middle gives way to an ellipsis, and the result fits.
void TestSheetComposer::elidedInMiddle()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFont font(QStringLiteral("Lucida Sans"));
    font.setPixelSize(13);
    // The leading :: is needed, as this slot has the same name and would hide the function under
    // test.
    const QString elided = ::elidedInMiddle(text, font, width);
    // Holds for every row, whatever was cut: the ellipsis counts towards the width as well.
    QVERIFY2(textWidth(elided, font) <= width, qPrintable(elided));
    if (head.isEmpty())
        QVERIFY2(elided.isEmpty(), qPrintable(elided));
    else
        QVERIFY2(elided.startsWith(head) && elided.endsWith(tail), qPrintable(elided));
    // Three outcomes are told apart by head: empty when nothing fits, the whole text when it is
    // unchanged, and otherwise the start of a shortened text.
    if (head == text) {
        QCOMPARE(elided, text);
    } else if (!head.isEmpty()) {
        QVERIFY(elided.contains(QChar(0x2026)));
        // The ends share what fits: neither is cut to nothing while the other runs on.
        const QStringList ends = elided.split(QChar(0x2026));
        // Exactly two parts means exactly one ellipsis.
        QCOMPARE(ends.size(), 2);
        QVERIFY(std::abs(ends.at(0).size() - ends.at(1).size()) <= 1);
        // What is left on either side must come from the text's own ends, unchanged.
        QVERIFY(text.startsWith(ends.at(0)) && text.endsWith(ends.at(1)));
    }
}

// Drawing text and measuring fonts need a QGuiApplication, which this macro sets up; the guiless
// variant would not do.
QTEST_MAIN(TestSheetComposer)
#include "tst_sheetcomposer.moc"
