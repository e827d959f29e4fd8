/*
 * Tests verifySheets against a disk held in memory, so the outcome depends on the entries each
 * test adds. Where a sheet was read, its manifest is built with listed and sheetOf, and the
 * report's statuses, counts and unlisted files are compared. FakeDisk also logs the paths looked
 * up and hashed, so two tests can check how little is read as well as what is reported.
 */
#include "output/manifestcheck.h"

#include <QHash>
#include <QTest>

namespace {

// A disk of files by absolute path, each with its size and content hash; it keeps what the
// check asked of it.
class FakeDisk : public DiskView
{
public:
    struct Entry
    {
        qint64 size = 0;
        quint64 hash = 0;
    };
    QHash<QString, Entry> files;
    QStringList order; // picturesUnderRoot's answer
    mutable QStringList looked;
    mutable QStringList hashed;

    void add(const QString &path, qint64 size, quint64 hash)
    {
        files.insert(path, { size, hash });
        // QHash has no stable order, so the sequence of add calls is kept here; the expected lists
        // in the tests follow it.
        order.append(path);
    }

    std::optional<DiskFile> file(const QString &path) const override
    {
        // Logged before the lookup, so asking for an absent path leaves a trace too.
        looked.append(path);
        if (!files.contains(path))
            return std::nullopt;
        return DiskFile { files[path].size, Time };
    }
    QStringList picturesUnderRoot() const override { return order; }
    QList<std::optional<quint64>> hashes(
        const QStringList &paths, QStringList *errors) const override
    {
        // Results and errors run parallel to paths, one entry each. An unknown path would yield
        // hash 0 here, not nullopt.
        QList<std::optional<quint64>> result;
        for (const QString &path : paths) {
            hashed.append(path);
            result.append(files.value(path).hash);
            errors->append(QString());
        }
        return result;
    }
    bool isOwnSheet(const QString &) const override { return false; }

    // Shared by file and listed, so dates agree and only path, size and hash can tell pictures
    // apart.
    static inline const QDateTime Time = QDateTime(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC);
};

ManifestPicture listed(int number, const QString &path, qint64 size, quint64 hash)
{
    return { number, path, size, FakeDisk::Time, QSize(), hash };
}

SheetInput sheetOf(const QList<ManifestPicture> &pictures)
{
    SheetManifest manifest;
    manifest.pictures = pictures;
    // Equals the highest number only because callers number their pictures from 1 without gaps.
    manifest.lastNumber = int(pictures.size());
    return { QStringLiteral("/drive/index.jpg"), manifest, QString() };
}

} // namespace

class TestManifestCheck : public QObject
{
    Q_OBJECT

private slots:
    void movedSearchHashesOnlyFilesOfMissingSizes();
    void twoMissingCopiesClaimTwoFiles();
    void refusedPathsAreNeverLookedAt();
    void noSheetReadListsNothing();
};

// On a drive of thousands of pictures, only files as large as a missing one are read.
void TestManifestCheck::movedSearchHashesOnlyFilesOfMissingSizes()
{
    FakeDisk disk;
    disk.add("/drive/a.jpg", 100, 1);
    disk.add("/drive/other/big.jpg", 5000, 7);
    disk.add("/drive/other/same-size.jpg", 200, 8);
    disk.add("/drive/other/b.jpg", 200, 2);
    // Picture 2 is not at /drive/b.jpg, so its 200 bytes pick two candidates: same-size.jpg has
    // hash 8 and is rejected, other/b.jpg has hash 2 and matches. The 5000-byte file is not
    // hashed, yet still ends up unlisted.
    const VerifyReport report =
        verifySheets({ sheetOf({ listed(1, "a.jpg", 100, 1), listed(2, "b.jpg", 200, 2) }) },
            { "/drive/index.jpg" }, disk);

    QCOMPARE(disk.hashed,
        QStringList({ "/drive/a.jpg", "/drive/other/same-size.jpg", "/drive/other/b.jpg" }));
    QCOMPARE(report.sheets[0].pictures[1].status, PictureStatus::Moved);
    QCOMPARE(report.sheets[0].pictures[1].movedTo, "other/b.jpg");
    QCOMPARE(
        report.unlisted, QStringList({ "/drive/other/big.jpg", "/drive/other/same-size.jpg" }));
    QVERIFY(!report.allMatch());
}

// Two listed pictures with the same bytes, both gone: one found file stands for one of them.
void TestManifestCheck::twoMissingCopiesClaimTwoFiles()
{
    FakeDisk disk;
    disk.add("/drive/new/one.jpg", 300, 5);
    const VerifyReport report = verifySheets(
        { sheetOf({ listed(1, "a.jpg", 300, 5), listed(2, "copy of a.jpg", 300, 5) }) },
        { "/drive/index.jpg" }, disk);

    // The first picture claims one.jpg, which leaves the second without a file. A claimed file no
    // longer counts as unlisted.
    QCOMPARE(report.sheets[0].pictures[0].status, PictureStatus::Moved);
    QCOMPARE(report.sheets[0].pictures[1].status, PictureStatus::Missing);
    QCOMPARE(report.counts.moved, 1);
    QCOMPARE(report.counts.missing, 1);
    QVERIFY(report.unlisted.isEmpty());
}

void TestManifestCheck::refusedPathsAreNeverLookedAt()
{
    FakeDisk disk;
    disk.add("/drive/a.jpg", 100, 1);
    const VerifyReport report =
        verifySheets({ sheetOf({ listed(1, "a.jpg", 100, 1), listed(2, "sub//a.jpg", 100, 1),
                         listed(3, "sub/", 100, 1) }) },
            { "/drive/index.jpg" }, disk);

    // An empty segment (sub//a.jpg) or a closing slash (sub/) is refused on its text alone, before
    // the disk is asked.
    QCOMPARE(disk.looked, QStringList({ "/drive/a.jpg" }));
    QCOMPARE(report.sheets[0].pictures[1].status, PictureStatus::Refused);
    QCOMPARE(report.sheets[0].pictures[2].status, PictureStatus::Refused);
    QCOMPARE(report.counts.present, 1);
    QCOMPARE(report.counts.refused, 2);
}

// A mistyped sheet name in a folder of thousands of pictures gives one message, not a line a
// picture.
void TestManifestCheck::noSheetReadListsNothing()
{
    FakeDisk disk;
    disk.add("/drive/a.jpg", 100, 1);
    const VerifyReport report = verifySheets(
        { { "/drive/typo.jpg", std::nullopt, "No such file or directory" } }, {}, disk);

    QCOMPARE(report.sheets[0].error, "No such file or directory");
    // The disk does hold a.jpg, but with no manifest to compare against it is not reported.
    // allMatch must still be false, or a failed read would pass as success.
    QVERIFY(report.unlisted.isEmpty());
    QVERIFY(!report.allMatch());
}

QTEST_GUILESS_MAIN(TestManifestCheck)
#include "tst_manifestcheck.moc"
