/*
 * Feeds small RTF documents to htmlFromRtf and compares the HTML that comes back. The data rows
 * hold just the groups under test: bodyOf sets them into a fixed document and cuts the body out of
 * the finished page. The head and the end of the page are checked on their own, and so are the
 * inputs that must end in a UserError.
 */
#include "desktop/rtfhtml.h"
#include "platform/usererror.h"

#include <QTest>

class TestRtfHtml : public QObject
{
    Q_OBJECT

private slots:
    void body_data();
    void body();
    void page();
    void refused_data();
    void refused();
};

namespace {

// The page's body for a document holding the given groups, as the readme writes them.
QByteArray bodyOf(const QByteArray &groups)
{
    // Rows rely on this preamble: \f1 is the fixed-pitch font and \fs22 the size that headings are
    // measured against, so a change here changes what the rows should expect.
    const QByteArray page =
        htmlFromRtf("{\\rtf1\\ansi\\ansicpg1252\\deff0\n"
                    "{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier;}}\n"
                    "\\f0\\fs22\n"
            + groups + "\n}\n");
    // The 7 is the length of the body tag with its line break; the two must change together.
    const qsizetype start = page.indexOf("<body>\n") + 7;
    return page.mid(start, page.indexOf("</body>") - start);
}

} // namespace

void TestRtfHtml::body_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("html");

    // Against the body size of 22, one and a half times is 33: 36 lies above it and gives h1,
    // while 28 lies between 22 and 33 and gives h2.
    QTest::newRow("headings by size")
        << QByteArray("{\\pard\\sb0\\sa240\\b\\fs36 Guide\\par}\n"
                      "{\\pard\\sb240\\sa120\\b\\fs28 Making a sheet\\par}")
        << QByteArray("<h1>Guide</h1>\n<h2>Making a sheet</h2>\n");
    QTest::newRow("bold alone is no heading")
        << QByteArray("{\\pard\\b Note\\par}") << QByteArray("<p><b>Note</b></p>\n");
    QTest::newRow("bold and fixed pitch inside, markup characters escaped")
        << QByteArray("{\\pard\\sa160 Press {\\b GO} & type {\\f1 <a \"b\">.jpg} here.\\par}")
        << QByteArray("<p>Press <b>GO</b> &amp; type <code>&lt;a &quot;b&quot;&gt;.jpg</code> "
                      "here.</p>\n");
    QTest::newRow("numbered list, closed by the next paragraph")
        << QByteArray("{\\pard\\fi-360\\li360\\sa80 1.\\tab Choose {\\b Source}.\\par}\n"
                      "{\\pard\\fi-360\\li360\\sa160 2.\\tab Press GO.\\par}\n"
                      "{\\pard After.\\par}")
        << QByteArray("<ol>\n<li value=\"1\">Choose <b>Source</b>.</li>\n"
                      "<li value=\"2\">Press GO.</li>\n</ol>\n<p>After.</p>\n");
    QTest::newRow("bullets after numbers start a list of their own")
        << QByteArray("{\\pard\\fi-360\\li360 1.\\tab One\\par}\n"
                      "{\\pard\\fi-360\\li360 \\bullet\\tab {\\b Width}: pixels\\par}")
        << QByteArray("<ol>\n<li value=\"1\">One</li>\n</ol>\n"
                      "<ul>\n<li><b>Width</b>: pixels</li>\n</ul>\n");
    QTest::newRow("a tab without a hanging line is a blank")
        << QByteArray("{\\pard 1.\\tab One\\par}") << QByteArray("<p>1. One</p>\n");
    QTest::newRow("fixed pitch paragraph")
        << QByteArray("{\\pard\\li360\\sa160\\f1 vistrel \"/home/me/Holiday 2024\"\\par}")
        << QByteArray("<pre>vistrel &quot;/home/me/Holiday 2024&quot;</pre>\n");
    QTest::newRow("escaped characters")
        << QByteArray("{\\pard \\{a\\} \\\\ caf\\'e9 \\'80 \\u8364? \\uc0\\u8211 -\\par}")
        << QByteArray("<p>{a} \\ caf\xc3\xa9 \xe2\x82\xac \xe2\x82\xac \xe2\x80\x93-</p>\n");
    QTest::newRow("hidden groups and unknown words")
        << QByteArray("{\\*\\generator Writer;}{\\info{\\title Old}}"
                      "{\\colortbl;\\red0\\green0\\blue0;}{\\pard\\qj\\ul Text\\ulnone\\par}")
        << QByteArray("<p>Text</p>\n");
    // A line break in the RTF source is not text, so "one" and "two" join without a blank.
    QTest::newRow("empty paragraphs and file line breaks")
        << QByteArray("{\\pard\\par}\n{\\pard one\ntwo\\par}\n\n{\\pard \\par}")
        << QByteArray("<p>onetwo</p>\n");
}

void TestRtfHtml::body()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, html);
    QCOMPARE(bodyOf(rtf), html);
}

void TestRtfHtml::page()
{
    const QByteArray page = htmlFromRtf("{\\rtf1\\f0\\fs22{\\pard\\b\\fs36 A <guide>\\par}}");
    QVERIFY2(
        page.startsWith("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">"),
        page.constData());
    QVERIFY2(page.contains("<title>A &lt;guide&gt;</title>"), page.constData());
    QVERIFY2(page.endsWith("</body>\n</html>\n"), page.constData());
}

void TestRtfHtml::refused_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("not RTF") << QByteArray("Vistrel user guide\n");
    // Two groups open and one closes, so the input ends inside a group; the next row closes three
    // for two.
    QTest::newRow("group left open") << QByteArray("{\\rtf1{\\pard Text\\par}");
    QTest::newRow("group closed twice") << QByteArray("{\\rtf1{\\pard Text\\par}}}");
}

void TestRtfHtml::refused()
{
    QFETCH(QByteArray, rtf);
    QVERIFY_THROWS_EXCEPTION(UserError, htmlFromRtf(rtf));
}

QTEST_MAIN(TestRtfHtml)
#include "tst_rtfhtml.moc"
