/*
 * Tests the HTML page that makes a sheet's thumbnails clickable: its exact bytes, its links, the
 * names of page and sheet files, and how it is written to disk. Most tests are table-driven, with
 * a _data slot supplying rows that the test of the same name fetches by column. Content tests pass
 * the output of mapPageBytes through pageItems and address lines by position: 1 holds the margin,
 * 2 the picture, and the areas start at 5. A page without areas has six items, and each area adds
 * one. The write tests use a temporary folder and compare the file with mapPageBytes or with the
 * page that was there before.
 */
#include "output/mappage.h"
#include "output/sheetwriter.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/filesizelimit.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Qt Test runs the private slots in declaration order and calls name_data before name, so the two
// names must stay in step.
class TestMapPage : public QObject
{
    Q_OBJECT

private slots:
    void wholePage();
    void areaLink_data();
    void areaLink();
    void marginLeft_data();
    void marginLeft();
    void sheetNameInPictureLine_data();
    void sheetNameInPictureLine();
    void pagePath_data();
    void pagePath();
    void writeReplacesEarlierPage();
    void failedWriteKeepsEarlierPage_data();
    void failedWriteKeepsEarlierPage();
    void seriesPaths_data();
    void seriesPaths();
    void seriesPage_data();
    void seriesPage();
    void captionNamesArea();
};

namespace {

// Three levels below the root, so a link to /srv/x.jpg needs exactly three steps up.
const QString SheetFolder = QStringLiteral("/home/ann/Out");

// Decodes a page of little-endian UTF-16 after its two-byte mark. Without the mark the result is
// empty, so pageItems returns no items and the tests' size checks fail.
QString pageText(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xff\xfe"))
        return QString();
    const QByteArray body = bytes.mid(2);
    return QString::fromUtf16(
        reinterpret_cast<const char16_t *>(body.constData()), body.size() / 2);
}

// The items of the page: every one ends with CR LF.
QStringList pageItems(const QByteArray &bytes)
{
    QStringList items = pageText(bytes).split(QStringLiteral("\r\n"));
    // The split leaves an empty string behind the last CR LF; it is no item and would put the
    // counts off by one.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// Leaves caption and sheet at their defaults; tests that need them set them afterwards.
MapArea rec(
    int left, int top, int width, int height, const QString &fileName, int popWidth, int popHeight)
{
    return MapArea { left, top, width, height, fileName, popWidth, popHeight };
}

} // namespace

void TestMapPage::wholePage()
{
    // A placed thumbnail in a sub-folder, one in a sibling folder whose name needs escaping in
    // both attributes, and one a stopped build did not reach.
    const MapAreas recs = {
        rec(210, 52, 168, 112, SheetFolder + QStringLiteral("/trip/Beach.JPG"), 820, 620),
        rec(388, 52, 168, 112, QStringLiteral("/home/ann/Pics/Tom's & Ann's.jpg"), 800, 600),
        MapArea {},
    };
    const QByteArray expected = readFileBytes(QFINDTESTDATA("fixtures/small_index.html"));
    // Stops here if the fixture could not be read, before an empty expectation is compared with
    // the page.
    QVERIFY(!expected.isEmpty());
    const QByteArray actual = mapPageBytes(SheetFolder + QStringLiteral("/sheet.jpg"), 1501, recs);
    // The page is UTF-16, so a failed byte comparison is hard to read; the decoded text is printed
    // first.
    if (actual != expected)
        qInfo().noquote() << "got:" << pageText(actual);
    QCOMPARE(actual, expected);
}

void TestMapPage::areaLink_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    // It differs from the title only where a character is special inside a JavaScript string, as
    // in the apostrophe row: the argument stands in single quotes, so a bare apostrophe would end
    // it early.
    QTest::addColumn<QString>("argument"); // NewWindow's first argument as the page holds it

    const QString out = SheetFolder + u'/';
    QTest::newRow("same folder") << out + "IMG01.JPG"
                                 << "IMG01.JPG"
                                 << "IMG01.JPG";
    QTest::newRow("sub-folder keeps case") << out + "Trip/Day 2/Beach.JPG"
                                           << "Trip/Day 2/Beach.JPG"
                                           << "Trip/Day 2/Beach.JPG";
    QTest::newRow("sibling folder") << "/home/ann/Pics/a.jpg"
                                    << "../Pics/a.jpg"
                                    << "../Pics/a.jpg";
    QTest::newRow("up to the root") << "/srv/x.jpg"
                                    << "../../../srv/x.jpg"
                                    << "../../../srv/x.jpg";
    // Folders must be compared segment by segment: /home/ann/Out is a textual prefix of
    // /home/ann/Outer, but not its parent.
    QTest::newRow("shared prefix is not a shared folder") << "/home/ann/Outer/x.jpg"
                                                          << "../Outer/x.jpg"
                                                          << "../Outer/x.jpg";
    QTest::newRow("dot-dot in the name is resolved") << out + "trip/../a.jpg"
                                                     << "a.jpg"
                                                     << "a.jpg";
    QTest::newRow("blanks stay") << out + "my  photo.jpg"
                                 << "my  photo.jpg"
                                 << "my  photo.jpg";
    QTest::newRow("apostrophe") << out + "Tom's.jpg"
                                << "Tom's.jpg"
                                << "Tom\\'s.jpg";
    QTest::newRow("ampersand and quotes") << out + "a&\"b\"<c>.jpg"
                                          << "a&amp;&quot;b&quot;&lt;c&gt;.jpg"
                                          << "a&amp;&quot;b&quot;&lt;c&gt;.jpg";
    // Left bare in a link, # would start the fragment, ? the query and % an escape, and the
    // browser would ask for another file.
    QTest::newRow("hash, question mark, percent") << out + "#1 what?100%.jpg"
                                                  << "%231 what%3F100%25.jpg"
                                                  << "%231 what%3F100%25.jpg";
    // Browsers read a backslash in a link as a slash, so it has to be encoded to stay part of the
    // name.
    QTest::newRow("backslash is no separator here") << out + "a\\b.jpg"
                                                    << "a%5Cb.jpg"
                                                    << "a%5Cb.jpg";
    // A colon in the first segment of a relative link can be taken for the end of a scheme, as in
    // c:d/x.jpg. The ./ in front prevents that; behind trip/ or ../ the colon is harmless and
    // nothing is added.
    QTest::newRow("colon in first segment") << out + "12:30.jpg"
                                            << "./12:30.jpg"
                                            << "./12:30.jpg";
    QTest::newRow("colon in sub-folder") << out + "c:d/x.jpg"
                                         << "./c:d/x.jpg"
                                         << "./c:d/x.jpg";
    QTest::newRow("colon after the first segment") << out + "trip/12:30.jpg"
                                                   << "trip/12:30.jpg"
                                                   << "trip/12:30.jpg";
    QTest::newRow("colon behind dot-dot") << "/home/ann/a:b.jpg"
                                          << "../a:b.jpg"
                                          << "../a:b.jpg";
    QTest::newRow("non-Latin names")
        << out + QString::fromUtf8("Фото/東京 写真.JPG") << QString::fromUtf8("Фото/東京 写真.JPG")
        << QString::fromUtf8("Фото/東京 写真.JPG");
    // Browsers strip blanks from both ends of a link. In front, ./ shields the blank; at the end
    // it becomes %20, while blanks inside a name stay as they are.
    QTest::newRow("leading blank") << out + " a.jpg"
                                   << "./ a.jpg"
                                   << "./ a.jpg";
    QTest::newRow("trailing blank") << out + "a.jpg "
                                    << "a.jpg%20"
                                    << "a.jpg%20";
    // A clip opens in the pop-up as a picture does: the browser plays the file it opens.
    QTest::newRow("clip") << out + "Trip/walk #1.mp4"
                          << "Trip/walk %231.mp4"
                          << "Trip/walk %231.mp4";
    QTest::newRow("clip's copy") << "/home/ann/Web/IMG_0001.MOV"
                                 << "../Web/IMG_0001.MOV"
                                 << "../Web/IMG_0001.MOV";
    // An empty file name must give an empty link, not a path worked out from nothing; the area
    // itself is still written.
    QTest::newRow("unreached cell") << QString() << QString() << QString();
}

void TestMapPage::areaLink()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(QString, argument);

    const MapAreas recs = { rec(1, 2, 3, 4, fileName, 5, 6) };
    const QStringList items =
        pageItems(mapPageBytes(SheetFolder + QStringLiteral("/sheet.jpg"), 100, recs));
    QCOMPARE(items.size(), 7);
    // Left 1, top 2, width 3 and height 4 become the corners 1,2 and 4,6, since 1+3=4 and 2+4=6.
    // Both texts go into a single arg call, which fills the marks in one pass, so that %23 inside
    // a title is not taken for a mark.
    QCOMPARE(items.at(5),
        QStringLiteral("<area shape=\"rect\" coords=\"1,2,4,6\" title=\"%1\" "
                       "onclick=\"NewWindow('%2','5','6')\"/>")
            .arg(title, argument));
}

void TestMapPage::marginLeft_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("margin");
    QTest::newRow("even") << 1500 << "margin-left:-750px;";
    // Half the width in whole pixels: 1501 / 2 gives 750, the same as for 1500. A width of 1 gives
    // 0, and the minus sign stays.
    QTest::newRow("odd rounds down") << 1501 << "margin-left:-750px;";
    QTest::newRow("one pixel") << 1 << "margin-left:-0px;";
}

void TestMapPage::marginLeft()
{
    QFETCH(int, width);
    QFETCH(QString, margin);

    const QStringList items = pageItems(mapPageBytes(QStringLiteral("/a/s.jpg"), width, {}));
    QCOMPARE(items.size(), 6);
    QVERIFY2(items.at(1).contains(margin), qPrintable(items.at(1)));
    // The picture line keeps the full width; only the margin is halved.
    QVERIFY(items.at(2).contains(QStringLiteral(" width=\"%1\"  alt=").arg(width)));
}

void TestMapPage::sheetNameInPictureLine_data()
{
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<QString>("src");
    QTest::newRow("folder left out") << "/a/b/Sheet 1.jpg"
                                     << "Sheet 1.jpg";
    QTest::newRow("ampersand") << "/a/R&D.jpg"
                               << "R&amp;D.jpg";
    QTest::newRow("hash") << "/a/#2.jpg"
                          << "%232.jpg";
    // The % becomes %25 and the 2 follows it, giving x%252.jpg. Text like this looks like a mark
    // of QString::arg, so the page builder must not run a later arg over it.
    QTest::newRow("percent digits are no placeholder") << "/a/x%2.jpg"
                                                       << "x%252.jpg";
}

void TestMapPage::sheetNameInPictureLine()
{
    QFETCH(QString, imagePath);
    QFETCH(QString, src);

    const QStringList items = pageItems(mapPageBytes(imagePath, 640, {}));
    QCOMPARE(items.size(), 6);
    QCOMPARE(items.at(2),
        QStringLiteral("<div style=\"text-align: center\"><img src=\"%1\" width=\"640\"  "
                       "alt=\"Vistrel\" usemap=\"#magic\" border=\"0\" /></div>")
            .arg(src));
}

void TestMapPage::pagePath_data()
{
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<QString>("pagePath");
    QTest::newRow("one extension") << "/x/sheet.jpg"
                                   << "/x/sheet_index.html";
    QTest::newRow("last extension only") << "/x/my.sheet.jpg"
                                         << "/x/my.sheet_index.html";
    QTest::newRow("no extension") << "/x/sheet"
                                  << "/x/sheet_index.html";
    // The last dot counts only within the file name; cutting at the last dot of the whole path
    // would leave /x.
    QTest::newRow("dot in the folder only") << "/x.y/sheet"
                                            << "/x.y/sheet_index.html";
    QTest::newRow("upper-case extension") << "/x/Sheet.JPEG"
                                          << "/x/Sheet_index.html";
}

void TestMapPage::pagePath()
{
    QFETCH(QString, imagePath);
    QFETCH(QString, pagePath);
    QCOMPARE(mapPagePath(imagePath), pagePath);
}

void TestMapPage::writeReplacesEarlierPage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("sheet.jpg"));
    const MapAreas first = { rec(0, 0, 10, 10, dir.filePath(QStringLiteral("a.jpg")), 1, 1) };
    const MapAreas second = { rec(0, 0, 20, 20, dir.filePath(QStringLiteral("b.jpg")), 2, 2) };

    // The sheet image itself is never created: writeMapPage needs only its path, from which it
    // derives the page's name and the links.
    QCOMPARE(writeMapPage(image, 300, first), dir.filePath(QStringLiteral("sheet_index.html")));
    const QString page = writeMapPage(image, 400, second);
    QCOMPARE(readFileBytes(page), mapPageBytes(image, 400, second));
    // The page is the only file left, so replacing it leaves no temporary file behind.
    QCOMPARE(fileNamesIn(dir.path()), QStringList { QStringLiteral("sheet_index.html") });
}

void TestMapPage::failedWriteKeepsEarlierPage_data()
{
    QTest::addColumn<bool>("fileSizeLimited");
    QTest::newRow("folder gone") << false;
    QTest::newRow("disk full mid-write") << true;
}

// Makes the second write fail in one of two ways, then checks the error message and that the first
// page is still there byte for byte.
void TestMapPage::failedWriteKeepsEarlierPage()
{
    QFETCH(bool, fileSizeLimited);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString image = dir.filePath(QStringLiteral("sheet.jpg"));
    const QString page = dir.filePath(QStringLiteral("sheet_index.html"));
    writeMapPage(image, 100, {});
    const QByteArray earlier = readFileBytes(page);

    // One such area line takes over 200 bytes in UTF-16, so 200 of them go far past the limit of
    // 100 bytes above the earlier page's size, and the write breaks off midway.
    MapAreas many(200, rec(1, 1, 1, 1, dir.filePath(QStringLiteral("long-enough-name.jpg")), 1, 1));
    // Optional, because only one row needs the limit, and because it may start only after the
    // earlier page is written and measured.
    std::optional<FileSizeLimit> fullDisk;
    if (fileSizeLimited) {
        fullDisk.emplace(earlier.size() + 100);
        QVERIFY(fullDisk->applied());
    } else {
        // The folder gone is never created, so the page cannot be opened for writing there.
        image = dir.filePath(QStringLiteral("gone/sheet.jpg"));
    }
    // Stays empty if nothing is thrown, and the startsWith check below then fails.
    QString message;
    try {
        writeMapPage(image, 100, many);
    } catch (const UserError &error) {
        message = error.text();
    }
    // The limit is lifted before the checks, so that they run under normal conditions.
    if (fullDisk)
        QVERIFY(fullDisk->restore());

    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1").arg(dir.path())),
        qPrintable(message));
    QVERIFY2(!message.endsWith(QStringLiteral("\". ")), qPrintable(message)); // a reason is given
    QCOMPARE(readFileBytes(page), earlier);
    // A half-written file left beside the page would show up here.
    QCOMPARE(fileNamesIn(dir.path()), QStringList { QStringLiteral("sheet_index.html") });
}

void TestMapPage::seriesPaths_data()
{
    QTest::addColumn<QString>("imagePath");
    // Counts from 0, while the number in the file name counts from 1: index 11 gives sheet-12, and
    // index 0 adds no number.
    QTest::addColumn<int>("sheetIndex");
    QTest::addColumn<QString>("sheetPath");
    QTest::addColumn<QString>("pagePath");
    QTest::addColumn<QString>("hidpiPath"); // the sheet's copy at twice the size
    QTest::newRow("the first keeps its name") << "/x/sheet.jpg" << 0 << "/x/sheet.jpg"
                                              << "/x/sheet_index.html" << "/x/sheet@2x.jpg";
    QTest::newRow("the second") << "/x/sheet.jpg" << 1 << "/x/sheet-2.jpg"
                                << "/x/sheet-2_index.html" << "/x/sheet-2@2x.jpg";
    QTest::newRow("before the last extension") << "/x/my.sheet.jpg" << 1 << "/x/my.sheet-2.jpg"
                                               << "/x/my.sheet-2_index.html"
                                               << "/x/my.sheet-2@2x.jpg";
    QTest::newRow("no extension, dot in the folder") << "/x.y/sheet" << 11 << "/x.y/sheet-12"
                                                     << "/x.y/sheet-12_index.html"
                                                     << "/x.y/sheet-12@2x";
    // The copy is a JPEG whatever the sheet is; a JPEG sheet's own extension stays.
    QTest::newRow("PNG sheet") << "/x/sheet.PNG" << 1 << "/x/sheet-2.PNG"
                               << "/x/sheet-2_index.html" << "/x/sheet-2@2x.jpg";
    QTest::newRow("JPEG sheet's own extension") << "/x/sheet.jpeg" << 0 << "/x/sheet.jpeg"
                                                << "/x/sheet_index.html" << "/x/sheet@2x.jpeg";
}

void TestMapPage::seriesPaths()
{
    QFETCH(QString, imagePath);
    QFETCH(int, sheetIndex);
    QFETCH(QString, sheetPath);
    QFETCH(QString, pagePath);
    QCOMPARE(seriesSheetPath(imagePath, sheetIndex), sheetPath);
    QTEST(hidpiSheetPath(seriesSheetPath(imagePath, sheetIndex)), "hidpiPath");
    QCOMPARE(mapPagePath(seriesSheetPath(imagePath, sheetIndex)), pagePath);
}

void TestMapPage::seriesPage_data()
{
    QTest::addColumn<int>("sheetIndex");
    QTest::addColumn<QString>("links");
    // The first page has no Previous link and the last no Next. Links lead to pages, not sheets,
    // and page 1 carries no number, so the middle page points back to sheet_index.html.
    QTest::newRow("first") << 0 << "Sheet 1 of 3 | <a href=\"sheet-2_index.html\">Next &gt;</a>";
    QTest::newRow("middle") << 1
                            << "<a href=\"sheet_index.html\">&lt; Previous</a> | Sheet 2 of 3 | "
                               "<a href=\"sheet-3_index.html\">Next &gt;</a>";
    QTest::newRow("last") << 2 << "<a href=\"sheet-2_index.html\">&lt; Previous</a> | Sheet 3 of 3";
}

// A page of a series is the single sheet's page with one line of links under the sheet, and
// only its own sheet's areas.
void TestMapPage::seriesPage()
{
    QFETCH(int, sheetIndex);
    QFETCH(QString, links);
    MapAreas recs;
    for (int i = 0; i < 6; ++i) {
        recs.append(rec(10 * i, 20, 5, 5, SheetFolder + QStringLiteral("/p%1.jpg").arg(i), 8, 9));
        // Integer division puts two areas on each sheet: i = 0 and 1 on sheet 0, 2 and 3 on sheet
        // 1, 4 and 5 on sheet 2.
        recs.last().sheet = i / 2;
    }
    const QString sheetPath =
        seriesSheetPath(SheetFolder + QStringLiteral("/sheet.jpg"), sheetIndex);
    // The 3 is the number of sheets, and 700 the distance in pixels from the top at which the line
    // of links is placed.
    const QStringList series = pageItems(mapPageBytes(
        sheetPath, 300, sheetMapAreas(recs, sheetIndex), SeriesLinks { sheetIndex, 3, 700 }));
    // Picks the areas by hand instead of through sheetMapAreas, so that function is checked
    // against an independent result.
    MapAreas own;
    for (const MapArea &area : recs)
        if (area.sheet == sheetIndex) {
            own.append(area);
            own.last().sheet = 0; // as a single sheet's areas are
        }
    QStringList single = pageItems(mapPageBytes(sheetPath, 300, own));
    QCOMPARE(series.size(), single.size() + 1);
    QCOMPARE(series.at(3),
        QStringLiteral("<div style=\"position:absolute;left:0;right:0;top:700px;"
                       "text-align:center\">%1</div>")
            .arg(links));
    // With the links line copied into the single page at the same position, the two lists must
    // agree in every other line.
    single.insert(3, series.at(3));
    QCOMPARE(series, single);
}

void TestMapPage::captionNamesArea()
{
    MapAreas recs = { rec(1, 2, 3, 4, SheetFolder + QStringLiteral("/a.jpg"), 5, 6) };
    recs.first().caption = QStringLiteral("Tom & \"Ann\", 2024-05-01 14:30");
    const QStringList items =
        pageItems(mapPageBytes(SheetFolder + QStringLiteral("/sheet.jpg"), 100, recs));
    // The caption replaces the path in title and also adds an alt, which areas without a caption
    // do not have. It is escaped for HTML, and the link still names the file.
    QCOMPARE(items.at(5),
        QStringLiteral("<area shape=\"rect\" coords=\"1,2,4,6\" "
                       "title=\"Tom &amp; &quot;Ann&quot;, 2024-05-01 14:30\" "
                       "alt=\"Tom &amp; &quot;Ann&quot;, 2024-05-01 14:30\" "
                       "onclick=\"NewWindow('a.jpg','5','6')\"/>"));
}

QTEST_GUILESS_MAIN(TestMapPage)
#include "tst_mappage.moc"
