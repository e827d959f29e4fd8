/*
 * Checks the report, the JSON output and the exit codes of --verify by running the command-line
 * program, mostly in a temporary folder made for the one case. The helpers take the part of the
 * sheet writer: they record path, size, time and hash of pictures on disk and embed that manifest
 * in a small image. The order matters: pictures first, then the manifest made from them, then the
 * change that the run has to find. For manifests that are damaged on purpose, the XMP packet is
 * put into the JPEG by hand, byte by byte where needed.
 */
#include "output/sheetmanifest.h"
#include "picture/contenthash.h"
#include "testsupport/cliprocess.h"
#include "testsupport/filebytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

// Runs vistrel-cli --verify on sheets that carry manifests of a small folder, changed in one
// way at a time, as a user checking a backup would.
class TestCliVerify : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void json();
    void series_data();
    void series();
    void sheetBesidePictureFolder();
    void unreadableManifests_data();
    void unreadableManifests();
    void picturePaths_data();
    void picturePaths();
    void usage_data();
    void usage();
};

namespace {

// What apply() does to the fixture. The values that alter, move or remove a picture all work on
// b.jpg, the second entry of the manifest, hence the #2 in the expected reports.
enum class Change {
    None,
    Remove,
    Grow, // other size
    Touch, // other time
    OtherBytes, // same size and time, other content
    MoveIntoSubFolder,
    NewFile,
    HiddenFile, // a dot name, which is no picture to list
    OtherSheet, // a sheet of ours not given, which is no picture to list
};

using Result = CliResult;

// Tests name their sheets relative to workingDirectory, so the reports hold index.jpg and not the
// changing path of the temporary folder.
Result runCli(const QStringList &arguments, const QString &workingDirectory)
{
    return runCliProgram(QStringLiteral(VISTREL_CLI_PATH), arguments, workingDirectory);
}

// The image must be at least 2 x 2, as the pixel at (1, 1) is set.
QByteArray encoded(QColor colour, const char *format, int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(1, 1, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// The manifest as a sheet writer would make it, for the files under folder, their paths
// taken from sheetFolder.
SheetManifest manifestOf(
    const QString &sheetFolder, const QString &folder, const QStringList &names)
{
    // Reads the files as they are at this moment, so it must run after they are written and before
    // a change is applied. A file that is not there yet would be recorded with size 0.
    SheetManifest manifest;
    for (const QString &name : names) {
        const QString file = QDir(folder).filePath(name);
        const QFileInfo info(file);
        ManifestPicture picture;
        // Taken before the append, so the numbers run from 1 in the order of names.
        picture.number = int(manifest.pictures.size()) + 1;
        // For a sheet in drive/index and a picture in drive/photos this gives ../photos/a.jpg; for
        // a sheet beside the picture, just a.jpg.
        picture.path = QDir(sheetFolder).relativeFilePath(file);
        picture.size = info.size();
        // The same instant in UTC, so that the record does not hang on the local time zone.
        picture.modified =
            QDateTime::fromMSecsSinceEpoch(info.lastModified().toMSecsSinceEpoch(), Qt::UTC);
        picture.hash = contentHashOfFile(file);
        manifest.pictures.append(picture);
    }
    manifest.lastNumber = int(manifest.pictures.size());
    return manifest;
}

bool setModified(const QString &path, const QDateTime &time)
{
    // ReadWrite opens without truncating, so the content stays. Call this after the last write to
    // the file, since a write sets the time anew.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A JPEG sheet whose APP1 XMP segment holds exactly packet.
QByteArray jpegWithPacket(const QByteArray &packet)
{
    const QByteArray jpeg = encoded(Qt::white, "JPEG");
    // The length 29 is given to keep the closing NUL, which is part of the signature: 28
    // characters and the NUL. Without a length the array would end before it.
    const QByteArray payload = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
    QByteArray segment("\xff\xe1", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker: a payload
    // of 300 bytes gives 302, written as 0x01 0x2E. It has 16 bits, so the payload can have at
    // most 65,533 bytes.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff));
    // The first two bytes are the JPEG's start marker, which has to stay in front; the segment
    // goes right after it.
    return jpeg.first(2) + segment + payload + jpeg.sliced(2);
}

// The order sets the numbers in the manifest: a.jpg is 1, b.jpg 2, c.png 3 and sub/d.jpg 4.
const QStringList Pictures { "a.jpg", "b.jpg", "c.png", "sub/d.jpg" };

// The fixture: four pictures, one in a sub-folder, and the sheet index.jpg beside them; and an
// empty folder.
void writeFolder(const QString &folder)
{
    QVERIFY(QDir(folder).mkpath("sub"));
    // Each picture has its own colour, so no two of them hold the same bytes and a moved one
    // cannot be taken for another.
    QVERIFY(writeFileBytes(folder + "/a.jpg", encoded(Qt::red, "JPEG")));
    QVERIFY(writeFileBytes(folder + "/b.jpg", encoded(Qt::green, "JPEG")));
    QVERIFY(writeFileBytes(folder + "/c.png", encoded(Qt::blue, "PNG")));
    QVERIFY(writeFileBytes(folder + "/sub/d.jpg", encoded(Qt::yellow, "JPEG")));
    // Holds nothing, for the row that searches for a moved picture where it is not.
    QVERIFY(QDir(folder).mkpath("elsewhere"));
    // Written last, because manifestOf() reads the pictures from disk.
    QVERIFY(writeFileBytes(folder + "/index.jpg",
        jpegWithManifest(
            encoded(Qt::white, "JPEG", 64, 64), manifestOf(folder, folder, Pictures))));
}

void apply(Change change, const QString &folder)
{
    const QString b = folder + "/b.jpg";
    // Read before any write, so that cases can put it back. When json() applies NewFile, b.jpg has
    // already been moved and this time is invalid, but that case does not use it.
    const QDateTime time = QFileInfo(b).lastModified();
    switch (change) {
    case Change::None:
        break;
    case Change::Remove:
        QVERIFY(QFile::remove(b));
        break;
    case Change::Grow:
        // The time is restored after the write, so the report must name size and hash but not
        // time.
        QVERIFY(writeFileBytes(b, readFileBytes(b) + "more"));
        QVERIFY(setModified(b, time));
        break;
    case Change::Touch:
        QVERIFY(setModified(b, time.addSecs(3600)));
        break;
    case Change::OtherBytes: {
        // As a failing drive would leave it: one byte of the picture's data flipped.
        QByteArray bytes = readFileBytes(b);
        // XOR with a value other than zero gives another byte whatever stood there, so the content
        // surely differs while the length stays.
        bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0x55);
        QVERIFY(writeFileBytes(b, bytes));
        QVERIFY(setModified(b, time));
        break;
    }
    case Change::MoveIntoSubFolder:
        // A rename keeps content, size and modification time, so only the place differs from the
        // manifest.
        QVERIFY(QFile::rename(b, folder + "/sub/b.jpg"));
        break;
    case Change::NewFile:
        // Two files are added, but just new.png may be reported: notes.txt is no picture.
        QVERIFY(writeFileBytes(folder + "/new.png", encoded(Qt::cyan, "PNG")));
        QVERIFY(writeFileBytes(folder + "/notes.txt", "not a picture"));
        break;
    case Change::HiddenFile:
        QVERIFY(writeFileBytes(folder + "/.cover.jpg", encoded(Qt::cyan, "JPEG")));
        break;
    case Change::OtherSheet:
        // This manifest is made for a sheet in sub, so it lists the picture as ../a.jpg. A PNG
        // would be reported as not on any sheet; carrying a manifest is what keeps this one out.
        QVERIFY(writeFileBytes(folder + "/sub/older.png",
            pngWithManifest(
                encoded(Qt::white, "PNG"), manifestOf(folder + "/sub", folder, { "a.jpg" }))));
        break;
    }
}

// The whole output when there is nothing to report: a picture that matches gets no line of its
// own.
const QString AllPresent =
    "4 pictures: 4 present, 0 missing, 0 changed, 0 moved, 0 not on any sheet\n";

} // namespace

// Makes Change known to Qt's meta-type system, on which the data columns are built. The macro
// belongs outside any namespace, so it follows the end of the unnamed one.
Q_DECLARE_METATYPE(Change)

void TestCliVerify::report_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");

    QTest::newRow("all match") << Change::None << QStringList() << 0 << AllPresent;
    // Present, missing, changed and moved add up to the pictures on the sheets, here 3 + 1 + 0 + 0
    // = 4; files not on any sheet are counted apart. Whatever is reported makes the exit code 1.
    QTest::newRow("missing") << Change::Remove << QStringList() << 1
                             << "index.jpg #2 b.jpg: missing\n"
                                "4 pictures: 3 present, 1 missing, 0 changed, 0 moved, 0 not "
                                "on any sheet\n";
    QTest::newRow("other size") << Change::Grow << QStringList() << 1
                                << "index.jpg #2 b.jpg: changed (size, hash)\n"
                                   "4 pictures: 3 present, 0 missing, 1 changed, 0 moved, 0 not "
                                   "on any sheet\n";
    // The bytes are the same, so the hash still matches and time is the only difference named.
    QTest::newRow("touched") << Change::Touch << QStringList() << 1
                             << "index.jpg #2 b.jpg: changed (time)\n"
                                "4 pictures: 3 present, 0 missing, 1 changed, 0 moved, 0 not "
                                "on any sheet\n";
    // Size and time agree with the manifest, so this row passes only if the content is really read
    // and hashed.
    QTest::newRow("same size and time, other bytes")
        << Change::OtherBytes << QStringList() << 1
        << "index.jpg #2 b.jpg: changed (hash)\n"
           "4 pictures: 3 present, 0 missing, 1 changed, 0 moved, 0 not on any sheet\n";
    QTest::newRow("moved into a sub-folder")
        << Change::MoveIntoSubFolder << QStringList() << 1
        << "index.jpg #2 b.jpg: moved to sub/b.jpg\n"
           "4 pictures: 3 present, 0 missing, 0 changed, 1 moved, 0 not on any sheet\n";
    // --root limits where a moved picture is searched for, not where the listed ones are looked
    // up: the other three lie outside elsewhere and are still present.
    QTest::newRow("moved where --root does not reach")
        << Change::MoveIntoSubFolder << QStringList { "--root", "elsewhere" } << 1
        << "index.jpg #2 b.jpg: missing\n"
           "4 pictures: 3 present, 1 missing, 0 changed, 0 moved, 0 not on any sheet\n";
    QTest::newRow("new file") << Change::NewFile << QStringList() << 1
                              << "new.png: not on any sheet\n"
                                 "4 pictures: 4 present, 0 missing, 0 changed, 0 moved, 1 not "
                                 "on any sheet\n";
    // --extensions narrows only the search for files on no sheet: c.png does not end in .jpg, yet
    // it still counts as present.
    QTest::newRow("new file outside --extensions")
        << Change::NewFile << QStringList { "--extensions", ".jpg" } << 0 << AllPresent;
    QTest::newRow("new file outside --root")
        << Change::NewFile << QStringList { "--root", "sub" } << 0 << AllPresent;
    // sub/.. leads back to the sheet's folder, and the file must be shown as new.png, without the
    // detour.
    QTest::newRow("new file, --root given as a path")
        << Change::NewFile << QStringList { "--root", "sub/.." } << 1
        << "new.png: not on any sheet\n"
           "4 pictures: 4 present, 0 missing, 0 changed, 0 moved, 1 not on any sheet\n";
    QTest::newRow("hidden file") << Change::HiddenFile << QStringList() << 0 << AllPresent;
    QTest::newRow("another sheet of ours")
        << Change::OtherSheet << QStringList() << 0 << AllPresent;
}

void TestCliVerify::report()
{
    QFETCH(Change, change);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, out);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFolder(dir.path());
    apply(change, dir.path());
    const Result result = runCli(QStringList { "--verify", "index.jpg" } + extra, dir.path());
    // Compared first, so that a run that failed shows its own message and not just an output that
    // differs.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, exitCode);
}

void TestCliVerify::json()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFolder(dir.path());
    // Together with the lines below this puts each listed picture into another state: a.jpg
    // changed, b.jpg moved, c.png missing and sub/d.jpg present, with new.png on no sheet.
    apply(Change::MoveIntoSubFolder, dir.path());
    apply(Change::NewFile, dir.path());
    QVERIFY(QFile::remove(dir.filePath("c.png")));
    // Read before the write, which sets a new time. The time set afterwards is 60 seconds past
    // this one, so that size, time and hash all surely differ.
    const QDateTime time = QFileInfo(dir.filePath("a.jpg")).lastModified();
    QVERIFY(writeFileBytes(dir.filePath("a.jpg"), readFileBytes(dir.filePath("a.jpg")) + "x"));
    QVERIFY(setModified(dir.filePath("a.jpg"), time.addSecs(60)));

    const Result result = runCli({ "--verify", "index.jpg", "--json" }, dir.path());
    QCOMPARE(result.exitCode, 1);
    QJsonParseError error;
    // The whole of standard output is parsed, so any line besides the JSON document would make
    // this fail.
    const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray sheets = document["sheets"].toArray();
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0]["sheet"].toString(), "index.jpg");
    QStringList statuses;
    for (const QJsonValue &picture : sheets[0]["pictures"].toArray())
        statuses.append(QStringLiteral("%1 %2 %3")
                            .arg(picture["number"].toInt())
                            .arg(picture["path"].toString(), picture["status"].toString()));
    QCOMPARE(statuses,
        QStringList(
            { "1 a.jpg changed", "2 b.jpg moved", "3 c.png missing", "4 sub/d.jpg present" }));
    const QJsonArray pictures = sheets[0]["pictures"].toArray();
    // Arrays compare by order too: size, then time, then hash.
    QCOMPARE(pictures[0]["differs"].toArray(), QJsonArray({ "size", "time", "hash" }));
    QCOMPARE(pictures[1]["movedTo"].toString(), "sub/b.jpg");
    QCOMPARE(document["notOnAnySheet"].toArray(), QJsonArray({ "new.png" }));
    const QJsonObject summary = document["summary"].toObject();
    // One picture in each of the four states makes up the 4; new.png is counted only under
    // notOnAnySheet.
    QCOMPARE(summary["pictures"].toInt(), 4);
    QCOMPARE(summary["present"].toInt(), 1);
    QCOMPARE(summary["changed"].toInt(), 1);
    QCOMPARE(summary["missing"].toInt(), 1);
    QCOMPARE(summary["moved"].toInt(), 1);
    QCOMPARE(summary["notOnAnySheet"].toInt(), 1);
}

void TestCliVerify::series_data()
{
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");

    QTest::newRow("both sheets") << QStringList { "index.jpg", "index-2.png" } << 0
                                 << "4 pictures: 4 present, 0 missing, 0 changed, 0 moved, 0 "
                                    "not on any sheet\n";
    // The second sheet is ours, so it is no picture; what it shows is on no sheet given.
    QTest::newRow("first sheet only")
        << QStringList { "index.jpg" } << 1
        << "c.png: not on any sheet\n"
           "sub/d.jpg: not on any sheet\n"
           "2 pictures: 2 present, 0 missing, 0 changed, 0 moved, 2 not on any sheet\n";
}

// A series: each sheet lists its own pictures, and a picture counts as shown when any sheet
// given shows it.
void TestCliVerify::series()
{
    QFETCH(QStringList, sheets);
    QFETCH(int, exitCode);
    QFETCH(QString, out);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFolder(dir.path());
    SheetManifest first = manifestOf(dir.path(), dir.path(), { "a.jpg", "b.jpg" });
    // Only the count needs setting here, since manifestOf() already numbered these pictures from
    // 1.
    first.sheetCount = 2;
    SheetManifest second = manifestOf(dir.path(), dir.path(), { "c.png", "sub/d.jpg" });
    second.sheet = second.sheetCount = 2;
    second.firstNumber = 3;
    // manifestOf() starts each list at 1. The second sheet carries on after a.jpg and b.jpg, so
    // its 1 and 2 become 3 and 4, matching firstNumber and lastNumber.
    for (ManifestPicture &picture : second.pictures)
        picture.number += 2;
    second.lastNumber = 4;
    // Replaces the index.jpg from writeFolder(), which lists all four pictures and would leave
    // nothing for the second sheet to add.
    QVERIFY(writeFileBytes(
        dir.filePath("index.jpg"), jpegWithManifest(encoded(Qt::white, "JPEG", 64, 64), first)));
    QVERIFY(writeFileBytes(
        dir.filePath("index-2.png"), pngWithManifest(encoded(Qt::white, "PNG", 64, 64), second)));

    const Result result = runCli(QStringList { "--verify" } + sheets, dir.path());
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, exitCode);
}

// An index kept in its own folder shows the pictures as ../photos/...; the root given is the
// drive that holds both.
void TestCliVerify::sheetBesidePictureFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString photos = dir.filePath("drive/photos");
    QVERIFY(QDir().mkpath(photos));
    QVERIFY(QDir().mkpath(dir.filePath("drive/index")));
    QVERIFY(writeFileBytes(photos + "/a.jpg", encoded(Qt::red, "JPEG")));
    QVERIFY(writeFileBytes(photos + "/b.jpg", encoded(Qt::green, "JPEG")));
    QVERIFY(writeFileBytes(dir.filePath("drive/index/sheet.png"),
        pngWithManifest(encoded(Qt::white, "PNG"),
            manifestOf(dir.filePath("drive/index"), photos, { "a.jpg", "b.jpg" }))));
    // Moved only after the manifest is made, which therefore still has b.jpg in its old place.
    QVERIFY(QDir().mkpath(photos + "/2024"));
    QVERIFY(QFile::rename(photos + "/b.jpg", photos + "/2024/b.jpg"));

    const Result result =
        runCli({ "--verify", "drive/index/sheet.png", "--root", "drive" }, dir.path());
    QCOMPARE(result.err, QString());
    // The new place is given from the sheet's folder, like the listed path, and not from the root
    // or the working directory. The sheet itself lies under the root too and must not be reported.
    QCOMPARE(result.out,
        "drive/index/sheet.png #2 ../photos/b.jpg: moved to ../photos/2024/b.jpg\n"
        "2 pictures: 1 present, 0 missing, 0 changed, 1 moved, 0 not on any sheet\n");
    QCOMPARE(result.exitCode, 1);
}

void TestCliVerify::unreadableManifests_data()
{
    QTest::addColumn<QByteArray>("sheet"); // null: no file at all
    QTest::addColumn<QString>("reason");

    const QByteArray ours = "xmlns:vistrel=\"http://ns.vistrel.org/manifest/1/\"";
    // Leaves both elements open: the rows below close them, or leave them so on purpose.
    const QByteArray rdf = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    QTest::newRow("no such file") << QByteArray() << "No such file or directory";
    QTest::newRow("no manifest") << encoded(Qt::white, "JPEG")
                                 << "The file carries no sheet manifest";
    QTest::newRow("not a picture")
        << QByteArray("just text\n") << "The file is neither a JPEG nor a PNG";
    // Well-formed XMP without the vistrel namespace counts as no manifest at all, while text that
    // is no XML, in the next row, counts as a damaged one.
    QTest::newRow("another program's XMP") << jpegWithPacket(rdf
        + "<rdf:Description rdf:about=\"\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>"
          "</rdf:RDF></x:xmpmeta>") << "The file carries no sheet manifest";
    QTest::newRow("not XML") << jpegWithPacket("\x01\x02 binary { not xml")
                             << "The sheet manifest is damaged: it is not well-formed XML";
    QByteArray deep = rdf;
    // 5000 tags of 9 bytes make 45,000 bytes, which fits. They are never closed, but the depth
    // must be what is reported, not the absent end tags.
    for (int i = 0; i < 5000; ++i) // within one segment
        deep += "<rdf:Bag>";
    QTest::newRow("deeply nested") << jpegWithPacket(
        deep) << "The sheet manifest is damaged: its elements are nested too deeply";
    // The bytes 0xFF and 0xFE occur in no valid UTF-8 text; the markup around them is well-formed.
    QTest::newRow("invalid UTF-8") << jpegWithPacket(rdf + "<rdf:Description rdf:about=\"\" " + ours
        + " vistrel:Sheet=\"1\"><vistrel:Pictures>\xff\xfe</vistrel:Pictures>"
          "</rdf:Description></rdf:RDF></x:xmpmeta>")
                                   << "The sheet manifest is damaged: it is not valid UTF-8";
    // The extended part claims 2 GiB: refused before anything is gathered.
    const QByteArray guid(32, 'A');
    // The main packet refers to an extended part by guid, and the chunk built below carries the
    // same guid, which ties the two together.
    QByteArray huge = jpegWithPacket(rdf + "<rdf:Description rdf:about=\"\" " + ours
        + " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" vistrel:Sheet=\"1\" "
          "xmpNote:HasExtendedXMP=\""
        + guid + "\"/></rdf:RDF></x:xmpmeta>");
    // The chunk is the signature with its NUL (34 + 1 bytes), the guid (32), the full length and
    // the offset (4 bytes each, big-endian), then the data. 0x7FFFFFFF claims 2,147,483,647 bytes,
    // though only 10 follow. The lengths are given because the literals hold NULs.
    const QByteArray chunk = QByteArray("http://ns.adobe.com/xmp/extension/\0", 35) + guid
        + QByteArray("\x7f\xff\xff\xff\0\0\0\0", 8) + "<x:xmpmeta";
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((chunk.size() + 2) >> 8)).append(char((chunk.size() + 2) & 0xff));
    // Position 2 is right after the start marker, so the extended part comes ahead of the packet
    // that refers to it.
    huge.insert(2, segment + chunk);
    QTest::newRow("huge") << huge << "The sheet manifest is damaged: it is larger than 64 MiB";
}

void TestCliVerify::unreadableManifests()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFolder(dir.path());
    // Only a null array leaves the file out; an empty one would be written as an empty file.
    if (!sheet.isNull())
        QVERIFY(writeFileBytes(dir.filePath("bad.jpg"), sheet));
    const Result result = runCli({ "--verify", "index.jpg", "bad.jpg" }, dir.path());
    // Only the start is compared, so a reason may go on with details; the count of line breaks
    // then makes sure that it is a single line.
    QVERIFY2(result.err.startsWith("vistrel-cli: Cannot verify bad.jpg: " + reason),
        qPrintable(result.err));
    QCOMPARE(result.err.count('\n'), 1);
    // The other sheet is still checked, and the one that could not be read is no picture.
    QCOMPARE(result.out, AllPresent);
    QCOMPARE(result.exitCode, 1);
}

void TestCliVerify::picturePaths_data()
{
    QTest::addColumn<QByteArray>("path"); // as the manifest's line holds it
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("out");

    // Here the whole manifest is rejected, so its picture is not even counted and the message goes
    // to standard error.
    QTest::newRow("absolute") << QByteArray("/etc/hostname")
                              << "vistrel-cli: Cannot verify index.jpg: The sheet manifest is "
                                 "damaged: picture line 1 is not valid\n"
                              << "0 pictures: 0 present, 0 missing, 0 changed, 0 moved, 0 not "
                                 "on any sheet\n";
    // %00 is decoded to a NUL character before the path is judged.
    QTest::newRow("NUL") << QByteArray("a.jpg%00.png")
                         << "vistrel-cli: Cannot verify index.jpg: The sheet manifest is "
                            "damaged: picture line 1 is not valid\n"
                         << "0 pictures: 0 present, 0 missing, 0 changed, 0 moved, 0 not on "
                            "any sheet\n";
    // Unlike the two rows above, the manifest is accepted and just this picture refused: it counts
    // as one picture, is in none of the usual states, and adds "1 refused" to the summary.
    QTest::newRow("empty part") << QByteArray("sub//d.jpg") << QString()
                                << "index.jpg #1 sub//d.jpg: refused (not a relative path)\n"
                                   "1 picture: 0 present, 0 missing, 0 changed, 0 moved, 0 not "
                                   "on any sheet, 1 refused\n";
    // %1B and %07 decode to the control characters ESC and BEL, which the report must spell out as
    // \x1B and \x07 in plain text.
    QTest::newRow("terminal controls")
        << QByteArray("x%1B]0;title%07.jpg") << QString()
        << "index.jpg #1 x\\x1B]0;title\\x07.jpg: missing\n"
           "1 picture: 0 present, 1 missing, 0 changed, 0 moved, 0 not on any sheet\n";
    // Legitimate for a sheet beside its picture folder; looked up, never found.
    QTest::newRow("up and out")
        << QByteArray("../../../../../../../../nowhere/passwd") << QString()
        << "index.jpg #1 ../../../../../../../../nowhere/passwd: missing\n"
           "1 picture: 0 present, 1 missing, 0 changed, 0 moved, 0 not on any sheet\n";
}

// Paths no sheet of ours holds are refused, and names are shown without what a terminal
// would act on.
void TestCliVerify::picturePaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, err);
    QFETCH(QString, out);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SheetManifest manifest;
    ManifestPicture picture;
    picture.number = 1;
    picture.path = "PLACEHOLDER.jpg";
    manifest.pictures.append(picture);
    manifest.lastNumber = 1;
    QByteArray packet = manifestXmp(manifest);
    // The path is put into the finished packet so that its bytes arrive just as the row gives
    // them, whatever manifestXmp() does to a path. The name replaced has only letters and a dot,
    // which need no escaping, so it is found.
    packet.replace("PLACEHOLDER.jpg", path);
    QVERIFY(writeFileBytes(dir.filePath("index.jpg"), jpegWithPacket(packet)));
    const Result result = runCli({ "--verify", "index.jpg", "--root", "." }, dir.path());
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    // Damaged, refused and missing all end in the same exit code.
    QCOMPARE(result.exitCode, 1);
}

void TestCliVerify::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The middle of the message only; usage() adds the program's name and the hint at --help.
    QTest::addColumn<QString>("err");

    QTest::newRow("no sheet") << QStringList { "--verify" } << "no SHEET given";
    QTest::newRow("with -o") << QStringList { "--verify", "index.jpg", "-o", "s.jpg" }
                             << "--verify writes no sheet: leave out -o";
    QTest::newRow("--json alone") << QStringList { "--json", "-o", "s.jpg", "a.jpg" }
                                  << "--json needs --verify";
    QTest::newRow("--root alone") << QStringList { "--root", ".", "-o", "s.jpg", "a.jpg" }
                                  << "--root needs --verify";
}

void TestCliVerify::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);

    // The arguments alone must lead to the refusal, so none of the files they name is made and any
    // existing folder will do.
    const Result result = runCli(arguments, QDir::tempPath());
    QCOMPARE(result.err, "vistrel-cli: " + err + " (see --help)\n");
    QCOMPARE(result.out, QString());
    // 2 sets wrong usage apart from the 1 of a check that found something, so a script can tell
    // them apart.
    QCOMPARE(result.exitCode, 2);
}

// No GUI application is needed, since QImage only paints and encodes in memory here.
QTEST_GUILESS_MAIN(TestCliVerify)
#include "tst_cliverify.moc"
