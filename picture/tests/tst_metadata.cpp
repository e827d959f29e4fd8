/*
 * Checks picture metadata reading from end to end: pictures and clips are made on the spot and
 * given known tags, then read back, and the result is compared with what a row of a table expects.
 * Tags go in as exiftool arguments built by the helpers, and fieldText turns one field of the
 * result into text, so that one test body serves a whole table. initTestCase must run first, since
 * it makes the JPEG and the HEIF that several tests read and one cuts up. Sidecar search and XMP
 * packets are also tested directly, through xmpSidecarPath and applyXmpPacket. The last test
 * repeats the reading on several threads.
 */
#include "picture/metadata.h"
#include "testsupport/filebytes.h"
#include "testsupport/manythreads.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"
#include "testsupport/videoclips.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Wraps one or more region() texts, joined by commas, in exiftool's notation for a structure:
// braces hold fields, square brackets hold a list. The order of the regions is kept, which matters
// to the rows that expect the first one to win.
QString regionInfo(const QString &regions)
{
    return QStringLiteral("-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=320,H=240,Unit=pixel},"
                          "RegionList=[%1]}")
        .arg(regions);
}

// X and Y are the centre of the area as fractions of the picture, so they are also the focus point
// a test expects back. The arguments go in as x, y, type, because %3, the type, stands last in the
// text.
QString region(const QString &type, const QString &x, const QString &y)
{
    return QStringLiteral("{Area={W=0.1,H=0.1,X=%1,Y=%2,Unit=normalized},Type=%3}").arg(x, y, type);
}

// Everything a camera and an organiser put in one file; XMP and EXIF disagree on the rating
// and XMP and IPTC on the title, and the face is the second region.
QStringList everyTag()
{
    // The keywords are chosen for the clean-up: " harbour ", "boats" and "harbour" must come back
    // as two, since the first equals the third once it is trimmed. The Focus region stands before
    // the Face, so a reader that simply took the first region would give 0.8,0.7 and not 0.25,0.4.
    return {
        QStringLiteral("-EXIF:DateTimeOriginal=2023:04:05 10:11:12"),
        QStringLiteral("-EXIF:SubSecTimeOriginal=345"),
        QStringLiteral("-EXIF:OffsetTimeOriginal=+02:00"),
        QStringLiteral("-EXIF:Make=Canon"),
        QStringLiteral("-EXIF:Model=Canon EOS R5"),
        QStringLiteral("-EXIF:LensModel=RF24-105mm F4 L IS USM"),
        QStringLiteral("-EXIF:FocalLength=50"),
        QStringLiteral("-EXIF:FNumber=4"),
        QStringLiteral("-EXIF:ExposureTime=1/250"),
        QStringLiteral("-EXIF:ISO=400"),
        QStringLiteral("-EXIF:Artist=Ann Example"),
        QStringLiteral("-EXIF:Copyright=(c) 2023 Ann Example"),
        QStringLiteral("-EXIF:Rating=2"),
        QStringLiteral("-IPTC:Keywords= harbour "),
        QStringLiteral("-IPTC:Keywords=boats"),
        QStringLiteral("-IPTC:Keywords=harbour"),
        QStringLiteral("-IPTC:Caption-Abstract=Boats in the harbour"),
        QStringLiteral("-IPTC:ObjectName=Iptc title"),
        QStringLiteral("-XMP:Rating=4"),
        QStringLiteral("-XMP:Label=Red"),
        QStringLiteral("-XMP-dc:Title=Harbour at dawn"),
        regionInfo(region(QStringLiteral("Focus"), QStringLiteral("0.8"), QStringLiteral("0.7"))
            + u',' + region(QStringLiteral("Face"), QStringLiteral("0.25"), QStringLiteral("0.4"))),
    };
}

// One field as text, so that a table row names the field and its expected value.
QString fieldText(const PictureMetadata &metadata, const QString &field)
{
    // An absent number must not look like a zero: a rating of 0 is a real result in one row, while
    // a picture without a rating gives "none".
    const QString none = QStringLiteral("none");
    // Works for each optional number, whole or fractional. QString::number writes a double with
    // six significant digits, so 1/250 reads "0.004" and 30000/1001 reads "29.97".
    const auto number = [&](const auto &value) { return value ? QString::number(*value) : none; };
    // The ISO text of a local time carries no offset, so " local" is added to tell it from a time
    // whose zone is known; those end in "Z" or in an offset such as "+02:00". Without the suffix,
    // a lost offset would be harder to see in a failed row.
    if (field == u"captured") {
        if (!metadata.captured.isValid())
            return none;
        return metadata.captured.toString(Qt::ISODateWithMs)
            + (metadata.captured.timeSpec() == Qt::LocalTime ? QStringLiteral(" local")
                                                             : QString());
    }
    if (field == u"focus") {
        return metadata.focus
            ? QStringLiteral("%1,%2").arg(metadata.focus->x()).arg(metadata.focus->y())
            : none;
    }
    // Texts go in as they are, so an absent one is empty and not "none". Lists are joined with a
    // bar, which keeps "sea|gulls" apart from a single keyword that holds a comma or a space.
    const QHash<QString, QString> texts { { QStringLiteral("make"), metadata.make },
        { QStringLiteral("model"), metadata.model }, { QStringLiteral("lens"), metadata.lens },
        { QStringLiteral("label"), metadata.label }, { QStringLiteral("title"), metadata.title },
        { QStringLiteral("description"), metadata.description },
        { QStringLiteral("keywords"), metadata.keywords.join(u'|') },
        { QStringLiteral("artist"), metadata.artist },
        { QStringLiteral("copyright"), metadata.copyright },
        { QStringLiteral("warnings"), metadata.warnings.join(u'|') },
        { QStringLiteral("focalLength"), number(metadata.focalLength) },
        { QStringLiteral("aperture"), number(metadata.aperture) },
        { QStringLiteral("exposureTime"), number(metadata.exposureTime) },
        { QStringLiteral("iso"), number(metadata.iso) },
        { QStringLiteral("rating"), number(metadata.rating) },
        { QStringLiteral("durationMs"), number(metadata.durationMs) },
        { QStringLiteral("framesPerSecond"), number(metadata.framesPerSecond) },
        { QStringLiteral("videoCodec"), metadata.videoCodec } };
    // A misspelt field name has to stop the run: value() would return an empty string for it, and
    // a row that expects an empty text would then pass without testing anything.
    if (!texts.contains(field))
        qFatal("no field %s", qPrintable(field));
    return texts.value(field);
}

// What a photo organiser writes beside a raw file; padding goes where the packet allows it.
QByteArray sidecarPacket(const QByteArray &padding = {})
{
    // The values differ from those the tests write into pictures, so a result shows which source
    // it came from. The space before "gulls" checks trimming. Padding stands after the closing
    // x:xmpmeta tag and before the trailer, where white space changes nothing in the XML, so a
    // packet can be brought to an exact size.
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:aux="http://ns.adobe.com/exif/1.0/aux/"
    xmp:Rating="1" xmp:Label="Blue" xmp:CreateDate="2001-01-01T01:01:01"
    aux:Lens="Sidecar lens">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Sidecar title</rdf:li></rdf:Alt></dc:title>
   <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li> gulls</rdf:li></rdf:Bag></dc:subject>
   <dc:creator><rdf:Seq><rdf:li>Sidecar artist</rdf:li></rdf:Seq></dc:creator>
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">Sidecar description</rdf:li>
   </rdf:Alt></dc:description>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
)" + padding
        + R"(<?xpacket end="w"?>)";
}

// A packet whose title is given as written, after an optional document type declaration.
QByteArray titlePacket(const QByteArray &doctype, const QByteArray &title)
{
    // The title is not escaped, so "&e;" reaches the parser as an entity reference and not as
    // text. The doctype stands before the root element, the one place where XML allows it.
    return doctype
        + "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        + title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The packet in UTF-16 (big-endian, the order the XMP toolkit reads), where the letters of a
// declaration are no longer adjacent bytes.
QByteArray utf16(const QByteArray &utf8)
{
    // The byte order mark, which tells a parser that two-byte units follow, high byte first.
    QByteArray bytes("\xfe\xff", 2);
    // Iterating a QString yields UTF-16 units, so a character outside the BMP would come out as
    // its two surrogates in the right order.
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char16_t unit = c.unicode();
        // High byte first, to agree with the mark: "<" is U+003C and becomes the bytes 00 3C. A
        // search for the ASCII bytes of "<!DOCTYPE" therefore finds nothing in the result.
        bytes += char(unit >> 8);
        bytes += char(unit & 0xff);
    }
    return bytes;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data: that one fills the table,
// and the test then runs once for each row. A new test needs both declared as private slots, or it
// is not called.
class TestMetadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEveryField_data();
    void readsEveryField();
    void choosesAmongSources_data();
    void choosesAmongSources();
    void findsSidecar_data();
    void findsSidecar();
    void laysSidecarOver_data();
    void laysSidecarOver();
    void ignoresLargeSidecar_data();
    void ignoresLargeSidecar();
    void expandsNoEntity_data();
    void expandsNoEntity();
    void boundsText_data();
    void boundsText();
    void readsDamagedFiles_data();
    void readsDamagedFiles();
    void readsHeifExif();
    void readsClips_data();
    void readsClips();
    void readsOnManyThreadsAtOnce();

private:
    // Holds the two shared files and deletes them when the test object goes, so their paths stay
    // good for the whole run. Tests that write files use a directory of their own.
    QTemporaryDir m_dir;
    QString m_everyTag; // the JPEG with everyTag()
    QString m_heif; // a HEIF with EXIF written by exiftool
};

// Qt Test calls this before the other slots and runs none of them if a check here fails, so the
// tests may rely on m_heif being made and tagged. It needs heif-enc as well as whatever program
// writes the tags.
void TestMetadata::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_everyTag = taggedJpeg(m_dir.filePath(QStringLiteral("every.jpg")), everyTag());

    // The HEIF is made in two steps, a plain PNG and then its conversion, because the encoder
    // takes a picture file as its input.
    const QString png = writeFilledPng(
        m_dir.filePath(QStringLiteral("heif.png")), QSize(64, 48), QColor(Qt::darkGreen));
    m_heif = m_dir.filePath(QStringLiteral("picture.heic"));
    QVERIFY(runProgram(QStringLiteral("heif-enc"),
        { QStringLiteral("-q"), QStringLiteral("50"), QStringLiteral("-o"), m_heif, png }));
    // The tags are written after the encoding, straight into the HEIF. No title is among them, and
    // readsOnManyThreadsAtOnce counts on that when it expects an empty one.
    QVERIFY(writeTags(m_heif,
        { QStringLiteral("-EXIF:DateTimeOriginal=2021:06:07 08:09:10"),
            QStringLiteral("-EXIF:OffsetTimeOriginal=-05:00"), QStringLiteral("-EXIF:Make=Apple"),
            QStringLiteral("-EXIF:Model=iPhone 15"), QStringLiteral("-EXIF:FNumber=1.8") }));
}

// The rows name a field and the text fieldText gives for it; the expected values follow from
// everyTag(), so the two must be changed together.
void TestMetadata::readsEveryField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Put together from three tags: the date and time, "345" as the fraction of the second, and
    // "+02:00" as the offset.
    QTest::newRow("capture with sub-seconds and offset") << "captured"
                                                         << "2023-04-05T10:11:12.345+02:00";
    QTest::newRow("make") << "make"
                          << "Canon";
    QTest::newRow("model keeps the make it repeats") << "model"
                                                     << "Canon EOS R5";
    QTest::newRow("lens") << "lens"
                          << "RF24-105mm F4 L IS USM";
    QTest::newRow("focal length") << "focalLength"
                                  << "50";
    QTest::newRow("aperture") << "aperture"
                              << "4";
    // The tag was written as 1/250 and comes back in seconds, 1 / 250 = 0.004.
    QTest::newRow("exposure time") << "exposureTime"
                                   << "0.004";
    QTest::newRow("iso") << "iso"
                         << "400";
    QTest::newRow("XMP rating before EXIF's") << "rating"
                                              << "4";
    QTest::newRow("label") << "label"
                           << "Red";
    QTest::newRow("XMP title before IPTC's") << "title"
                                             << "Harbour at dawn";
    QTest::newRow("IPTC caption") << "description"
                                  << "Boats in the harbour";
    // " harbour " is trimmed to "harbour", "boats" follows, and the third keyword is dropped as a
    // repeat. What remains keeps the order of first appearance.
    QTest::newRow("IPTC keywords trimmed, once each") << "keywords"
                                                      << "harbour|boats";
    QTest::newRow("artist") << "artist"
                            << "Ann Example";
    QTest::newRow("copyright") << "copyright"
                               << "(c) 2023 Ann Example";
    QTest::newRow("face region before an earlier focus region") << "focus"
                                                                << "0.25,0.4";
    QTest::newRow("no sidecar, no warning") << "warnings"
                                            << "";
}

// Reads the shared JPEG anew for each row, so a failure names the one field that is wrong and the
// other rows still run.
void TestMetadata::readsEveryField()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(fieldText(readPictureMetadata(m_everyTag), field), expected);
}

// Each row gets a JPEG with just the tags it lists, so that it settles one question of precedence
// or range. The order of sources differs by field: the capture date and the lens come from EXIF
// before XMP, the description and the rating from XMP before EXIF. IPTC comes last wherever a row
// sets it against another source.
void TestMetadata::choosesAmongSources_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    const auto tag = [](const char *text) { return QString::fromUtf8(text); };

    QTest::newRow("date without offset is local time")
        << QStringList { tag("-EXIF:DateTimeOriginal=2023:04:05 10:11:12") } << "captured"
        << "2023-04-05T10:11:12.000 local";
    // The tag holds the digits after the decimal point, not a count of milliseconds: "5" means 0.5
    // s and gives 500 ms, where "345" gives 345 ms.
    QTest::newRow("one digit of sub-seconds is tenths")
        << QStringList { tag("-EXIF:DateTimeOriginal=2023:04:05 10:11:12"),
               tag("-EXIF:SubSecTimeOriginal=5") }
        << "captured"
        << "2023-04-05T10:11:12.500 local";
    // The "#" after the tag name makes exiftool write the value as given, without its usual
    // conversion, which is how a date that does not exist gets into the file.
    QTest::newRow("date of zeros is none")
        << QStringList { tag("-EXIF:DateTimeOriginal#=0000:00:00 00:00:00") } << "captured"
        << "none";
    // EXIF marks an unknown date by leaving blanks between the colons, so the tag is there but
    // says nothing.
    QTest::newRow("blank date is none")
        << QStringList { tag("-EXIF:DateTimeOriginal#=    :  :     :  :  ") } << "captured"
        << "none";
    // A date tag that is present but void must not end the search: the reader goes on to XMP's
    // date. Its "Z" makes it UTC, and so the expected text has no " local".
    QTest::newRow("date of zeros gives way to XMP's")
        << QStringList { tag("-EXIF:DateTimeOriginal#=0000:00:00 00:00:00"),
               tag("-XMP-xmp:CreateDate=2020-02-03T04:05:06Z") }
        << "captured"
        << "2020-02-03T04:05:06.000Z";
    QTest::newRow("XMP-only date with its offset")
        << QStringList { tag("-XMP-exif:DateTimeOriginal=2022-06-07T08:09:10.25+05:30") }
        << "captured"
        << "2022-06-07T08:09:10.250+05:30";
    QTest::newRow("XMP creation date without offset is local")
        << QStringList { tag("-XMP-photoshop:DateCreated=2021-01-02T03:04:05") } << "captured"
        << "2021-01-02T03:04:05.000 local";
    QTest::newRow("EXIF date before XMP's")
        << QStringList { tag("-EXIF:DateTimeOriginal=2023:04:05 10:11:12"),
               tag("-XMP-exif:DateTimeOriginal=2022-06-07T08:09:10") }
        << "captured"
        << "2023-04-05T10:11:12.000 local";
    // IPTC keeps the date and the time in two tags, which the reader has to join; the offset
    // stands with the time.
    QTest::newRow("IPTC date and time last") << QStringList { tag("-IPTC:DateCreated=2019:02:03"),
        tag("-IPTC:TimeCreated=04:05:06+03:00") }
                                             << "captured"
                                             << "2019-02-03T04:05:06.000+03:00";
    QTest::newRow("XMP description before EXIF's")
        << QStringList { tag("-XMP-dc:Description=Xmp words"),
               tag("-EXIF:ImageDescription=Exif words"), tag("-IPTC:Caption-Abstract=Iptc") }
        << "description"
        << "Xmp words";
    QTest::newRow("EXIF description before IPTC caption")
        << QStringList { tag("-EXIF:ImageDescription=Exif words"),
               tag("-IPTC:Caption-Abstract=Iptc") }
        << "description"
        << "Exif words";
    QTest::newRow("IPTC title when XMP has none")
        << QStringList { tag("-IPTC:ObjectName=Iptc title") } << "title"
        << "Iptc title";
    QTest::newRow("XMP lens when EXIF has none")
        << QStringList { tag("-XMP-aux:Lens=Aux lens") } << "lens"
        << "Aux lens";
    QTest::newRow("EXIF lens before XMP's")
        << QStringList { tag("-EXIF:LensModel=Exif lens"), tag("-XMP-aux:Lens=Aux lens") } << "lens"
        << "Exif lens";
    // The second "sea" is dropped. "harbour" does not appear either: the lists are not merged, so
    // IPTC's keywords count for nothing once XMP has its own.
    QTest::newRow("XMP keywords before IPTC's") << QStringList { tag("-XMP-dc:Subject=sea"),
        tag("-XMP-dc:Subject=sky"), tag("-XMP-dc:Subject=sea"), tag("-IPTC:Keywords=harbour") }
                                                << "keywords"
                                                << "sea|sky";
    // Several creators become one text, joined with a comma and a space in the order they were
    // written.
    QTest::newRow("XMP creators when EXIF names no artist")
        << QStringList { tag("-XMP-dc:Creator=Bob"), tag("-XMP-dc:Creator=Eve"),
               tag("-IPTC:By-line=Iptc person") }
        << "artist"
        << "Bob, Eve";
    QTest::newRow("IPTC by-line last")
        << QStringList { tag("-IPTC:By-line=Iptc person") } << "artist"
        << "Iptc person";
    QTest::newRow("XMP rights when EXIF has no copyright")
        << QStringList { tag("-XMP-dc:Rights=Free to share"),
               tag("-IPTC:CopyrightNotice=Iptc notice") }
        << "copyright"
        << "Free to share";
    QTest::newRow("IPTC copyright notice last")
        << QStringList { tag("-IPTC:CopyrightNotice=Iptc notice") } << "copyright"
        << "Iptc notice";
    // XMP uses -1 for a rejected picture, so it is kept as it is and not raised to 0.
    QTest::newRow("rejected") << QStringList { tag("-XMP:Rating=-1") } << "rating"
                              << "-1";
    // Too high a value is brought down to the top of the scale, so 7 gives 5.
    QTest::newRow("rating above five") << QStringList { tag("-XMP:Rating=7") } << "rating"
                                       << "5";
    // Below -1 a value has no meaning and gives 0. Clamping -3 to the lowest allowed value instead
    // would give -1 and mark the picture as rejected.
    QTest::newRow("rating below rejected") << QStringList { tag("-XMP:Rating=-3") } << "rating"
                                           << "0";
    QTest::newRow("EXIF rating alone") << QStringList { tag("-EXIF:Rating=3") } << "rating"
                                       << "3";
    QTest::newRow("no rating") << QStringList { tag("-EXIF:Make=Canon") } << "rating"
                               << "none";
    // No lens has a focal length of 0; a zero here stands for an unknown value, and so does a zero
    // exposure time in the next row.
    QTest::newRow("zero focal length is none")
        << QStringList { tag("-EXIF:FocalLength=0") } << "focalLength"
        << "none";
    QTest::newRow("zero exposure is none")
        << QStringList { tag("-EXIF:ExposureTime=0") } << "exposureTime"
        << "none";
    QTest::newRow("absurd focal length is none")
        << QStringList { tag("-EXIF:FocalLength=4000000") } << "focalLength"
        << "none";
    // The older EXIF tag has 16 bits and ends at 65535, which cameras write when the true value
    // does not fit. The reader then has to take it from ISOSpeed, here 102400.
    QTest::newRow("sensitivity above 16 bits")
        << QStringList { tag("-EXIF:ISO=65535"), tag("-EXIF:ISOSpeed=102400") } << "iso"
        << "102400";
    // The Focus region wins although the Pet stands before it: the type decides first, the order
    // in the list only after that.
    QTest::newRow("focus region when no face")
        << QStringList { regionInfo(region(tag("Pet"), tag("0.1"), tag("0.2")) + u','
               + region(tag("Focus"), tag("0.8"), tag("0.7"))) }
        << "focus"
        << "0.8,0.7";
    QTest::newRow("first region of any other type")
        << QStringList { regionInfo(region(tag("Pet"), tag("0.1"), tag("0.2")) + u','
               + region(tag("BarCode"), tag("0.8"), tag("0.7"))) }
        << "focus"
        << "0.1,0.2";
    // X = 1.5 lies beyond the right edge, as positions run from 0 to 1. The face loses its
    // precedence and the next usable region is taken.
    QTest::newRow("face outside the picture ignored")
        << QStringList { regionInfo(region(tag("Face"), tag("1.5"), tag("0.2")) + u','
               + region(tag("Pet"), tag("0.3"), tag("0.6"))) }
        << "focus"
        << "0.3,0.6";
    // The focus is the middle of the crop: (0.1 + 0.5) / 2 = 0.3 across and (0.2 + 0.6) / 2 = 0.4
    // down.
    QTest::newRow("crop centre without regions") << QStringList { tag("-XMP-crs:HasCrop=True"),
        tag("-XMP-crs:CropLeft=0.1"), tag("-XMP-crs:CropTop=0.2"), tag("-XMP-crs:CropRight=0.5"),
        tag("-XMP-crs:CropBottom=0.6") } << "focus"
                                                 << "0.3,0.4";
    // The edges are the same as in the row above; HasCrop alone makes the difference, since a crop
    // that is not applied says nothing about the picture as shown.
    QTest::newRow("crop not applied") << QStringList { tag("-XMP-crs:HasCrop=False"),
        tag("-XMP-crs:CropLeft=0.1"), tag("-XMP-crs:CropTop=0.2"), tag("-XMP-crs:CropRight=0.5"),
        tag("-XMP-crs:CropBottom=0.6") }
                                      << "focus"
                                      << "none";
    // The middle would still lie inside the picture, at (0.1 + 1.5) / 2 = 0.8, but one edge beyond
    // 1 makes the whole crop unusable.
    QTest::newRow("crop beyond the picture") << QStringList { tag("-XMP-crs:HasCrop=True"),
        tag("-XMP-crs:CropLeft=0.1"), tag("-XMP-crs:CropTop=0.2"), tag("-XMP-crs:CropRight=1.5"),
        tag("-XMP-crs:CropBottom=0.6") } << "focus"
                                             << "none";
}

// The JPEG lies alone in a fresh directory, so no sidecar can add to what its own tags say.
void TestMetadata::choosesAmongSources()
{
    QFETCH(QStringList, tags);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = taggedJpeg(dir.filePath(QStringLiteral("tagged.jpg")), tags);
    QCOMPARE(fieldText(readPictureMetadata(path), field), expected);
}

// The files column lists what lies beside the picture; a name ending in a slash stands for a
// folder. An empty expected name means that no sidecar is to be found.
void TestMetadata::findsSidecar_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList() << "IMG_1.CR2"
                          << "";
    QTest::newRow("extension replaced") << QStringList { "IMG_1.xmp" } << "IMG_1.CR2"
                                        << "IMG_1.xmp";
    QTest::newRow("extension replaced, upper case") << QStringList { "IMG_1.XMP" } << "IMG_1.CR2"
                                                    << "IMG_1.XMP";
    QTest::newRow("whole name kept") << QStringList { "IMG_1.CR2.xmp" } << "IMG_1.CR2"
                                     << "IMG_1.CR2.xmp";
    // Both names are valid for this picture, so the row fixes which one is used when both exist.
    QTest::newRow("extension replaced comes first")
        << QStringList { "IMG_1.CR2.xmp", "IMG_1.xmp" } << "IMG_1.CR2"
        << "IMG_1.xmp";
    // Only what follows the last dot is replaced: "a.b.NEF" leads to "a.b.xmp", not to "a.xmp".
    QTest::newRow("last extension only") << QStringList { "a.b.xmp" } << "a.b.NEF"
                                         << "a.b.xmp";
    // Near misses: "IMG_10.xmp" merely begins like the picture's name, and the other has one
    // ".xmp" too many. The match has to be on the whole name, not on a prefix.
    QTest::newRow("another picture's sidecar")
        << QStringList { "IMG_10.xmp", "IMG_1.jpg.xmp.xmp" } << "IMG_1.jpg"
        << "";
    QTest::newRow("a folder is no sidecar") << QStringList { "IMG_1.xmp/" } << "IMG_1.CR2"
                                            << "";
    // Replacing the extension of "IMG_1.xmp" gives the file itself, which exists, so the search
    // has to rule that out.
    QTest::newRow("an XMP file is not its own sidecar") << QStringList() << "IMG_1.xmp"
                                                        << "";
}

// The search goes by names alone here: the picture holds just the word "picture", which no reader
// could open as an image.
void TestMetadata::findsSidecar()
{
    QFETCH(QStringList, files);
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(writeFileBytes(dir.filePath(picture), "picture"));
    for (const QString &file : files) {
        // The slash only marks the folder in the table and is cut off before the folder is made.
        if (file.endsWith(u'/'))
            QVERIFY(QDir(dir.path()).mkdir(file.chopped(1)));
        else
            QVERIFY(writeFileBytes(dir.filePath(file), sidecarPacket()));
    }
    // An empty expected name is compared as an empty string, because filePath("") would give the
    // directory and not "nothing found".
    QCOMPARE(xmpSidecarPath(dir.filePath(picture)),
        expected.isEmpty() ? QString() : dir.filePath(expected));
}

// Three rules are tested, for a picture and a sidecar that disagree. Rating, label, title and
// keywords are the organiser's and replace the file's. The artist and the date stay as the file
// has them, though the packet holds both. The lens and the description are missing from the file
// and are filled in. The three spellings of the sidecar's name are spread over the rows.
void TestMetadata::laysSidecarOver_data()
{
    QTest::addColumn<QString>("sidecar");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("without a sidecar, the file's rating") << ""
                                                          << "rating"
                                                          << "4";
    QTest::newRow("NAME.xmp: its rating wins") << "IMG_1.xmp"
                                               << "rating"
                                               << "1";
    QTest::newRow("NAME.XMP: its rating wins") << "IMG_1.XMP"
                                               << "rating"
                                               << "1";
    QTest::newRow("NAME.EXT.xmp: its rating wins") << "IMG_1.jpg.xmp"
                                                   << "rating"
                                                   << "1";
    QTest::newRow("its label wins") << "IMG_1.xmp"
                                    << "label"
                                    << "Blue";
    QTest::newRow("its title wins") << "IMG_1.jpg.xmp"
                                    << "title"
                                    << "Sidecar title";
    // Replaced, not merged: the file's own IPTC keyword "harbour" must be gone.
    QTest::newRow("its keywords win") << "IMG_1.xmp"
                                      << "keywords"
                                      << "sea|gulls";
    QTest::newRow("the file's artist stays") << "IMG_1.xmp"
                                             << "artist"
                                             << "Ann Example";
    QTest::newRow("the file's date stays") << "IMG_1.XMP"
                                           << "captured"
                                           << "2023-04-05T10:11:12.000 local";
    QTest::newRow("it fills the lens") << "IMG_1.xmp"
                                       << "lens"
                                       << "Sidecar lens";
    QTest::newRow("it fills the description") << "IMG_1.jpg.xmp"
                                              << "description"
                                              << "Sidecar description";
    QTest::newRow("no warning") << "IMG_1.xmp"
                                << "warnings"
                                << "";
}

// The JPEG is given a value for each field the sidecar must replace or leave alone, and none for
// the lens and the description, which it is to fill.
void TestMetadata::laysSidecarOver()
{
    QFETCH(QString, sidecar);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = taggedJpeg(dir.filePath(QStringLiteral("IMG_1.jpg")),
        { QStringLiteral("-EXIF:DateTimeOriginal=2023:04:05 10:11:12"),
            QStringLiteral("-EXIF:Artist=Ann Example"), QStringLiteral("-XMP:Rating=4"),
            QStringLiteral("-XMP:Label=Red"), QStringLiteral("-XMP-dc:Title=File title"),
            QStringLiteral("-IPTC:Keywords=harbour") });
    // The first row names no sidecar and shows what the file says by itself, which gives the rows
    // where the sidecar wins something to differ from.
    if (!sidecar.isEmpty())
        QVERIFY(writeFileBytes(dir.filePath(sidecar), sidecarPacket()));
    QCOMPARE(fieldText(readPictureMetadata(path), field), expected);
}

// The limit is 1024 * 1024 = 1048576 bytes and is inclusive, so the two rows stand on either side
// of it.
void TestMetadata::ignoresLargeSidecar_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("applied");
    QTest::newRow("exactly 1 MB is read") << qsizetype(1048576) << true;
    QTest::newRow("a byte over is ignored") << qsizetype(1048577) << false;
}

void TestMetadata::ignoresLargeSidecar()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, applied);
    QTemporaryDir dir;
    const QString path =
        taggedJpeg(dir.filePath(QStringLiteral("IMG_2.jpg")), { QStringLiteral("-XMP:Rating=4") });
    // The length without padding. Adding size - bare spaces then makes the file exactly the wanted
    // size, whatever the packet's text comes to.
    const qsizetype bare = sidecarPacket().size();
    const QString sidecar = dir.filePath(QStringLiteral("IMG_2.xmp"));
    QVERIFY(writeFileBytes(sidecar, sidecarPacket(QByteArray(size - bare, ' '))));
    // Makes sure that the file on disk has the size the row speaks of; a single byte too many or
    // too few would test the wrong side of the limit.
    QCOMPARE(QFileInfo(sidecar).size(), size);

    const PictureMetadata metadata = readPictureMetadata(path);
    // The sidecar says 1 and the picture says 4, so the rating alone shows whether the packet was
    // read.
    QCOMPARE(metadata.rating, applied ? 1 : 4);
    // An ignored sidecar must be reported, with its path in the platform's own notation. The
    // wording is compared in full, so a change to the message has to be made here too.
    const QStringList warnings = applied
        ? QStringList()
        : QStringList {
              QStringLiteral("The sidecar %1 is over 1 MB and was ignored")
                  .arg(QDir::toNativeSeparators(sidecar)),
          };
    QCOMPARE(metadata.warnings, warnings);
}

// "Before" is the title that is set ahead of the packet, so a row that expects it says that the
// packet was refused as a whole. A declared entity is enough for that, whether it is used or not.
void TestMetadata::expandsNoEntity_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("title");
    const QByteArray doctype = R"(<!DOCTYPE x:xmpmeta [<!ENTITY e "Expanded">]>)";
    // Entities that multiply: a is 4 characters, b is three times a and so 12, and c repeats b in
    // turn. With more levels such a short text would grow without bound, so it must be refused
    // before anything is expanded.
    const QByteArray laughs = R"(<!DOCTYPE x:xmpmeta [<!ENTITY a "haha"><!ENTITY b "&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)";
    // This row and the next show that the packet's form is accepted when it declares nothing.
    // Without them, a reader that refused every packet, or all UTF-16, would pass the rest of the
    // table.
    QTest::newRow("a plain packet applies") << titlePacket({}, "Plain") << "Plain";
    QTest::newRow("a plain UTF-16 packet applies") << utf16(titlePacket({}, "Plain")) << "Plain";
    QTest::newRow("an internal entity") << titlePacket(doctype, "&e;") << "Before";
    QTest::newRow("a declaration even unused") << titlePacket(doctype, "Plain") << "Before";
    QTest::newRow("entities within entities") << titlePacket(laughs, "&c;") << "Before";
    // The same packet as in the 8-bit row, but with a zero byte before each letter, so a check
    // that looks for the declaration's bytes without decoding them would miss it.
    QTest::newRow("an internal entity in UTF-16") << utf16(titlePacket(doctype, "&e;")) << "Before";
    // If the reference were followed, the content of a file on this machine would end up in the
    // title.
    QTest::newRow("an external entity")
        << titlePacket(R"(<!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM "file:///etc/hostname">]>)", "&e;")
        << "Before";
    QTest::newRow("not XMP at all") << QByteArray("<html><body>&amp;</body>") << "Before";
}

void TestMetadata::expandsNoEntity()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, title);
    PictureMetadata metadata;
    // A title set beforehand tells a packet that was refused from one that was applied with an
    // empty title.
    metadata.title = QStringLiteral("Before");
    applyXmpPacket(metadata, packet);
    QCOMPARE(metadata.title, title);
}

// Text from a file is cleaned, trimmed and held to 200 UTF-16 units. The rows go through one
// field, the artist.
void TestMetadata::boundsText_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("expected");
    const QString e = QStringLiteral("\u00e9");
    // The line break of two characters becomes a single space, and so does the tab. The control
    // characters go without a trace; of the escape sequence only its printable rest "[0m" remains.
    QTest::newRow("line breaks as spaces, control characters out") << QByteArray(
        "line1\r\nline2\x01\x7f tab\there\x1b[0m\xc2\x85") << "line1 line2 tab here[0m";
    QTest::newRow("invalid UTF-8 replaced") << QByteArray("bad\xff end") << "bad\ufffd end";
    QTest::newRow("trimmed") << QByteArray("\n\x02  Ann  \t") << "Ann";
    QTest::newRow("nothing but control characters") << QByteArray("\x01\x02\x03") << "";
    QTest::newRow("500 characters with control characters and bad UTF-8") << QByteArray("\x01\n ")
            + QByteArray("\xc3\xa9").repeated(300) + "\xff\x07"
            + QByteArray("z").repeated(199) << e.repeated(200);
    // The emoji takes two UTF-16 units, the 200th and the 201st. A cut after 200 would leave half
    // of it, so it goes altogether and 199 letters remain.
    QTest::newRow("a character outside the BMP is not cut in two")
        << QByteArray("a").repeated(199) + "\xf0\x9f\x98\x80" + "b" << QString(199, u'a');
    // The space is the 200th character and survives the cut as the last one, so the text has to be
    // trimmed after the cut as well.
    QTest::newRow("a space at the cut is trimmed")
        << QByteArray("a").repeated(199) + " bbb" << QString(199, u'a');
    QTest::newRow("exactly 200 kept") << QByteArray("c").repeated(200) << QString(200, u'c');
}

void TestMetadata::boundsText()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString value = dir.filePath(QStringLiteral("value.txt"));
    // The value travels in a file, and "<=" tells exiftool to read it from there. Line breaks and
    // invalid UTF-8 could not be passed reliably as a command line argument.
    QVERIFY(writeFileBytes(value, written));
    const QString path = taggedJpeg(
        dir.filePath(QStringLiteral("text.jpg")), { QStringLiteral("-EXIF:Artist<=") + value });
    QCOMPARE(readPictureMetadata(path).artist, expected);
}

// Each row is a damaged file with the make that can still be read from it. Most are cut from the
// two shared files, which therefore have to exist before this table is built.
void TestMetadata::readsDamagedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("make");
    const QByteArray jpeg = readFileBytes(m_everyTag);
    const QByteArray heif = readFileBytes(m_heif);
    // The cuts below need room: with more than 4000 bytes, dropping 1000 from the end leaves over
    // 3000, and the 200 overwritten bytes lie well inside the file.
    QVERIFY(jpeg.size() > 4000 && heif.size() > 400);
    QTest::newRow("empty") << "empty.jpg" << QByteArray() << "";
    QTest::newRow("JPEG start alone") << "start.jpg" << jpeg.left(2) << "";
    QTest::newRow("cut in its EXIF") << "exif.jpg" << jpeg.left(60) << "";
    // The tags stand before the image data in a JPEG, so a file that has lost its end still gives
    // its make.
    QTest::newRow("cut in the scan") << "scan.jpg" << jpeg.chopped(1000) << "Canon";
    // 30 + 200 bytes are followed by the original from byte 230 on, so the length and the place of
    // all later bytes stay the same and only the content is wrong.
    QTest::newRow("EXIF bytes overwritten")
        << "overwritten.jpg" << jpeg.left(30) + QByteArray(200, '\xff') + jpeg.mid(230) << "";
    QTest::newRow("not a picture") << "text.jpg" << QByteArray("just some words") << "";
    // The length is given because the literal contains zero bytes, at the first of which it would
    // otherwise end. The header says that the first directory is at offset 8, which is just where
    // the file ends.
    QTest::newRow("TIFF header alone") << "header.tif" << QByteArray("II*\0\x08\0\0\0", 8) << "";
    QTest::newRow("HEIF cut short") << "short.heic" << heif.left(heif.size() / 3) << "";
    QTest::newRow("HEIF garbage") << "garbage.heic" << QByteArray(500, '\x17') << "";
}

void TestMetadata::readsDamagedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, make);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFileBytes(path, bytes));
    PictureMetadata metadata;
    // A damaged file must give empty fields, not an exception. Catching it here ties the failure
    // to its row and its message.
    try {
        metadata = readPictureMetadata(path);
    } catch (...) {
        QFAIL("readPictureMetadata threw");
    }
    QCOMPARE(metadata.make, make);
    // Damage in the picture itself is not reported as a warning; the reader just returns what it
    // found.
    QVERIFY(metadata.warnings.isEmpty());
}

// Covers EXIF stored in a HEIF container. The offset must survive as written, -05:00, and not be
// converted to UTC or to the machine's own zone.
void TestMetadata::readsHeifExif()
{
    const PictureMetadata metadata = readPictureMetadata(m_heif);
    QCOMPARE(metadata.captured.toString(Qt::ISODate), QStringLiteral("2021-06-07T08:09:10-05:00"));
    QCOMPARE(metadata.make, QStringLiteral("Apple"));
    QCOMPARE(metadata.model, QStringLiteral("iPhone 15"));
    QCOMPARE(metadata.aperture, 1.8);
}

// The length and the rate belong together: at 25 frames a second the clip lasts 2000 ms. The
// photograph's codec is empty and not "none", because it is a text.
void TestMetadata::readsClips_data()
{
    QTest::addColumn<QStringList>("options"); // ffmpeg's, for the clip; none: a JPEG
    QTest::addColumn<QString>("captured");
    QTest::addColumn<QString>("durationMs");
    QTest::addColumn<QString>("framesPerSecond");
    QTest::addColumn<QString>("videoCodec");
    QTest::newRow("a clip with its creation time")
        << QStringList { QStringLiteral("-metadata"),
               QStringLiteral("creation_time=2021-03-14T10:00:00Z") }
        << "2021-03-14T10:00:00.000Z"
        << "2000"
        << "25"
        << "h264";
    // Its capture date is then the file's time, as for a picture without one (prepareCell).
    QTest::newRow("a clip without one") << QStringList() << "none"
                                        << "2000"
                                        << "25"
                                        << "h264";
    // At 30000/1001 = 29.97 frames a second, 60 whole frames last 60 * 1001 / 30000 = 2.002 s,
    // hence 2002 ms and not 2000.
    QTest::newRow("a clip at NTSC's rate")
        << QStringList { QStringLiteral("-r"), QStringLiteral("30000/1001") } << "none"
        << "2002"
        << "29.97"
        << "h264";
    QTest::newRow("a photograph has none of them")
        << QStringList { QStringLiteral("jpeg") } << "none"
        << "none"
        << "none"
        << "";
}

void TestMetadata::readsClips()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    // The single word "jpeg" is a marker for this test and is not handed to madeClip; an empty
    // list still makes a clip, with no further options.
    const QString path = options == QStringList { QStringLiteral("jpeg") }
        ? taggedJpeg(dir.filePath(QStringLiteral("photo.jpg")), {})
        : madeClip(dir.filePath(QStringLiteral("clip.mp4")), options);
    const PictureMetadata metadata = readPictureMetadata(path);
    // QTEST fetches the expected value from the column it names, so only the options need a
    // QFETCH. One reading of the file serves all four checks.
    QTEST(fieldText(metadata, QStringLiteral("captured")), "captured");
    QTEST(fieldText(metadata, QStringLiteral("durationMs")), "durationMs");
    QTEST(fieldText(metadata, QStringLiteral("framesPerSecond")), "framesPerSecond");
    QTEST(fieldText(metadata, QStringLiteral("videoCodec")), "videoCodec");
}

void TestMetadata::readsOnManyThreadsAtOnce()
{
    // Workers read metadata for every picture at once: the XMP toolkit and exiv2's namespace
    // registry are shared, so a missing lock shows as a wrong value or a crash.
    QTemporaryDir dir;
    const QString sidecarPicture = taggedJpeg(dir.filePath(QStringLiteral("IMG_3.jpg")),
        { QStringLiteral("-XMP-dc:Title=File title"), QStringLiteral("-EXIF:Make=Nikon") });
    QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("IMG_3.xmp")), sidecarPacket()));
    // The three lists run in parallel: entry i of makes and titles is what picture i must give. No
    // two pictures share a make or a title, so values that stray from one reading into another are
    // noticed.
    const QStringList paths = { m_everyTag, sidecarPicture, m_heif };
    const QStringList makes = { QStringLiteral("Canon"), QStringLiteral("Nikon"),
        QStringLiteral("Apple") };
    const QStringList titles = { QStringLiteral("Harbour at dawn"), QStringLiteral("Sidecar title"),
        QString() };
    // The function returns a verdict and makes no QCOMPARE itself; the checks follow once the
    // counts are in. It only reads what it captures and keeps its results in variables of its own,
    // so the threads share nothing of the test's that changes.
    const ThreadedCheck found = checkOnThreads(int(paths.size()), 30, [&](int i) {
        const PictureMetadata metadata = readPictureMetadata(paths[i]);
        PictureMetadata packet;
        // Besides the reading of whole files, a packet is applied directly, so that XMP parsing
        // also runs in the rounds whose picture has no sidecar.
        applyXmpPacket(packet, sidecarPacket());
        return metadata.make == makes[i] && metadata.title == titles[i]
            && packet.keywords == QStringList { "sea", "gulls" };
    });
    QCOMPARE(found.errors, 0);
    QCOMPARE(found.mismatches, 0);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included after it; without that the program would not link.
QTEST_MAIN(TestMetadata)
#include "tst_metadata.moc"
