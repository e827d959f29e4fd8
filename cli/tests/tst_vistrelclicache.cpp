/*
 * Each test starts the program at VISTREL_CLI_PATH as a child process and judges it from outside,
 * by its exit code, its standard error and the bytes of the files it writes. start and finish are
 * the two halves of a run, split so that two processes can overlap; build joins them for the
 * ordinary case. A Run carries the results to the comparisons. Each test works in a temporary
 * folder of its own, and a change to pictures or cache must be complete before the next process
 * starts.
 */
#include "picture/tests/jpegfixtures.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs the built vistrel-cli twice over one cache, with a change between the runs, and holds the
// second run's outputs against a run without the cache.
class TestVistrelCliCache : public QObject
{
    Q_OBJECT

private slots:
    void warmBuildMatchesUncachedOne_data();
    void warmBuildMatchesUncachedOne();
    void warmBuildDoesNotOpenPictures();
    void cacheSizeOption_data();
    void cacheSizeOption();
};

namespace {

// withoutCacheLines drops the lines holding this text and linesWith counts them, so it must stay
// equal to what the program prints.
const QString CacheProblem = QStringLiteral("The picture cache in ");
// Fields from the file itself, its header and its metadata: a cell taken from the cache for the
// wrong file shows in its caption too.
const QString Caption = QStringLiteral("{name} {date} {filesize} {size}");

// exitCode stays -1 unless the process ended by itself, so a crash or a timeout cannot pass for
// exit code 0.
struct Run
{
    int exitCode = -1;
    QString err;
    QByteArray sheet;
    QByteArray page;
};

// The process is held by pointer because a QProcess can be neither copied nor moved, while this
// struct is returned by value.
struct Started
{
    std::unique_ptr<QProcess> process;
    QString folder;
};

// Returns without waiting for the process to end, which is what lets two of them run over one
// cache. Each Started must go to finish to get its results.
Started start(const QString &folder, const QStringList &arguments)
{
    QDir().mkpath(folder);
    Started started { std::make_unique<QProcess>(), folder };
    // Keeps standard output out of err, which the tests compare as a whole.
    started.process->setProcessChannelMode(QProcess::SeparateChannels);
    started.process->start(QStringLiteral(VISTREL_CLI_PATH),
        QStringList { QStringLiteral("-o"), folder + QStringLiteral("/sheet.jpg") } + arguments);
    return started;
}

Run finish(Started &started)
{
    Run run;
    QProcess &process = *started.process;
    // Waits at most 60 seconds. On a timeout finished is false and the exit code keeps its -1.
    const bool finished = process.waitForFinished(60000);
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (finished && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.sheet = readFileBytes(started.folder + QStringLiteral("/sheet.jpg"));
    run.page = readFileBytes(started.folder + QStringLiteral("/sheet_index.html"));
    return run;
}

// The output folder's name stands for the run: the page links the pictures from a sibling
// folder alike.
Run build(const QString &folder, const QStringList &arguments)
{
    Started started = start(folder, arguments);
    return finish(started);
}

// Standard error without the lines that only a run with a cache has.
QString withoutCacheLines(const QString &err)
{
    // Empty pieces are kept, so splitting and joining at the same character gives back a text
    // without cache lines unchanged, its final line break included.
    QStringList lines = err.split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.contains(CacheProblem); });
    return lines.join(QLatin1Char('\n'));
}

// The modification time as one number of nanoseconds, or -1 if stat fails: 2 s and 5 ns give
// 2'000'000'005. Full precision matters, since the tests put a time back exactly.
qint64 modifiedNs(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

bool setModified(const QString &path, qint64 ns)
{
    // The first element is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time. 5'000'000'123 ns splits into 5 s and 123 ns.
    const timespec times[2] = { { 0, UTIME_OMIT },
        { time_t(ns / 1'000'000'000), long(ns % 1'000'000'000) } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Looks into sub-folders too, because that is where the cache keeps its entries. A folder that
// does not exist gives an empty list.
QStringList entriesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files += it.next();
    return files;
}

int linesWith(const QString &text, const QString &part)
{
    // A line counts once, however often it holds the part.
    return int(text.split(QLatin1Char('\n')).filter(part).size());
}

} // namespace

// The first run has no extra options, so a row with options meets a cache filled under other
// settings. A row with a problem expects the complaint in both cached runs.
void TestVistrelCliCache::warmBuildMatchesUncachedOne_data()
{
    QTest::addColumn<QString>("change"); // what happens between the two runs
    QTest::addColumn<QStringList>("options"); // of the second run (and the run without cache)
    QTest::addColumn<QString>("problem"); // the reason the cache gives up, said once; or none

    const QStringList none;
    QTest::newRow("unchanged") << "none" << none << QString();
    QTest::newRow("touched") << "touch" << none << QString();
    QTest::newRow("replaced, same time, another size") << "replace" << none << QString();
    QTest::newRow("rewritten in place, same time and size") << "rewrite" << none << QString();
    QTest::newRow("renamed") << "rename" << none << QString();
    QTest::newRow("moved over another listed picture") << "move over" << none << QString();
    QTest::newRow("deleted") << "delete" << none << QString();
    QTest::newRow("width changed") << "none" << QStringList { "--width", "900" } << QString();
    QTest::newRow("caption changed") << "none" << QStringList { "--caption", "{stem}" }
                                     << QString();
    QTest::newRow("filled thumbnails") << "none" << QStringList { "--fit", "fill" } << QString();
    QTest::newRow("orientation kept") << "none" << QStringList { "--keep-orientation" }
                                      << QString();
    QTest::newRow("fixed pop-up") << "none" << QStringList { "--popup", "640x480" } << QString();
    QTest::newRow("damaged entries") << "damage entries" << none << QString();
    QTest::newRow("emptied entries") << "empty entries" << none << QString();
    QTest::newRow("read-only cache folder") << "read-only" << none << "Permission denied";
    QTest::newRow("cache folder under a file") << "under a file" << none << "Not a directory";
    // As on a full disk: the folder is there, every entry's write fails.
    QTest::newRow("entries cannot be written") << "writes fail" << none << "Not a directory";
    QTest::newRow("two processes fill one cache") << "two at once" << none << QString();
}

void TestVistrelCliCache::warmBuildMatchesUncachedOne()
{
    QFETCH(QString, change);
    QFETCH(QStringList, options);
    QFETCH(QString, problem);
    // Root can write into a folder without write permission, so the expected complaint would not
    // come.
    if (change == "read-only" && ::geteuid() == 0)
        QSKIP("permissions do not bind root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pictures = dir.filePath("pictures");
    QVERIFY(QDir().mkpath(pictures));
    const auto picture = [&](const QString &name) { return pictures + QLatin1Char('/') + name; };
    QVERIFY(writeFileBytes(
        picture("a.jpg"), encodedPicture(stripedPicture(320, 240, 6, 40, 200), "JPEG", 90)));
    QVERIFY(writeFileBytes(
        picture("b.png"), encodedPicture(stripedPicture(200, 300, 10, 180, 20), "PNG")));
    // Decodes in part: its warning comes from the cache as from the decoder.
    QVERIFY(writeFileBytes(picture("c.jpg"), jpegCutShort(stripedPicture(300, 200, 8, 90, 90))));
    QVERIFY(writeFileBytes(
        picture("d.bmp"), encodedPicture(stripedPicture(240, 240, 12, 0, 255), "BMP")));
    // a.jpg has to stay first: the "rename" change replaces the entry at index 0.
    QStringList listed { picture("a.jpg"), picture("b.png"), picture("c.jpg"), picture("d.bmp") };

    QString cache = dir.filePath("cache");
    if (change == "read-only") {
        QVERIFY(QDir().mkpath(cache));
        // The folder can be listed and entered, but no entry can be created in it.
        QVERIFY(QFile::setPermissions(cache, QFile::ReadOwner | QFile::ExeOwner));
    } else if (change == "under a file") {
        QVERIFY(writeFileBytes(dir.filePath("plain"), "not a folder"));
        // "plain" is a regular file, so no path below it can be created, and the system reports
        // "Not a directory".
        cache = dir.filePath("plain/cache");
    } else if (change == "writes fail") {
        // Every entry goes into a sub-folder named by its first two hex digits.
        QVERIFY(QDir().mkpath(cache));
        // Puts a plain file at each of the 256 names from 00 to ff, padded to two digits: 10
        // becomes "0a". A sub-folder of that name can then not be made.
        for (int i = 0; i < 256; ++i)
            QVERIFY(writeFileBytes(
                cache + QStringLiteral("/%1").arg(i, 2, 16, QLatin1Char('0')), "in the way"));
    }
    // The options of a row come after these, so the "caption changed" row passes --caption twice,
    // its own one last.
    const QStringList cached { "--caption", Caption, "--cache", cache };
    const QStringList uncached { "--caption", Caption, "--no-cache" };

    const Run before = build(dir.filePath("before"), uncached + listed);
    Run cold;
    if (change == "two at once") {
        // Both processes are started before either is waited for, so they can write to the cache
        // at the same time. Separate output folders keep their results apart.
        Started first = start(dir.filePath("cold"), cached + listed);
        Started second = start(dir.filePath("cold-too"), cached + listed);
        cold = finish(first);
        const Run other = finish(second);
        QCOMPARE(other.exitCode, before.exitCode);
        QVERIFY(other.sheet == before.sheet);
        QVERIFY(other.page == before.page);
    } else {
        cold = build(dir.filePath("cold"), cached + listed);
    }
    QCOMPARE(cold.exitCode, before.exitCode);
    QCOMPARE(withoutCacheLines(cold.err), before.err);
    // Two empty sheets would compare equal, so the reference must have content.
    QVERIFY(!before.sheet.isEmpty());
    QVERIFY(cold.sheet == before.sheet);
    QVERIFY(cold.page == before.page);
    // One line for the whole run, although four pictures are listed.
    QCOMPARE(linesWith(cold.err, CacheProblem), problem.isEmpty() ? 0 : 1);
    // The reason stands in brackets, as in "(Permission denied)". Without a problem the cache must
    // hold at least one file, or the second run would show nothing about reading it.
    if (!problem.isEmpty())
        QVERIFY2(cold.err.contains(QStringLiteral("(%1)").arg(problem)), qPrintable(cold.err));
    else
        QVERIFY(!entriesUnder(cache).isEmpty());

    // Read before the change, so that "replace" can put the same time back after writing.
    const qint64 aModified = modifiedNs(picture("a.jpg"));
    if (change == "touch") {
        QVERIFY(setModified(picture("a.jpg"), aModified + 5'000'000'123));
    } else if (change == "replace") {
        QVERIFY(writeFileBytes(
            picture("a.jpg"), encodedPicture(stripedPicture(240, 320, 4, 250, 0), "JPEG", 80)));
        QVERIFY(setModified(picture("a.jpg"), aModified));
    } else if (change == "rewrite") {
        const qint64 modified = modifiedNs(picture("d.bmp"));
        // Swapping the last two arguments changes the pixels but not the length of the BMP; the
        // next check confirms that before the file is touched.
        const QByteArray other = encodedPicture(stripedPicture(240, 240, 12, 255, 0), "BMP");
        QCOMPARE(other.size(), readFileBytes(picture("d.bmp")).size());
        QFile file(picture("d.bmp"));
        QVERIFY(file.open(QIODevice::ReadWrite)); // the same file: inode and size stay
        QCOMPARE(file.write(other), other.size());
        file.close();
        // Must follow close, because writing out buffered bytes would move the time again.
        QVERIFY(setModified(picture("d.bmp"), modified));
    } else if (change == "rename") {
        QVERIFY(QFile::rename(picture("a.jpg"), picture("e.jpg")));
        listed.replace(0, picture("e.jpg"));
    } else if (change == "move over") {
        // QFile::rename does not overwrite, so the target goes first. The moved file keeps its own
        // modification time, and a.jpg, b.png and d.bmp stay listed.
        QVERIFY(QFile::remove(picture("a.jpg")));
        QVERIFY(QFile::rename(picture("c.jpg"), picture("a.jpg")));
        listed.removeAll(picture("c.jpg"));
    } else if (change == "delete") {
        // b.png stays in the list, so both later runs meet a missing picture and must report it
        // alike.
        QVERIFY(QFile::remove(picture("b.png")));
    } else if (change == "damage entries" || change == "empty entries") {
        const QStringList entries = entriesUnder(cache);
        QVERIFY(!entries.isEmpty());
        for (const QString &entry : entries) {
            QByteArray bytes = readFileBytes(entry);
            // Flips one bit of the middle byte and keeps the length: in an entry of 101 bytes,
            // that is index 50.
            if (change == "damage entries")
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
            else
                bytes.clear();
            QVERIFY(writeFileBytes(entry, bytes));
        }
    }

    const Run warm = build(dir.filePath("warm"), cached + options + listed);
    const Run uncachedAfter = build(dir.filePath("after"), uncached + options + listed);
    QCOMPARE(warm.exitCode, uncachedAfter.exitCode);
    QCOMPARE(withoutCacheLines(warm.err), uncachedAfter.err);
    QVERIFY(!uncachedAfter.sheet.isEmpty());
    QVERIFY(warm.sheet == uncachedAfter.sheet);
    QVERIFY(warm.page == uncachedAfter.page);
    // Damaged or emptied entries have no problem text in their rows, so they must not cause a
    // complaint.
    QCOMPARE(linesWith(warm.err, CacheProblem), problem.isEmpty() ? 0 : 1);
    // Gives write access back after the "read-only" row. The result is not checked, since in the
    // "under a file" row this path does not exist.
    QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A picture whose cell is in the cache is not opened: inotify sees every open of the files in
// the folder, for root too, where permissions would not tell.
void TestVistrelCliCache::warmBuildDoesNotOpenPictures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pictures = dir.filePath("pictures");
    QVERIFY(QDir().mkpath(pictures));
    QStringList listed;
    for (int i = 0; i < 4; ++i) {
        listed.append(pictures + QStringLiteral("/%1.jpg").arg(i));
        QVERIFY(writeFileBytes(listed.last(),
            encodedPicture(stripedPicture(300, 200, 4 + i, 60 * i, 100), "JPEG", 90)));
    }
    const QStringList cached { "--caption", Caption, "--cache", dir.filePath("cache") };
    // Fills the cache before the watch exists, so the opens of this run are not recorded.
    const Run cold = build(dir.filePath("cold"), cached + listed);
    QCOMPARE(cold.exitCode, 0);

    // IN_NONBLOCK makes read fail once the queue is empty, which ends the loop in opened;
    // otherwise it would wait for ever.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Also runs when a failed check returns early.
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(pictures).constData(),
                IN_OPEN | IN_ACCESS)
        >= 0);
    // The names of the files opened or read since the last look.
    const auto opened = [watch] {
        QStringList names;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = ::read(watch, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    names.append(QString::fromUtf8(event->name));
                // Events vary in length: a header, then len bytes of padded name. With a 16-byte
                // header and "0.jpg" padded to 16, the next event starts 32 bytes on.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        // One file causes several events, so the names are reduced to a sorted set that can be
        // compared with a fixed list.
        names.removeDuplicates();
        names.sort();
        return names;
    };

    const Run warm = build(dir.filePath("warm"), cached + listed);
    QCOMPARE(warm.exitCode, 0);
    QVERIFY(warm.sheet == cold.sheet);
    // This look also empties the queue, so the next one sees only the uncached build.
    QCOMPARE(opened(), QStringList());
    // The watch does see a build that reads them.
    build(dir.filePath("uncached"), QStringList { "--caption", Caption, "--no-cache" } + listed);
    QCOMPARE(opened(), (QStringList { "0.jpg", "1.jpg", "2.jpg", "3.jpg" }));
}

void TestVistrelCliCache::cacheSizeOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // part of standard error, or empty for none

    const QString wrongSize = "--cache-size takes a size in bytes";
    QTest::newRow("bytes") << QStringList { "--cache-size", "65536" } << 0 << QString();
    QTest::newRow("binary suffix") << QStringList { "--cache-size", "5M" } << 0 << QString();
    QTest::newRow("lower-case suffix") << QStringList { "--cache-size", "1g" } << 0 << QString();
    QTest::newRow("no cache") << QStringList { "--no-cache" } << 0 << QString();
    QTest::newRow("decimal size") << QStringList { "--cache-size", "1.5G" } << 2 << wrongSize;
    QTest::newRow("unknown unit") << QStringList { "--cache-size", "3T" } << 2 << wrongSize;
    QTest::newRow("negative size") << QStringList { "--cache-size", "-1" } << 2 << wrongSize;
    // cacheSizeOption puts its temporary folder in place of %1, as that folder does not exist yet
    // when the rows are made.
    QTest::newRow("both") << QStringList { "--no-cache", "--cache", "%1/cache" } << 2
                          << "--cache and --no-cache exclude each other";
}

void TestVistrelCliCache::cacheSizeOption()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath("a.png");
    QVERIFY(writeFileBytes(picture, encodedPicture(stripedPicture(64, 48, 4, 0, 0), "PNG")));
    for (QString &option : options)
        option.replace(QStringLiteral("%1"), dir.path());
    const Run run = build(dir.filePath("out"), options + QStringList { picture });
    QCOMPARE(run.exitCode, exitCode);
    // An accepted option must leave standard error wholly empty; a refused one is only searched
    // for the expected part.
    if (error.isEmpty())
        QCOMPARE(run.err, QString());
    else
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestVistrelCliCache)
#include "tst_vistrelclicache.moc"
