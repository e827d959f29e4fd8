/*
 * Exercises atomic writes, grouped writes and the clean-up of leftovers against real files in a
 * folder made anew for each row. The failure tests share one course: an obstacle is set up, the
 * folder's names are noted, the write runs, the obstacle is lifted, and then the reason, the bytes
 * and the names are compared. An unchanged list of names shows that no temporary file stayed
 * behind. A full disk is imitated by a file size limit, and by a small mounted file system where
 * the test runs as root. Two tests fork a child, one for an ended process id and one for that
 * mount.
 */
#include "platform/filewrite.h"
#include "platform/privatetemp.h"
#include "testsupport/filebytes.h"
#include "testsupport/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets linkAtTarget_data() use the type for a column and QFETCH read it back.
Q_DECLARE_METATYPE(LinkAtTarget)

class TestFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failureKeepsEarlierFile_data();
    void failureKeepsEarlierFile();
    void copyOfFile_data();
    void copyOfFile();
    void placeCheckFindsFailure_data();
    void placeCheckFindsFailure();
    void groupIsAllOldOrAllNew();
    void staleTemporaryRemoved_data();
    void staleTemporaryRemoved();
    void linkAtTarget_data();
    void linkAtTarget();
    void staleProcessFolderRemoved_data();
    void staleProcessFolderRemoved();
    void permissionsKept();
    void longestNameWritten();
    void fullFileSystem();

private:
    // Empty until the first init(). There emplace() destroys the previous folder with its files
    // before it makes the next, so no row sees what another left.
    std::optional<QTemporaryDir> m_dir;
};

namespace {

const QByteArray Earlier = "earlier bytes";
const QByteArray Larger(4096, 'n');

// Sets up the failure named by how for a write to folder/name and returns the path to write.
QString prepareFailure(const QString &folder, const QString &how)
{
    const QString target = folder + QStringLiteral("/out.dat");
    if (how == QLatin1String("target is a folder")) {
        QDir().mkdir(target);
        return target;
    }
    // The folder "gone" is never created, so the path has no parent.
    if (how == QLatin1String("folder missing"))
        return folder + QStringLiteral("/gone/out.dat");
    if (how == QLatin1String("no name"))
        return QString();
    // Has to come before the permissions are taken away, since a read-only folder accepts no new
    // file. Names not handled here, such as "full disk" and "earlier file", get just this file; a
    // size limit is up to the caller.
    writeFileBytes(target, Earlier);
    // Read and execute stay, so the names can still be listed and the earlier file read, but
    // nothing can be created or renamed in the folder.
    if (how == QLatin1String("read-only folder"))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    return target;
}

// Root passes permission checks, so a write into the read-only folder would succeed and the rows
// that expect it to fail would not hold.
bool permissionsIgnored()
{
    return ::geteuid() == 0;
}

} // namespace

void TestFileWrite::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestFileWrite::failureKeepsEarlierFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // strerror's text
    // The reason is the one for a file size limit; fullFileSystem() covers the text of a disk that
    // is really full.
    QTest::newRow("full disk") << "full disk"
                               << "File too large";
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "Permission denied";
    QTest::newRow("target is a folder") << "target is a folder"
                                        << "Is a directory";
    QTest::newRow("folder missing") << "folder missing"
                                    << "No such file or directory";
    QTest::newRow("no name") << "no name"
                             << "No such file or directory";
}

void TestFileWrite::failureKeepsEarlierFile()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    if (how == QLatin1String("read-only folder") && permissionsIgnored())
        QSKIP("permissions do not bind root");
    const QString folder = m_dir->path();
    const QString path = prepareFailure(folder, how);
    // Taken after the obstacle is in place, so the list includes what prepareFailure() created.
    const QStringList namesBefore = fileNamesIn(folder);

    std::optional<FileSizeLimit> fullDisk;
    if (how == QLatin1String("full disk")) {
        // Half of 4096 is 2048 bytes, so the write of Larger starts but cannot finish. Earlier is
        // already on disk by now.
        fullDisk.emplace(Larger.size() / 2);
        QVERIFY(fullDisk->applied());
    }
    // Stays empty if nothing is thrown, so a write that wrongly succeeds fails the comparison of
    // the message below.
    QString message;
    try {
        writeFileAtomically(path, Larger);
    } catch (const FileWriteError &error) {
        message = error.text();
        QCOMPARE(error.reason(), reason);
    }
    if (fullDisk)
        QVERIFY(fullDisk->restore());
    // Gives the folder its write permission back; without it QTemporaryDir could not delete the
    // files inside.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    // These are the rows where prepareFailure() put a file at path; the others have a folder there
    // or nothing.
    if (how == QLatin1String("full disk") || how == QLatin1String("read-only folder"))
        QCOMPARE(readFileBytes(path), Earlier);
    QCOMPARE(fileNamesIn(folder), namesBefore);
}

void TestFileWrite::copyOfFile_data()
{
    QTest::addColumn<QString>("source"); // "file", "missing" or "folder"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("sizeLimit"); // 0: none
    QTest::addColumn<QString>("reason"); // empty: written

    // Longer than the blocks it is copied in, with no block like another.
    QByteArray several;
    // Appends "0 ", "1 ", "2 " and so on until at least 2097169 bytes (2 MiB and 17) are reached.
    // The rising numbers make a block that is lost, repeated or misplaced show up in the
    // comparison.
    for (int i = 0; several.size() < (2 << 20) + 17; ++i)
        several += QByteArray::number(i) + ' ';
    QTest::newRow("empty") << "file" << QByteArray() << qint64(0) << QString();
    QTest::newRow("several blocks") << "file" << several << qint64(0) << QString();
    // The limit of 1048576 bytes is about half of the source, so the copy breaks off after part of
    // it has been written.
    QTest::newRow("full disk") << "file" << several << qint64(1 << 20) << "File too large";
    QTest::newRow("source missing") << "missing" << QByteArray() << qint64(0)
                                    << "No such file or directory";
    QTest::newRow("source is a folder") << "folder" << QByteArray() << qint64(0)
                                        << "Is a directory";
}

void TestFileWrite::copyOfFile()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, reason);
    const QString folder = m_dir->path();
    const QString from = folder + QStringLiteral("/source.dat");
    if (source == QLatin1String("file"))
        QVERIFY(writeFileBytes(from, bytes));
    else if (source == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(from));
    const QString target = folder + QStringLiteral("/out.dat");
    // An earlier target exists on every row, so a failed copy can be told from one that emptied or
    // removed the target.
    QVERIFY(writeFileBytes(target, Earlier));
    const QStringList namesBefore = fileNamesIn(folder);

    std::optional<FileSizeLimit> fullDisk;
    if (sizeLimit > 0) {
        // Set only now because the source itself, at over 2 MiB, is larger than the limit and
        // could not be written under it.
        fullDisk.emplace(sizeLimit);
        QVERIFY(fullDisk->applied());
    }
    QString failure;
    try {
        writeFileCopyAtomically(target, from);
    } catch (const FileWriteError &error) {
        failure = error.reason();
    }
    if (fullDisk)
        QVERIFY(fullDisk->restore());

    // An empty reason stands for success on both sides: failure is filled only by a thrown error.
    QCOMPARE(failure, reason);
    QCOMPARE(readFileBytes(target), reason.isEmpty() ? bytes : Earlier);
    QCOMPARE(fileNamesIn(folder), namesBefore);
}

// The obstacles are those of failureKeepsEarlierFile_data() without the full disk. The added row
// shows that a file already at the path is no obstacle.
void TestFileWrite::placeCheckFindsFailure_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fails");
    QTest::newRow("earlier file") << "earlier file" << false;
    QTest::newRow("read-only folder") << "read-only folder" << true;
    QTest::newRow("target is a folder") << "target is a folder" << true;
    QTest::newRow("folder missing") << "folder missing" << true;
    QTest::newRow("no name") << "no name" << true;
}

void TestFileWrite::placeCheckFindsFailure()
{
    QFETCH(QString, how);
    QFETCH(bool, fails);
    if (how == QLatin1String("read-only folder") && permissionsIgnored())
        QSKIP("permissions do not bind root");
    const QString folder = m_dir->path();
    const QString path = prepareFailure(folder, how);
    const QStringList namesBefore = fileNamesIn(folder);
    bool failed = false;
    try {
        checkFilePlace(path);
    } catch (const FileWriteError &) {
        failed = true;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(failed, fails);
    // Whatever the check does to try the place, the folder must hold the same names afterwards.
    QCOMPARE(fileNamesIn(folder), namesBefore);
}

void TestFileWrite::groupIsAllOldOrAllNew()
{
    const QString first = m_dir->filePath(QStringLiteral("first.dat"));
    const QString second = m_dir->filePath(QStringLiteral("second.dat"));
    QVERIFY(writeFileBytes(first, Earlier));
    QVERIFY(writeFileBytes(second, Earlier));
    {
        // Room for the first file but not the second, which is written after it.
        AtomicFileGroup group;
        // The limit is 4096 bytes: Larger fits exactly, while Larger + Larger needs 8192 and
        // fails.
        FileSizeLimit fullDisk(Larger.size());
        QVERIFY(fullDisk.applied());
        group.add(first, Larger);
        QVERIFY_THROWS_EXCEPTION(FileWriteError, group.add(second, Larger + Larger));
        QVERIFY(fullDisk.restore());
        // The failed add() must have dropped the first file's pending write as well. If commit()
        // still renamed it, first would hold Larger and the comparison below would fail.
        group.commit(); // nothing left to rename
    }
    QCOMPARE(readFileBytes(first), Earlier);
    QCOMPARE(readFileBytes(second), Earlier);
    QCOMPARE(fileNamesIn(m_dir->path()), QStringList({ "first.dat", "second.dat" }));

    AtomicFileGroup group;
    group.add(first, Larger);
    group.add(second, Larger);
    QCOMPARE(readFileBytes(first), Earlier); // nothing replaced before commit
    group.commit();
    QCOMPARE(readFileBytes(first), Larger);
    QCOMPARE(readFileBytes(second), Larger);
    // Both temporary files have become their targets by now, so no third name may remain.
    QCOMPARE(fileNamesIn(m_dir->path()), QStringList({ "first.dat", "second.dat" }));
}

void TestFileWrite::staleTemporaryRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("held"); // a running writer still holds it
    QTest::addColumn<bool>("removed");
    QTest::newRow("left by a killed run") << "sheet.jpg.vistrel-tmp-Ab12Cd" << false << true;
    QTest::newRow("held by a running writer") << "sheet.jpg.vistrel-tmp-Ab12Cd" << true << false;
    QTest::newRow("not ours") << "sheet.jpg.tmp-Ab12Cd" << false << false;
}

void TestFileWrite::staleTemporaryRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, held);
    QFETCH(bool, removed);
    const QString stale = m_dir->filePath(name);
    QVERIFY(writeFileBytes(stale, "half"));
    // The file is open on all rows, so only the lock can make the difference. flock() needs no
    // write access, hence O_RDONLY.
    const int fd = ::open(QFile::encodeName(stale).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // A flock() lock belongs to this one opening of the file. Another open() of it in the same
    // process therefore meets the lock just as another process would.
    if (held)
        QVERIFY(::flock(fd, LOCK_EX) == 0);
    // Writing an unrelated file sets off the clean-up: other.dat has only the folder in common
    // with the stale one.
    writeFileAtomically(m_dir->filePath(QStringLiteral("other.dat")), Earlier);
    ::close(fd);
    QCOMPARE(QFile::exists(stale), !removed);
    QCOMPARE(readFileBytes(m_dir->filePath(QStringLiteral("other.dat"))), Earlier);
}

void TestFileWrite::staleProcessFolderRemoved_data()
{
    QTest::addColumn<QString>("name"); // %1 stands for an ended process's id, %2 for ours
    QTest::addColumn<bool>("link"); // a link to a folder elsewhere, under such a name
    QTest::addColumn<bool>("removed");
    QTest::newRow("left by an ended process") << "vistrel-magick-%1-Ab12Cd" << false << true;
    QTest::newRow("of a running process") << "vistrel-magick-%2-Ab12Cd" << false << false;
    QTest::newRow("a link of an ended process's name")
        << "vistrel-magick-%1-Ab12Cd" << true << false;
    QTest::newRow("another program's") << "vistrel-other-%1-Ab12Cd" << false << false;
    QTest::newRow("no process in the name") << "vistrel-magick-Ab12Cd" << false << false;
}

// The private folders that a killed program leaves go at a later start; nothing else does.
void TestFileWrite::staleProcessFolderRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, link);
    QFETCH(bool, removed);
    // A child that ends at once supplies a process id that was just in use and no longer is.
    const pid_t ended = fork();
    // _exit() skips exit handlers and static destructors and does not flush the output buffers
    // copied from the parent.
    if (ended == 0)
        _exit(0);
    QVERIFY(ended > 0);
    // Until it is waited for, an ended child remains as a zombie that kill() still finds, and its
    // folder would count as that of a running process.
    QVERIFY(waitpid(ended, nullptr, 0) == ended);
    const QString path =
        m_dir->filePath(QString(name)
                            .replace(QStringLiteral("%1"), QString::number(ended))
                            .replace(QStringLiteral("%2"), QString::number(getpid())));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(link ? elsewhere : path));
    // On link rows the file lies in the folder the link names, so a removal that followed the link
    // would delete it.
    const QString held = (link ? elsewhere : path) + QStringLiteral("/picture.eps");
    QVERIFY(writeFileBytes(held, "%!PS"));
    if (link)
        QVERIFY(QFile::link(elsewhere, path));
    removeStaleProcessFolders(m_dir->path(), QStringLiteral("vistrel-magick-"));
    // exists() follows links, so on the link row this fails if either the link or the folder
    // behind it is gone.
    QCOMPARE(QFileInfo::exists(path), !removed);
    QCOMPARE(QFile::exists(held), !removed);
}

void TestFileWrite::linkAtTarget_data()
{
    QTest::addColumn<LinkAtTarget>("link");
    QTest::addColumn<QString>("linkTo"); // a file name in the folder
    QTest::addColumn<bool>("readOnly"); // the file the link names

    QTest::newRow("written through") << LinkAtTarget::WriteThrough << "real.dat" << false;
    QTest::newRow("written through, dangling") << LinkAtTarget::WriteThrough << "gone.dat" << false;
    QTest::newRow("replaced") << LinkAtTarget::Replace << "real.dat" << false;
    // The read-only mode belongs to the file the link names, which a replacement does not open for
    // writing, so it must not hinder it.
    QTest::newRow("replaced, to a read-only file") << LinkAtTarget::Replace << "real.dat" << true;
    QTest::newRow("replaced, to a folder") << LinkAtTarget::Replace << "folder" << false;
    QTest::newRow("replaced, dangling") << LinkAtTarget::Replace << "gone.dat" << false;
}

void TestFileWrite::linkAtTarget()
{
    QFETCH(LinkAtTarget, link);
    QFETCH(QString, linkTo);
    QFETCH(bool, readOnly);

    const QString real = m_dir->filePath(QStringLiteral("real.dat"));
    const QString linked = m_dir->filePath(linkTo);
    const QString path = m_dir->filePath(QStringLiteral("link.dat"));
    // real.dat and the folder exist on every row, whichever name the link has; gone.dat never
    // does, which makes a link to it dangle.
    QVERIFY(writeFileBytes(real, Earlier));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    if (readOnly)
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner));
    QVERIFY(QFile::link(linked, path));
    writeFileAtomically(path, Larger, std::nullopt, link);
    // Here the link must survive and the file it names take the bytes. In the dangling case that
    // file comes into being through the write.
    if (link == LinkAtTarget::WriteThrough) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readFileBytes(linked), Larger);
        return;
    }
    // The link's place holds the new file; what the link named is untouched.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readFileBytes(path), Larger);
    // These last three checks run on all replacing rows and cover each name a link can have:
    // real.dat keeps its bytes, gone.dat is not created and nothing appears inside the folder.
    QCOMPARE(readFileBytes(real), Earlier);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("gone.dat"))));
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("folder"))).isEmpty());
}

void TestFileWrite::permissionsKept()
{
    const QString path = m_dir->filePath(QStringLiteral("private.dat"));
    const auto privateMode = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(writeFileBytes(path, Earlier));
    QVERIFY(QFile::setPermissions(path, privateMode));
    writeFileAtomically(path, Larger);
    // The mask leaves out the User bits (0x0700), which Qt reports for the current user besides
    // the owner's. Mode 0600 reads as 0x6600, and 0x6600 & 0x7077 is 0x6000, which equals
    // ReadOwner | WriteOwner.
    QCOMPARE(QFile::permissions(path) & 0x7077, privateMode);
    const auto scriptMode = privateMode | QFile::ExeOwner | QFile::ReadOther;
    // A mode passed in wins over that of the existing file, which is still 0600 from the write
    // before.
    writeFileAtomically(path, Earlier, scriptMode);
    QCOMPARE(QFile::permissions(path) & 0x7077, scriptMode);
}

// The temporary file's name must fit where the target's longest possible name does.
void TestFileWrite::longestNameWritten()
{
    // 251 + 4 makes 255 bytes, the longest name common Linux file systems take. With a suffix such
    // as ".vistrel-tmp-Ab12Cd" added to the whole name it would be 274.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".jpg");
    const QString path = m_dir->filePath(name);
    QVERIFY(writeFileBytes(path, Earlier));
    writeFileAtomically(path, Larger);
    QCOMPARE(readFileBytes(path), Larger);
    QCOMPARE(fileNamesIn(m_dir->path()), QStringList { name });
}

// A real full disk, where the test may mount one: a small tmpfs in a child's own mount
// namespace, filled up before the write. The child's exit status names the first check failed.
void TestFileWrite::fullFileSystem()
{
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    const QString folder = m_dir->path();
    const QString target = folder + QStringLiteral("/out.dat");
    const pid_t child = ::fork();
    // The child reports through _exit() alone. A QVERIFY that failed here would return into the
    // test run and carry it on in a second process.
    if (child == 0) {
        const QByteArray mountPoint = QFile::encodeName(folder);
        // The order matters: the child first gets its own mount namespace, then cuts the tie
        // through which mounts could spread to the parent's, and only then mounts over m_dir's
        // folder. The mount goes away with the child.
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        // Written while there is still room. Codes 10 and 11 mean that the set-up failed, 1 to 3
        // that a check did.
        if (!writeFileBytes(target, Earlier))
            ::_exit(10);
        QFile filler(folder + QStringLiteral("/filler"));
        // Unbuffered, so that write() returns the file system's own answer; a buffer would accept
        // the bytes and hide that the disk is full.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            ::_exit(11);
        // 64 KiB hold at most sixteen chunks of 4096 bytes, so a short or failed write soon ends
        // the loop.
        while (filler.write(QByteArray(4096, 'f')) == 4096) { }
        filler.close();
        QString reason;
        try {
            writeFileAtomically(target, Larger);
        } catch (const FileWriteError &error) {
            reason = error.reason();
        }
        // The reason is still empty if the write went through, so this catches a wrong success as
        // well.
        if (reason != QLatin1String("No space left on device"))
            ::_exit(1);
        if (readFileBytes(target) != Earlier)
            ::_exit(2);
        if (fileNamesIn(folder) != QStringList({ "filler", "out.dat" }))
            ::_exit(3);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read.
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QSKIP("no tmpfs can be mounted here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
