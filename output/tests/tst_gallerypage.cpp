/*
 * Checks the gallery page as the exact HTML it produces: links, escaping, cell sprites, numbering,
 * the width of the narrow layout and the double-size sheet. Tests either fill a GalleryPage by
 * hand, to fix one value at a time, or have galleryPageFor derive it from map areas. pageText then
 * turns the page into a string, which is searched for literal markup. One test compares the whole
 * page with a stored file instead. Because the expected strings include attribute order and
 * percentages to four decimals, a harmless-looking change to the markup has to be made here too.
 */
#include "output/gallerypage.h"
#include "output/pagestyle.h"
#include "output/sheetwriter.h"
#include "testsupport/filebytes.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

// Qt Test runs the private slots in the order declared. A slot named like another with _data added
// fills that one's table, and the test then runs once for each row.
class TestGalleryPage : public QObject
{
    Q_OBJECT

private slots:
    void link_data();
    void link();
    void areasFromTheSheet();
    void textIsEscaped_data();
    void textIsEscaped();
    void pageLinksOnlyInASeries();
    void wholePageWithoutClips();
    void clipLinks_data();
    void clipLinks();
    void cellSprites_data();
    void cellSprites();
    void numbersOfASeries_data();
    void numbersOfASeries();
    void narrowLayoutWidth_data();
    void narrowLayoutWidth();
    void hidpiSheet_data();
    void hidpiSheet();
};

namespace {

// An absolute folder two levels below the root, which the expected links rely on: "/home/ann/Pics"
// is one step up from it, while "/media" shares nothing with it but the root.
const QString PageFolder = QStringLiteral("/home/ann/Out");

// The page decoded strictly: bytes that are not valid UTF-8 give a null string, so a search for
// expected markup fails instead of matching text with replacement characters.
QString pageText(const GalleryPage &page)
{
    const QByteArray bytes = galleryPageBytes(page);
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    // Storing the result in a QString is what runs the decoder, which works lazily. hasError has
    // nothing to report before that, so it has to be asked afterwards.
    const QString text = fromUtf8(bytes);
    return fromUtf8.hasError() ? QString() : text;
}

} // namespace

// The rows cover two matters: which characters of a name are percent-encoded, and which form the
// path takes, namely relative to the page's folder, a file URL or left relative.
void TestGalleryPage::link_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    const QString out = PageFolder + u'/';
    QTest::newRow("beside the page") << out + "a.jpg"
                                     << "a.jpg";
    QTest::newRow("blanks") << out + " a b .jpg"
                            << "%20a%20b%20.jpg";
    QTest::newRow("characters with a meaning in URLs") << out + "Tom's #1 & co?.jpg"
                                                       << "Tom%27s%20%231%20%26%20co%3F.jpg";
    QTest::newRow("percent") << out + "100%.jpg"
                             << "100%25.jpg";
    // A relative link whose first segment holds a colon is parsed as a scheme, here "c:", so the
    // colon has to be encoded.
    QTest::newRow("colon that would read as a scheme") << out + "c:a.jpg"
                                                       << "c%3Aa.jpg";
    QTest::newRow("non-ASCII as UTF-8")
        << out + QStringLiteral("Café ü.jpg") << "Caf%C3%A9%20%C3%BC.jpg";
    // Browsers read a plain backslash in such a URL as a slash, which would turn the name into a
    // folder "a" and a file "b.jpg".
    QTest::newRow("backslash is part of the name") << out + "a\\b.jpg"
                                                   << "a%5Cb.jpg";
    QTest::newRow("sub-folder") << out + "Trip 1/x.JPG"
                                << "Trip%201/x.JPG";
    QTest::newRow("sibling folder") << "/home/ann/Pics/x.jpg"
                                    << "../Pics/x.jpg";
    QTest::newRow("dot segments cleaned") << out + "../Pics/./x.jpg"
                                          << "../Pics/x.jpg";
    // Going up once from /home/ann/Out already reaches /home/ann, but ".." would name it as a
    // folder. The link climbs to /home and then names "ann" as its last segment.
    QTest::newRow("file named like the page's folder") << "/home/ann"
                                                       << "../../ann";
    // With no folder in common, the link is a full file URL and not "../../../media/...".
    QTest::newRow("only the root shared") << "/media/usb stick/#1.jpg"
                                          << "file:///media/usb%20stick/%231.jpg";
    // A name that is not absolute is only encoded, not resolved against the page's folder.
    QTest::newRow("not absolute") << "pics/a b.jpg"
                                  << "pics/a%20b.jpg";
}

void TestGalleryPage::link()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(galleryLink(PageFolder, fileName), expected);
}

// Follows map areas through galleryPageFor into the HTML. The three areas show what decides
// whether a cell is kept: one without a file name is dropped, while one with a name but an empty
// rectangle stays and keeps its link.
void TestGalleryPage::areasFromTheSheet()
{
    const MapAreas recs = {
        MapArea { 210, 52, 168, 112, PageFolder + "/trip/Beach.JPG", 820, 620 },
        MapArea {}, // a cell a stopped build did not reach
        MapArea { 0, 0, 0, 0, "/home/ann/Pics/broken.jpg", 800, 600 },
    };
    const GalleryPage page = galleryPageFor(PageFolder + "/my sheet.png", { 1000, 500 }, recs);
    QCOMPARE(page.sheetFileName, "my sheet.png");
    QCOMPARE(page.areas.size(), 2);
    QCOMPARE(page.areas[0].link, "trip/Beach.JPG");
    QCOMPARE(page.areas[0].title, "Beach.JPG");
    QCOMPARE(page.areas[1].link, "../Pics/broken.jpg");

    // The shares are of the sheet's own sides, 1000 by 500: left 210/1000 = 21%, top 52/500 =
    // 10.4%, width 168/1000 = 16.8%, height 112/500 = 22.4%.
    const QString html = pageText(page);
    QVERIFY(html.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(html.contains("<meta charset=\"utf-8\">"));
    QVERIFY(html.contains("<img src=\"my%20sheet.png\" width=\"1000\" height=\"500\""));
    // Placed in shares of the sheet, so the links scale with it.
    QVERIFY(html.contains("<div class=\"cell\" style=\"--left:21.0000%;--top:10.4000%;"
                          "--width:16.8000%;--height:22.4000%\"><a href=\"trip/Beach.JPG\" "
                          "title=\"Beach.JPG\" aria-label=\"Beach.JPG\">"));
    QVERIFY(html.contains("max-width:1000px"));
    // One link for each kept area, so the picture without a thumbnail can still be opened from the
    // page.
    QCOMPARE(html.count("<a href="), 2);
    // One file: nothing fetched from elsewhere, and names never parsed as markup.
    QVERIFY(!html.contains(QRegularExpression("(src|href)=\"(https?:)?//")));
    // The page may have inline script but load none, and it must not use innerHTML, through which
    // a file name could be parsed as markup.
    QVERIFY(!html.contains("<script src"));
    QVERIFY(!html.contains("innerHTML"));
    QVERIFY(!html.contains("@import"));

    // The style chosen by value gives the same page.
    QCOMPARE(indexPageBytes(PageStyle::Gallery, PageFolder + "/my sheet.png", { 1000, 500 }, recs),
        galleryPageBytes(page));
}

// The expected column is the name as it must stand in both attribute values and element text,
// which is why the quotes are escaped as well as the angle brackets.
void TestGalleryPage::textIsEscaped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("markup") << "<script>alert(1)</script>.jpg"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;.jpg";
    QTest::newRow("double quote") << "say \"cheese\".jpg"
                                  << "say &quot;cheese&quot;.jpg";
    QTest::newRow("apostrophe") << "Tom's.jpg"
                                << "Tom&#39;s.jpg";
    // Escaping must not try to spot text that is already escaped: the file's name really holds
    // "&amp;", and only "&amp;amp;" shows it unchanged.
    QTest::newRow("ampersand, even one that looks escaped") << "a &amp; b.jpg"
                                                            << "a &amp;amp; b.jpg";
    QTest::newRow("non-ASCII kept as UTF-8")
        << QStringLiteral("Ærø 日本.jpg") << QStringLiteral("Ærø 日本.jpg");
}

void TestGalleryPage::textIsEscaped()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    GalleryPage page;
    page.sheetFileName = QStringLiteral("sheet.jpg");
    page.sheetSize = { 400, 200 };
    // One name serves as link, tooltip, caption and pick name, so a place that missed the escaping
    // shows up whichever it is. The 7 is the cell's number, looked for below as data-number.
    page.areas = { { QRect(10, 10, 50, 50), galleryLink(PageFolder, PageFolder + u'/' + title),
        title, false, 7, title } };
    const QString html = pageText(page);
    // Guards the last check, which looks for something absent and would pass on an empty string.
    QVERIFY(!html.isEmpty());
    QVERIFY2(html.contains(QStringLiteral(" title=\"%1\" aria-label=\"%1\">").arg(expected)),
        qPrintable(html));
    // The same text as the cell's caption and as the name "Copy picks" lists.
    QVERIFY(html.contains(QStringLiteral("<span class=\"caption\">%1</span>").arg(expected)));
    QVERIFY(html.contains(QStringLiteral(" data-number=\"7\" data-name=\"%1\">").arg(expected)));
    // The raw name appears nowhere: in the link it is percent-encoded.
    if (title != expected)
        QVERIFY(!html.contains(title));
}

void TestGalleryPage::pageLinksOnlyInASeries()
{
    GalleryPage page;
    page.sheetFileName = QStringLiteral("sheet.jpg");
    page.sheetSize = { 400, 200 };
    QVERIFY(!pageText(page).contains("<nav"));

    // The neighbours are given as plain file names; the page encodes them itself. An unencoded "#"
    // would cut the link off at "sheet ".
    page.previousPage = QStringLiteral("sheet #1&2_index.html");
    page.nextPage = QStringLiteral("sheet-3_index.html");
    const QString html = pageText(page);
    QVERIFY(html.contains("<a rel=\"prev\" href=\"sheet%20%231%262_index.html\">"));
    QVERIFY(html.contains("<a rel=\"next\" href=\"sheet-3_index.html\">"));
}

// Compares every byte, so any change to the page's markup, style or script for pictures fails here
// until fixtures/small_gallery.html is updated to match.
void TestGalleryPage::wholePageWithoutClips()
{
    // Pictures only: the page stays as it was before clips were known, byte for byte.
    const MapAreas recs = {
        MapArea { 210, 52, 168, 112, PageFolder + "/trip/Beach.JPG", 820, 620, 0, "Beach" },
        MapArea { 388, 52, 168, 112, "/home/ann/Pics/Tom's & Ann's.png", 800, 600 },
    };
    // The link to the next page and the manifest are set by hand, so that the stored page covers
    // them as well as what comes from the areas.
    GalleryPage page = galleryPageFor(PageFolder + "/sheet.jpg", { 1000, 500 }, recs);
    page.nextPage = QStringLiteral("sheet-2_index.html");
    page.manifest = QByteArrayLiteral("<x:xmpmeta>a</x:xmpmeta>");
    const QByteArray expected = readFileBytes(QFINDTESTDATA("fixtures/small_gallery.html"));
    QVERIFY(!expected.isEmpty());
    const QByteArray actual = galleryPageBytes(page);
    // Prints the whole page on a mismatch, as QCOMPARE shortens long values. The output can be
    // compared with the stored file.
    if (actual != expected)
        qInfo().noquote() << "got:" << QString::fromUtf8(actual);
    QCOMPARE(actual, expected);
}

// In the rows for pictures, the title follows the href directly, which proves that data-clip is
// absent. Only the last extension counts, in any case: "walk.mp4.jpg" is a picture, and "mp4"
// without a dot has no extension.
void TestGalleryPage::clipLinks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("link"); // the link's start as the page holds it
    QTest::addColumn<bool>("clipViewer");
    QTest::newRow("clip") << "walk.mp4"
                          << "<a href=\"walk.mp4\" data-clip title=\"walk.mp4\"" << true;
    QTest::newRow("clip, upper-case extension")
        << "IMG_0001.MOV" << "<a href=\"IMG_0001.MOV\" data-clip title=" << true;
    QTest::newRow("clip with a name to escape")
        << "Tom's #1.webm" << "<a href=\"Tom%27s%20%231.webm\" data-clip title=" << true;
    QTest::newRow("picture named like a clip")
        << "walk.mp4.jpg" << "<a href=\"walk.mp4.jpg\" title=" << false;
    QTest::newRow("no extension") << "mp4"
                                  << "<a href=\"mp4\" title=" << false;
}

void TestGalleryPage::clipLinks()
{
    QFETCH(QString, fileName);
    QFETCH(QString, link);
    QFETCH(bool, clipViewer);
    const MapAreas recs = { MapArea { 10, 10, 50, 50, PageFolder + u'/' + fileName, 80, 60 } };
    const GalleryPage page = galleryPageFor(PageFolder + "/sheet.jpg", { 400, 200 }, recs);
    QCOMPARE(page.areas.size(), 1);
    QCOMPARE(page.areas[0].clip, clipViewer);
    const QString html = pageText(page);
    QVERIFY2(html.contains(link), qPrintable(html));
    // The viewer plays a clip only on a page that holds one.
    QCOMPARE(html.contains("<video id=\"viewer-clip\" controls hidden></video>"), clipViewer);
    QCOMPARE(html.contains("function stopClip()"), clipViewer);
}

// Each sprite shows its thumbnail by scaling and shifting the sheet behind it. For the rectangle
// 210,52 168x112, the size is 400/168 = 238.0952% by 200/112 = 178.5714%. A CSS background
// position is a share of the room left over, not of the sheet: 210/(400-168) = 90.5172% and
// 52/(200-112) = 59.0909%.
void TestGalleryPage::cellSprites_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("sprite"); // the cell's frame as the page holds it
    const QString sprite = QStringLiteral(
        "<span class=\"frame\"><span class=\"sprite\" style=\"%1\"></span></span>");
    // The sheet is 400x200 in every row.
    QTest::newRow("landscape, inside the sheet")
        << QRect(210, 52, 168, 112)
        << sprite.arg("width:100.0000%;aspect-ratio:168/112;background-size:238.0952% 178.5714%;"
                      "background-position:90.5172% 59.0909%");
    // A portrait thumbnail is narrowed to its share of the height, 50/100 = 50%, where a landscape
    // one takes the full width.
    QTest::newRow("portrait, fitted by its height")
        << QRect(0, 0, 50, 100)
        << sprite.arg("width:50.0000%;aspect-ratio:50/100;background-size:800.0000% 200.0000%;"
                      "background-position:0.0000% 0.0000%");
    // The offset equals the room left over both ways, 350 of 400-50 and 100 of 200-100, so both
    // positions reach their upper end of 100%.
    QTest::newRow("bottom right corner")
        << QRect(350, 100, 50, 100)
        << sprite.arg("width:50.0000%;aspect-ratio:50/100;background-size:800.0000% 200.0000%;"
                      "background-position:100.0000% 100.0000%");
    // Nothing left to move across: no division by zero.
    QTest::newRow("as wide as the sheet")
        << QRect(0, 20, 400, 100)
        << sprite.arg("width:100.0000%;aspect-ratio:400/100;background-size:100.0000% 200.0000%;"
                      "background-position:0.0000% 20.0000%");
    // An empty rectangle leaves the frame without a sprite, as there is nothing to cut out.
    QTest::newRow("no thumbnail") << QRect(0, 0, 0, 0) << "<span class=\"frame\"></span>";
}

void TestGalleryPage::cellSprites()
{
    QFETCH(QRect, rect);
    QFETCH(QString, sprite);
    GalleryPage page;
    page.sheetFileName = QStringLiteral("sheet.jpg");
    page.sheetSize = { 400, 200 };
    page.areas = { { rect, QStringLiteral("a.jpg"), QStringLiteral("a.jpg"), false, 42,
        QStringLiteral("a.jpg") } };
    const QString html = pageText(page);
    QVERIFY2(html.contains(sprite), qPrintable(html));
    QVERIFY(html.contains("<span class=\"number\">42</span><span class=\"caption\">a.jpg</span>"));
    QVERIFY(html.contains("aria-label=\"Pick 42\" data-number=\"42\" data-name=\"a.jpg\""));
    // The sprites are cut from the one sheet image.
    QVERIFY(html.contains(".sprite{display:block;max-width:100%;max-height:100%;"
                          "background-image:url(sheet.jpg);"));
}

// The captions are given as the page holds them, already escaped.
void TestGalleryPage::numbersOfASeries_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("first sheet") << 0 << QList<int> { 1, 2 } << QStringList { "one", "two" };
    // A cell a stopped build never reached keeps its place in the count.
    QTest::newRow("second sheet") << 1 << QList<int> { 3, 5 }
                                  << QStringList { "three", "&lt;five&gt; &amp; co" };
}

// sheetMapAreas has to number the areas before galleryPageFor drops the empty ones. The second
// sheet holds places 3, 4 and 5 of the build; 4 has no file name and goes, and the last cell is
// still 5, as drawn on the sheet.
void TestGalleryPage::numbersOfASeries()
{
    QFETCH(int, sheet);
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, captions);
    const MapAreas build = {
        MapArea { 10, 10, 50, 50, PageFolder + "/1.jpg", 80, 60, 0, "one" },
        MapArea { 70, 10, 50, 50, PageFolder + "/2.jpg", 80, 60, 0, "two" },
        MapArea { 10, 10, 50, 50, PageFolder + "/3.jpg", 80, 60, 1, "three" },
        MapArea { 0, 0, 0, 0, QString(), 0, 0, 1 },
        MapArea { 130, 10, 50, 50, PageFolder + "/5.jpg", 80, 60, 1, "<five> & co" },
    };
    const GalleryPage page
        = galleryPageFor(PageFolder + "/sheet.jpg", { 400, 200 }, sheetMapAreas(build, sheet));
    QCOMPARE(page.areas.size(), numbers.size());
    const QString html = pageText(page);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QCOMPARE(page.areas[i].number, numbers[i]);
        // The files are named after their place in the build, so this shows that each number
        // stayed with its own picture.
        QCOMPARE(page.areas[i].name, QStringLiteral("%1.jpg").arg(numbers[i]));
        QVERIFY2(html.contains(QStringLiteral("<span class=\"number\">%1</span>"
                                              "<span class=\"caption\">%2</span>")
                                   .arg(numbers[i])
                                   .arg(captions[i])),
            qPrintable(html));
    }
}

// The expected width is the sheet's width times 100 over the thumbnail's longer side, rounded up
// and kept within 600 to 1000. A 1000 px sheet with 150 px thumbnails gives 666.7, so 667; 400 px
// thumbnails would give 250 and are raised to 600; a 4000 px sheet with 100 px ones is cut to
// 1000.
void TestGalleryPage::narrowLayoutWidth_data()
{
    QTest::addColumn<int>("sheetWidth");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<int>("narrowWidth");
    // Below the width where the sheet's thumbnails would show under 100 CSS pixels...
    QTest::newRow("sheet of 200 px thumbnails") << 1600 << QSize(200, 150) << 800;
    QTest::newRow("rounded up") << 1000 << QSize(150, 150) << 667;
    QTest::newRow("portrait thumbnails count by their height") << 1600 << QSize(150, 200) << 800;
    // ... but a phone always gets the grid and a desktop's window the sheet.
    QTest::newRow("large thumbnails") << 1000 << QSize(400, 300) << 600;
    QTest::newRow("many small thumbnails") << 4000 << QSize(100, 80) << 1000;
    QTest::newRow("no thumbnails") << 1000 << QSize(0, 0) << 600;
}

void TestGalleryPage::narrowLayoutWidth()
{
    QFETCH(int, sheetWidth);
    QFETCH(QSize, thumbnail);
    QFETCH(int, narrowWidth);
    GalleryPage page;
    page.sheetFileName = QStringLiteral("sheet.jpg");
    page.sheetSize = { sheetWidth, 1000 };
    // The first thumbnail is half the size of the second, so the result shows which one counts. On
    // the 1600 px sheet, the 200 px one gives 800, while the 100 px one would give 1600, cut to
    // 1000.
    page.areas = { { QRect(QPoint(10, 10), thumbnail / 2), QStringLiteral("a.jpg"),
                       QStringLiteral("a.jpg"), false, 1, QStringLiteral("a.jpg") },
        { QRect(QPoint(400, 10), thumbnail), QStringLiteral("b.jpg"), QStringLiteral("b.jpg"),
            false, 2, QStringLiteral("b.jpg") } };
    const QString html = pageText(page);
    QVERIFY2(html.contains(QStringLiteral("@media (max-width:%1px){\n").arg(narrowWidth)),
        qPrintable(html));
}

void TestGalleryPage::hidpiSheet_data()
{
    QTest::addColumn<QString>("hidpiName");
    QTest::addColumn<QString>("srcset"); // empty: none expected
    QTest::addColumn<QString>("imageSet");
    QTest::newRow("none") << QString() << QString() << QString();
    QTest::newRow("beside the sheet")
        << "my sheet@2x.jpg" << "srcset=\"my%20sheet.jpg 1x, my%20sheet%402x.jpg 2x\""
        << "image-set(url(my%20sheet.jpg) 1x,url(my%20sheet%402x.jpg) 2x)";
    // A comma or a bracket would end a srcset candidate or a CSS url() early.
    QTest::newRow("name with a comma and brackets")
        << "a,(b)@2x.jpg" << "srcset=\"my%20sheet.jpg 1x, a%2C%28b%29%402x.jpg 2x\""
        << "image-set(url(my%20sheet.jpg) 1x,url(a%2C%28b%29%402x.jpg) 2x)";
}

// A double-size sheet must be offered in two places: the srcset of the sheet's image and the CSS
// background that the cells' sprites are cut from.
void TestGalleryPage::hidpiSheet()
{
    QFETCH(QString, hidpiName);
    QFETCH(QString, srcset);
    QFETCH(QString, imageSet);
    GalleryPage page;
    page.sheetFileName = QStringLiteral("my sheet.jpg");
    page.hidpiSheetFileName = hidpiName;
    page.sheetSize = { 400, 200 };
    page.areas = { { QRect(10, 10, 50, 50), QStringLiteral("a.jpg"), QStringLiteral("a.jpg"),
        false, 1, QStringLiteral("a.jpg") } };
    const QString html = pageText(page);
    // Without a double-size sheet, neither form may appear, and the image tag ends right after its
    // alt text.
    if (srcset.isEmpty()) {
        QVERIFY(!html.contains("srcset"));
        QVERIFY(!html.contains("image-set"));
        QVERIFY(!html.contains("2x"));
        QVERIFY(html.contains("<img src=\"my%20sheet.jpg\" width=\"400\" height=\"200\" "
                              "alt=\"Index sheet\">"));
        return;
    }
    QVERIFY2(html.contains("<img src=\"my%20sheet.jpg\" width=\"400\" height=\"200\" "
                           "alt=\"Index sheet\" "
            + srcset + '>'),
        qPrintable(html));
    // The prefixed form is for browsers that know only -webkit-image-set. The standard one must
    // come last in its rule, which the closing brace checks, as the later declaration wins
    // wherever both are understood.
    QVERIFY(html.contains("background-image:-webkit-" + imageSet + ";"));
    QVERIFY(html.contains("background-image:" + imageSet + "}"));
}

// Supplies main. The moc file has to be included because the class with Q_OBJECT is defined in
// this source file, not in a header.
QTEST_MAIN(TestGalleryPage)
#include "tst_gallerypage.moc"
