/*
 * Turns raw file name bytes into a QString and back, and checks that nothing is lost, that
 * undecodable bytes are noticed, and that the form shown to the user writes each of them as \x
 * with two capital hex digits.
 */
#include "collect/localfilenames.h"

#include <QTest>

// Names the file system holds as bytes: what is not UTF-8 must survive the trip through a
// QString, so the file can be named in a message and found again.
class TestLocalFileNames : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestLocalFileNames::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("undecodable");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("a.jpg") << false << "a.jpg";
    QTest::newRow("UTF-8 of two, three and four bytes")
        << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.jpg") << false
        << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.jpg");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.jpg") << true << "caf\\xE9.jpg";
    QTest::newRow("sequence cut short by the end")
        << QByteArray("a\xe2\x82") << true << "a\\xE2\\x82";
    // C0 AF is a two-byte spelling of the slash, 2F, which UTF-8 forbids; decoding it would put a
    // path separator into a name.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << true << "a\\xC0\\xAF";
    // These bytes would decode to U+DC80, half of a surrogate pair.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80") << true << "\\xED\\xB2\\x80";
    // One past the last code point: the four bytes work out to 0x110000.
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << true << "\\xF4\\x90\\x80\\x80";
    // Only the bad byte is escaped; the letters around it are still decoded.
    QTest::newRow("bad byte between good ones")
        << QByteArray("\xc3\xa9\xff\xc3\xa9") << true
        << QString::fromUtf8("\xc3\xa9") + "\\xFF" + QString::fromUtf8("\xc3\xa9");
}

void TestLocalFileNames::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, undecodable);
    QFETCH(QString, shown);

    const QString name = fileNameFromBytes(bytes);
    QCOMPARE(fileNameBytes(name), bytes);
    QCOMPARE(hasUndecodableBytes(name), undecodable);
    QCOMPARE(shownFileName(name), shown);
}

QTEST_GUILESS_MAIN(TestLocalFileNames)
#include "tst_localfilenames.moc"
