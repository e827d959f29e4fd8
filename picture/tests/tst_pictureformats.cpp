/*
 * Checks the table of registered picture formats and the two lookups that depend on it: from a
 * path to its family, and from a family to its decoder. The tests need no picture files, since
 * they compare only names, table rows and function pointers. The decoder test takes its rows from
 * the format table itself, so a newly registered family is covered without a change here.
 */
#include "picture/decoders.h"
#include "picture/magickdecoder.h"
#include "picture/pictureformats.h"
#include "picture/qtdecoder.h"

#include <QTest>

#include <algorithm>

class TestPictureFormats : public QObject
{
    Q_OBJECT

private slots:
    void tableHasEveryRegistration();
    void familyByExtension_data();
    void familyByExtension();
    void extension_data();
    void extension();
    void everyFamilyHasOneDecoder_data();
    void everyFamilyHasOneDecoder();
};

void TestPictureFormats::tableHasEveryRegistration()
{
    const auto &formats = registeredPictureFormats();
    // The count catches added or lost rows, and the sampled positions catch many changes of order,
    // since inserting a row shifts all those behind it. Code that depends on the order includes
    // the filter texts, which list the table from its end.
    QCOMPARE(formats.size(), 87);
    QCOMPARE(formats.first().extension, QStringLiteral("wmf"));
    QCOMPARE(formats.at(15).description, QStringLiteral("Device independant Windows bitmaps"));
    QCOMPARE(formats.at(45).description, QStringLiteral("GIF Image"));
    QCOMPARE(formats.at(74).description, QStringLiteral("Leica raw images"));
    QCOMPARE(formats.last().description, QStringLiteral("MPEG videos"));
}

void TestPictureFormats::familyByExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("family"); // -1: none registered

    QTest::newRow("jpeg") << "/a/b.jpg" << int(PictureFamily::Jpeg);
    QTest::newRow("capitals") << "/a/B.JPG" << int(PictureFamily::Jpeg);
    QTest::newRow("targa variant") << "x.vda" << int(PictureFamily::Targa);
    QTest::newRow("raw fax is tiff") << "x.fax" << int(PictureFamily::Tiff);
    QTest::newRow("sgi rgb") << "x.RGB" << int(PictureFamily::Sgi);
    QTest::newRow("clip") << "/a/VID_0001.MP4" << int(PictureFamily::Video);
    QTest::newRow("transport stream") << "x.m2ts" << int(PictureFamily::Video);
    // The dot belongs to the folder, so the file itself has no extension.
    QTest::newRow("dot in folder only") << "/a.jpg/b" << -1;
    QTest::newRow("no extension") << "picture" << -1;
    QTest::newRow("trailing dot") << "picture." << -1;
    QTest::newRow("webp") << "x.webp" << int(PictureFamily::WebP);
    QTest::newRow("heic in capitals") << "IMG_0001.HEIC" << int(PictureFamily::Heif);
    QTest::newRow("hif is heif") << "x.hif" << int(PictureFamily::Heif);
    QTest::newRow("avif") << "x.avif" << int(PictureFamily::Avif);
    QTest::newRow("jpeg xl") << "x.jxl" << int(PictureFamily::JpegXl);
    QTest::newRow("digital negative") << "x.dng" << int(PictureFamily::CameraRaw);
    QTest::newRow("canon raw 3") << "x.CR3" << int(PictureFamily::CameraRaw);
    QTest::newRow("hasselblad raw, digit first") << "x.3fr" << int(PictureFamily::CameraRaw);
    QTest::newRow("unregistered") << "x.bpg" << -1;
}

void TestPictureFormats::familyByExtension()
{
    QFETCH(QString, path);
    QFETCH(int, family);
    const auto found = familyForPath(path);
    // A path without a family is mapped to -1, so that both outcomes can be compared as plain
    // integers.
    QCOMPARE(found ? int(*found) : -1, family);
}

void TestPictureFormats::extension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "a.jpg"
                           << ".jpg";
    QTest::newRow("last dot") << "a.tar.gz"
                              << ".gz";
    // The result includes the dot, so a name ending in one gives "." and not an empty text. The
    // table stores its extensions without it, as in "wmf".
    QTest::newRow("ends in dot") << "a."
                                 << ".";
    // A backslash, colon or slash after the last dot means that the dot belongs to a folder or
    // drive part, which leaves no extension. All three count on every platform.
    QTest::newRow("backslash after dot") << "a.b\\c"
                                         << "";
    QTest::newRow("colon after dot") << "a.b:c"
                                     << "";
    QTest::newRow("slash after dot") << "a.b/c"
                                     << "";
    QTest::newRow("none") << "abc"
                          << "";
}

void TestPictureFormats::extension()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(extensionOf(name), expected);
}

void TestPictureFormats::everyFamilyHasOneDecoder_data()
{
    QTest::addColumn<int>("family");

    QList<PictureFamily> families;
    for (const PictureFormat &format : registeredPictureFormats()) {
        // Several extensions share a family, so each family gets one test row, named after its
        // first format in the table.
        if (!families.contains(format.family)) {
            families.append(format.family);
            QTest::addRow("%s", qPrintable(format.description)) << int(format.family);
        }
    }
}

// A registered extension whose family has no row, or a row read by Qt or GraphicsMagick that
// names no format for it, would fail every file of that family as unsupported.
void TestPictureFormats::everyFamilyHasOneDecoder()
{
    QFETCH(int, family);
    const auto &rows = familyDecoders();
    // Exactly one: none would leave the family without a decoder, and two would make the choice
    // depend on their order.
    QCOMPARE(int(std::count_if(rows.cbegin(), rows.cend(),
                 [&](const FamilyDecoder &row) { return int(row.family) == family; })),
        1);
    const FamilyDecoder *row = familyDecoder(PictureFamily(family));
    // Must come before the checks below, which read through the pointer; a failing QVERIFY leaves
    // the function.
    QVERIFY(row);
    // A row counts as using Qt if either its opener or its header reader does. openTiff appears in
    // both conditions, so a TIFF row has to name a Qt format and a GraphicsMagick one.
    if (row->openFile == openWithQt || row->openFile == openTiff
        || row->readHeader == qtPictureHeader)
        QVERIFY(row->qtFormat);
    // openJpegXl is listed here only, so its row needs a GraphicsMagick name but no Qt format on
    // its account.
    if (row->openFile == openWithMagick || row->openFile == openTiff || row->openFile == openJpegXl
        || row->readHeader == magickPictureHeader)
        QVERIFY(row->magickCoder);
}

// Creates no GUI application object, which suits tests that only compare tables and texts.
QTEST_GUILESS_MAIN(TestPictureFormats)
#include "tst_pictureformats.moc"
