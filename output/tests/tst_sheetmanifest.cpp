/*
 * Puts a manifest into small JPEG and PNG sheets, reads it back and compares, has exiftool read
 * the same fields, and feeds the reader damaged files whose exact error text is expected. The
 * helpers build the sheets, the manifests and hand-made packets; the packet helpers go around the
 * manifest writers, so that contents those would not produce can reach the reader. The damaged
 * cases edit literal text and byte positions of the generated manifests, so a change to the
 * helpers' numbers, dates or paths, or to the written format, must be carried over to them.
 */
#include "output/sheetmanifest.h"
#include "platform/usererror.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace {

// The length is given because the terminating zero byte belongs to the header; without it the
// array would end before that byte.
const QByteArray extensionHeader("http://ns.adobe.com/xmp/extension/\0", 35);

QByteArray encodedSheet(const char *format)
{
    QImage image(96, 64, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 48, 32, QColor(20, 40, 160));
    painter.fillRect(48, 32, 48, 32, QColor(200, 30, 30));
    // Painting has to end before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QImage decoded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Gives a null image when the bytes cannot be decoded, so callers must check for that before
    // comparing.
    return reader.read();
}

// Every character that XML, a tab-separated line or percent-encoding could trip over.
QStringList awkwardPaths()
{
    return { QStringLiteral("plain.jpg"), QStringLiteral("Urlaub/Köln ärger.jpg"),
        QStringLiteral("quotes \" and ' in.jpg"), QStringLiteral("<tag> & &amp; ]]>.jpg"),
        QStringLiteral("tab\there.jpg"), QStringLiteral("new\nline\r.jpg"),
        QStringLiteral("100% %41 %zz.jpg"), QString::fromUtf8("ctrl\x01\x1f\x7f.jpg"),
        QString::fromUtf8("c1 \xc2\x85 and \xef\xbf\xbf \xef\xbf\xbe.jpg"),
        QStringLiteral("emoji 😀 漢字.png"), QStringLiteral(" spaces at both ends "),
        QStringLiteral("../up/one.jpg"), QStringLiteral("back\\slash.jpg") };
}

SheetManifest manifestOf(int count, const QStringList &paths)
{
    SheetManifest manifest;
    manifest.sheet = 2;
    manifest.sheetCount = 3;
    manifest.firstNumber = 101;
    // With a count of 0 the last number is 100, one below the first, which stands for an empty
    // range.
    manifest.lastNumber = 100 + count;
    const QDateTime start(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ManifestPicture picture;
        picture.number = 101 + i;
        // Once the list is used up, the index is appended to keep the paths distinct: with two
        // paths, picture 2 gets the first path followed by "2".
        picture.path =
            paths[i % paths.size()] + (i >= paths.size() ? QString::number(i) : QString());
        // Every third size is above 5,000,000,000, more than 32 bits hold.
        picture.size = qint64(i) * 7919 + (i % 3 == 0 ? 5'000'000'000 : 0);
        // Every fifth picture has no time and every seventh no pixel size, so unknown values are
        // mixed in with known ones. The step of 1001 ms changes the milliseconds too, and picture
        // 2 already falls on March 1, past the leap day.
        picture.modified = i % 5 == 4 ? QDateTime() : start.addMSecs(qint64(i) * 1001);
        picture.pixelSize = i % 7 == 6 ? QSize() : QSize(6000 + i, 4000);
        // The product wraps at 64 bits. The first picture's hash is the constant itself, and a
        // damaged case looks for it in the packet.
        picture.hash = 0x9e3779b97f4a7c15ull * quint64(i + 1);
        manifest.pictures.append(picture);
    }
    return manifest;
}

QStringList longUtf8Paths()
{
    // Forty two-byte letters and the rest make each path over 120 bytes of UTF-8, so 4000 of them
    // come to far more than the 65,535 bytes a JPEG segment can count.
    const QString folder = QStringLiteral("Ferien in Südtirol – Dolomiten/Tag ")
        + QString(40, QChar(0x00e9)) + QStringLiteral("/写真/");
    return { folder + QStringLiteral("Bild & <Berg> \"Gipfel\" "),
        folder + QStringLiteral("Über\tMaß ") };
}

QByteArray withManifest(const QByteArray &format, const QByteArray &sheet, const SheetManifest &m)
{
    return format == "jpg" ? jpegWithManifest(sheet, m) : pngWithManifest(sheet, m);
}

// A raw XMP packet in its own APP1 segment after SOI, as another writer might put it.
QByteArray jpegWithPacket(const QByteArray &jpeg, const QByteArray &packet)
{
    const QByteArray payload = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
    QByteArray segment("\xff\xe1");
    // The big-endian length counts its own two bytes but not the marker: a payload of 300 bytes
    // gives 302, written as 01 2E. The packet must be small enough for the sum to fit 16 bits.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
    return jpeg.first(2) + segment + payload + jpeg.sliced(2);
}

void putBigEndian(QByteArray &bytes, qsizetype at, quint32 value)
{
    // Overwrites four bytes that must already exist, highest first: 65000 becomes 00 00 FD E8.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

quint32 crc32(QByteArrayView bytes)
{
    // The bitwise form of the CRC that PNG uses, with the register inverted at the start and the
    // end. The cast to quint8 below stops a negative char from setting the upper bits.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

// A raw XMP packet in an iTXt chunk after IHDR, for packets too large for a JPEG segment.
QByteArray pngWithPacket(const QByteArray &png, const QByteArray &packet)
{
    // After the keyword come five zero bytes: its terminator, the compression flag and method,
    // both zero for plain text, and an empty language tag and translated keyword, each with its
    // terminator.
    const QByteArray data = QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet;
    QByteArray chunk(4, '\0');
    putBigEndian(chunk, 0, quint32(data.size()));
    chunk += "iTXt" + data + QByteArray(4, '\0');
    // The CRC covers the chunk's type and data. The 8 bytes left out are the length in front and
    // the CRC itself.
    putBigEndian(chunk, chunk.size() - 4, crc32(QByteArrayView(chunk).sliced(4, chunk.size() - 8)));
    // The signature takes 8 bytes and the IHDR chunk 25, so byte 33 is the first place where
    // another chunk may start.
    return png.first(33) + chunk + png.sliced(33);
}

QList<qsizetype> extensionSegments(const QByteArray &jpeg)
{
    // The positions are those of the header text, four bytes after the segment's marker. There are
    // none when the manifest fits the main packet.
    QList<qsizetype> starts;
    for (qsizetype at = jpeg.indexOf(extensionHeader); at >= 0;
         at = jpeg.indexOf(extensionHeader, at + 1))
        starts.append(at);
    return starts;
}

QString picturesValue(const QByteArray &packet)
{
    // Reading through an XML parser undoes the escaping, so the result can be compared with what
    // another reader extracts. A packet without the element gives a null string.
    QXmlStreamReader reader(packet);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.name() == QLatin1String("Pictures"))
            return reader.readElementText();
    }
    return {};
}

} // namespace

class TestSheetManifest : public QObject
{
    Q_OBJECT

private slots:
    void contentHashVectors_data();
    void contentHashVectors();
    void contentHashOfFile();
    void roundTrip_data();
    void roundTrip();
    void unknownValuesReadBackUnknown_data();
    void unknownValuesReadBackUnknown();
    void exiftoolReadsIt_data();
    void exiftoolReadsIt();
    void refusesHostileInput_data();
    void refusesHostileInput();
};

void TestSheetManifest::contentHashVectors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("hash");
    // As xxhsum -H3 prints them.
    QTest::newRow("empty") << QByteArray() << quint64(0x2D06800538D394C2ull);
    QTest::newRow("abc") << QByteArray("abc") << quint64(0x78af5f94892f3950ull);
    QTest::newRow("abcd, one byte more") << QByteArray("abcd") << quint64(0x6497a96f53a89890ull);
}

void TestSheetManifest::contentHashVectors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, hash);
    QCOMPARE(contentHash(bytes), hash);
    ContentHasher hasher;
    // The same bytes added one at a time must give the same hash as in one call. For the empty row
    // nothing is added at all, and the result must still match.
    for (const char byte : bytes)
        hasher.add(QByteArrayView(&byte, 1));
    QCOMPARE(hasher.result(), hash);
}

void TestSheetManifest::contentHashOfFile()
{
    // Over two full blocks and a part, so that the blocks are joined as one stream.
    QByteArray bytes(2 * 1024 * 1024 + 12345, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) ^ (i >> 11));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // The leading colons pick the library function; inside the class the bare name finds this
    // test, which takes no argument.
    QCOMPARE(::contentHashOfFile(path), contentHash(bytes));

    // The second path is the directory itself: it exists but cannot be read as a file.
    for (const QString &unreadable : { dir.filePath(QStringLiteral("missing.jpg")), dir.path() }) {
        try {
            ::contentHashOfFile(unreadable);
            QFAIL(qPrintable(unreadable + QStringLiteral(" was hashed")));
        } catch (const UserError &error) {
            QVERIFY2(
                error.text().startsWith(
                    QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(unreadable))),
                qPrintable(error.text()));
        }
    }
}

void TestSheetManifest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("treeFolder");
    // The "extended" column is true only for a JPEG with 4000 names. A PNG chunk has a 32-bit
    // length and takes the whole packet.
    for (const QByteArray &format : { QByteArray("jpg"), QByteArray("png") }) {
        const bool jpeg = format == "jpg";
        QTest::addRow("%s, empty", format.constData())
            << format << 0 << awkwardPaths() << false << false;
        QTest::addRow("%s, awkward names", format.constData())
            << format << int(awkwardPaths().size()) << awkwardPaths() << false << false;
        QTest::addRow("%s, 4000 long UTF-8 names", format.constData())
            << format << 4000 << longUtf8Paths() << jpeg << false;
        // A tree's folder: its options digest and capture range ride in the main packet.
        QTest::addRow("%s, a tree's folder", format.constData())
            << format << int(awkwardPaths().size()) << awkwardPaths() << false << true;
        QTest::addRow("%s, a tree's folder, 4000 names", format.constData())
            << format << 4000 << longUtf8Paths() << jpeg << true;
    }
}

// Written and read back the same, with the sheet's pixels untouched, and recognised as ours.
void TestSheetManifest::roundTrip()
{
    QFETCH(QByteArray, format);
    QFETCH(int, count);
    QFETCH(QStringList, paths);
    QFETCH(bool, extended);
    QFETCH(bool, treeFolder);
    const QByteArray sheet = encodedSheet(format);
    SheetManifest manifest = manifestOf(count, paths);
    if (treeFolder) {
        // 64 hexadecimal digits.
        manifest.optionsDigest = QByteArray("0123456789abcdef").repeated(4);
        // The 7 milliseconds need zeros in front when written out, and the range crosses a year's
        // end.
        manifest.earliestCapture = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 7), Qt::UTC);
        manifest.latestCapture = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    }
    const QByteArray file = withManifest(format, sheet, manifest);

    QString error;
    const std::optional<SheetManifest> read = readManifest(file, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->pictures.size(), manifest.pictures.size());
    // Pictures are compared one at a time first, so that a failure stops at the first one that
    // differs; the comparison of the whole manifest below adds the remaining fields.
    for (int i = 0; i < manifest.pictures.size(); ++i)
        QCOMPARE(read->pictures[i], manifest.pictures[i]);
    QVERIFY(*read == manifest);

    QCOMPARE(!extensionSegments(file).isEmpty(), extended);
    // One run of bytes is added; all before and after it are the sheet's own.
    qsizetype common = 0;
    while (common < sheet.size() && file[common] == sheet[common])
        ++common;
    QVERIFY(common >= 2);
    QVERIFY(file.endsWith(sheet.sliced(common)));
    const QImage before = decoded(sheet);
    QVERIFY(!before.isNull());
    QCOMPARE(decoded(file), before);
    // At most the first 300,000 bytes are passed, so a longer sheet has to be recognised without
    // its end.
    QVERIFY(isOwnSheet(file.first(std::min<qsizetype>(file.size(), 300'000))));
    QVERIFY(!isOwnSheet(sheet));
    QVERIFY(!readManifest(sheet, &error));
    QCOMPARE(error, QStringLiteral("The file carries no sheet manifest"));
}

void TestSheetManifest::unknownValuesReadBackUnknown_data()
{
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QSize>("pixelSize");
    QTest::addColumn<QDateTime>("readModified");
    QTest::addColumn<QSize>("readPixelSize");
    const QDateTime known(QDate(1999, 12, 31), QTime(23, 0), Qt::UTC);
    // 01:00 at an offset of 3600 seconds is midnight UTC: the instant is kept, the offset is not.
    QTest::newRow("an offset is read back as UTC")
        << QDateTime(QDate(2000, 1, 1), QTime(1, 0), QTimeZone(3600)) << QSize(3, 2)
        << QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC) << QSize(3, 2);
    QTest::newRow("past the year 9999") << QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC)
                                        << QSize(3, 2) << QDateTime() << QSize(3, 2);
    // A default QSize is -1 by -1, which here means unknown. A size with a zero side is expected
    // back as that, not as 0 by 0.
    QTest::newRow("empty size") << known << QSize(0, 0) << known << QSize();
    QTest::newRow("no width") << known << QSize(0, 5) << known << QSize();
}

// What the manifest cannot hold is written as unknown, never as a line the reader refuses.
void TestSheetManifest::unknownValuesReadBackUnknown()
{
    QFETCH(QDateTime, modified);
    QFETCH(QSize, pixelSize);
    QFETCH(QDateTime, readModified);
    QFETCH(QSize, readPixelSize);
    SheetManifest manifest = manifestOf(1, { QStringLiteral("a.jpg") });
    manifest.pictures[0].modified = modified;
    manifest.pictures[0].pixelSize = pixelSize;
    QString error;
    const std::optional<SheetManifest> read =
        readManifest(pngWithManifest(encodedSheet("png"), manifest), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->pictures[0].modified, readModified);
    // Comparing two QDateTime values compares instants, so the time specification needs its own
    // check. An invalid, default-made time reports local time.
    QCOMPARE(
        read->pictures[0].modified.timeSpec(), readModified.isValid() ? Qt::UTC : Qt::LocalTime);
    QCOMPARE(read->pictures[0].pixelSize, readPixelSize);
}

void TestSheetManifest::exiftoolReadsIt_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("jpg, awkward names")
        << QByteArray("jpg") << int(awkwardPaths().size()) << awkwardPaths();
    QTest::newRow("jpg, extended") << QByteArray("jpg") << 4000 << longUtf8Paths();
    QTest::newRow("png, awkward names")
        << QByteArray("png") << int(awkwardPaths().size()) << awkwardPaths();
}

// Another XMP reader finds the sheet's fields and the whole list, joined from the extended
// segments where there are some, with no warning.
void TestSheetManifest::exiftoolReadsIt()
{
    QFETCH(QByteArray, format);
    QFETCH(int, count);
    QFETCH(QStringList, paths);
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        QSKIP("exiftool is not installed (scripts/install-deps installs it)");
    const SheetManifest manifest = manifestOf(count, paths);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.") + format);
    QFile file(path);
    const QByteArray bytes = withManifest(format, encodedSheet(format), manifest);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    // A failed run returns its error output behind "failed: ", so that the comparisons fail with
    // the reason in view.
    const auto exiftool = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("exiftool"), arguments + QStringList { path });
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QByteArray("failed: ") + process.readAllStandardError();
        return process.readAllStandardOutput();
    };
    // With -s3 exiftool prints bare values, one to a line, in the order asked for. Warning comes
    // last and prints nothing when there is none, so any warning shows as an extra line. For the
    // 13 awkward names the fourth value is 113.
    QCOMPARE(exiftool({ "-s3", "-XMP-vistrel:Sheet", "-XMP-vistrel:SheetCount",
                 "-XMP-vistrel:FirstNumber", "-XMP-vistrel:LastNumber", "-Warning" }),
        QByteArray("2\n3\n101\n") + QByteArray::number(100 + count) + '\n');
    const QString pictures = QString::fromUtf8(exiftool({ "-b", "-XMP-vistrel:Pictures" }));
    // Each picture ends in one line break, so the count also shows that the line break inside one
    // of the names was encoded.
    QCOMPARE(pictures.count(QLatin1Char('\n')), count);
    // The expected text comes from the packet as a whole, so parts joined in the wrong order or
    // cut at the wrong place would differ.
    QCOMPARE(pictures, picturesValue(manifestXmp(manifest)));
}

void TestSheetManifest::refusesHostileInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray jpeg = encodedSheet("jpg");
    const QByteArray png = encodedSheet("png");
    const SheetManifest small = manifestOf(3, awkwardPaths());
    const QByteArray packet = manifestXmp(small);
    const QByteArray large = jpegWithManifest(jpeg, manifestOf(4000, longUtf8Paths()));
    const QList<qsizetype> chunks = extensionSegments(large);
    // The cases below damage the second part and need another one after it, so that the loss
    // leaves a gap in the middle.
    QVERIFY(chunks.size() >= 3);
    const QByteArray guid = large.sliced(chunks[0] + 35, 32);
    // Behind the 35-byte header and the 32-character GUID comes the full length in four bytes,
    // then the part's offset in another four.
    const qsizetype lengthAt = 35 + 32;
    const auto damaged = [](const char *reason) {
        return QStringLiteral("The sheet manifest is damaged: ") + QLatin1String(reason);
    };
    // Replaces every occurrence of the text, so the search string has to be specific enough to hit
    // only what is meant. The assertion catches a string that no longer occurs, but only in builds
    // that keep assertions.
    const auto edited = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray copy = packet;
        Q_ASSERT(copy.contains(from));
        return jpegWithPacket(jpeg, copy.replace(from, to));
    };

    QTest::newRow("not a picture") << QByteArray("hello") << "The file is neither a JPEG nor a PNG";
    QTest::newRow("truncated in an extended segment")
        << large.first(chunks[1] + 1000) << damaged("a JPEG segment is cut short");
    {
        // The segment's length field sits 4 bytes before its header.
        QByteArray missing = large;
        const qsizetype start = chunks[1] - 4;
        const qsizetype length = (quint8(large[start + 2]) << 8) | quint8(large[start + 3]);
        // The length counts its own two bytes but not the two of the marker. Removing exactly one
        // segment leaves the JPEG itself intact, so the gap in the list is what gets reported.
        missing.remove(start, 2 + length);
        QTest::newRow("an extended segment left out")
            << missing << damaged("its extended parts overlap or leave gaps");
    }
    {
        QByteArray overlapping = large;
        // Changes only the second part's offset, which then no longer meets the end of the first
        // part.
        putBigEndian(overlapping, chunks[1] + lengthAt + 4, 65000);
        QTest::newRow("overlapping offsets")
            << overlapping << damaged("its extended parts overlap or leave gaps");
    }
    {
        QByteArray huge = large;
        // All parts make the same claim of nearly 4 GiB, so the size is refused and not a
        // disagreement between the parts.
        for (const qsizetype at : chunks)
            putBigEndian(huge, at + lengthAt, 0xffffffffu);
        QTest::newRow("huge length claim") << huge << damaged("it is larger than 64 MiB");
    }
    {
        QByteArray wrong = large;
        // Changes the GUID in the main packet and in the parts alike. They still agree with each
        // other, and only the MD5 of the joined part can expose the change. The replacement has
        // the same length, so no segment length has to follow.
        wrong.replace(guid, QByteArray(32, 'A'));
        QTest::newRow("GUID not the MD5 of the part")
            << wrong << damaged("its extended part does not match its GUID");
        QByteArray mainOnly = large;
        // Only the first occurrence changes, the one in the main packet, so the parts keep a GUID
        // that nothing asks for.
        mainOnly.replace(mainOnly.indexOf(guid), 32, QByteArray(32, 'B'));
        QTest::newRow("main packet names another GUID")
            << mainOnly << damaged("its extended part is missing");
    }
    QTest::newRow("two packets") << jpegWithManifest(jpegWithManifest(jpeg, small), small)
                                 << damaged("the JPEG holds two XMP packets");
    // Nothing refers to the entity; the declaration alone is enough for the refusal.
    QTest::newRow("document type")
        << edited("<x:xmpmeta", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\">]>\n<x:xmpmeta")
        << damaged("it holds a document type declaration");
    QTest::newRow("invalid UTF-8 in the packet")
        << edited("Köln", "K\xff\xfeln") << damaged("it is not valid UTF-8");
    // The packet stays valid UTF-8 here. Only after percent-decoding do the bytes C3 C3 appear,
    // which are not UTF-8, so the error names the picture line and not the packet.
    QTest::newRow("invalid UTF-8 in a path")
        << edited("K\xc3\xb6ln", "K%C3%C3ln") << damaged("picture line 2 is not valid");
    // The 40 elements are all closed again, so the depth is the only thing wrong.
    QTest::newRow("deep nesting") << edited(
        "<rdf:RDF", QByteArray("<a>").repeated(40) + QByteArray("</a>").repeated(40) + "<rdf:RDF")
                                  << damaged("its elements are nested too deeply");
    QTest::newRow("not well-formed")
        << edited("</rdf:RDF>", "") << damaged("it is not well-formed XML");
    QTest::newRow("sheet number out of range") << edited("vistrel:Sheet=\"2\"",
        "vistrel:Sheet=\"99999999999\"") << damaged("Sheet is not a number in range");
    QTest::newRow("negative number") << edited("vistrel:FirstNumber=\"101\"",
        "vistrel:FirstNumber=\"-1\"") << damaged("FirstNumber is not a number in range");
    QTest::newRow("missing field")
        << edited("vistrel:LastNumber=\"103\"", "") << damaged("LastNumber is missing");
    // The packet already holds LastNumber as an attribute; the added element gives the same field
    // in its other form.
    QTest::newRow("field twice") << edited(
        "<vistrel:Pictures>", "<vistrel:LastNumber>103</vistrel:LastNumber><vistrel:Pictures>")
                                 << damaged("LastNumber appears twice");
    // The three pictures are numbered 101 to 103, so a last number of 102 leaves the third
    // outside.
    QTest::newRow("picture outside the range") << edited("vistrel:LastNumber=\"103\"",
        "vistrel:LastNumber=\"102\"") << damaged("picture 103 is outside the sheet's numbers");
    QTest::newRow("too few fields")
        << edited("\t9e3779b97f4a7c15", "") << damaged("picture line 1 is not valid");
    // Without ".123" the text is still a valid time, but not in the one form with milliseconds
    // that is accepted.
    QTest::newRow("time not in UTC milliseconds") << edited("2024-02-29T23:59:58.123Z",
        "2024-02-29T23:59:58Z") << damaged("picture line 1 is not valid");
    const QByteArray treePacket = [] {
        SheetManifest tree = manifestOf(3, awkwardPaths());
        tree.optionsDigest = "00ff";
        tree.latestCapture = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
        return manifestXmp(tree);
    }();
    const auto editedTree = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray copy = treePacket;
        Q_ASSERT(copy.contains(from));
        return jpegWithPacket(jpeg, copy.replace(from, to));
    };
    QTest::newRow("options digest not hex") << editedTree("OptionsDigest=\"00ff\"",
        "OptionsDigest=\"00fg\"") << damaged("OptionsDigest is not valid");
    QTest::newRow("capture time not in UTC milliseconds") << editedTree(
        "2020-05-06T07:08:09.010Z", "2020-05-06T07:08:09Z")
                                                         << damaged("LatestCapture is not a time");
    // Ten million line breaks do not fit a JPEG segment, so this packet goes into a PNG chunk.
    QTest::newRow("more than ten million pictures")
        << pngWithPacket(png,
               QByteArray(packet).replace(
                   "</vistrel:Pictures>", QByteArray(10'000'001, '\n') + "</vistrel:Pictures>"))
        << damaged("it lists more than 10,000,000 pictures");
    {
        QByteArray badCrc = pngWithManifest(png, small);
        const qsizetype at = badCrc.indexOf("Sheet=");
        // Changes one letter of the packet and keeps the length, so the stored CRC no longer
        // matches.
        badCrc[at] = 's';
        QTest::newRow("PNG chunk with a wrong CRC")
            << badCrc << damaged("its PNG chunk fails its CRC");
    }
    // This helper computes a fitting CRC for the broken packet, so the reader gets as far as the
    // XML.
    QTest::newRow("PNG packet not well-formed")
        << pngWithPacket(png, QByteArray(packet).replace("</x:xmpmeta>", ""))
        << damaged("it is not well-formed XML");
    QTest::newRow("PNG cut short")
        << pngWithManifest(png, small).first(100) << damaged("a PNG chunk is cut short");
}

// Each refusal is a text, and a prefix of the bytes is refused or read, never a crash.
void TestSheetManifest::refusesHostileInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString actual;
    QVERIFY(!readManifest(bytes, &actual));
    // Compares only the start, so the message may go on with details, such as the XML parser's own
    // words.
    QVERIFY2(actual.startsWith(error), qPrintable(actual));
}

// Starts the tests with a GUI application where Qt GUI is linked, as they paint, encode and decode
// images.
QTEST_MAIN(TestSheetManifest)
#include "tst_sheetmanifest.moc"
