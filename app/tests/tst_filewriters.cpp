/*
 * Puts six writers through three kinds of failure and checks that a failed write returns false,
 * leaves the earlier bytes alone and adds no name to the folder. writers() gives them one common
 * signature, the data function crosses that list with the failures, and the test looks its writer
 * up by index. Each row first lets the writer succeed in a fresh temporary folder, then sets up
 * its failure, writes again and lifts the failure before it compares anything.
 */
#include "app/previewpane.h"
#include "engine/thumbnails.h"
#include "output/mappage.h"
#include "platform/filemanagerentry.h"
#include "platform/filewrite.h"
#include "settings/profilefile.h"
#include "testsupport/filebytes.h"
#include "testsupport/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <unistd.h>

// Every writer of the program on the failures a disk gives: the earlier file keeps its bytes and
// nothing else is left in its folder.
class TestFileWriters : public QObject
{
    Q_OBJECT

private slots:
    void failureKeepsEarlierFile_data();
    void failureKeepsEarlierFile();
};

namespace {

// Writes its own new content to the file named target in folder; false when it failed.
using Writer = std::function<bool(const QString &folder, const QString &target)>;

// 13 bytes, so the limit set from its length below is 113: the earlier file fits under it, and the
// 8192 bytes of Larger do not.
const QByteArray Earlier = "earlier bytes";
const QByteArray Larger(8192, 'n');

// Only a UserError counts as a failed write; an exception of another type passes through.
bool succeeded(const std::function<void()> &write)
{
    try {
        write();
    } catch (const UserError &) {
        return false;
    }
    return true;
}

struct NamedWriter
{
    const char *name;
    QString target; // the file name it writes in its folder
    Writer write;
};

QList<NamedWriter> writers()
{
    return {
        { "sheet, JSON map", QStringLiteral("sheet.jpg"),
            [](const QString &, const QString &target) {
                return succeeded([&] { writeFileAtomically(target, Larger); });
            } },
        { "map page", QStringLiteral("sheet_index.html"),
            [](const QString &folder, const QString &) {
                // A hundred areas make the page outgrow the 113-byte limit. The page's name is
                // derived from sheet.jpg by the writer itself and has to come out as the target of
                // this row.
                const MapAreas areas(
                    100, MapArea { 1, 1, 1, 1, folder + QStringLiteral("/a.jpg"), 2, 2 });
                return succeeded(
                    [&] { writeMapPage(folder + QStringLiteral("/sheet.jpg"), 100, areas); });
            } },
        { "copy", QStringLiteral("p1.jpg"),
            [](const QString &, const QString &target) {
                return succeeded([&] { writeCopyFile(target, Larger); });
            } },
        { "preview pane's Save image and View image", QStringLiteral("saved.jpg"),
            [](const QString &, const QString &target) {
                return succeeded([&] { writeWholeFile(target, Larger); });
            } },
        { "settings file", QStringLiteral("vistrel.dat"),
            [](const QString &, const QString &target) {
                return succeeded([&] {
                    // close() stays inside the guarded call, so an error raised there counts as a
                    // failure too.
                    ProfileFile file(target);
                    file.writeString(QStringLiteral("Vistrel_Settings"), QStringLiteral("Header"),
                        QString(ProfileFile::MaxValueLength, QLatin1Char('h')));
                    file.close();
                });
            } },
        { "file-manager entry", QStringLiteral("vistrel.desktop"),
            [](const QString &, const QString &target) {
                // The result tests true when the writing failed, the reverse of a Writer, hence
                // the negation.
                return !writeFileManagerEntry({ target, Larger, true });
            } },
    };
}

} // namespace

void TestFileWriters::failureKeepsEarlierFile_data()
{
    QTest::addColumn<int>("writer"); // index into writers()
    QTest::addColumn<QString>("how");
    const QStringList failures { "full disk", "read-only folder", "target is a folder" };
    const QList<NamedWriter> all = writers();
    for (int i = 0; i < all.size(); ++i)
        for (const QString &how : failures)
            QTest::addRow("%s: %s", all.at(i).name, qPrintable(how)) << i << how;
}

void TestFileWriters::failureKeepsEarlierFile()
{
    QFETCH(int, writer);
    QFETCH(QString, how);
    if (how == QLatin1String("read-only folder") && ::geteuid() == 0)
        QSKIP("permissions do not bind root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const NamedWriter named = writers().at(writer); // writers() returns a temporary list
    const QString target = dir.filePath(named.target);

    // The writer works, and replaces its earlier file.
    QVERIFY(writeFileBytes(target, Earlier));
    QVERIFY(named.write(dir.path(), target));
    QVERIFY(readFileBytes(target) != Earlier);

    if (how == QLatin1String("target is a folder")) {
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkdir(target));
    } else {
        QVERIFY(writeFileBytes(target, Earlier));
    }
    // Taken after the failure is set up, so a temporary file left by the failed write shows as an
    // extra name.
    const QStringList namesBefore = fileNamesIn(dir.path());
    std::optional<FileSizeLimit> fullDisk;
    if (how == QLatin1String("full disk")) {
        fullDisk.emplace(Earlier.size() + 100);
        QVERIFY(fullDisk->applied());
    } else if (how == QLatin1String("read-only folder")) {
        // Without the write bit the folder can still be listed and its file read, but no entry can
        // be made, renamed or removed in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const bool written = named.write(dir.path(), target);
    if (fullDisk)
        QVERIFY(fullDisk->restore());
    // QVERIFY returns from the function when it fails, so the write bit comes back before the
    // checks; without it the temporary folder could not be emptied and removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!written);
    if (how != QLatin1String("target is a folder"))
        QCOMPARE(readFileBytes(target), Earlier);
    QCOMPARE(fileNamesIn(dir.path()), namesBefore);
}

QTEST_MAIN(TestFileWriters)
#include "tst_filewriters.moc"
