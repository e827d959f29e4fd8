/*
 * Tests FolderScanner against a fake window: which folders it refuses, what it does to the labels,
 * caption and pointer, and what it adds to the file list. FakeScanHost supplies the folder,
 * extensions and sub-folder flag and logs the calls that change the window, while entriesFound
 * fills its list model. Most tests build a temporary tree, call scanSourceFolder and wait for
 * scanFinished, then compare the log and the list in order. The window is declared before the
 * scanner in each test, so it outlives the scanner that calls into it.
 */
#include "collect/folderscanner.h"
#include "collect/localfilenames.h"
#include "picture/ownsheet.h"
#include "testsupport/filebytes.h"
#include "testsupport/foldertree.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The window as the scanner sees it: its controls, a list model for files, and a log of
// everything the scanner did to it.
class FakeScanHost : public ScanHost
{
public:
    QString folder;
    QString extensions = QStringLiteral(".jpg.jpeg");
    bool subs = false;
    QStringListModel files;
    QStringList log;

    // Must be called before a scan starts, or its first batches are missed. The model is the
    // connection's context, so the connection ends with it. New rows go after the current last
    // one, so batches from two scans at once follow each other without overwriting. Entries are
    // not logged, which keeps the log the same however the batches fall.
    void connectTo(FolderScanner &scanner)
    {
        QObject::connect(
            &scanner, &FolderScanner::entriesFound, &files, [this](const QStringList &entries) {
                const int row = files.rowCount();
                files.insertRows(row, entries.size());
                for (int i = 0; i < entries.size(); ++i)
                    files.setData(files.index(row + i), entries.at(i));
            });
    }

    QString folderText() const override { return folder; }
    QString extensionsText() const override { return extensions; }
    bool includeSubFolders() const override { return subs; }
    // Read from the model, so a count in the log tells how many entries had been delivered by
    // then.
    int fileCount() const override { return files.rowCount(); }
    void showMessage(const QString &text) override { log << "message " + text; }
    void setCountText(const QString &text) override { log << "count " + text; }
    void setCaption(const QString &text) override { log << "caption " + text; }
    void saveAndSetBusyPointer() override { log << "busy"; }
    void restorePointer() override { log << "restore"; }
};

} // namespace

class TestFolderScanner : public QObject
{
    Q_OBJECT
private slots:
    void refusedFolder_data();
    void refusedFolder();
    void labelsAndCaptionAroundScan_data();
    void labelsAndCaptionAroundScan();
    void secondScanRunsInParallel();
    void undecodableNamesAreTold();
    void ownSheetsAreTold();
    void closingDuringScan();
};

void TestFolderScanner::refusedFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty") << "";
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "a.jpg";
}

void TestFolderScanner::refusedFolder()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg" }));
    FakeScanHost window;
    window.files.setStringList({ "kept.jpg" });
    // An empty text is passed on as it is: filePath("") would name the temporary folder itself,
    // which exists and would be scanned.
    window.folder = folder.isEmpty() ? folder : dir.filePath(folder);
    FolderScanner scanner(window);
    window.connectTo(scanner);
    QSignalSpy finished(&scanner, &FolderScanner::scanFinished);

    scanner.scanSourceFolder();
    // Delivers what is already posted, so that a scan started by mistake has a chance to show up
    // in the checks below.
    QCoreApplication::processEvents();

    // The whole log is compared, so a refusal may not touch the count, caption or pointer even
    // briefly.
    QCOMPARE(window.log, QStringList { "message Selected folder not accepted!" });
    QVERIFY(!scanner.isScanning());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(window.files.stringList(), QStringList { "kept.jpg" });
}

void TestFolderScanner::labelsAndCaptionAroundScan_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<QStringList>("added");
    // The sub-folder is there but not asked for, so the scan ends with nothing added and the
    // labels must still come back.
    QTest::newRow("empty folder") << QStringList { "sub/" } << ".jpg" << QStringList();
    QTest::newRow("two pictures") << QStringList { "b.png", "a.JPG", "c.jpeg" } << ".jpg.jpeg"
                                  << QStringList { "a.JPG", "c.jpeg" };
    // d.bpg is left out because "*" covers registered formats only, not every file.
    QTest::newRow("star") << QStringList { "b.png", "a.JPG", "c.webp", "d.bpg" } << "*"
                          << QStringList { "a.JPG", "b.png", "c.webp" };
}

void TestFolderScanner::labelsAndCaptionAroundScan()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, extensions);
    QFETCH(QStringList, added);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), tree));
    FakeScanHost window;
    window.files.setStringList({ "x", "y", "z" });
    window.folder = dir.path();
    window.extensions = extensions;
    FolderScanner scanner(window);
    window.connectTo(scanner);
    QSignalSpy finished(&scanner, &FolderScanner::scanFinished);

    scanner.scanSourceFolder();
    // The label shows the count from before the scan, whatever the worker has found by now.
    QCOMPARE(window.log, QStringList({ "count 3", "caption Searching", "busy" }));
    // The list is compared straight after this, so every batch has to be delivered before
    // scanFinished.
    QVERIFY(finished.wait());

    // The three entries from before the scan stay and count: two pictures found give "count 5".
    const QString after = QString::number(3 + added.size());
    QCOMPARE(window.log,
        QStringList({ "count 3", "caption Searching", "busy", "count " + after, "caption Add files",
            "restore" }));
    QCOMPARE(
        window.files.stringList(), QStringList({ "x", "y", "z" }) + pathsUnder(dir.path(), added));
    QVERIFY(!scanner.isScanning());
}

void TestFolderScanner::undecodableNamesAreTold()
{
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg" }));
    const QByteArray root = fileNameBytes(dir.path());
    // E9 starts a three-byte sequence that '.' breaks off, and FF is never valid UTF-8. The third
    // name is just as undecodable but fails the filter, so the message must say 2 and not 3.
    const QList<QByteArray> names { "/b\xe9.jpg", "/c\xff.jpg", "/d\xe9.txt" };
    // QTemporaryDir cannot remove what Qt cannot name.
    const auto removeNames = qScopeGuard([&] {
        for (const QByteArray &name : names)
            std::remove((root + name).constData());
    });
    // The guard is already set here, so a failure half way still removes the files made so far;
    // std::remove on a missing one only returns an error.
    for (const QByteArray &name : names) {
        // Made through stdio because it takes the raw bytes, which a QString name given to QFile
        // could not carry to the file system.
        std::unique_ptr<FILE, int (*)(FILE *)> file(
            std::fopen((root + name).constData(), "wb"), &std::fclose);
        QVERIFY(file);
    }
    FakeScanHost window;
    window.folder = dir.path();
    FolderScanner scanner(window);
    window.connectTo(scanner);
    QSignalSpy finished(&scanner, &FolderScanner::scanFinished);

    scanner.scanSourceFolder();
    QVERIFY(finished.wait());
    // Told once, after the pointer is back, naming each file that passed the filter.
    QCOMPARE(window.log.mid(4),
        QStringList({ "caption Add files", "restore",
            "message Names that are not valid UTF-8 cannot be opened; not added (2):\n" + dir.path()
                + "/b\\xE9.jpg\n" + dir.path() + "/c\\xFF.jpg" }));
    QCOMPARE(window.files.stringList(), pathsUnder(dir.path(), { "a.jpg" }));
}

// A sheet saved among its pictures stays out of the list, and the window says so once.
void TestFolderScanner::ownSheetsAreTold()
{
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(), { "a.jpg" }));
    // The start of a JPEG whose first segment names our manifest's namespace.
    const QByteArray sheet =
        QByteArray("\xff\xd8\xff\xe1\x01\x00http://ns.adobe.com/xap/1.0/\0", 35)
        + SheetManifestNamespace.toByteArray();
    // Both names pass the extension filter, so only their content can keep them out, and two of
    // them call for the plural text.
    for (const char *name : { "/index.jpg", "/index-2.jpeg" })
        QVERIFY(writeFileBytes(dir.path() + QLatin1String(name), sheet));
    FakeScanHost window;
    window.folder = dir.path();
    FolderScanner scanner(window);
    window.connectTo(scanner);
    QSignalSpy finished(&scanner, &FolderScanner::scanFinished);

    scanner.scanSourceFolder();
    QVERIFY(finished.wait());
    QCOMPARE(window.log.mid(4),
        QStringList({ "caption Add files", "restore",
            "message 2 index sheets made by Vistrel were left out" }));
    QCOMPARE(window.files.stringList(), pathsUnder(dir.path(), { "a.jpg" }));
}

void TestFolderScanner::secondScanRunsInParallel()
{
    QTemporaryDir first;
    QTemporaryDir second;
    // Many batches in the first scan, so the second one's entries can land among them.
    QStringList jpegs;
    // 20 folders of 60 names give 1200 entries, at least five batches of up to 256. arg() fills %1
    // and leaves %2 for numberedNames; the zero padding makes the folders' order here the order of
    // the walk.
    for (int folder = 0; folder < 20; ++folder)
        jpegs +=
            numberedNames(QStringLiteral("f%1/%2.jpg").arg(folder, 2, 10, QLatin1Char('0')), 60);
    QVERIFY(makeFileTree(first.path(), jpegs + QStringList { "skip.png" }));
    const QStringList pngs = numberedNames(QStringLiteral("%1.png"), 300);
    // Each tree holds one file of the other scan's type, so a scan that used the wrong filter
    // would list it and break the counts below.
    QVERIFY(makeFileTree(second.path(), pngs + QStringList { "skip.jpg" }));

    FakeScanHost window;
    FolderScanner scanner(window);
    window.connectTo(scanner);
    QSignalSpy finished(&scanner, &FolderScanner::scanFinished);
    window.folder = first.path();
    window.extensions = ".jpg";
    window.subs = true;
    scanner.scanSourceFolder();
    // Each scan keeps the filter and folder it was started with.
    window.folder = second.path();
    window.extensions = ".png";
    window.subs = false;
    scanner.scanSourceFolder();
    QTRY_COMPARE(finished.count(), 2);

    const QStringList listed = window.files.stringList();
    QCOMPARE(listed.size(), jpegs.size() + pngs.size());
    QStringList fromFirst, fromSecond;
    // How the two scans' batches interleave is not fixed, so the entries are split by folder
    // first; within each scan the order must still hold.
    for (const QString &entry : listed)
        (entry.startsWith(first.path() + '/') ? fromFirst : fromSecond).append(entry);
    QCOMPARE(fromFirst, pathsUnder(first.path(), jpegs));
    QCOMPARE(fromSecond, pathsUnder(second.path(), pngs));

    // One busy period: the caption and pointer return once, when neither scan runs.
    QCOMPARE(window.log.count("busy"), 1);
    QCOMPARE(window.log.count("restore"), 1);
    // Each scan sets the searching caption when it starts, but only the last one to end sets it
    // back.
    QCOMPARE(window.log.count("caption Searching"), 2);
    QCOMPARE(window.log.count("caption Add files"), 1);
    QCOMPARE(window.log.last(), "restore");
    // The log closes with count, caption and restore, so the third entry from the end is the final
    // count, which must cover both scans.
    QCOMPARE(window.log.at(window.log.size() - 3), "count " + QString::number(listed.size()));
}

void TestFolderScanner::closingDuringScan()
{
    QTemporaryDir dir;
    QStringList files;
    // 3000 files in 300 folders make it likely that the walk is still under way when the first
    // batch arrives.
    for (int folder = 0; folder < 300; ++folder)
        files +=
            numberedNames(QStringLiteral("f%1/%2.jpg").arg(folder, 3, 10, QLatin1Char('0')), 10);
    QVERIFY(makeFileTree(dir.path(), files));

    FakeScanHost window;
    window.folder = dir.path();
    window.extensions = ".jpg";
    window.subs = true;
    auto scanner = std::make_unique<FolderScanner>(window);
    window.connectTo(*scanner);
    QSignalSpy batches(scanner.get(), &FolderScanner::entriesFound);
    scanner->scanSourceFolder();
    // Without this wait the scanner could be destroyed before anything was found, and the test
    // would show nothing about a running scan.
    QVERIFY(batches.wait());

    scanner.reset();
    // Taken after the scanner is gone, so whatever its destruction still does to the window is
    // included and only later changes fail the test.
    const QStringList atClose = window.files.stringList();
    const QStringList logAtClose = window.log;
    // Whatever the worker still sent is dropped with the scanner: deliver all that is pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(window.files.stringList(), atClose);
    QCOMPARE(window.log, logAtClose);
    QVERIFY(!atClose.isEmpty());
    // What arrived must be an unbroken start of the full list: 256 entries at closing have to be
    // the first 256 files, with no gap and no change of order.
    QCOMPARE(atClose, pathsUnder(dir.path(), files.mid(0, atClose.size())));
}

// QCoreApplication is enough here, as QStringListModel belongs to Qt Core and the window is only a
// fake.
QTEST_GUILESS_MAIN(TestFolderScanner)
#include "tst_folderscanner.moc"
