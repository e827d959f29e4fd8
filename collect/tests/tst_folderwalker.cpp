/*
 * Builds small folder trees in temporary folders and checks what a walk lists, in which order, and
 * what it reports as left out. Most tests call listFiles with a request of folder, filter,
 * full-path flag and sub-folder flag; the others run a FolderWalker, expandPictureArguments or
 * scanTree. A slot ending in _data fills the table for the test of the same name, and expected
 * paths are written relative to the temporary folder, whose path is put in when the test runs.
 * Lists are compared element by element, so each expected list also fixes the order.
 */
#include "collect/folderwalker.h"
#include "collect/localfilenames.h"
#include "collect/treescan.h"
#include "output/sheetmanifest.h"
#include "picture/picture.h"
#include "testsupport/filebytes.h"
#include "testsupport/foldertree.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test calls the private slots in the order they are declared, and runs a slot named like a
// test plus _data first to get its rows. Rename the two together, or the test runs without its
// table.
class TestFolderWalker : public QObject
{
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void folderTextForms_data();
    void folderTextForms();
    void noFolderListsNothing_data();
    void noFolderListsNothing();
    void orderWithSubFolders();
    void bareNames();
    void linkCycleEndsOncePerFolder();
    void unreadableFolderIsSkipped();
    void stopEndsWalkAtNextFolder();
    void commandLineArguments_data();
    void commandLineArguments();
    void leftOutIsCounted_data();
    void leftOutIsCounted();
    void ownSheetsAreLeftOut_data();
    void ownSheetsAreLeftOut();
    void undecodableNamesAreReported_data();
    void undecodableNamesAreReported();
    void treeGroupsFilesByFolder();
};

void TestFolderWalker::filters_data()
{
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // One set of names serves several rows, so a difference between their expected lists comes
    // from the filter alone.
    const QStringList jpegs { "a.JPG", "b.jpeg", "c.jpe", "d.jp", "e.png", "f.peg", "g", "h.jpg." };
    // The name's text from its last dot on has to occur in the filter, whatever its case: .jpe and
    // .jp are both found inside .jpeg. f.peg stays out because no dot stands before "peg" in the
    // filter, g has no dot, and h.jpg. has nothing after its last one.
    QTest::newRow("default filter takes every dot-led piece")
        << ".jpg.jpeg" << false << jpegs << QStringList { "a.JPG", "b.jpeg", "c.jpe", "d.jp" };
    // Here .jpeg and .jpe drop out, as neither occurs in .jpg, while .jp still does.
    QTest::newRow("filter in capitals")
        << ".JPG" << false << jpegs << QStringList { "a.JPG", "d.jp" };
    QTest::newRow("filter without dots lists nothing") << "jpg" << false << jpegs << QStringList();
    // The pieces .png and .jpe count and the rest is ignored. a.JPG and b.jpeg stay out, since
    // .jpg and .jpeg do not occur in .jpe.
    QTest::newRow("separators in the filter play no part")
        << "x.png; .jpe" << false << jpegs << QStringList { "c.jpe", "d.jp", "e.png" };
    // The shortened endings .jp and .ti pass under the star too, and u.txt does not. The names are
    // created unsorted and expected sorted.
    QTest::newRow("star is every registered format")
        << "*" << false
        << QStringList { "x.jp", "y.ti", "z.webp", "w.TIF", "v.psd", "u.txt", "t.gif" }
        << QStringList { "t.gif", "v.psd", "w.TIF", "x.jp", "y.ti", "z.webp" };
    // Only a star on its own selects the registered formats. With more text beside it, as in this
    // row and the next, it is matched like other filter text and takes none of these names.
    QTest::newRow("star dot star is text") << "*.*" << false << jpegs << QStringList();
    QTest::newRow("star with a blank is text") << "* " << false << jpegs << QStringList();
    QTest::newRow("empty filter") << "" << false << jpegs << QStringList();
    // A lone dot does occur in this filter, but a name with nothing after its last dot is still
    // not listed.
    QTest::newRow("name ending in a dot")
        << ".jpg." << false << QStringList { "a.", "b.jpg.", "c.jpg" } << QStringList { "c.jpg" };
    // The leading dot rules out a file in the top folder, a file in a sub-folder, and all that
    // lies in a dot-folder, even in.jpg, whose own name would pass.
    QTest::newRow("dot-files and dot-folders")
        << ".jpg" << true
        << QStringList { ".jpg", ".hidden.jpg", ".trash/in.jpg", "seen.jpg", "sub/.x.jpg" }
        << QStringList { "seen.jpg" };
    // The folder's name passes the filter, yet a folder is not listed as a file; the next row
    // shows it being entered like any other.
    QTest::newRow("folder named like a picture, sub-folders off")
        << ".jpg" << false << QStringList { "holiday.jpg/in.jpg", "top.jpg" }
        << QStringList { "top.jpg" };
    QTest::newRow("folder named like a picture, sub-folders on")
        << ".jpg" << true << QStringList { "holiday.jpg/in.jpg", "top.jpg" }
        << QStringList { "holiday.jpg/in.jpg", "top.jpg" };
    // Colon and backslash are ordinary characters in a Unix file name. After the last dot they
    // become part of the ending, so a.jpg:b ends in .jpg:b, which the filter does not hold; before
    // the dot they change nothing.
    QTest::newRow("separator after the last dot")
        << ".jpg" << false << QStringList { "a.jpg:b", "c.b\\d", "e:f.jpg", "g\\h.jpg" }
        << QStringList { "e:f.jpg", "g\\h.jpg" };
    QTest::newRow("sub-folders off does not look inside")
        << ".jpg" << false << QStringList { "sub/in.jpg" } << QStringList();
}

// The extension text goes through scanFilterFor before it reaches the walk, as in leftOutIsCounted
// and scanTree.
void TestFolderWalker::filters()
{
    QFETCH(QString, extensions);
    QFETCH(bool, subs);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), files));

    const QStringList found = listFiles({ dir.path(), scanFilterFor(extensions), true, subs });
    QCOMPARE(found, pathsUnder(dir.path(), expected));
}

void TestFolderWalker::folderTextForms_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("as is") << "";
    QTest::newRow("trailing separator") << "/";
    QTest::newRow("two trailing separators") << "//";
}

// The expected paths are the same for every suffix, so slashes typed after the folder must not
// show up doubled in the results.
void TestFolderWalker::folderTextForms()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg", "sub/b.jpg" }));

    QCOMPARE(listFiles({ dir.path() + suffix, ".jpg", true, true }),
        pathsUnder(dir.path(), { "a.jpg", "sub/b.jpg" }));
}

void TestFolderWalker::noFolderListsNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty text names no folder") << "";
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "a.jpg";
}

void TestFolderWalker::noFolderListsNothing()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg" }));
    // Relative to the current folder, where a.jpg lies, so an empty text taken as "." shows.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QStringList found = listFiles({ folder, "*", true, false });
    // Put back before the comparison: a failing QCOMPARE returns from the slot at once, and the
    // later tests would then start in a folder that has been deleted.
    QDir::setCurrent(current);
    QCOMPARE(found, QStringList());
}

// Case is ignored and digits compare as numbers, so img_3.JPG falls between IMG_2.jpg and
// IMG_10.jpg. A sub-folder takes its place among the files by name: all of b comes after a.jpg and
// before B2.jpg, with b/c after the numbered files of b.
void TestFolderWalker::orderWithSubFolders()
{
    QTemporaryDir dir;
    // Created out of order, so the file system's own order cannot pass for the right one.
    QVERIFY(makeFileTree(dir.path(),
        { "zeta.jpg", "IMG_10.jpg", "b/2.jpg", "b/10.jpg", "b/c/deep.jpg", "B2.jpg", "a.jpg",
            "IMG_2.jpg", "img_3.JPG", "b/1.jpg" }));

    QCOMPARE(listFiles({ dir.path(), ".jpg", true, true }),
        pathsUnder(dir.path(),
            { "a.jpg", "b/1.jpg", "b/2.jpg", "b/10.jpg", "b/c/deep.jpg", "B2.jpg", "IMG_2.jpg",
                "img_3.JPG", "IMG_10.jpg", "zeta.jpg" }));
}

// With the full-path flag off, a file from a sub-folder comes back as its name alone, so b.jpg no
// longer tells that it lay in sub.
void TestFolderWalker::bareNames()
{
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg", "sub/b.jpg" }));
    QCOMPARE(listFiles({ dir.path(), ".jpg", false, true }), QStringList({ "a.jpg", "b.jpg" }));
}

// Folders count as the same when links lead to the same place, and the first way in by walk order
// wins: a is walked before b is met, so b adds nothing, and a/up leads to the top, which is
// already under way.
void TestFolderWalker::linkCycleEndsOncePerFolder()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(makeFileTree(dir.path(), { "a/x.jpg" }));
    QVERIFY(makeFileTree(elsewhere.path(), { "y.jpg" }));
    QVERIFY(QFile::link(dir.path(), dir.path() + "/a/up")); // back to the top: a cycle
    QVERIFY(QFile::link(dir.path() + "/a", dir.path() + "/b")); // a second way into a
    QVERIFY(QFile::link(elsewhere.path(), dir.path() + "/c")); // a folder met only by link
    // Being met once applies to folders, not files: d.jpg is listed under its own name although
    // its target a/x.jpg is listed as well.
    QVERIFY(QFile::link(dir.path() + "/a/x.jpg", dir.path() + "/d.jpg"));
    // The target does not exist, so this link is not listed although its name passes the filter.
    QVERIFY(QFile::link(dir.path() + "/gone", dir.path() + "/e.jpg"));

    QCOMPARE(listFiles({ dir.path(), ".jpg", true, true }),
        pathsUnder(dir.path(), { "a/x.jpg", "c/y.jpg", "d.jpg" }));
}

// The walk has to pass over b without giving up: c.jpg, which comes after it, is still expected.
void TestFolderWalker::unreadableFolderIsSkipped()
{
    if (geteuid() == 0)
        QSKIP("permissions do not stop the superuser");
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a/x.jpg", "b/locked.jpg", "c.jpg" }));
    // A default-constructed flag set is empty, so the folder loses read, write and search
    // permission for everyone.
    QFile::Permissions none;
    QVERIFY(QFile::setPermissions(dir.path() + "/b", none));
    const QStringList found = listFiles({ dir.path(), ".jpg", true, true });
    // The permissions come back before the comparison can leave the slot; otherwise QTemporaryDir
    // could not clear out the locked folder.
    QFile::setPermissions(
        dir.path() + "/b", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(found, pathsUnder(dir.path(), { "a/x.jpg", "c.jpg" }));
}

void TestFolderWalker::stopEndsWalkAtNextFolder()
{
    QTemporaryDir dir;
    // Folders larger than a batch, so the first batch arrives inside the first folder.
    const qsizetype perFolder = FolderWalker::BatchSize + 10;
    QStringList files;
    // arg replaces only the lowest marker, so %1 becomes the folder and %2 is left in the pattern
    // for the numbers.
    for (const QString folder : { "d1", "d2", "d3" })
        files += numberedNames(QStringLiteral("%1/%2.jpg").arg(folder), int(perFolder));
    // Sorts after the three folders, so it would appear if the walk went on in the top folder
    // after the stop.
    files.append("z.jpg");
    QVERIFY(makeFileTree(dir.path(), files));

    // The walker and the handler below hold the same flag, which is how a stop raised during the
    // walk reaches it.
    auto stop = std::make_shared<std::atomic_bool>(false);
    FolderWalker walk({ dir.path(), ".jpg", true, true }, stop);
    QStringList found;
    // Connected without a context object, the handler runs directly inside run(), so its captures
    // by reference are valid and the flag is up before the walk continues. The remaining files of
    // d1 still arrive through it.
    connect(&walk, &FolderWalker::entriesFound, [&](const QStringList &entries) {
        found += entries;
        stop->store(true);
    });
    walk.run();

    // The folder under way is finished; no later folder, and nothing after it in its parent.
    QCOMPARE(found, pathsUnder(dir.path(), files.mid(0, perFolder)));
}

void TestFolderWalker::commandLineArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the test folder
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("firstFolder");
    // A file argument is neither filtered nor looked up: x.png stays although the filter is .jpg
    // and no such file exists. With no folder among the arguments, firstFolder is empty.
    QTest::newRow("pictures only, kept as given, missing ones too")
        << QStringList { "@/one/b.jpg", "x.png", "@/a.jpg" } << ".jpg" << false
        << QStringList { "@/one/b.jpg", "x.png", "@/a.jpg" } << "";
    // Each folder is replaced in place by its own listing. a.jpg appears twice, once as an
    // argument and once from "@", as repeats are kept. firstFolder is the first folder, not the
    // first argument.
    QTest::newRow("folders and pictures mixed keep argument order")
        << QStringList { "@/two/c.png", "@/one", "@/a.jpg", "@" } << ".jpg.jpeg" << false
        << QStringList { "@/two/c.png", "@/one/b.jpg", "@/one/d.JPEG", "@/a.jpg", "@/a.jpg" }
        << "@/one";
    // firstFolder keeps the trailing slash as typed, while the listed paths hold a single one.
    QTest::newRow("star and sub-folders")
        << QStringList { "@/" } << "*" << true
        << QStringList { "@/a.jpg", "@/one/b.jpg", "@/one/d.JPEG", "@/two/c.png" } << "@/";
}

void TestFolderWalker::commandLineArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, extensions);
    QFETCH(bool, subs);
    QFETCH(QStringList, expected);
    QFETCH(QString, firstFolder);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg", "one/b.jpg", "one/d.JPEG", "two/c.png", "e.txt" }));
    // The rows are made before the temporary folder exists, so its path can only be filled in
    // here.
    arguments.replaceInStrings("@", dir.path());
    expected.replaceInStrings("@", dir.path());
    firstFolder.replace("@", dir.path());

    const PictureArguments expanded = expandPictureArguments(arguments, extensions, subs);
    QCOMPARE(expanded.files, expected);
    QCOMPARE(expanded.firstFolder, firstFolder);
}

void TestFolderWalker::leftOutIsCounted_data()
{
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("outsideFilter");
    QTest::addColumn<int>("subFolders");
    // With .jpg.jpeg and no sub-folders, b.png, c.webp and e.HEIC make 3 outside the filter, and
    // sub and sub2 make 2 folders. d.txt and g are of no format that is read, and dot-names count
    // on neither side. Entering the sub-folders adds sub/x.png, which gives 4, and leaves no
    // folder unentered.
    const QStringList mixed { "a.jpg", "b.png", "c.webp", "d.txt", "e.HEIC", ".f.png", "g",
        "sub/x.png", "sub2/", ".hidden/y.png" };
    QTest::newRow("default filter") << ".jpg.jpeg" << false << mixed << 3 << 2;
    QTest::newRow("sub-folders entered, their files counted")
        << ".jpg.jpeg" << true << mixed << 4 << 0;
    QTest::newRow("star leaves no picture out") << "*" << false << mixed << 0 << 2;
    // holiday.png adds to the folder count and not to the files outside the filter, though its
    // name ends like a picture's.
    QTest::newRow("a folder named like a picture is a folder")
        << ".jpg" << false << QStringList { "holiday.png/in.jpg", "top.jpg" } << 0 << 1;
    QTest::newRow("nothing left out") << ".jpg" << false << QStringList { "top.jpg" } << 0 << 0;
}

// What the command line says it left out: files of formats it reads, and folders not entered.
void TestFolderWalker::leftOutIsCounted()
{
    QFETCH(QString, extensions);
    QFETCH(bool, subs);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), files));
    WalkLeftOut leftOut;
    listFiles({ dir.path(), scanFilterFor(extensions), true, subs }, nullptr, nullptr, &leftOut);
    // QTEST compares with the current row's column of that name, which is why these two columns
    // are not fetched above.
    QTEST(leftOut.outsideFilter, "outsideFilter");
    QTEST(leftOut.subFolders, "subFolders");
    // Folders given on a command line add up.
    const QStringList twice { dir.path(), dir.path() };
    const PictureArguments expanded = expandPictureArguments(twice, extensions, subs);
    QCOMPARE(expanded.leftOut.outsideFilter, 2 * leftOut.outsideFilter);
    QCOMPARE(expanded.leftOut.subFolders, 2 * leftOut.subFolders);
}

namespace {

// What a file of the ownSheetsAreLeftOut table holds.
enum class Content { Photo, JpegSheet, PngSheet, LargeJpegSheet, NamespaceFarIn };

// Numbers the pictures from 1 and gives each a name of about 50 characters, so the count alone
// sets how large the manifest gets. For 3000 pictures the names come to over 150,000 characters,
// more than the 65,533 bytes one JPEG segment can carry.
SheetManifest manifestOf(int pictureCount)
{
    SheetManifest manifest;
    manifest.lastNumber = pictureCount;
    for (int number = 1; number <= pictureCount; ++number)
        manifest.pictures.append({ number,
            QStringLiteral("a long folder name for each picture/picture %1.jpg").arg(number), 1000,
            QDateTime(), QSize(40, 30), quint64(number) });
    return manifest;
}

// Every variant is made from the same small image, so the files differ in what is embedded and not
// in what they show.
QByteArray contentBytes(Content content)
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    const QByteArray jpeg = encodeJpeg(image, 80);
    switch (content) {
    case Content::Photo:
        return jpeg;
    case Content::JpegSheet:
        return jpegWithManifest(jpeg, manifestOf(3));
    case Content::PngSheet:
        return pngWithManifest(encodePng(image), manifestOf(3));
    case Content::LargeJpegSheet: // Extended XMP: the main packet still comes first
        return jpegWithManifest(jpeg, manifestOf(3000));
    case Content::NamespaceFarIn: {
        // A picture whose comment names our namespace past the bytes a scan reads is a picture.
        const QByteArray comment = QByteArray(8000, ' ') + "http://ns.vistrel.org/manifest/1/";
        // FF FE is the JPEG marker for a comment segment.
        QByteArray segment("\xff\xfe", 2);
        // The length is stored high byte first and counts its own two bytes but not the marker:
        // 8000 blanks and 33 characters of namespace give 8035, written as 1F 63.
        segment.append(char((comment.size() + 2) >> 8)).append(char((comment.size() + 2) & 0xff));
        // The first two bytes are the start-of-image marker, which must stay in front; the comment
        // goes in right behind it, before every other segment.
        return jpeg.first(2) + segment + comment + jpeg.sliced(2);
    }
    }
    return {};
}

} // namespace

void TestFolderWalker::ownSheetsAreLeftOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("ownSheets");
    QTest::newRow("a photo") << "photo.jpg" << int(Content::Photo) << 0;
    QTest::newRow("our JPEG sheet") << "index.jpg" << int(Content::JpegSheet) << 1;
    QTest::newRow("our JPEG sheet, .JPEG in capitals")
        << "INDEX.JPEG" << int(Content::JpegSheet) << 1;
    QTest::newRow("our PNG sheet") << "index.png" << int(Content::PngSheet) << 1;
    QTest::newRow("our sheet with a large manifest")
        << "large.jpg" << int(Content::LargeJpegSheet) << 1;
    QTest::newRow("namespace past the first bytes")
        << "comment.jpg" << int(Content::NamespaceFarIn) << 0;
}

// A sheet saved among its pictures is not listed with them in the next scan.
void TestFolderWalker::ownSheetsAreLeftOut()
{
    QFETCH(QString, name);
    QFETCH(int, content);
    QFETCH(int, ownSheets);
    QTemporaryDir dir;
    // An ordinary photo lies beside the file under test, so a walk that left out too much would
    // fail as well.
    QVERIFY(writeFileBytes(dir.filePath("picture.jpg"), contentBytes(Content::Photo)));
    QVERIFY(writeFileBytes(dir.filePath(name), contentBytes(Content(content))));
    WalkLeftOut leftOut;
    // The filter covers the endings of all rows, so a file missing from the list was left out for
    // its content and not for its name.
    const QStringList found = listFiles(
        { dir.path(), QStringLiteral(".jpg.jpeg.png"), false, false }, nullptr, nullptr, &leftOut);
    QStringList expected { "picture.jpg" };
    if (ownSheets == 0)
        expected.append(name);
    // The names added here are all in lower case and without digits, so a plain sort gives the
    // same order as the walk.
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(leftOut.ownSheets, ownSheets);
}

void TestFolderWalker::undecodableNamesAreReported_data()
{
    // Under the test folder: names kept byte for byte, a trailing "/" makes a folder.
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("skipped");
    // E9 is a letter in Latin-1, but in UTF-8 it starts a longer sequence that the dot after it
    // breaks off.
    const QString latin = fileNameFromBytes("caf\xe9.jpg");
    const QString folder = fileNameFromBytes("d\xe9r");
    // The undecodable folder and the file inside sub are not reported here, as neither would have
    // been visited.
    QTest::newRow("sub-folders off") << false << QStringList { "b.jpg" } << QStringList { latin };
    // Reported in walk order. n\xe9.txt is created too but is in neither row, because its ending
    // does not pass the filter.
    QTest::newRow("sub-folders on: the folder too, never walked")
        << true << QStringList { "b.jpg", "sub/c.jpg" }
        << QStringList { latin, folder, "sub/" + fileNameFromBytes("\xff.JPG") };
}

void TestFolderWalker::undecodableNamesAreReported()
{
    QFETCH(bool, subs);
    QFETCH(QStringList, found);
    QFETCH(QStringList, skipped);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "b.jpg", "sub/c.jpg" }));
    const QString root = dir.path() + '/';
    // Created through POSIX calls, because the paths have to reach the system as exactly these
    // bytes.
    const QList<QByteArray> names { "caf\xe9.jpg", "n\xe9.txt", "sub/\xff.JPG", "d\xe9r/" };
    // QTemporaryDir cannot remove what Qt cannot name.
    const auto removeNames = qScopeGuard([&] {
        // The guard is set up before the first file is made, so a check that fails halfway still
        // cleans up, and it runs before dir's destructor because it is declared later. remove also
        // deletes an empty folder.
        for (const QByteArray &name : names)
            ::remove((fileNameBytes(root) + name).constData());
    });
    for (const QByteArray &name : names) {
        const QByteArray path = fileNameBytes(root) + name;
        if (name.endsWith('/')) {
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
            continue;
        }
        const int file = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(file >= 0);
        ::close(file);
    }

    QStringList reported;
    QCOMPARE(listFiles({ dir.path(), ".jpg", true, subs }, nullptr, &reported),
        pathsUnder(dir.path(), found));
    QCOMPARE(reported, pathsUnder(dir.path(), skipped));
    // A reported name must still lead to its file, so the bytes that could not be decoded have to
    // be recoverable from the QString.
    for (const QString &path : reported)
        QVERIFY(fileNameExists(path));
}

// One entry a folder that holds pictures, parents first and siblings in natural order; a link
// back into the tree is not walked twice and one out of it is said.
void TestFolderWalker::treeGroupsFilesByFolder()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(makeFileTree(dir.path(),
        { "Day 10/c.jpg", "b.jpg", "Day 2/sub/e.jpg", "Day 2/d2.jpg", "Day 2/d10.jpg",
            "notes/readme.txt", ".hidden/f.jpg", "a.JPG" }));
    QVERIFY(makeFileTree(elsewhere.path(), { "g.jpg" }));
    QVERIFY(QFile::link(dir.path(), dir.path() + "/Day 2/up")); // back to the top
    QVERIFY(QFile::link(elsewhere.path(), dir.path() + "/shared")); // out of the tree

    const TreeScan scan = scanTree(dir.path() + "/", ".jpg");
    QStringList folders;
    for (const TreeFolder &folder : scan.folders) {
        // Folder paths end in a slash, so cutting that many characters off a file's full path
        // leaves the bare name.
        QStringList names;
        for (const QString &file : folder.files)
            names.append(file.mid(folder.path.size()));
        QVERIFY(folder.path.endsWith(u'/'));
        // The root has an empty relative path and must not get a second slash; Day 2 becomes the
        // root, a slash, "Day 2" and a slash.
        QCOMPARE(folder.path,
            dir.path() + u'/' + folder.relativePath + (folder.relativePath.isEmpty() ? "" : "/"));
        folders.append(folder.relativePath + ": " + names.join(u' '));
    }
    // notes holds no picture and .hidden is skipped, so neither has an entry. Day 2/sub follows
    // its parent and still comes before Day 10.
    QCOMPARE(folders,
        QStringList({ ": a.JPG b.jpg", "Day 2: d2.jpg d10.jpg", "Day 2/sub: e.jpg", "Day 10: c.jpg",
            "shared: g.jpg" }));
    // Both lists name a folder by the path that led to it, not by the link's target.
    QCOMPARE(scan.outsideRoot, QStringList { dir.path() + "/shared/" });
    QCOMPARE(scan.leftOut.revisited, QStringList { dir.path() + "/Day 2/up/" });
    QVERIFY(!scan.stopped);
}

// Starts a QCoreApplication only, so the tests run without a display. The moc file is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFolderWalker)
#include "tst_folderwalker.moc"
