/*
 * Starts the built command-line program as a child process, case by case, and judges it by what a
 * caller can see: exit status, the two output streams and the files left behind. A folder of small
 * pictures, sound and damaged, is made once before the first test and shared by the tests, which
 * write their own outputs beside them. Data functions supply rows of arguments in which a marker
 * such as %1 stands for a folder; the test puts the real path in, calls run() and compares.
 * Positions, pop-up sizes and links are read back from the JSON map or the HTML page. Tests that
 * need a signal, a changed environment or raw argument bytes drive QProcess themselves.
 */
#include "picture/picture.h"
#include "picture/tests/hostilefixtures.h"
#include "picture/tests/jpegfixtures.h"
#include "testsupport/filebytes.h"
#include "testsupport/orientedpictures.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

// Runs the built vistrel-cli on pictures drawn here, as a script would.
class TestVistrelCli : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test function, and skips the tests if it fails, so they
    // may take the fixtures for granted.
    void initTestCase();
    void exitStatus_data();
    void exitStatus();
    void picturesThatCannotBeRead_data();
    void picturesThatCannotBeRead();
    void sheetAndMap();
    void mapPage_data();
    void mapPage();
    void pngSheetWithGalleryPage();
    void pdfOfSeries();
    void series();
    void copies_data();
    void copies();
    void sameNamedCopies();
    void copyReplacesLink();
    void outputClashes_data();
    void outputClashes();
    void failedBuildKeepsEarlierSheet();
    void fullDiskKeepsOutputsTogether();
    void fullDiskKeepsEarlierCopy();
    void interruptStopsAtNextRow();
    void killDuringGhostscriptLeavesNoFolder();
    void quietKeepsMessages();
    void summary_data();
    void summary();
    void decoderMessages_data();
    void decoderMessages();
    void undecodableNames_data();
    void undecodableNames();
    void folderArguments_data();
    void folderArguments();
    void orientation_data();
    void orientation();
    void sanitizerReportsReachCaller();
    void chosenAndOrderedByMetadata_data();
    void chosenAndOrderedByMetadata();

private:
    struct Result
    {
        // Stays -1 when the program crashed, timed out or did not start. No test expects -1, so
        // such a run fails its comparison with the wanted status.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // fileSizeLimit: bytes a file may reach, as on a full disk; 0 for no limit.
    Result run(const QStringList &arguments, const QString &workingDirectory = QString(),
        qint64 fileSizeLimit = 0) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Shared by the tests and removed with its contents at the end. A test that writes into it
    // must pick names that no other test lists, compares or expects to be absent.
    QTemporaryDir m_dir;
};

namespace {

// Black columns stand at x = 0, 7, 14 and so on, with six columns of plain colour between them.
// sameNamedCopies() counts on that spacing when it samples a colour, so the step must change in
// both places.
QImage drawn(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < width; x += 7) // some detail, so a scaled copy is not flat
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// The sides differ, so a quarter turn shows in the size alone. Both halve exactly: orientation()
// reduces the longer side to 120 and expects copies of 120 x 80.
const QSize TurnedPictureSize(240, 160);

// An AVIF whose header and boxes read and whose coded picture (the image item's data in the
// mdat box) is overwritten; nothing is written when heif-enc is missing.
void writeAvifWithDamagedItem(const QString &avif)
{
    const QString png = avif + ".png";
    if (!drawn(64, 32, Qt::red).save(png))
        return;
    // Covers a missing encoder as well as a failing one, since execute() returns a negative number
    // when the program cannot be started. The AVIF is then absent, and the rows that need it are
    // skipped.
    if (QProcess::execute("heif-enc", { "-A", "-q", "90", "-o", avif, png }) != 0)
        return;
    QByteArray bytes = readFileBytes(avif);
    // The search finds the box's type, which follows a 4-byte big-endian size. An index below 4
    // means that the type was not found or that no size can stand before it.
    const qsizetype box = bytes.indexOf("mdat");
    if (box < 4)
        return;
    // The size counts the whole box, its 8 header bytes included, and the box starts at box - 4.
    // With the type at 300 and a size of 1008, the loop overwrites bytes 304 to 1303, the 1000
    // bytes of data; the header stays readable. The second bound keeps a size larger than the file
    // from writing past its end.
    const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + box - 4);
    for (qsizetype i = box + 4; i < box - 4 + size && i < bytes.size(); ++i)
        bytes[i] = char(0xff);
    writeFileBytes(avif, bytes);
}

// Ghostscript loops in it until it is stopped.
const QByteArray EndlessPostScript("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                   "{ 1 pop } loop\n");

// The Ghostscript process that parent started, or 0.
qint64 ghostscriptChild(qint64 parent)
{
    // Walks the processes of the whole system, since /proc has an entry for each. Entries that are
    // not processes are listed too and drop out at the checks on the fields below.
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &process : processes) {
        // "pid (comm) state ppid ...": the name may hold spaces, so fields count from its end.
        const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(process));
        // The last bracket is searched because the name itself may hold one. In "812 (gs) S 800"
        // it is at 7, so the fields start at 9 with "S", and field 1 is the parent, 800.
        const qsizetype nameEnd = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
        // Without a bracket nameEnd is -1 and the entry is passed over. The name is checked as
        // well as the parent, so another helper started by the same program is not taken for
        // Ghostscript.
        if (nameEnd > 0 && fields.size() > 1 && fields.at(1).toLongLong() == parent
            && stat.contains("(gs)"))
            return process.toLongLong();
    }
    // No child has process number 0, so a caller can poll until the result is above 0.
    return 0;
}

// Files, folders and hidden entries all count, so whatever the program leaves under its own prefix
// shows up, whatever its kind.
QStringList programEntriesIn(const QString &folder)
{
    // Only the program's own: libraries may keep files of theirs there too.
    return QDir(folder).entryList(
        { QStringLiteral("vistrel*") }, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Text that is not a JSON array gives an empty array, and reading an entry past its end gives an
// empty object. A bad map therefore shows as a failed comparison in the caller, not as a crash.
QJsonArray readJsonArray(const QString &path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).array();
}

} // namespace

// The exact sizes made here return in the expected numbers of the tests: 400 x 300 for
// landscape.png, 300 x 400 for portrait.jpg, 200 x 200 for square.png and 64 x 64 for default.png.
// Changing one means working out those numbers again.
void TestVistrelCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(drawn(400, 300, Qt::red).save(path("landscape.png")));
    QVERIFY(writeFileBytes(path("portrait.jpg"), encodeJpeg(drawn(300, 400, Qt::green), 90)));
    QVERIFY(drawn(200, 200, Qt::blue).save(path("square.png")));
    QVERIFY(drawn(64, 64, Qt::gray).save(path("default.png")));
    // Listed under the name a series' second sheet would take.
    QVERIFY(writeFileBytes(path("status-sheet-2.jpg"), encodeJpeg(drawn(30, 20, Qt::cyan), 90)));
    // Only the first 40 bytes of the encoded file are kept, so the name promises a JPEG and the
    // program must report that it cannot load it.
    QVERIFY(writeFileBytes(
        path("truncated.jpg"), encodeJpeg(drawn(300, 200, Qt::yellow), 90).left(40)));
    QVERIFY(QDir(m_dir.path()).mkdir("copies"));
    QVERIFY(QDir(m_dir.path()).mkdir("empty"));
    // A folder whose name ends like a picture's and that holds no picture. It shows that a folder
    // argument is recognised by what it is on disk, not by its extension.
    QVERIFY(QDir(m_dir.path()).mkdir("album.psd"));
    QVERIFY(writeFileBytes(path("album.psd/notes.txt"), "not a picture"));
    // Pictures the run reads that lie under the names of listed ones' copies.
    QVERIFY(QDir(m_dir.path()).mkdir("inputs"));
    // The copy of landscape.png is called landscape.jpg and that of square.png square.jpg. With
    // --copy-to pointing at this folder, the copies would land on these two files, which rows name
    // as default image and background picture.
    QVERIFY(drawn(64, 64, Qt::gray).save(path("inputs/landscape.jpg"), "JPEG"));
    QVERIFY(drawn(64, 64, Qt::gray).save(path("inputs/square.jpg"), "JPEG"));
    // The last part of the path is a folder too, so the place where landscape.png's copy belongs
    // is already taken by something that cannot be replaced by a file.
    QVERIFY(QDir(m_dir.path()).mkpath("blocked/landscape.jpg"));
    // An Orientation entry of no known type, which exiv2 would warn about: read as upright,
    // and quietly.
    const QByteArray damagedExif = exifWithOrientation(6).replace(12, 2, QByteArray(2, '\0'));
    // Offset 12 is where the entry's type lies: 8 bytes of header, 2 for the number of entries and
    // 2 for the tag come before it.
    QVERIFY(writeFileBytes(path("damaged-exif.png"),
        pngWithExif(encodedPicture(storedPicture(1), "PNG"), damagedExif)));
    // The Exif segment goes in right after the JPEG's two opening bytes. The explicit length, 10,
    // keeps the zero bytes that would otherwise end the string, and the literal is split before
    // "Exif" because its E would be read as one more digit of the hexadecimal escape.
    QVERIFY(writeFileBytes(path("damaged-exif.jpg"),
        orientedJpeg(0).left(2)
            + QByteArray("\xff\xe1\0\x12"
                         "Exif\0\0",
                10)
            + damagedExif + orientedJpeg(0).mid(2)));
    // Headers that read, data that does not decode; and a JPEG that decodes in part.
    QVERIFY(writeFileBytes(path("scan.jpg"), jpegBrokenAfterHeader(storedPicture(1))));
    QVERIFY(writeFileBytes(path("twosof.jpg"), jpegWithSecondFrameHeader(storedPicture(1))));
    QVERIFY(writeFileBytes(path("cmyk.jpg"), cmykJpegWithDamagedScan(storedPicture(1))));
    QVERIFY(writeFileBytes(path("huge.jpg"), hugeProgressiveJpeg(true)));
    QVERIFY(writeFileBytes(path("cut.jpg"), jpegCutShort(storedPicture(1))));
    // The one fixture made without a check: it needs an outside encoder, and the test that uses it
    // looks for the file first.
    writeAvifWithDamagedItem(path("item.avif"));
    // Large enough for copies reduced to --resize's least value, 100.
    for (int value = 1; value <= 8; ++value)
        QVERIFY(writeFileBytes(path(QStringLiteral("turned%1.jpg").arg(value)),
            orientedJpeg(value, TurnedPictureSize)));
}

// An empty working directory leaves the program in the test's own. The child inherits the test's
// environment, which sanitizerReportsReachCaller() uses to pass an option. On a timeout the Result
// is returned with status -1 and whatever output had arrived.
TestVistrelCli::Result TestVistrelCli::run(
    const QStringList &arguments, const QString &workingDirectory, qint64 fileSizeLimit) const
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    // The modifier runs in the child between fork and exec, so the limit binds the program alone
    // and the test can still write large files. Only plain system calls belong in it.
    if (fileSizeLimit > 0)
        process.setChildProcessModifier([fileSizeLimit] {
            // The program ignores SIGXFSZ itself, so a write past the limit fails as on a full
            // disk instead of killing it.
            rlimit limit {};
            // Reading the limits first keeps the hard limit as it is; only the soft one, which the
            // kernel enforces, is lowered.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    // Tests check the two streams apart, for instance that a successful run leaves standard error
    // empty, so they must not be merged.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(VISTREL_CLI_PATH), arguments);
    Result result;
    // False after 60 seconds or when the program did not start. Its exit code would mean nothing
    // then, so it is not taken over below.
    const bool finished = process.waitForFinished(60000);
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError()); // a crash's report too
    // A program ended by a signal has finished too, but not normally. Leaving -1 in place keeps a
    // crash from passing as one of the expected statuses.
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Across the rows, 0 means the sheet was written, 3 that it was written with a placeholder for an
// unreadable picture, 1 that files, folders or sizes stopped the run, and 2 that the arguments
// were refused. The sheet exists after 0 and 3 and not after 1 and 2.
void TestVistrelCli::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1 stands for the fixture folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // a line standard error must hold; empty: none at all
    QTest::addColumn<bool>("written");

    const QStringList pictures { "%1/landscape.png", "%1/portrait.jpg", "%1/square.png" };
    QTest::newRow("three pictures") << pictures << 0 << QString() << true;
    // The damaged Orientation entries must not cause a single line on standard error, which the
    // empty error text demands.
    QTest::newRow("damaged orientation data")
        << QStringList { "%1/damaged-exif.png", "%1/damaged-exif.jpg" } << 0 << QString() << true;
    // The problem is still reported, but with a default image to stand in the status stays 0. The
    // row after it lacks that image and expects 3.
    QTest::newRow("missing picture falls back to the default image")
        << (pictures + QStringList { "%1/none.jpg", "--default-image", "%1/default.png" }) << 0
        << "File loading problem: %1/none.jpg, " << true;
    QTest::newRow("missing picture, no default image, fixed pop-up")
        << (pictures + QStringList { "%1/none.jpg", "--popup", "640x480" }) << 3
        << "File loading problem: %1/none.jpg, " << true;
    QTest::newRow("truncated picture falls back to the default image")
        << (pictures + QStringList { "%1/truncated.jpg", "--default-image", "%1/default.png" }) << 0
        << "File loading problem: %1/truncated.jpg, " << true;
    // The expected text spans two lines, so it also pins that the count of unread pictures follows
    // the problem directly.
    QTest::newRow("missing picture, no default image, own pop-up size: a placeholder")
        << (pictures + QStringList { "%1/none.jpg" }) << 3
        << "File loading problem: %1/none.jpg, Cannot read %1/none.jpg: file not found\n"
           "vistrel-cli: Written with 1 picture that could not be read\n"
        << true;
    // The hint offers --default-image because none was given. When one is given, the hint is
    // shorter; failedBuildKeepsEarlierSheet() checks that wording.
    QTest::newRow("missing picture, --strict")
        << (pictures + QStringList { "%1/none.jpg", "--strict" }) << 1
        << "Give --default-image, or leave out --strict, to build past pictures that cannot be "
           "loaded.\n"
        << false;
    QTest::newRow("missing picture, --strict, fixed pop-up")
        << (pictures + QStringList { "%1/none.jpg", "--strict", "--popup", "640x480" }) << 1
        << "File loading problem: %1/none.jpg, " << false;
    QTest::newRow("no room for a thumbnail")
        << (pictures + QStringList { "--width", "400" }) << 1 << "too narrow" << false;
    // The clash is portrait.jpg: a JPEG's copy keeps its name, so it would be written over the
    // listed picture itself. The PNG pictures' copies would get new names ending in .jpg.
    QTest::newRow("copies would replace the pictures")
        << (pictures + QStringList { "--copy-to", "%1" }) << 2 << "--copy-to would replace"
        << false;
    QTest::newRow("copy-to folder missing")
        << (pictures + QStringList { "--copy-to", "%1/nowhere" }) << 1
        << "The folder for --copy-to does not exist: %1/nowhere\n"
        << false;
    // The slash at the end of the argument is dropped in the message, which names the folder as in
    // the row before.
    QTest::newRow("copy-to folder missing, resized")
        << (pictures + QStringList { "--copy-to", "%1/nowhere/", "--resize", "200" }) << 1
        << "The folder for --copy-to does not exist: %1/nowhere\n"
        << false;
    QTest::newRow("copy-to names a file")
        << (pictures + QStringList { "--copy-to", "%1/square.png" }) << 1
        << "--copy-to names a file, not a folder: %1/square.png" << false;
    // A default image replaces pictures that cannot be read; it does not make up for a folder that
    // has none to list.
    QTest::newRow("folder without pictures, default image given")
        << QStringList { "%1/empty", "--default-image", "%1/default.png" } << 1
        << "The folder %1/empty holds no files with the extensions \".jpg.jpeg\".\n"
        << false;
    QTest::newRow("folder named like a picture")
        << QStringList { "%1/album.psd", "--extensions", "*", "--subs" } << 1
        << "The folder %1/album.psd holds no picture files, nor do its sub-folders." << false;
    // Both folders are reported in one run. The second message carries the program's prefix in the
    // expected text because it starts a line of its own.
    QTest::newRow("two folders without pictures")
        << QStringList { "%1/empty", "%1/album.psd" } << 1
        << "The folder %1/empty holds no files with the extensions \".jpg.jpeg\".\n"
           "vistrel-cli: The folder %1/album.psd holds no files with the extensions "
           "\".jpg.jpeg\".\n"
        << false;
    // The default image is an input although it is not a listed picture, so a copy may not replace
    // it either.
    QTest::newRow("copies would replace the default image")
        << (pictures
               + QStringList { "--copy-to", "%1/inputs", "--default-image",
                   "%1/inputs/landscape.jpg" })
        << 2 << "--copy-to would replace the default image %1/inputs/landscape.jpg" << false;
    QTest::newRow("copies would replace the background picture")
        << (pictures
               + QStringList { "--copy-to", "%1/inputs", "--background-image",
                   "%1/inputs/square.jpg" })
        << 2 << "--copy-to would replace the background picture %1/inputs/square.jpg" << false;
    // The status-sheet.jpg that exitStatus() looks for must be absent: a copy that cannot be
    // written is noticed before any sheet exists.
    QTest::newRow("copy's place taken by a folder: found before the build")
        << (pictures + QStringList { "--copy-to", "%1/blocked" }) << 1
        << "Cannot write %1/blocked/landscape.jpg: Is a directory" << false;
    QTest::newRow("JSON folder missing: found before the build")
        << (pictures + QStringList { "--map-json", "%1/nowhere/map.json" }) << 1
        << "Cannot write %1/nowhere/map.json: No such file or directory" << false;
    // exitStatus() puts its own -o in front of the row's arguments, so this row gives the option
    // twice. The message names the second one, which shows that the later value counts.
    QTest::newRow("sheet folder missing")
        << QStringList { "%1/landscape.png", "-o", "%1/nowhere/sheet.jpg" } << 1
        << "Cannot write %1/nowhere/sheet.jpg" << false;
    // 26 lies just outside what --cols accepts. Like the other misuse of an option here it gives
    // 2, not 1.
    QTest::newRow("out of range") << (pictures + QStringList { "--cols", "26" }) << 2 << "--cols"
                                  << false;
    QTest::newRow("unknown option")
        << (pictures + QStringList { "--colour", "red" }) << 2 << "--colour" << false;
    QTest::newRow("-o of another format")
        << QStringList { "%1/landscape.png", "-o", "%1/sheet.gif" } << 2
        << "-o takes a name ending in .jpg, .jpeg, .png or .pdf, not \"%1/sheet.gif\"" << false;
    QTest::newRow("-o without extension") << QStringList { "%1/landscape.png", "-o", "%1/sheet" }
                                          << 2 << ".jpg, .jpeg, .png or .pdf" << false;
    QTest::newRow("--page of another style")
        << QStringList { "%1/landscape.png", "--page", "grid" } << 2 << "--page" << false;
    QTest::newRow("captions: a word it does not know")
        << (pictures + QStringList { "--captions", "date" }) << 2
        << "--captions takes name or name+date, not \"date\"" << false;
    QTest::newRow("captions: name")
        << (pictures + QStringList { "--captions", "name" }) << 0 << QString() << true;
    QTest::newRow("per-sheet 0") << (pictures + QStringList { "--per-sheet", "0" }) << 2
                                 << "--per-sheet takes a whole number from 1 to 1000000, not \"0\""
                                 << false;
    QTest::newRow("per-sheet not a number")
        << (pictures + QStringList { "--per-sheet", "many" }) << 2 << "--per-sheet" << false;
    // One picture a sheet makes two sheets. The first is status-sheet.jpg, so the second would be
    // status-sheet-2.jpg, which is also the second listed picture.
    QTest::newRow("a series' second sheet would replace a listed picture")
        << QStringList { "%1/landscape.png", "%1/status-sheet-2.jpg", "--per-sheet", "1" } << 2
        << "-o would replace the listed picture %1/status-sheet-2.jpg" << false;
    // The option stands between two pictures, so the row also relies on options and pictures being
    // accepted in mixed order.
    QTest::newRow("-o names a listed picture")
        << QStringList { "%1/landscape.png", "-o", "%1/portrait.jpg", "%1/portrait.jpg" } << 2
        << "-o would replace the listed picture" << false;
}

// Checks a row from four sides: the status, standard error, whether the sheet exists, and that
// portrait.jpg, an input of many rows, still has its bytes.
void TestVistrelCli::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QFETCH(bool, written);

    const QString sheet = path("status-sheet.jpg");
    // Rows share this name. Without the removal, a sheet from an earlier row would pass for one
    // that this row wrote.
    QFile::remove(sheet);
    QStringList args { "-o", sheet };
    // The marker is replaced in a copy of each argument, so the row's own list stays as it was
    // fetched.
    for (const QString &argument : arguments)
        args.append(QString(argument).replace("%1", m_dir.path()));
    // Taken before the run and compared at the end, so a copy or sheet written over the picture
    // would be caught even where the status looks right.
    const QByteArray portraitBefore = readFileBytes(path("portrait.jpg"));

    const Result result = run(args);
    QVERIFY2(result.exitCode == exitCode,
        qPrintable(QStringLiteral("status %1: %2").arg(result.exitCode).arg(result.err)));
    // An empty error text is a strict demand, no output at all, while any other text need only
    // occur somewhere in standard error.
    if (error.isEmpty())
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    else
        QVERIFY2(result.err.contains(QString(error).replace("%1", m_dir.path())),
            qPrintable(result.err));
    // A progress bar redraws its line with a carriage return. Standard error is a pipe here, where
    // such a line would only clutter a script's log.
    QVERIFY2(!result.err.contains(QLatin1Char('\r')), "a progress bar on a pipe");
    QCOMPARE(QFile::exists(sheet), written);
    if (written)
        QCOMPARE(QImageReader(sheet).format(), QByteArray("jpeg"));
    QFile portrait(path("portrait.jpg"));
    QVERIFY(portrait.open(QIODevice::ReadOnly));
    QCOMPARE(portrait.readAll(), portraitBefore);
}

// Five undecodable pictures are each tried three ways: bare, with a default image, and with
// --strict. Single rows then cover how a placeholder behaves with --popup, copies and pages, and a
// picture that decodes in part.
void TestVistrelCli::picturesThatCannotBeRead_data()
{
    QTest::addColumn<QString>("picture"); // listed after landscape.png
    QTest::addColumn<QStringList>("options"); // %1 stands for the fixture folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // standard error must hold each
    QTest::addColumn<QString>("linked"); // by the picture's map area; empty: nothing written
    QTest::addColumn<QSize>("popup");

    const QStringList withDefault { "--default-image", "%1/default.png" };
    // Holds two markers. The calls below fill both in one pass, putting the text "%1" in for the
    // first, so the folder marker survives for the test to replace and only the file name is fixed
    // here.
    const QString unread = "File loading problem: %1/%2, Cannot read %1/%2: ";
    const QString written = "Written with 1 picture that could not be read";
    const QString strict = "leave out --strict";
    // The pop-up expected for a placeholder when --popup is not given, as there is no decoded
    // picture to take a size from.
    const QSize fixed(800, 600);
    // The 64 x 64 default image plus 20 pixels each way: the pop-up is that much larger than the
    // picture it shows.
    const QSize ofDefault(84, 84);
    for (const char *name : { "scan.jpg", "twosof.jpg", "cmyk.jpg", "huge.jpg", "item.avif" }) {
        const QString loadProblem = unread.arg("%1", name);
        QTest::addRow("%s: a placeholder", name)
            << name << QStringList() << 3 << QStringList { loadProblem, written }
            << "%1/" + QString(name) << fixed;
        QTest::addRow("%s: the default image", name)
            << name << withDefault << 0 << QStringList { loadProblem, written } << "%1/default.png"
            << ofDefault;
        // An empty link tells the test that nothing may be written, and it returns before it reads
        // the map.
        QTest::addRow("%s: --strict", name)
            << name << QStringList { "--strict" } << 1 << QStringList { loadProblem, strict }
            << QString() << QSize();
    }
    const QString scanProblem = unread.arg("%1", "scan.jpg");
    QTest::newRow("a placeholder takes --popup")
        << "scan.jpg" << QStringList { "--popup", "300x200" } << 3
        << QStringList { scanProblem, written } << "%1/scan.jpg" << QSize(300, 200);
    // There is nothing to copy, so the area links to the listed file itself and the copies folder
    // must not hold its name.
    QTest::newRow("a placeholder gets no copy")
        << "scan.jpg" << QStringList { "--copy-to", "%1/unread-copies" } << 3
        << QStringList { scanProblem, written } << "%1/scan.jpg" << fixed;
    QTest::newRow("the default image, copies: no copy")
        << "scan.jpg" << (withDefault + QStringList { "--copy-to", "%1/unread-copies" }) << 0
        << QStringList { scanProblem, written } << "%1/default.png" << ofDefault;
    QTest::newRow("a placeholder, gallery page")
        << "scan.jpg" << QStringList { "--page", "gallery" } << 3
        << QStringList { scanProblem, written } << "%1/scan.jpg" << fixed;
    // Leaving out the HTML page does not leave out the JSON map, from which the test still reads
    // the link and the pop-up.
    QTest::newRow("a placeholder, no page")
        << "scan.jpg" << QStringList { "--no-map" } << 3 << QStringList { scanProblem, written }
        << "%1/scan.jpg" << fixed;
    // --strict accepts the picture here because a default image that reads is at hand, and the
    // status is 0.
    QTest::newRow("--strict, the default image stands in")
        << "scan.jpg" << (withDefault + QStringList { "--strict" }) << 0
        << QStringList { scanProblem, written } << "%1/default.png" << ofDefault;
    // A partly decoded picture counts as read: the status is 0, its own file is linked and it gets
    // a message of its own. The pop-up of 116 x 84 is a 96 x 64 picture plus 20 each way.
    QTest::newRow("cut short: placed as it decodes")
        << "cut.jpg" << QStringList() << 0
        << QStringList { "vistrel-cli: %1/cut.jpg is damaged and is placed as far as it decodes: "
                         "Premature end of JPEG file\n" }
        << "%1/cut.jpg" << QSize(116, 84);
    QTest::newRow("cut short, --strict: placed as it decodes")
        << "cut.jpg" << QStringList { "--strict" } << 0 << QStringList { "%1/cut.jpg is damaged" }
        << "%1/cut.jpg" << QSize(116, 84);
}

// Pictures whose header reads and whose data does not decode, made here: a scan whose
// parameters are impossible, a second frame header, a CMYK scan broken by a marker, a
// progressive picture over the working memory, an AVIF whose coded picture is overwritten; and a
// JPEG cut short, which decodes in part.
void TestVistrelCli::picturesThatCannotBeRead()
{
    QFETCH(QString, picture);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QString, linked);
    QFETCH(QSize, popup);
    // Only the AVIF can be absent. initTestCase() fails if one of the JPEG fixtures cannot be
    // written.
    if (!QFile::exists(path(picture)))
        QSKIP(qPrintable(picture + " could not be made (heif-enc missing?)"));

    const QString sheet = path("unread-sheet.jpg");
    const QString map = path("unread-map.json");
    QFile::remove(sheet);
    QFile::remove(map);
    // Removed and made again for each row, so a copy left by an earlier row is not mistaken for
    // one of this run.
    QDir(path("unread-copies")).removeRecursively();
    QVERIFY(QDir(m_dir.path()).mkdir("unread-copies"));
    QStringList args { "-o", sheet, "--map-json", map };
    for (const QString &option : options)
        args.append(QString(option).replace("%1", m_dir.path()));
    // landscape.png goes first, so the sheet has a sound picture beside the unreadable one, and
    // the one under test is entry 1 of the map.
    args << path("landscape.png") << path(picture);

    const Result result = run(args);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.err));
    for (const QString &line : lines)
        QVERIFY2(
            result.err.contains(QString(line).replace("%1", m_dir.path())), qPrintable(result.err));
    // Every message has text.
    for (const QString &line : result.err.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.size() > QString("vistrel-cli: ").size() + 3, qPrintable(result.err));
    QVERIFY(!QFile::exists(path("unread-copies/" + picture)));
    // The sheet is expected exactly when the row names a link, so the one column settles both
    // questions.
    QCOMPARE(QFile::exists(sheet), !linked.isEmpty());
    if (linked.isEmpty())
        return;
    const QJsonObject area = readJsonArray(map).at(1).toObject();
    QCOMPARE(area.value("file").toString(), QString(linked).replace("%1", m_dir.path()));
    QCOMPARE(QSize(area.value("popWidth").toInt(), area.value("popHeight").toInt()), popup);
    // Only rows with no options and status 3 get here, that is, plain placeholders. With a default
    // image or --popup the cell would hold other content or the row other aims.
    if (options.isEmpty() && exitCode == 3) {
        // The placeholder's grey beside its cross, the size of a thumbnail.
        const QImage drawn(sheet);
        const QRect cell(area.value("left").toInt(), area.value("top").toInt(),
            area.value("width").toInt(), area.value("height").toInt());
        // A placeholder has no proportions of its own and fills a square thumbnail.
        QCOMPARE(cell.width(), cell.height());
        // A quarter of the way in, at half height, lies off the cross, whose lines meet in the
        // middle. The margin of 12 around 160 allows for the loss of JPEG coding.
        const QColor grey = drawn.pixelColor(cell.left() + cell.width() / 4, cell.center().y());
        QVERIFY2(
            qAbs(grey.red() - 160) < 12 && qAbs(grey.blue() - 160) < 12, qPrintable(grey.name()));
    }
}

// The expected numbers are worked out by hand from the layout: cells of 250, a margin of 50 at the
// sides, and a grid that starts at 100. A change to the layout rules shows here first.
void TestVistrelCli::sheetAndMap()
{
    // C = (600 - 2 * 50) / 2 = 250; four files make two rows: H = 2 * 250 + 80 + 2 * 30, and
    // the grid starts at 40 + 60.
    const QString sheet = path("sheet.jpg");
    const QString map = path("map.json");
    const Result result = run(
        { "--width", "600", "--cols", "2", "--sides", "50", "--header", "Holiday", "--header-size",
            "30", "--default-image", path("default.png"), "--map-json", map, "-o", sheet,
            path("landscape.png"), path("portrait.jpg"), path("none.png"), path("square.png") });
    // Written: the default image stood in for the picture that could not be read.
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(result.out.contains(sheet));
    // The height is 2 * 250 + 80 + 2 * 30 = 640.
    QCOMPARE(QImageReader(sheet).size(), QSize(600, 640));

    const QJsonArray recs = readJsonArray(map);
    QCOMPARE(recs.size(), 4);
    const QJsonObject first = recs.at(0).toObject();
    // 400 x 300 fitted to 240: 240 x 180 at 50 + 10 + half(230 - 240), 100 + 10 + half(230 - 180).
    QCOMPARE(first.value("left").toInt(), 55);
    QCOMPARE(first.value("top").toInt(), 135);
    QCOMPARE(first.value("width").toInt(), 240);
    QCOMPARE(first.value("height").toInt(), 180);
    QCOMPARE(first.value("file").toString(), path("landscape.png"));
    // The pop-up is the picture's own size plus 20, so 400 x 300 becomes 420 x 320.
    QCOMPARE(first.value("popWidth").toInt(), 420);
    QCOMPARE(first.value("popHeight").toInt(), 320);
    QVERIFY(!first.contains("sheet")); // one sheet: the entries are as they always were
    const QJsonObject second = recs.at(1).toObject();
    // The second column starts at 50 + 250 = 300. The 300 x 400 picture is fitted to 180 x 240, so
    // it moves in by 10 and by half of 230 - 180, giving 335.
    QCOMPARE(second.value("left").toInt(), 300 + 10 + 25);
    QCOMPARE(second.value("file").toString(), path("portrait.jpg"));
    // A picture that cannot be loaded links to the default image, at that picture's size.
    const QJsonObject third = recs.at(2).toObject();
    QCOMPARE(third.value("file").toString(), path("default.png"));
    // 64 + 20, the size of the default image and not of the missing picture, which has none.
    QCOMPARE(third.value("popWidth").toInt(), 84);
    // The 64 x 64 image is enlarged to fill the thumbnail; small pictures do not keep their size
    // on the sheet.
    QCOMPARE(third.value("width").toInt(), 240);
    // The second row starts at 100 + 250 = 350. A square thumbnail is 240 high, so half of 230 -
    // 240 is -5 and the top comes to 355.
    QCOMPARE(recs.at(3).toObject().value("top").toInt(), 350 + 10 + (230 - 240) / 2);
    QCOMPARE(recs.at(3).toObject().value("file").toString(), path("square.png"));
}

// Five pictures, two a sheet: three sheets, each with its page linking to its neighbours,
// numbers running on, and the JSON entries naming their sheets.
void TestVistrelCli::series()
{
    QDir(m_dir.path()).mkdir("series");
    const QString sheet = path("series/sheet.jpg");
    const QString map = path("series/map.json");
    // landscape.png and square.png are listed twice on purpose: the same picture on different
    // sheets must end up at the same place, which the last comparisons use.
    const Result result = run({ "--per-sheet", "2", "--captions", "name", "--popup", "300x300",
        "--map-json", map, "-o", sheet, path("landscape.png"), path("portrait.jpg"),
        path("square.png"), path("landscape.png"), path("square.png") });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QStringList sheets { "series/sheet.jpg", "series/sheet-2.jpg", "series/sheet-3.jpg" };
    // Each page takes its sheet's name without the extension, plus _index.html, so the number of
    // the sheet carries over into the page's name.
    const QStringList pages { "sheet_index.html", "sheet-2_index.html", "sheet-3_index.html" };
    for (const QString &name : sheets) {
        QCOMPARE(QImageReader(path(name)).format(), QByteArray("jpeg"));
        QVERIFY2(result.out.contains(path(name) + " ("), qPrintable(result.out));
    }
    // Two rows would not be needed: each sheet is one row high, the last one too.
    QCOMPARE(QImageReader(path(sheets.last())).size(), QImageReader(path(sheets.first())).size());
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = readFileBytes(path("series/" + pages[i]));
        // The page is UTF-16 after a two-byte mark. The mark is skipped and the remaining bytes
        // are halved, since the length is counted in 16-bit units. Reading the bytes in place
        // needs a little-endian machine, the order that mapPage() checks.
        const QString page = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        // value() gives an empty string outside the list, so for the first page the search is for
        // an empty link, which must not occur either. The next line does the same after the last
        // page.
        QCOMPARE(page.contains("href=\"" + pages.value(i - 1) + "\""), i > 0);
        QCOMPARE(page.contains("href=\"" + pages.value(i + 1) + "\""), i < 2);
        QVERIFY(page.contains(QStringLiteral("Sheet %1 of 3").arg(i + 1)));
        // Five pictures, two a sheet, leave areas of 2, 2 and 1.
        QCOMPARE(page.count("<area "), i < 2 ? 2 : 1);
    }
    // The first picture of the second sheet is square.png. With --captions name both attributes
    // hold the name without its extension.
    const QByteArray second = readFileBytes(path("series/sheet-2_index.html"));
    QVERIFY(QString::fromUtf16(
        reinterpret_cast<const char16_t *>(second.constData() + 2), (second.size() - 2) / 2)
                .contains("title=\"square\" alt=\"square\""));

    const QJsonArray recs = readJsonArray(map);
    QCOMPARE(recs.size(), 5);
    // Sheets count from 1. The key exists only in a series; sheetAndMap() checks that a single
    // sheet's entries lack it.
    const QList<int> expectedSheets { 1, 1, 2, 2, 3 };
    for (int i = 0; i < 5; ++i)
        QCOMPARE(recs.at(i).toObject().value("sheet").toInt(), expectedSheets[i]);
    // The first areas of sheets 2 and 3, both of a square picture, stand where the first
    // sheet's first would.
    QCOMPARE(recs.at(4).toObject().value("top"), recs.at(2).toObject().value("top"));
    // Compared with landscape.png on the first sheet. A wide picture and a square one both fill
    // the thumbnail's width, so their left edges agree, while their tops would not; that is why
    // the line above compares two square pictures.
    QCOMPARE(recs.at(4).toObject().value("left"), recs.at(0).toObject().value("left"));
}

// The links are expected relative to the page in pages/, one folder below the pictures, hence the
// two dots in front.
void TestVistrelCli::mapPage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("links"); // empty: no page

    QTest::newRow("beside the sheet")
        << QStringList() << QStringList { "../landscape.png", "../portrait.jpg" };
    QTest::newRow("--no-map") << QStringList { "--no-map" } << QStringList();
}

void TestVistrelCli::mapPage()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, links);

    // Relative names, from the fixture folder: links start from the sheet's folder.
    QDir(m_dir.path()).mkdir("pages");
    const QString page = path("pages/sheet_index.html");
    // Both rows use this name, so a page from the first row would otherwise break the check that
    // --no-map writes none.
    QFile::remove(page);
    const Result result = run(options
            + QStringList { "--popup", "300x300", "--map-json", "pages/map.json", "-o",
                "pages/sheet.jpg", "landscape.png", "portrait.jpg" },
        m_dir.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(QFile::exists(page), !links.isEmpty());
    if (links.isEmpty())
        return;
    QVERIFY(result.out.contains(page));

    const QByteArray bytes = readFileBytes(page);
    // The byte-order mark of little-endian UTF-16, which the conversion below takes for granted
    // when it skips two bytes.
    QVERIFY(bytes.startsWith("\xff\xfe"));
    const QStringList items = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                                  .split("\r\n");
    // Five lines stand before the first area, which is why the loop below looks for area i at item
    // 5 + i.
    QCOMPARE(items.size(), 5 + links.size() + 2); // the last item ends in CR LF too
    QVERIFY2(items.at(2).startsWith("<div style=\"text-align: center\"><img src=\"sheet.jpg\" "
                                    "width=\"1500\"  alt="),
        qPrintable(items.at(2)));
    const QJsonArray recs = readJsonArray(path("pages/map.json"));
    QCOMPARE(recs.size(), links.size());
    for (int i = 0; i < links.size(); ++i) {
        const QJsonObject rec = recs.at(i).toObject();
        // Numbers are written as text because the expected line is put together from strings
        // alone. A missing key would give 0.
        const auto number = [&](const char *key) {
            return QString::number(rec.value(key).toInt());
        };
        // The map stores a width and a height, the page a right and a bottom edge: an area at left
        // 55 and 240 wide must read 55 and 295. The strings are put in together in one pass, so a
        // percent sign in a name cannot be taken for a marker.
        QCOMPARE(items.at(5 + i),
            QStringLiteral("<area shape=\"rect\" coords=\"%1,%2,%3,%4\" title=\"%5\" "
                           "onclick=\"NewWindow('%5','%6','%7')\"/>")
                .arg(number("left"), number("top"),
                    QString::number(rec.value("left").toInt() + rec.value("width").toInt()),
                    QString::number(rec.value("top").toInt() + rec.value("height").toInt()),
                    links.at(i), number("popWidth"), number("popHeight")));
    }
}

// The sheet's name mixes cases on purpose: .PNG must be accepted as PNG, and the page must name
// the file exactly as it was given.
void TestVistrelCli::pngSheetWithGalleryPage()
{
    QDir(m_dir.path()).mkdir("gallery");
    const QString sheet = path("gallery/Sheet.PNG");
    const Result result =
        run({ "--page", "gallery", "--width", "600", "--cols", "2", "--map-json",
                "gallery/map.json", "-o", "gallery/Sheet.PNG", "landscape.png", "portrait.jpg" },
            m_dir.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QImageReader reader(sheet);
    // Makes the reader go by the bytes and ignore the extension, so a JPEG stored under a .PNG
    // name would not pass.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size().width(), 600);

    // The gallery page is read as UTF-8, unlike the default page of mapPage() and series(), which
    // is UTF-16.
    const QString page = QString::fromUtf8(readFileBytes(path("gallery/Sheet_index.html")));
    QVERIFY(page.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(page.contains("<img src=\"Sheet.PNG\" width=\"600\""));
    // Names given relative to the working folder are linked from the page's folder.
    QVERIFY(page.contains("<a href=\"../landscape.png\" title=\"landscape.png\""));
    QVERIFY(page.contains("<a href=\"../portrait.jpg\" title=\"portrait.jpg\""));
    QCOMPARE(readJsonArray(path("gallery/map.json")).size(), 2);
}

void TestVistrelCli::pdfOfSeries()
{
    // pdfinfo is only the test's way of looking into the file; the program itself does not need it
    // for this run, so its absence skips the test and does not fail it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    QDir(m_dir.path()).mkdir("print");
    // One picture a sheet gives two sheets, which go into a single PDF as two pages.
    const Result result =
        run({ "--pdf-layout", "sheet", "--per-sheet", "1", "--paper", "letter", "--dpi", "100", "--map-json",
                "print/map.json", "-o", "print/sheets.pdf", "landscape.png", "portrait.jpg" },
            m_dir.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(result.out.contains("Sheet written to page 2 of "));
    // One file holds the series, and no page stands beside it.
    QCOMPARE(
        QDir(path("print")).entryList(QDir::Files), (QStringList { "map.json", "sheets.pdf" }));

    QProcess info;
    // With -url, pdfinfo lists the targets of the links, which in a PDF do the work of the page's
    // areas. They are absolute file addresses, though the pictures were named relative to the
    // working folder.
    info.start("pdfinfo", { "-url", path("print/sheets.pdf") });
    QVERIFY(info.waitForFinished(30000));
    const QString urls = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY(urls.contains(QUrl::fromLocalFile(path("landscape.png")).toString()));
    QVERIFY(urls.contains(QUrl::fromLocalFile(path("portrait.jpg")).toString()));
    info.start("pdfinfo", { path("print/sheets.pdf") });
    QVERIFY(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(text.contains(QRegularExpression("Pages:\\s+2\n")), qPrintable(text));
    // Letter paper is 8.5 x 11 inches at 72 points an inch. The size in points must not depend on
    // --dpi.
    QVERIFY2(text.contains("612 x 792 pts (letter)"), qPrintable(text));
    // pdfinfo writes its complaints about a malformed file to standard error while it may still
    // print the rest, so silence is checked too.
    QCOMPARE(info.readAllStandardError(), QByteArray());
}

void TestVistrelCli::copies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("landscapeCopy");
    QTest::addColumn<QSize>("portraitCopy");

    QTest::newRow("own size") << QStringList() << QSize(400, 300) << QSize(300, 400);
    // The limit applies to the longer side: 400 x 300 becomes 100 x 75, and the upright picture 75
    // x 100.
    QTest::newRow("reduced") << QStringList { "--resize", "100" } << QSize(100, 75)
                             << QSize(75, 100);
    // The longer side is exactly 400, so nothing is reduced; 200 x 200 or 300 x 400 pictures are
    // not enlarged to meet a limit either.
    QTest::newRow("larger limit keeps size")
        << QStringList { "--resize", "400" } << QSize(400, 300) << QSize(300, 400);
}

void TestVistrelCli::copies()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, landscapeCopy);
    QFETCH(QSize, portraitCopy);

    // Emptied for each row because the test compares the whole listing, and because a copy that
    // was not rewritten would keep the size of the row before.
    const QString folder = path("copies");
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + '/' + name);
    const QString map = path("copies.json");
    const Result result = run(options
        + QStringList { "--copy-to", folder, "--popup", "500x400", "--map-json", map, "-o",
            path("copies-sheet.jpg"), path("landscape.png"), path("portrait.jpg") });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    // Copies are JPEG files: a JPEG keeps its name, another picture takes ".jpg" for its
    // extension; the page links to them.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({ "landscape.jpg", "portrait.jpg" }));
    QImageReader landscape(folder + "/landscape.jpg");
    QCOMPARE(landscape.format(), QByteArray("jpeg"));
    QCOMPARE(landscape.size(), landscapeCopy);
    QCOMPARE(QImageReader(folder + "/portrait.jpg").size(), portraitCopy);
    const QJsonArray recs = readJsonArray(map);
    QCOMPARE(recs.size(), 2);
    QCOMPARE(recs.at(0).toObject().value("file").toString(), folder + "/landscape.jpg");
    // A fixed --popup wins over the copy's size, which is 300 or 75 wide here.
    QCOMPARE(recs.at(1).toObject().value("popWidth").toInt(), 500);
}

void TestVistrelCli::sameNamedCopies()
{
    // Two different photographs called x.jpg in two sub-folders, and pictures whose copies
    // would take the same name as JPEG files: each keeps a copy of its own, and each area
    // links its own.
    const QString tree = path("same-names");
    const QString folder = path("same-names-copies");
    // The tree is walked in the order a, b, c, and the numbers in the expected names depend on
    // that order.
    for (const char *sub : { "a", "b", "c" })
        QVERIFY(QDir().mkpath(tree + '/' + sub));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFileBytes(tree + "/a/x.jpg", encodeJpeg(drawn(200, 100, Qt::red), 90)));
    QVERIFY(writeFileBytes(tree + "/b/x.jpg", encodeJpeg(drawn(100, 200, Qt::blue), 90)));
    QVERIFY(drawn(120, 120, Qt::green).save(tree + "/c/x.png"));
    QVERIFY(drawn(150, 100, Qt::yellow).save(tree + "/c/Garden.webp", "WEBP"));
    const QString map = path("same-names.json");
    const QString sheet = path("same-names.jpg");
    // --subs is needed to reach the pictures at all, and the star to take the PNG and WebP files
    // that the default extensions leave out.
    const Result result = run({ "--subs", "--extensions", "*", "--copy-to", folder, "--page",
        "gallery", "--map-json", map, "-o", sheet, tree });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    // In the order of the listing: a/x.jpg keeps its name, b/x.jpg becomes x-2.jpg, and c/x.png,
    // whose copy would also be x.jpg, becomes x-3.jpg. Garden.webp meets no other name and gets no
    // number.
    const QStringList expected { "x.jpg", "x-2.jpg", "Garden.jpg", "x-3.jpg" };
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
        QStringList({ "Garden.jpg", "x-2.jpg", "x-3.jpg", "x.jpg" }));
    const QJsonArray recs = readJsonArray(map);
    QCOMPARE(recs.size(), 4);
    // One colour for each picture in listing order, so a copy with the right name but another
    // picture's content is caught.
    const QList<QColor> colours { Qt::red, Qt::blue, Qt::yellow, Qt::green };
    const QString page = QString::fromUtf8(readFileBytes(path("same-names_index.html")));
    for (int i = 0; i < recs.size(); ++i) {
        const QString copy = folder + '/' + expected.at(i);
        QCOMPARE(recs.at(i).toObject().value("file").toString(), copy);
        QImage image(copy);
        QCOMPARE(QImageReader(copy).format(), QByteArray("jpeg"));
        // Between two of the black lines drawn every 7 pixels.
        const int x = image.width() / 2 / 7 * 7 + 3;
        // In the copy that is 200 wide, 200 / 2 / 7 * 7 + 3 gives x = 101, three columns past the
        // black line at 98.
        const QColor middle = image.pixelColor(x, image.height() / 2);
        const QColor wanted = colours.at(i);
        const int distance = qAbs(middle.red() - wanted.red())
            + qAbs(middle.green() - wanted.green()) + qAbs(middle.blue() - wanted.blue());
        // The three channels' differences are added up. JPEG loss stays under 90, while two of the
        // colours used here differ by 255 or more.
        QVERIFY2(distance < 90, qPrintable(QStringLiteral("%1 is %2").arg(copy, middle.name())));
        QVERIFY2(page.contains("same-names-copies/" + expected.at(i)), qPrintable(expected.at(i)));
    }
}

void TestVistrelCli::copyReplacesLink()
{
    // A link at a copy's name leads out of the folder: the copy takes the link's place and the
    // file it named keeps its bytes.
    const QString folder = path("linked-copies");
    QVERIFY(QDir().mkpath(folder));
    const QString outside = path("outside.jpg");
    QVERIFY(writeFileBytes(outside, "the user's own file"));
    // Writing to the copy's name in the ordinary way would follow this link and overwrite the file
    // outside the folder.
    QVERIFY(QFile::link(outside, folder + "/portrait.jpg"));
    const Result result = run(
        { "--copy-to", folder, "--no-map", "-o", path("linked-sheet.jpg"), path("portrait.jpg") });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(readFileBytes(outside), QByteArray("the user's own file"));
    const QFileInfo copy(folder + "/portrait.jpg");
    // Checked as well as the outside file's bytes: the link itself must be gone and a picture of
    // full size must stand in its place.
    QVERIFY(!copy.isSymLink());
    QCOMPARE(QImageReader(copy.filePath()).size(), QSize(300, 400));
}

// Each row makes two outputs of one run meet at the same name. The message must name both by their
// roles as well as the file, so the user knows which option to change.
void TestVistrelCli::outputClashes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("named"); // what the message names: both outputs and the file

    // @OUT@ stands for the test's folder for outputs.
    const QString picture = path("portrait.jpg");
    const QString other = path("square.png");
    QTest::newRow("sheet onto a copy")
        << QStringList { "--copy-to", "@OUT@", "-o", "@OUT@/portrait.jpg", picture }
        << QStringList { "-o", "the copy of " + picture, "@OUT@/portrait.jpg" };
    // Two pictures at one a sheet make t.jpg and t-2.jpg, so the clash is with a name the user
    // never typed.
    QTest::newRow("JSON onto a series' second sheet") << QStringList {
        "--per-sheet", "1", "--map-json", "@OUT@/t-2.jpg", "-o", "@OUT@/t.jpg", picture, other
    } << QStringList { "sheet 2", "--map-json", "@OUT@/t-2.jpg" };
    QTest::newRow("JSON onto the sheet") << QStringList { "--map-json", "@OUT@/t.jpg", "-o",
        "@OUT@/t.jpg", picture } << QStringList { "-o", "--map-json", "@OUT@/t.jpg" };
    // The page of t.jpg is t_index.html, another name that comes from the sheet and not from an
    // option.
    QTest::newRow("JSON onto the page")
        << QStringList { "--map-json", "@OUT@/t_index.html", "-o", "@OUT@/t.jpg", picture }
        << QStringList { "the map page", "--map-json", "@OUT@/t_index.html" };
    // The copy of square.png takes .jpg for its extension, so the JSON file's odd name is exactly
    // where that copy would go.
    QTest::newRow("JSON onto a copy") << QStringList {
        "--copy-to", "@OUT@", "--map-json", "@OUT@/square.jpg", "-o", "@OUT@/t.jpg", picture, other
    } << QStringList { "--map-json", "the copy of " + other, "@OUT@/square.jpg" };
    QTest::newRow("PDF onto the JSON file") << QStringList { "--map-json", "@OUT@/t.pdf", "-o",
        "@OUT@/t.pdf", picture } << QStringList { "-o", "--map-json", "@OUT@/t.pdf" };
}

void TestVistrelCli::outputClashes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, named);

    // A fresh folder for each row, made inside the shared one, so that an empty listing at the end
    // proves that the run wrote nothing.
    const QTemporaryDir out(path("clash-XXXXXX"));
    QVERIFY(out.isValid());
    for (QString &argument : arguments)
        argument.replace("@OUT@", out.path());
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("would both write"), qPrintable(result.err));
    // Each text is taken by value, so replacing the marker leaves the row untouched. Case is
    // ignored so that a label matches at the start of a sentence as well as within one.
    for (QString name : named)
        QVERIFY2(result.err.contains(name.replace("@OUT@", out.path()), Qt::CaseInsensitive),
            qPrintable(result.err));
    // Nothing is written, not even the outputs that clash with nothing.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestVistrelCli::failedBuildKeepsEarlierSheet()
{
    // With --strict, the copy of a picture that cannot be decoded ends the build; the earlier
    // sheet and map stay as they were.
    const QString sheet = path("kept-sheet.jpg");
    const QString map = path("kept.json");
    // Short texts stand in for the earlier outputs; they need not be a real sheet or map, only
    // bytes that a rewrite would change.
    for (const QString &file : { sheet, map })
        QVERIFY(writeFileBytes(file, "earlier"));
    const Result result =
        run({ "--strict", "--copy-to", path("copies"), "--default-image", path("default.png"),
            "--map-json", map, "-o", sheet, path("landscape.png"), path("truncated.jpg") });
    QCOMPARE(result.exitCode, 1);
    // A default image is given here, so the hint only speaks of leaving out --strict. It must be
    // the last line of standard error.
    QVERIFY2(result.err.endsWith("\nvistrel-cli: Leave out --strict to build past pictures that "
                                 "cannot be loaded.\n"),
        qPrintable(result.err));
    for (const QString &file : { sheet, map })
        QCOMPARE(readFileBytes(file), QByteArray("earlier"));
}

// Three runs: one that leaves earlier outputs, one elsewhere that measures the new ones, and one
// under a limit that lets the sheet through and stops the page. The three files must then all be
// the earlier ones, never a new sheet beside an old page.
void TestVistrelCli::fullDiskKeepsOutputsTogether()
{
    // Many small thumbnails: a sheet smaller than its page.
    QStringList arguments { "--width", "100", "--sides", "1", "--space", "1", "--cols", "5",
        "--quality", "10", "--popup", "200x200" };
    // Thirty pictures: each adds an area with its link to the page, while it adds little to a
    // sheet only 100 pixels wide.
    for (int i = 0; i < 10; ++i)
        arguments << path("landscape.png") << path("portrait.jpg") << path("square.png");
    const auto outputs = [](const QString &folder) {
        return QStringList { folder + "/sheet.jpg", folder + "/sheet_index.html",
            folder + "/map.json" };
    };
    // The header size differs between the earlier run and the new one, so their sheets differ, and
    // unchanged bytes prove that the old sheet was kept and not written again alike.
    const auto runInto = [&](const QString &folder, const QString &headerSize, qint64 limit) {
        QDir(m_dir.path()).mkdir(folder);
        const QStringList files = outputs(path(folder));
        return run(arguments
                + QStringList { "--header-size", headerSize, "-o", files.at(0), "--map-json",
                    files.at(2) },
            QString(), limit);
    };
    QCOMPARE(runInto("grouped", "24", 0).exitCode, 0);
    QList<QByteArray> earlier;
    for (const QString &file : outputs(path("grouped")))
        earlier << readFileBytes(file);
    // The new run's sizes, from a folder whose name is as long.
    QCOMPARE(runInto("measure", "12", 0).exitCode, 0);
    const QStringList measured = outputs(path("measure"));
    const qint64 newSheet = QFileInfo(measured.at(0)).size();
    // The limit holds for each file by itself. It stops the page only if the page is larger than
    // the sheet, so this must be checked before the limited run means anything.
    QVERIFY2(newSheet < QFileInfo(measured.at(1)).size(), "the page must need more room");

    // Room for the new sheet, written first, but not for its page.
    const Result result = runInto("grouped", "12", newSheet);
    QCOMPARE(result.exitCode, 1);
    // The system's own text for a write past the limit. The message must carry that reason, not a
    // general one.
    QVERIFY2(result.err.contains("File too large"), qPrintable(result.err));
    QVERIFY2(!result.err.contains("Unknown error"), qPrintable(result.err));
    const QStringList files = outputs(path("grouped"));
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(readFileBytes(files.at(i)), earlier.at(i));
    // Besides the old bytes, the folder must show no leftovers of the outputs that were begun and
    // given up.
    QCOMPARE(
        fileNamesIn(path("grouped")), QStringList({ "map.json", "sheet.jpg", "sheet_index.html" }));
}

// The limit of 100 bytes is far below what a 400 x 300 JPEG needs, so the copy itself fails. The
// copy that was there before must survive the attempt.
void TestVistrelCli::fullDiskKeepsEarlierCopy()
{
    const QString folder = path("fullcopies");
    QVERIFY(QDir(m_dir.path()).mkdir("fullcopies"));
    const QString copy = folder + "/landscape.jpg";
    QVERIFY(writeFileBytes(copy, "earlier copy"));
    const Result result = run({ "--copy-to", folder, "--popup", "500x400", "-o",
                                  path("fullcopies-sheet.jpg"), path("landscape.png") },
        QString(), 100);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(
        result.err.contains("Cannot write " + copy + ": File too large"), qPrintable(result.err));
    QCOMPARE(readFileBytes(copy), QByteArray("earlier copy"));
    // Only the earlier copy may be in the folder; a partly written new one under another name
    // would show here.
    QCOMPARE(fileNamesIn(folder), QStringList { "landscape.jpg" });
}

void TestVistrelCli::interruptStopsAtNextRow()
{
    // One column of many rows; Ctrl+C is sent when the first picture's message arrives, long
    // before the last row.
    QVERIFY(drawn(1200, 900, Qt::cyan).save(path("large.png")));
    const QString sheet = path("stopped-sheet.jpg");
    // The missing picture comes first, so its message arrives at once and tells the test that the
    // build has begun.
    QStringList arguments { "--cols", "1", "--width", "300", "--sides", "10", "--default-image",
        path("default.png"), "-o", sheet, path("none.png") };
    for (int i = 0; i < 150; ++i)
        arguments.append(path("large.png"));

    QProcess process;
    // waitForReadyRead() watches the current read channel, which is standard output unless set.
    // The message awaited below comes on standard error.
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(VISTREL_CLI_PATH), arguments);
    QByteArray err;
    // Reads until a whole line is there, as a message may arrive in pieces. If 30 seconds pass
    // without output or the program ends, the loop stops and the check below fails.
    while (!err.contains('\n') && process.waitForReadyRead(30000))
        err += process.readAllStandardError();
    QVERIFY2(err.startsWith("vistrel-cli: File loading problem"), err.constData());
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(60000));
    err += process.readAllStandardError();

    // The program catches the signal and ends by itself. Dying of it would be reported as a crash
    // exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 128 + 2, the number of SIGINT, as a shell reports a command stopped with Ctrl+C.
    QCOMPARE(process.exitCode(), 130);
    // Exactly one message, even though many rows were still to come when the signal arrived.
    QCOMPARE(err.count("Operation aborted"), 1);
    QVERIFY(!QFile::exists(sheet));
    // Nothing half-written is left behind under the sheet's name.
    QCOMPARE(QDir(m_dir.path()).entryList({ "stopped-sheet*" }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

// A program killed while Ghostscript renders leaves its private folder (it cannot remove it);
// Ghostscript dies with it, and the next start removes the folder.
void TestVistrelCli::killDuringGhostscriptLeavesNoFolder()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        QSKIP("Ghostscript is not installed");
    QVERIFY(writeFileBytes(path("endless.eps"), EndlessPostScript));
    // A temporary folder of the test's own, so that what lies in it comes from the two runs here
    // and not from other programs on the machine.
    const QString temporary = path("killed-tmp");
    QVERIFY(QDir().mkpath(temporary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);

    QProcess killed;
    killed.setProcessEnvironment(environment);
    killed.start(QStringLiteral(VISTREL_CLI_PATH),
        { "--popup", "300x300", "-o", path("killed-sheet.jpg"), path("endless.eps") });
    QVERIFY(killed.waitForStarted());
    qint64 ghostscript = 0;
    // The polling repeats the assignment until a process is found. The kill must wait for this:
    // sent earlier, it could strike before Ghostscript runs and the test would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT((ghostscript = ghostscriptChild(killed.processId())) > 0, 8000);
    // Listed while the program is alive. The folder's name carries its process number, which ties
    // the folder to this run.
    const QStringList left = programEntriesIn(temporary);
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().startsWith(QStringLiteral("vistrel-magick-%1-").arg(killed.processId())),
        qPrintable(left.first()));
    ::kill(pid_t(killed.processId()), SIGKILL);
    QVERIFY(killed.waitForFinished());
    // A killed process can linger as a zombie until its new parent collects it, with state Z right
    // after the name in /proc. Both that and a vanished entry count as ended.
    const auto ended = [&] {
        const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(ghostscript));
        return stat.isEmpty() || stat.contains(") Z ");
    };
    QTRY_VERIFY(ended());
    // SIGKILL cannot be caught, so the program had no chance to tidy up and the folder must still
    // be there. Without this check, the empty listing at the end would say nothing about the next
    // start.
    QCOMPARE(programEntriesIn(temporary), left);

    QProcess next;
    next.setProcessEnvironment(environment);
    // An ordinary PNG, in the same temporary folder: tidying up must come with any start, not just
    // with one that uses Ghostscript.
    next.start(QStringLiteral(VISTREL_CLI_PATH),
        { "--no-map", "-o", path("next-sheet.jpg"), path("landscape.png") });
    QVERIFY(next.waitForFinished());
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(programEntriesIn(temporary), QStringList());
}

void TestVistrelCli::quietKeepsMessages()
{
    // --quiet drops the summary, never what the window would have shown in a box.
    const Result result = run({ "--quiet", "--popup", "300x300", "-o", path("quiet-sheet.jpg"),
        path("landscape.png"), path("none.png") });
    QCOMPARE(result.exitCode, 3);
    // The summary is the only thing that normally goes to standard output, so with --quiet it must
    // be empty.
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("vistrel-cli: File loading problem: " + path("none.png")),
        qPrintable(result.err));
    QVERIFY2(result.err.endsWith("\nvistrel-cli: Written with 1 picture that could not be read\n"),
        qPrintable(result.err));
    // The problem and the count of unread pictures, and not one line more.
    QCOMPARE(result.err.count(QLatin1Char('\n')), 2);
}

void TestVistrelCli::summary_data()
{
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("count");
    // The bracket belongs to the expected text, so that "1 picture" cannot match the start of "1
    // pictures".
    QTest::newRow("one") << QStringList { "landscape.png" } << "1 picture)";
    QTest::newRow("two") << QStringList { "landscape.png", "square.png" } << "2 pictures)";
}

void TestVistrelCli::summary()
{
    QFETCH(QStringList, pictures);
    QFETCH(QString, count);
    // Names are given relative to the working folder, and the summary must repeat the sheet's name
    // as given, not as an absolute path. The height is left out of the check; 1500 is the default
    // width.
    const Result result =
        run(QStringList { "--no-map", "-o", "summary-sheet.jpg" } + pictures, m_dir.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.out.startsWith("Sheet written to summary-sheet.jpg (1500 x "),
        qPrintable(result.out));
    QVERIFY2(result.out.endsWith(" pixels, " + count + "\n"), qPrintable(result.out));
}

void TestVistrelCli::decoderMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("program"); // needed to decode; empty: none

    QTest::newRow("PNG, libpng in Qt's reader")
        << "bad.png" << QByteArray("not a PNG at all, text") << QString();
    // The length is given because the text holds zero bytes, at the first of which a plain literal
    // would end.
    QTest::newRow("TIFF, libtiff in Qt's reader")
        << "bad.tif" << QByteArray("II*\0\x08\0\0\0\xff\xff", 10) << QString();
    QTest::newRow("WMF, libwmf in GraphicsMagick")
        << "bad.wmf" << QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(16, '\0') + "garbage"
        << QString();
    QTest::newRow("EPS, Ghostscript")
        << "bad.eps"
        << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnot postscript {{\n")
        << "gs";
    // The decoder does not fail here, it never returns. The row passes only if the program stops
    // it and reports the picture well within the 60 seconds of run().
    QTest::newRow("EPS that never ends, Ghostscript stopped")
        << "endless.eps" << EndlessPostScript << "gs";
}

void TestVistrelCli::decoderMessages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, program);
    // Only the EPS rows name a program. Without it the picture would fail for another reason than
    // the one the row is about.
    if (!program.isEmpty() && QStandardPaths::findExecutable(program).isEmpty())
        QSKIP("the decoder's program is not installed");
    QVERIFY(writeFileBytes(path(name), bytes));

    // The library's own lines stay out of both streams: one problem, one line, ours, and the
    // count of such pictures.
    const Result result = run({ "--no-map", "--popup", "300x300", "--extensions", "*", "-o",
        path("noise-sheet.jpg"), path(name) });
    // The sheet is written with a placeholder, so a decoder's failure ends neither the program nor
    // the build.
    QVERIFY2(result.exitCode == 3, qPrintable(result.err));
    QVERIFY2(result.err.startsWith(
                 "vistrel-cli: File loading problem: " + path(name) + ", Cannot read "),
        qPrintable(result.err));
    // Two line ends, the problem and the count. Any line a library printed itself would raise the
    // number.
    QVERIFY2(result.err.count('\n') == 2, qPrintable(result.err));
    QVERIFY2(result.out.startsWith("Sheet written to ") && result.out.count('\n') == 1,
        qPrintable(result.out));
}

void TestVistrelCli::undecodableNames_data()
{
    // %1 stands for the fixture folder, \\0351 for the byte 0xE9 (Latin-1 "e acute").
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // standard error, whole
    // Octal 351 is 3 * 64 + 5 * 8 + 1 = 233, or 0xE9. The message shows the byte as \xE9, since it
    // has no valid character to print.
    QTest::newRow("named picture")
        << QStringList { "%1/landscape.png", "%1/caf\\0351.jpg" } << 1
        << "vistrel-cli: Cannot read %1/caf\\xE9.jpg: its name is not valid UTF-8; rename it to "
           "list it\n";
    // The file is truly absent, and that is the reason given. Advice to rename it would mislead.
    QTest::newRow("named picture that is missing")
        << QStringList { "%1/m\\0351.jpg" } << 1
        << "vistrel-cli: Cannot read %1/m\\xE9.jpg: No such file or directory\n";
    // In a folder such a name is skipped with a notice and the other picture, good.jpg, is still
    // placed, so the status is 0. Named outright, as in the rows above, it ends the run.
    QTest::newRow("folder")
        << QStringList { "%1/latin" } << 0
        << "vistrel-cli: Skipped 1 file or folder whose name is not valid UTF-8 (rename to list): "
           "%1/latin/caf\\xE9.jpg\n";
    QTest::newRow("output") << QStringList { "%1/landscape.png", "-o", "%1/o\\0351.jpg" } << 2
                            << "vistrel-cli: -o names %1/o\\xE9.jpg, which is not valid UTF-8\n";
}

void TestVistrelCli::undecodableNames()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QByteArray root = QFile::encodeName(m_dir.path());
    const QList<QByteArray> names { "/caf\xe9.jpg", "/latin/caf\xe9.jpg", "/latin/good.jpg" };
    // QTemporaryDir cannot remove what Qt cannot name.
    const auto removeNames = qScopeGuard([&] {
        // Files go before the folder, because remove() takes a folder only when it is empty.
        for (const QByteArray &name : names)
            std::remove((root + name).constData());
        std::remove((root + "/latin").constData());
    });
    ::mkdir((root + "/latin").constData(), 0700);
    const QByteArray picture = readFileBytes(path("portrait.jpg"));
    for (const QByteArray &name : names) {
        // The names are raw bytes that a QString cannot carry, so C functions create the files.
        // The pointer closes each file at the end of its turn, and thus its data is written out
        // before the program reads it.
        std::unique_ptr<FILE, int (*)(FILE *)> file(
            std::fopen((root + name).constData(), "wb"), &std::fclose);
        QVERIFY(file);
        QCOMPARE(std::fwrite(picture.constData(), 1, picture.size(), file.get()),
            size_t(picture.size()));
    }

    // QProcess passes its arguments as UTF-8, so a shell makes the other bytes.
    QStringList args { "-c",
        "program=$1; shift; n=$#; while [ $n -gt 0 ]; do set -- \"$@\" \"$(printf '%b' \"$1\")\"; "
        "shift; n=$((n - 1)); done; exec \"$program\" \"$@\"",
        "sh", QStringLiteral(VISTREL_CLI_PATH), "--no-map", "--popup", "300x300" };
    // The row about the output brings its own -o; the others need one that can be written.
    if (!arguments.contains("-o"))
        args << "-o" << path("names-sheet.jpg");
    for (const QString &argument : arguments)
        args.append(QString(argument).replace("%1", m_dir.path()));
    QProcess process;
    // The script takes the first argument, appends its decoded form at the end and drops the
    // original, once for each argument. Thus a, b becomes b, A and then A, B: all decoded and back
    // in order. exec then puts the program in the shell's place, so its exit code reaches the test
    // directly.
    process.start("sh", args);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
    // The whole of standard error is compared, so a second message about the same name would fail
    // the row.
    QCOMPARE(err, error.replace("%1", m_dir.path()));
}

void TestVistrelCli::folderArguments_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("files"); // in the map, after square.png
    QTest::addColumn<QString>("leftOut"); // all of standard error
    // IMG_2 comes before IMG_10, so numbers in names are compared by value, and .JPG matches the
    // default extensions regardless of case. The file left out is z.png and the sub-folder not
    // entered is b.
    QTest::newRow("default extensions")
        << QStringList() << QStringList { "album/IMG_2.JPG", "album/IMG_10.jpg" }
        << "vistrel-cli: 1 file of a format vistrel-cli reads was left out by --extensions "
           "(--extensions '*' takes it); 1 sub-folder was not entered (--subs enters it)\n";
    // The pictures of a sub-folder come before those of the folder that holds it. With --subs the
    // second half of the notice is gone.
    QTest::newRow("sub-folders in place")
        << QStringList { "--subs" }
        << QStringList { "album/b/x.jpg", "album/IMG_2.JPG", "album/IMG_10.jpg" }
        << "vistrel-cli: 1 file of a format vistrel-cli reads was left out by --extensions "
           "(--extensions '*' takes it)\n";
    QTest::newRow("star") << QStringList { "--extensions", "*" }
                          << QStringList { "album/IMG_2.JPG", "album/IMG_10.jpg", "album/z.png" }
                          << "vistrel-cli: 1 sub-folder was not entered (--subs enters it)\n";
    QTest::newRow("star, sub-folders: nothing left out")
        << QStringList { "--extensions", "*", "--subs" }
        << QStringList { "album/b/x.jpg", "album/IMG_2.JPG", "album/IMG_10.jpg", "album/z.png" }
        << QString();
    // The same pictures as in the first row, but --quiet drops the notice about what was left out.
    QTest::newRow("quiet") << QStringList { "--quiet" }
                           << QStringList { "album/IMG_2.JPG", "album/IMG_10.jpg" } << QString();
}

void TestVistrelCli::folderArguments()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);
    QFETCH(QString, leftOut);
    QVERIFY(QDir().mkpath(path("album/b")));
    // QFile::copy() does not overwrite, so the files of the previous row are removed first.
    for (const char *name : { "album/IMG_10.jpg", "album/IMG_2.JPG", "album/b/x.jpg" }) {
        QFile::remove(path(name));
        QVERIFY(QFile::copy(path("portrait.jpg"), path(name)));
    }
    QFile::remove(path("album/z.png"));
    QVERIFY(QFile::copy(path("square.png"), path("album/z.png")));

    const QString map = path("folder-map.json");
    const Result result = run(QStringList { "-o", path("folder-sheet.jpg"), "--map-json", map }
        + options + QStringList { path("square.png"), path("album") });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // Compared whole, so an empty text in the row demands silence.
    QCOMPARE(result.err, leftOut);

    QStringList listed;
    for (const QJsonValue &rec : readJsonArray(map))
        listed.append(rec.toObject().value("file").toString());
    QStringList expected { path("square.png") };
    for (const QString &file : files)
        expected.append(path(file));
    // Order counts as much as content: square.png was named before the folder and must stay in
    // front of its pictures.
    QCOMPARE(listed, expected);
}

void TestVistrelCli::orientation_data()
{
    QTest::addColumn<bool>("keepOrientation");
    QTest::addColumn<QStringList>("copies"); // empty: no copies
    QTest::addColumn<int>("copyScale"); // the copies' sides are the picture's divided by it

    const QStringList full { "--copy-to", "%1" };
    // The longer side goes from 240 to 120, so the copies are 120 x 80 or 80 x 120, which is the
    // scale of 2 in the rows below.
    const QStringList reduced { "--copy-to", "%1", "--resize", "120" };
    QTest::newRow("upright") << false << QStringList() << 1;
    QTest::newRow("upright, with copies") << false << full << 1;
    QTest::newRow("upright, with reduced copies") << false << reduced << 2;
    QTest::newRow("--keep-orientation") << true << QStringList() << 1;
    QTest::newRow("--keep-orientation, with copies") << true << full << 1;
    QTest::newRow("--keep-orientation, with reduced copies") << true << reduced << 2;
}

void TestVistrelCli::orientation()
{
    QFETCH(bool, keepOrientation);
    QFETCH(QStringList, copies);
    QFETCH(int, copyScale);
    // One picture for each orientation value, stored as a camera would store it.
    QStringList arguments { "--width", "600", "--cols", "4", "--sides", "20", "--no-numbers",
        "--quality", "90", "--map-json", path("turned.json"), "-o", path("turned-sheet.jpg") };
    const QString folder = path("turned-copies");
    // Rows share the folder, and a full-size copy from an earlier row must not stand in for a
    // reduced one.
    QDir(folder).removeRecursively();
    if (!copies.isEmpty())
        QVERIFY(QDir().mkpath(folder));
    for (const QString &argument : copies)
        arguments << QString(argument).replace("%1", folder);
    if (keepOrientation)
        arguments << "--keep-orientation";
    for (int value = 1; value <= 8; ++value)
        arguments << path(QStringLiteral("turned%1.jpg").arg(value));
    const Result result = run(arguments);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    const QImage sheet(path("turned-sheet.jpg"));
    const QJsonArray recs = readJsonArray(path("turned.json"));
    QCOMPARE(recs.size(), 8);
    // Value 1 is stored upright: every other thumbnail has its size, or the turned one.
    const QSize upright(recs.at(0).toObject().value("width").toInt(),
        recs.at(0).toObject().value("height").toInt());
    // Without a clear difference between the sides, the comparison with the turned size below
    // could not tell upright from turned.
    QVERIFY(upright.width() > upright.height());
    for (int value = 1; value <= 8; ++value) {
        const QJsonObject rec = recs.at(value - 1).toObject();
        // Without --keep-orientation each picture must look like the one stored upright, value 1.
        // With it, the picture is placed just as stored, so value 6, for example, is expected on
        // its side.
        const int shown = keepOrientation ? value : 1;
        const QSize size = storedPicture(shown, TurnedPictureSize).size();
        // With copies the pop-up shows the copy: 240 x 160 reduced by 2 is 120 x 80, and with the
        // 20 added below 140 x 100.
        const QSize popup = copies.isEmpty() ? size : size / copyScale;
        const QRect area(rec.value("left").toInt(), rec.value("top").toInt(),
            rec.value("width").toInt(), rec.value("height").toInt());
        QCOMPARE(area.size(), size == TurnedPictureSize ? upright : upright.transposed());
        QCOMPARE(QSize(rec.value("popWidth").toInt(), rec.value("popHeight").toInt()),
            popup + QSize(20, 20));
        const Quarters thumbnail = quartersOf(sheet.copy(area));
        // Sizes alone cannot tell a picture from its mirror image or from one upside down, so the
        // colours of the four quarters are compared. The thumbnail gets more tolerance than the
        // copy below, being scaled and coded again within the sheet.
        QVERIFY2(quartersNear(thumbnail, storedQuarters(shown), 60),
            qPrintable(QStringLiteral("value %1: %2").arg(value).arg(describeQuarters(thumbnail))));
        if (copies.isEmpty())
            continue;
        const QString copyPath = QStringLiteral("%1/turned%2.jpg").arg(folder).arg(value);
        const QImage copy(copyPath);
        // The pixels themselves must be turned: the copy has the size of the picture as shown, not
        // as stored.
        QCOMPARE(copy.size(), popup);
        // No orientation travels with a copy, so no viewer turns it a second time.
        QVERIFY(!readFileBytes(copyPath).contains("Exif"));
        QVERIFY2(quartersNear(quartersOf(copy), storedQuarters(shown), 48),
            qPrintable(QStringLiteral("copy of value %1: %2")
                           .arg(value)
                           .arg(describeQuarters(quartersOf(copy)))));
    }
}

// Pictures tagged as a camera and a raw developer tag them: ordered, chosen and captioned by
// what their files and sidecars say, numbered after the choice.
void TestVistrelCli::chosenAndOrderedByMetadata_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("titles"); // of the page's areas, in order
    QTest::addColumn<QString>("error"); // standard error, whole

    // The pictures are listed as b, a, c, and the numbers follow that order when no sorting is
    // asked for.
    QTest::newRow("as listed") << QStringList { "--caption", "{number} {stem}" } << 0
                               << QStringList { "1 b", "2 a", "3 c" } << QString();
    // a was taken at 09:00 and b at 10:00; c has no date and comes last. The exposure time 0.004
    // is shown as 1/250 s. Fields without a value leave no blanks or empty lines, so c is
    // captioned by its name alone.
    QTest::newRow("by date, a rating from the sidecar")
        << QStringList { "--sort", "date", "--caption", "{stem} {rating}\\n{exposure}" } << 0
        << QStringList { "a \u2605\u2605\u2605\u2605\u2606, f/2.8 1/250 s ISO 400",
               "b \u2605\u2605\u2605\u2606\u2606", "c" }
        << QString();
    // c has no rating and is left out as falling short of 3. The status stays 0, and the notice
    // gives the reason with its count.
    QTest::newRow("by date reversed, chosen by rating")
        << QStringList { "--sort", "date", "--reverse", "--min-rating", "3", "--caption", "{stem}" }
        << 0 << QStringList { "b", "a" } << "vistrel-cli: 1 picture left out: 1 by --min-rating\n";
    // Case does not matter for label or keyword, and one matching keyword out of several is
    // enough. b fails at the label and is counted there only, although it has no keyword either; c
    // has the label but no keyword.
    QTest::newRow("chosen by label and keyword")
        << QStringList { "--label", "red", "--keyword", "nope", "--keyword", "Alps", "--captions",
               "name" }
        << 0 << QStringList { "a" }
        << "vistrel-cli: 2 pictures left out: 1 by --label, 1 by --keyword\n";
    // A choice that leaves no picture ends the run with 1 and no sheet.
    QTest::newRow("none left")
        << QStringList { "--label", "purple" } << 1 << QStringList()
        << "vistrel-cli: No picture is left: 3 pictures left out: 3 by --label\n";
    QTest::newRow("a template that is not one")
        << QStringList { "--caption", "{stem} {speed}" } << 2 << QStringList()
        << "The caption template has an unknown field {speed}";
}

void TestVistrelCli::chosenAndOrderedByMetadata()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, titles);
    QFETCH(QString, error);
    const QString folder = path("tagged");
    // The tagged pictures are made by the first row and used by the later ones, which only read
    // them.
    if (!QDir(folder).exists()) {
        QVERIFY(QDir().mkpath(folder));
        const auto tagged = [&](const QString &name, const QStringList &tags) {
            return taggedJpeg(folder + u'/' + name, tags);
        };
        tagged("a.jpg",
            { "-EXIF:DateTimeOriginal=2024:05:01 09:00:00", "-EXIF:FNumber=2.8",
                "-EXIF:ExposureTime=0.004", "-EXIF:ISO=400", "-XMP:Label=Red",
                "-XMP:Subject=alps" });
        tagged("b.jpg", { "-EXIF:DateTimeOriginal=2024:05:01 10:00:00", "-XMP:Rating=3" });
        // Neither date, rating nor keyword: this picture shows how missing data is sorted,
        // captioned and filtered.
        tagged("c.jpg", { "-XMP:Label=Red" });
        // The sidecar as a raw developer writes it wins over the file's own rating.
        QVERIFY(writeFileBytes(folder + QStringLiteral("/a.xmp"),
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='4'/></rdf:RDF></x:xmpmeta>"));
    }
    const QString sheet = path("tagged-sheet.jpg");
    QFile::remove(sheet);
    // b comes before a on purpose, so that sorting by date has something to change.
    const Result result = run(arguments
        + QStringList { "-o", sheet, folder + "/b.jpg", folder + "/a.jpg", folder + "/c.jpg" });
    QCOMPARE(result.exitCode, exitCode);
    // For refused arguments only part of standard error is pinned; for the other statuses it is
    // compared whole.
    if (exitCode == 2)
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
    else
        QCOMPARE(result.err, error);
    QCOMPARE(QFileInfo::exists(sheet), exitCode == 0);
    if (exitCode != 0)
        return;
    const QByteArray bytes = readFileBytes(path("tagged-sheet_index.html"));
    const QString page = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The pattern cannot leave the tag, as it stops at the first closing angle bracket, so each
    // match belongs to one area. Matches come in page order, which is the order the row expects.
    static const QRegularExpression title(QStringLiteral("<area [^>]*title=\"([^\"]*)\""));
    QStringList shown;
    for (auto match = title.globalMatch(page); match.hasNext();)
        shown.append(match.next().captured(1));
    QCOMPARE(shown, titles);
}

// The class is declared in a source file and not in a header, so the meta-object code generated
// for it has to be included here, after the declaration.
QTEST_MAIN(TestVistrelCli)
#include "tst_vistrelcli.moc"

void TestVistrelCli::sanitizerReportsReachCaller()
{
#ifndef VISTREL_SANITIZED
    // Skipped and not left out, so an ordinary build shows in its report that the check did not
    // run.
    QSKIP("only a sanitizer build reports");
#else
    // The program sends the libraries' standard error to /dev/null; a sanitizer's report of a
    // fault or leak must not go there too. Exit statistics stand in for a report here.
    const QByteArray options = qgetenv("ASAN_OPTIONS");
    // The variable belongs to the whole test process and would reach each later run. The guard
    // puts the former value back even when a check below returns early.
    const auto restore = qScopeGuard([&] { qputenv("ASAN_OPTIONS", options); });
    // Options are separated by colons, so the new ones are added after those already set and do
    // not replace them.
    qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "atexit=1:print_stats=1");
    // The shortest run that still starts and ends normally, which is when the statistics are
    // printed.
    const Result result = run({ "--version" });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("AddressSanitizer exit stats"), qPrintable(result.err));
#endif
}
