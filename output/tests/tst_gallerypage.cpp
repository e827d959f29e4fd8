#include "output/gallerypage.h"
#include "output/pagestyle.h"
#include "testsupport/filebytes.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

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
};

namespace {

const QString PageFolder = QStringLiteral("/home/ann/Out");

QString pageText(const GalleryPage &page)
{
    const QByteArray bytes = galleryPageBytes(page);
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const QString text = fromUtf8(bytes);
    return fromUtf8.hasError() ? QString() : text;
}

} // namespace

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
    QTest::newRow("colon that would read as a scheme") << out + "c:a.jpg"
                                                       << "c%3Aa.jpg";
    QTest::newRow("non-ASCII as UTF-8")
        << out + QStringLiteral("Café ü.jpg") << "Caf%C3%A9%20%C3%BC.jpg";
    QTest::newRow("backslash is part of the name") << out + "a\\b.jpg"
                                                   << "a%5Cb.jpg";
    QTest::newRow("sub-folder") << out + "Trip 1/x.JPG"
                                << "Trip%201/x.JPG";
    QTest::newRow("sibling folder") << "/home/ann/Pics/x.jpg"
                                    << "../Pics/x.jpg";
    QTest::newRow("dot segments cleaned") << out + "../Pics/./x.jpg"
                                          << "../Pics/x.jpg";
    QTest::newRow("file named like the page's folder") << "/home/ann"
                                                       << "../../ann";
    QTest::newRow("only the root shared") << "/media/usb stick/#1.jpg"
                                          << "file:///media/usb%20stick/%231.jpg";
    QTest::newRow("not absolute") << "pics/a b.jpg"
                                  << "pics/a%20b.jpg";
}

void TestGalleryPage::link()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(galleryLink(PageFolder, fileName), expected);
}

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

    const QString html = pageText(page);
    QVERIFY(html.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(html.contains("<meta charset=\"utf-8\">"));
    QVERIFY(html.contains("<img src=\"my%20sheet.png\" width=\"1000\" height=\"500\""));
    // Placed in shares of the sheet, so the links scale with it.
    QVERIFY(html.contains("<div class=\"cell\" style=\"--left:21.0000%;--top:10.4000%;"
                          "--width:16.8000%;--height:22.4000%\"><a href=\"trip/Beach.JPG\" "
                          "title=\"Beach.JPG\" aria-label=\"Beach.JPG\">"));
    QVERIFY(html.contains("max-width:1000px"));
    QCOMPARE(html.count("<a href="), 2);
    // One file: nothing fetched from elsewhere, and names never parsed as markup.
    QVERIFY(!html.contains(QRegularExpression("(src|href)=\"(https?:)?//")));
    QVERIFY(!html.contains("<script src"));
    QVERIFY(!html.contains("innerHTML"));
    QVERIFY(!html.contains("@import"));

    // The style chosen by value gives the same page.
    QCOMPARE(indexPageBytes(PageStyle::Gallery, PageFolder + "/my sheet.png", { 1000, 500 }, recs),
        galleryPageBytes(page));
}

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
    page.areas = { { QRect(10, 10, 50, 50), galleryLink(PageFolder, PageFolder + u'/' + title),
        title, false, 7, title } };
    const QString html = pageText(page);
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

    page.previousPage = QStringLiteral("sheet #1&2_index.html");
    page.nextPage = QStringLiteral("sheet-3_index.html");
    const QString html = pageText(page);
    QVERIFY(html.contains("<a rel=\"prev\" href=\"sheet%20%231%262_index.html\">"));
    QVERIFY(html.contains("<a rel=\"next\" href=\"sheet-3_index.html\">"));
}

void TestGalleryPage::wholePageWithoutClips()
{
    // Pictures only: the page stays as it was before clips were known, byte for byte.
    const MapAreas recs = {
        MapArea { 210, 52, 168, 112, PageFolder + "/trip/Beach.JPG", 820, 620, 0, "Beach" },
        MapArea { 388, 52, 168, 112, "/home/ann/Pics/Tom's & Ann's.png", 800, 600 },
    };
    GalleryPage page = galleryPageFor(PageFolder + "/sheet.jpg", { 1000, 500 }, recs);
    page.nextPage = QStringLiteral("sheet-2_index.html");
    page.manifest = QByteArrayLiteral("<x:xmpmeta>a</x:xmpmeta>");
    const QByteArray expected = readFileBytes(QFINDTESTDATA("fixtures/small_gallery.html"));
    QVERIFY(!expected.isEmpty());
    const QByteArray actual = galleryPageBytes(page);
    if (actual != expected)
        qInfo().noquote() << "got:" << QString::fromUtf8(actual);
    QCOMPARE(actual, expected);
}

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

QTEST_MAIN(TestGalleryPage)
#include "tst_gallerypage.moc"
