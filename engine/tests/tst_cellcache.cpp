/*
 * Checks the on-disk cache of prepared cells against real files in a temporary folder. A CellJob
 * goes through prepareCell() to a CellWork, cachedCellFrom() takes out the part worth keeping, and
 * CellCache stores it under a key made from the picture's file and a digest of the job's options;
 * find() and applyCachedCell() lead back. The tests cover when a key must stop matching, what
 * damaged entries and failed writes do, several threads on one folder, trimming by last use, and
 * which work may be cached at all. Tests of the cache alone use made-up keys and cells from
 * syntheticKey() and syntheticCell(), while those of keys and cells prepare real pictures.
 */
#include "engine/cellcache.h"
#include "picture/tests/jpegfixtures.h"
#include "testsupport/filebytes.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/manythreads.h"
#include "testsupport/orientedpictures.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One tebibyte, far more than these tests write, so that the size limit plays no part where it is
// not the subject.
constexpr qint64 NoLimit = qint64(1) << 40;

bool permissionsIgnored()
{
    // Root may write to a folder whatever its mode says, so a test that takes the write permission
    // away proves nothing when run as root.
    return ::geteuid() == 0;
}

// Sets a file's modification time, to the nanosecond.
bool setModified(const QString &path, qint64 ns)
{
    // The first element is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time, split into seconds and the rest. The time must not be negative, since the
    // remainder would then be negative too and the call would fail.
    const timespec times[2] = { { 0, UTIME_OMIT },
        { time_t(ns / 1'000'000'000), long(ns % 1'000'000'000) } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

qint64 modifiedNs(const QString &path)
{
    struct stat status = {};
    // -1 stands for a file that cannot be read. Callers use the result as a time without checking,
    // so the file has to exist.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The same unit as setModified() takes, so a time read here can be put back exactly.
    return qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// Every field the composer and the captions read.
QString difference(const CachedCell &a, const CachedCell &b)
{
    // Returns the name of the first group that differs, or an empty string when all agree. Tests
    // compare the result with QString(), so a failure prints which group was lost. A new field in
    // CachedCell or PictureMetadata needs a line here, or its loss goes unnoticed.
    const PictureMetadata &x = a.metadata;
    const PictureMetadata &y = b.metadata;
    // Comparing two QDateTime values compares instants: 12:00 at +01:00 equals 11:00 UTC. The time
    // spec, and for the capture time the offset, are therefore compared as well, since a date
    // shown in the wrong zone would otherwise pass.
    const std::pair<const char *, bool> fields[] = {
        { "thumbnail", a.thumbnail == b.thumbnail && a.thumbnail.format() == b.thumbnail.format() },
        { "damage", a.damage == b.damage },
        { "pictureSize", a.pictureSize == b.pictureSize },
        { "shownSize", a.shownSize == b.shownSize },
        { "captured",
            a.captured == b.captured && a.captured.timeSpec() == b.captured.timeSpec()
                && a.captured.offsetFromUtc() == b.captured.offsetFromUtc() },
        { "fileSize", a.fileSize == b.fileSize },
        { "metadata.captured",
            x.captured == y.captured && x.captured.timeSpec() == y.captured.timeSpec() },
        { "make, model, lens", x.make == y.make && x.model == y.model && x.lens == y.lens },
        { "exposure",
            x.focalLength == y.focalLength && x.aperture == y.aperture
                && x.exposureTime == y.exposureTime && x.iso == y.iso },
        { "rating, label", x.rating == y.rating && x.label == y.label },
        { "texts",
            x.title == y.title && x.description == y.description && x.keywords == y.keywords
                && x.artist == y.artist && x.copyright == y.copyright },
        { "focus", x.focus == y.focus },
        { "clip",
            x.durationMs == y.durationMs && x.framesPerSecond == y.framesPerSecond
                && x.videoCodec == y.videoCodec },
        { "warnings", x.warnings == y.warnings },
        { "identity",
            a.identity.size == b.identity.size && a.identity.modified == b.identity.modified
                && a.identity.modified.timeSpec() == b.identity.modified.timeSpec()
                && a.identity.pixelSize == b.identity.pixelSize
                && a.identity.hash == b.identity.hash },
    };
    for (const auto &[name, same] : fields) {
        if (!same)
            return QString::fromLatin1(name);
    }
    return {};
}

// A cell of its own for each seed, as a cache filled by many pictures holds.
CachedCell syntheticCell(int seed)
{
    CachedCell cell;
    // The picture repeats after ten seeds, so seeds 0 and 10 share one; the sizes below still tell
    // such cells apart.
    cell.thumbnail = stripedPicture(40, 30, 4 + seed % 5, 20 * (seed % 10), 100);
    cell.pictureSize = QSize(400 + seed, 300);
    cell.shownSize = cell.pictureSize;
    // A fixed offset of one hour, neither local time nor UTC, shows whether the offset survives
    // storing. The day stays between 1 and 28, valid in any month.
    cell.captured = QDateTime(QDate(2024, 5, 1 + seed % 28), QTime(12, 0), QTimeZone(3600));
    cell.fileSize = 1000 + seed;
    cell.identity.size = 2000 + seed;
    // In UTC and with milliseconds taken from the seed, so that a loss of either the spec or the
    // fraction shows up in difference().
    cell.identity.modified =
        QDateTime(QDate(2023, 1, 1 + seed % 28), QTime(8, 0, 0, seed % 1000), Qt::UTC);
    cell.identity.pixelSize = QSize(300, 400 + seed);
    // Has the top bit set and uses the upper half, so a hash squeezed through 32 bits would come
    // back changed.
    cell.identity.hash = 0xfedcba9876543210u + quint64(seed);
    // Odd seeds carry a damage message and even ones none, so both cases are stored.
    cell.damage = seed % 2 ? QStringLiteral("Premature end of JPEG file") : QString();
    // Every metadata field set, so that one left out on the way shows.
    PictureMetadata &metadata = cell.metadata;
    // A minute before the cell's own capture time, so that mixing up the two dates is noticed.
    metadata.captured = cell.captured.addSecs(-60);
    metadata.make = QStringLiteral("Maker");
    metadata.model = QStringLiteral("Model %1").arg(seed);
    metadata.lens = QStringLiteral("50 mm");
    metadata.focalLength = 50.0 + seed;
    metadata.aperture = 2.8;
    metadata.exposureTime = 1.0 / 250;
    metadata.iso = 100 * (seed + 1);
    // Runs from -1 to 4: seed 0 gives -1 and seed 1 gives 0, two values that a careless test for
    // "no rating" would lose.
    metadata.rating = seed % 6 - 1;
    metadata.label = QStringLiteral("Red");
    metadata.title = QStringLiteral("Title %1").arg(seed);
    metadata.description = QStringLiteral("Described");
    // A list of two, one with letters outside ASCII, checks both the list and the text encoding.
    metadata.keywords = { QStringLiteral("key %1").arg(seed), QStringLiteral("été") };
    metadata.artist = QStringLiteral("Artist");
    metadata.copyright = QStringLiteral("(c) Artist");
    metadata.focus = QPointF(0.25, 0.75);
    metadata.durationMs = 83'000 + seed;
    metadata.framesPerSecond = 30000.0 / 1001;
    metadata.videoCodec = QStringLiteral("hevc");
    metadata.warnings = {
        QStringLiteral("The sidecar /p/%1.xmp is over 1 MB and was ignored").arg(seed)
    };
    return cell;
}

CellCacheKey syntheticKey(int seed)
{
    // The picture named here need not exist: store() and find() are given the key and work from it
    // alone. Seeds differ in path, size and digest, so no two keys in these tests are the same.
    CellCacheKey key;
    key.picture = { QStringLiteral("/pictures/%1.jpg").arg(seed), 1000 + seed,
        1'700'000'000'123'456'789, 1'700'000'000'123'456'789, quint64(seed + 1), 42 };
    key.optionsDigest = QByteArray(32, char(seed));
    return key;
}

// The entry files under the folder, and anything else left there (temporary files).
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden files are included so that leftovers starting with a dot are seen too. The iterator
    // promises no order, hence the sort below; a folder that does not exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files += QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// init() runs before each test and each row of a table, so no row sees the files of another.
class TestCellCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyFollowsFile_data();
    void keyFollowsFile();
    void optionsInDigest_data();
    void optionsInDigest();
    void damagedEntryIsMissAndGone_data();
    void damagedEntryIsMissAndGone();
    void failedWriteTurnsCacheOff_data();
    void failedWriteTurnsCacheOff();
    void sharedFolderFromThreads();
    void trimRemovesLeastRecentlyUsed_data();
    void trimRemovesLeastRecentlyUsed();
    void roundTripKeepsWhatComposerReads_data();
    void roundTripKeepsWhatComposerReads();
    void onlyPicturesReadFineAreCacheable_data();
    void onlyPicturesReadFineAreCacheable();

private:
    // Optional because a QTemporaryDir cannot be pointed at a new folder; init() replaces the
    // whole object instead.
    std::optional<QTemporaryDir> m_dir;
    // Just a path: the folder does not exist at first, and the cache has to make it when it
    // stores. One row of failedWriteTurnsCacheOff() makes it beforehand.
    QString cacheFolder() const { return m_dir->filePath(QStringLiteral("cache")); }
};

void TestCellCache::init()
{
    // Destroys the previous folder object, which removes its files, and then makes a new one.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestCellCache::keyFollowsFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("hits");
    QTest::newRow("unchanged") << "unchanged" << true;
    QTest::newRow("touched") << "touched" << false;
    QTest::newRow("replaced, same time, other size") << "replaced" << false;
    QTest::newRow("renamed") << "renamed" << false;
    QTest::newRow("another file renamed over it") << "renamed over" << false;
    QTest::newRow("sidecar added") << "sidecar" << false;
    QTest::newRow("deleted") << "deleted" << false;
}

void TestCellCache::keyFollowsFile()
{
    QFETCH(QString, change);
    QFETCH(bool, hits);
    QString path = writeFilledPng(m_dir->filePath("picture.png"), QSize(64, 48), Qt::darkCyan);
    CellJob job;
    job.path = path;
    job.maximumSide = 32;
    // Taken once and used for both keys, so a miss further down can come from the file alone and
    // not from the options.
    const QByteArray digest = cellOptionsDigest(job);
    const CellWork work = prepareCell(job);
    QVERIFY(isCacheable(work));
    const CachedCell stored = cachedCellFrom(work);
    const std::optional<CellCacheKey> key = cellCacheKey(path, digest);
    QVERIFY(key);
    CellCache cache(cacheFolder(), NoLimit);
    cache.store(*key, stored);

    // Read before the change, so that the branches below can put the same time on other contents.
    const qint64 modified = modifiedNs(path);
    if (change == "touched") {
        // A single nanosecond is enough to miss: a key that rounded the time to milliseconds or
        // seconds would still match.
        QVERIFY(setModified(path, modified + 1));
    } else if (change == "replaced") {
        writeFilledPng(path, QSize(64, 40), Qt::darkCyan);
        // With the old time put back, the time alone no longer gives the change away.
        QVERIFY(setModified(path, modified));
    } else if (change == "renamed") {
        const QString renamed = m_dir->filePath("renamed.png");
        QVERIFY(QFile::rename(path, renamed));
        path = renamed;
    } else if (change == "renamed over") {
        // The same drawing, the same time and in the end the same path: the key has to notice by
        // something else that this is another file.
        const QString other =
            writeFilledPng(m_dir->filePath("other.png"), QSize(64, 48), Qt::darkCyan);
        QVERIFY(setModified(other, modified));
        // QFile::rename() does not overwrite an existing file, so the old picture has to go first.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else if (change == "sidecar") {
        // The picture itself is untouched, and the job did not even ask for metadata; a sidecar
        // that appears beside it still changes the key.
        QVERIFY(writeFileBytes(
            m_dir->filePath("picture.xmp"), "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
    } else if (change == "deleted") {
        QVERIFY(QFile::remove(path));
    }

    const std::optional<CellCacheKey> now = cellCacheKey(path, digest);
    // A file that is gone yields no key at all, rather than a key that matches nothing.
    QCOMPARE(bool(now), change != "deleted");
    if (!now)
        return;
    const std::optional<CachedCell> found = cache.find(*now);
    QCOMPARE(bool(found), hits);
    if (found)
        QCOMPARE(difference(*found, stored), QString());
    // A miss is an ordinary answer and must not turn the cache off.
    QVERIFY(cache.enabled());
}

void TestCellCache::optionsInDigest_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("misses");
    QTest::newRow("another maximum side") << "maximumSide" << true;
    QTest::newRow("filled") << "fit" << true;
    QTest::newRow("orientation as stored") << "orientation" << true;
    QTest::newRow("metadata read") << "metadata" << true;
    QTest::newRow("file size read") << "fileSize" << true;
    QTest::newRow("no full-size pop-up") << "fullSizePopup" << true;
    QTest::newRow("draft") << "draft" << true;
    // Applied when the cell is placed, never part of what is cached.
    QTest::newRow("numbers off") << "numbers" << false;
    QTest::newRow("fixed pop-up size") << "popupWidth" << false;
    QTest::newRow("default image") << "defaultImage" << false;
}

void TestCellCache::optionsInDigest()
{
    QFETCH(QString, option);
    QFETCH(bool, misses);
    const QString path = writeFilledPng(m_dir->filePath("picture.png"), QSize(30, 20), Qt::red);
    CellJob job;
    job.path = path;
    job.maximumSide = 32;
    CellCache cache(cacheFolder(), NoLimit);
    // Stored with the job as it stands; after one option changes, the lookup at the end uses a new
    // digest of the same file.
    cache.store(*cellCacheKey(path, cellOptionsDigest(job)), cachedCellFrom(prepareCell(job)));

    // Changes one option per row. Give each new row its own branch: a name that none of them
    // matches leaves the job as it was, and the lookup hits, which is just what a row with misses
    // set to false expects.
    if (option == "maximumSide")
        job.maximumSide = 33;
    else if (option == "fit")
        job.fit = ThumbnailFit::Fill;
    else if (option == "orientation")
        job.orientation = Orientation::AsStored;
    else if (option == "metadata")
        job.metadata = true;
    else if (option == "fileSize")
        job.fileSize = true;
    else if (option == "draft")
        job.draft = true;
    else if (option == "fullSizePopup")
        job.options.fullSizePopup = false;
    else if (option == "numbers")
        job.options.numbers = !job.options.numbers;
    else if (option == "popupWidth")
        job.options.popupWidth += 10;
    else if (option == "defaultImage")
        job.defaultImagePath = m_dir->filePath("default.png");
    QCOMPARE(bool(cache.find(*cellCacheKey(path, cellOptionsDigest(job)))), !misses);
}

void TestCellCache::damagedEntryIsMissAndGone_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("byte flipped in the pixels") << "middle";
    QTest::newRow("checksum's last byte flipped") << "last";
    QTest::newRow("magic changed") << "first";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("empty") << "empty";
    QTest::newRow("another key's entry") << "foreign";
}

void TestCellCache::damagedEntryIsMissAndGone()
{
    QFETCH(QString, damage);
    CellCache cache(cacheFolder(), NoLimit);
    const CellCacheKey key = syntheticKey(1);
    const CachedCell cell = syntheticCell(1);
    cache.store(key, cell);
    const QString entry = cache.entryPath(key);
    QByteArray bytes = readFileBytes(entry);
    // Makes sure there is a real entry to damage, so that flipping the middle byte and cutting off
    // a third change something.
    QVERIFY(bytes.size() > 100);
    // The exclusive or flips one bit, so the byte is certain to differ whatever it held before.
    if (damage == "middle")
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
    else if (damage == "last")
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
    else if (damage == "first")
        bytes[0] = char(bytes[0] ^ 0x20);
    else if (damage == "truncated")
        bytes.chop(bytes.size() / 3);
    else if (damage == "empty")
        bytes.clear();
    else if (damage == "foreign") {
        // A whole entry with nothing wrong in itself, placed under the wrong name. A checksum over
        // its own bytes cannot reveal that, so the lookup has to notice that the entry belongs to
        // another key.
        const CellCacheKey other = syntheticKey(2);
        cache.store(other, syntheticCell(2));
        bytes = readFileBytes(cache.entryPath(other));
    }
    QVERIFY(writeFileBytes(entry, bytes));

    // The lookup does two things here: it reports a miss and removes the bad file, so the next
    // store() starts clean.
    QVERIFY(!cache.find(key));
    QVERIFY(!QFile::exists(entry));
    // Unlike a failed write, a damaged entry neither turns the cache off nor leaves a problem to
    // report.
    QVERIFY(cache.enabled());
    QVERIFY(cache.problem().isEmpty());
    // Stored again, it serves again.
    cache.store(key, cell);
    const std::optional<CachedCell> found = cache.find(key);
    QVERIFY(found);
    QCOMPARE(difference(*found, cell), QString());
}

void TestCellCache::failedWriteTurnsCacheOff_data()
{
    QTest::addColumn<QString>("how");
    // The system's text for the error. A limit on the file size plays the full disk, hence "File
    // too large" and not a message about space.
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full disk"
                               << "File too large";
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "Permission denied";
    QTest::newRow("folder under a file") << "under a file"
                                         << "Not a directory";
}

void TestCellCache::failedWriteTurnsCacheOff()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    if (how == "read-only folder" && permissionsIgnored())
        QSKIP("permissions do not bind root");
    QString folder = cacheFolder();
    if (how == "read-only folder") {
        QVERIFY(QDir().mkpath(folder));
        // Read and execute without write: the folder can be entered and listed, but no entry can
        // be made in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (how == "under a file") {
        // With a plain file where a parent folder should be, making the cache folder fails.
        QVERIFY(writeFileBytes(m_dir->filePath("plain"), "not a folder"));
        folder = m_dir->filePath("plain/cache");
    }
    // Passing both texts to one arg() call fills them in together, so a percent sign and digit in
    // the folder's path are not taken for a place to fill.
    const QString problem =
        QStringLiteral("The picture cache in %1 cannot be written (%2); building without it")
            .arg(folder, reason);

    // Set up outside the block below, since the checks afterwards need the same object after the
    // limit is gone.
    CellCache cache(folder, NoLimit);
    {
        std::optional<FileSizeLimit> fullDisk;
        if (how == "full disk") {
            // 64 bytes is less than one entry: damagedEntryIsMissAndGone() requires more than 100
            // for this same cell.
            fullDisk.emplace(64);
            QVERIFY(fullDisk->applied());
        }
        cache.store(syntheticKey(1), syntheticCell(1));
    }
    QVERIFY(!cache.enabled());
    QCOMPARE(cache.problem(), problem);
    // problem() only looks, while takeProblem() also clears, so the order of these three checks
    // matters.
    QCOMPARE(cache.takeProblem(), problem);
    QCOMPARE(cache.takeProblem(), QString()); // said once

    // Off for the rest of the run, even where a write would now succeed.
    cache.store(syntheticKey(2), syntheticCell(2));
    QVERIFY(!cache.find(syntheticKey(1)));
    QVERIFY(!cache.find(syntheticKey(2)));
    // Trimming a cache that is off must do nothing, and in particular must not raise a second
    // message.
    cache.trim();
    QCOMPARE(cache.takeProblem(), QString());
    // Gives back the write permission so that the folder can be cleaned up. It fails for the
    // folder under a file, which does no harm, and so the result is not checked.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where a folder exists it must hold no file at all, not even a half-written temporary one.
    if (QFileInfo(folder).isDir())
        QCOMPARE(filesUnder(folder), QStringList());
}

void TestCellCache::sharedFolderFromThreads()
{
    constexpr int Count = 12;
    // Two objects on one folder share nothing but the files, so a lock inside one object cannot
    // protect the other.
    CellCache first(cacheFolder(), NoLimit);
    CellCache second(cacheFolder(), NoLimit);
    std::vector<CellCacheKey> keys;
    std::vector<CachedCell> cells;
    // Filled before the threads start; from then on both vectors are just read, so they need no
    // lock.
    for (int i = 0; i < Count; ++i) {
        keys.push_back(syntheticKey(i));
        cells.push_back(syntheticCell(i));
    }
    // Each thread stores through one object and reads through the other, so writes of the same
    // entry and reads of it meet.
    const ThreadedCheck check = checkOnThreads(Count, 60, [&](int i) {
        CellCache &writer = i % 2 ? first : second;
        CellCache &reader = i % 2 ? second : first;
        writer.store(keys[size_t(i)], cells[size_t(i)]);
        const std::optional<CachedCell> found = reader.find(keys[size_t((i + 1) % Count)]);
        // A miss is fine, as the neighbour may not be stored yet. What must not happen is a hit
        // with mixed or partial contents.
        return !found || difference(*found, cells[size_t((i + 1) % Count)]).isEmpty();
    });
    QCOMPARE(check.mismatches, 0);
    QCOMPARE(check.errors, 0);
    QVERIFY(first.enabled() && second.enabled());

    // A fresh object knows nothing of the earlier stores, so what it finds comes from the folder.
    CellCache later(cacheFolder(), NoLimit);
    QStringList entries;
    for (int i = 0; i < Count; ++i) {
        const std::optional<CachedCell> found = later.find(keys[size_t(i)]);
        QVERIFY2(found, qPrintable(QString::number(i)));
        QCOMPARE(difference(*found, cells[size_t(i)]), QString());
        entries += QDir(cacheFolder()).relativeFilePath(later.entryPath(keys[size_t(i)]));
    }
    // filesUnder() returns sorted paths, so these are sorted to match.
    entries.sort();
    QCOMPARE(filesUnder(cacheFolder()), entries); // no temporary file left
}

void TestCellCache::trimRemovesLeastRecentlyUsed_data()
{
    QTest::addColumn<int>("room"); // entries the limit holds
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("room for all") << 4 << QList<int> { 0, 1, 2, 3 };
    // Entry 0 is the oldest by its file time but is looked up just before the trim, which makes it
    // the newest; 3 is next, so 1 and 2 go.
    QTest::newRow("room for two") << 2 << QList<int> { 0, 3 };
    QTest::newRow("room for one") << 1 << QList<int> { 0 };
    QTest::newRow("no room") << 0 << QList<int> {};
}

void TestCellCache::trimRemovesLeastRecentlyUsed()
{
    QFETCH(int, room);
    QFETCH(QList<int>, kept);
    // One picture for all, so that every entry has one size.
    const CachedCell cell = syntheticCell(0);
    // Taken from the entries written, not fixed here, so the limit below follows any change in
    // their format.
    qint64 entryBytes = 0;
    {
        CellCache cache(cacheFolder(), NoLimit);
        for (int i = 0; i < 4; ++i) {
            // Keys 0 to 3 have paths of the same length, so the key cannot make the entries differ
            // in size either.
            cache.store(syntheticKey(i), cell);
            const QString entry = cache.entryPath(syntheticKey(i));
            entryBytes = QFileInfo(entry).size();
            // Used in the order 0, 1, 2, 3 long ago.
            QVERIFY(setModified(entry, (1'600'000'000 + i) * qint64(1'000'000'000)));
        }
    }
    // The limit is exactly the size of the entries to keep, so a total equal to it must not cause
    // a removal. With room for all four, the 100 bytes of the fresh temporary file must not count
    // either, or an entry would have to go.
    CellCache cache(cacheFolder(), room * entryBytes);
    // What writers left: one killed long ago, one that may still be writing.
    const QString stale = cache.entryPath(syntheticKey(0)) + QStringLiteral(".tmp-1f");
    const QString fresh = cache.entryPath(syntheticKey(1)) + QStringLiteral(".tmp-2e");
    QVERIFY(writeFileBytes(stale, QByteArray(100, 'x')));
    QVERIFY(writeFileBytes(fresh, QByteArray(100, 'x')));
    // Two hours back is old enough for trim() to take the writer for dead, while the file written
    // a moment ago has to stay. The age at which that changes lies somewhere in between.
    QVERIFY(setModified(stale, modifiedNs(stale) - 2 * 3600 * qint64(1'000'000'000)));
    QVERIFY(cache.find(syntheticKey(0))); // now the most recently used
    cache.trim();
    QList<int> left;
    // Goes through the seeds in rising order, the order in which the rows list them.
    for (int i = 0; i < 4; ++i) {
        if (QFile::exists(cache.entryPath(syntheticKey(i))))
            left += i;
    }
    QCOMPARE(left, kept);
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(fresh));
}

void TestCellCache::roundTripKeepsWhatComposerReads_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("filled");
    QTest::newRow("PNG fitted") << "png" << false;
    QTest::newRow("tagged JPEG with a sidecar, filled") << "tagged" << true;
    QTest::newRow("JPEG cut short, damage kept") << "cut short" << false;
}

void TestCellCache::roundTripKeepsWhatComposerReads()
{
    QFETCH(QString, picture);
    QFETCH(bool, filled);
    QString path;
    if (picture == "png") {
        path = m_dir->filePath("picture.png");
        QVERIFY(writeFileBytes(path, encodedPicture(redBlueHalves(QSize(90, 60)), "PNG")));
    } else if (picture == "tagged") {
        // Holds no rating: that comes from the sidecar written next. The offset and the two
        // subjects give a date with its own zone and a list of keywords to carry through the
        // cache.
        path = taggedJpeg(m_dir->filePath("tagged.jpg"),
            { "-EXIF:DateTimeOriginal=2023:07:14 09:30:15", "-EXIF:OffsetTimeOriginal=+02:00",
                "-EXIF:Make=Camera maker", "-EXIF:FNumber=2.8", "-EXIF:ISO=400",
                "-XMP:Title=A title", "-XMP:Subject=one", "-XMP:Subject=two" });
        QVERIFY(writeFileBytes(m_dir->filePath("tagged.xmp"),
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='4' xmp:Label='Red'/>"
            "</rdf:RDF></x:xmpmeta>"));
    } else {
        path = m_dir->filePath("cut-short.jpg");
        // The picture still decodes in part, so it counts as read and is cached along with its
        // damage message.
        QVERIFY(writeFileBytes(path, jpegCutShort(storedPicture(1))));
    }
    CellJob job;
    job.path = path;
    job.maximumSide = 40;
    job.fit = filled ? ThumbnailFit::Fill : ThumbnailFit::Fit;
    // Both are asked for so that the metadata and the file size are really filled in; comparing
    // empty fields would prove little.
    job.metadata = true;
    job.fileSize = true;
    const CellWork made = prepareCell(job);
    QVERIFY(isCacheable(made));
    // Shows that the sidecar was read, and the next check that the damage was noticed. Without
    // them, a value missing on both sides would pass as equal.
    if (picture == "tagged")
        QCOMPARE(made.metadata.rating, std::optional<int>(4));
    if (picture == "cut short")
        QVERIFY(!made.thumbnail.damage.isEmpty());

    CellCache cache(cacheFolder(), NoLimit);
    const std::optional<CellCacheKey> key = cellCacheKey(path, cellOptionsDigest(job));
    QVERIFY(key);
    cache.store(*key, cachedCellFrom(made));
    // Read back through a new object, so the answer has to come from disk and not from anything
    // the first one may hold in memory.
    const std::optional<CachedCell> found = CellCache(cacheFolder(), NoLimit).find(*key);
    QVERIFY(found);
    CellWork applied;
    // The job goes in first, as it would for a cell about to be prepared; the cached cell then
    // supplies the results.
    applied.job = job;
    applyCachedCell(*found, applied);

    QCOMPARE(difference(cachedCellFrom(applied), cachedCellFrom(made)), QString());
    // difference() covers what is in the cached cell. These checks cover the rest of the work,
    // which must come out as if the picture had just been read.
    QCOMPARE(applied.thumbnail.usedPath, made.thumbnail.usedPath);
    QCOMPARE(applied.thumbnail.loadProblem, made.thumbnail.loadProblem);
    QVERIFY(!applied.thumbnail.error && !applied.readError && !applied.sizeError);
    QCOMPARE(applied.placeholder, made.placeholder);
    QCOMPARE(applied.copyPath, made.copyPath);
    // Work filled from the cache counts as cacheable again, just like the work it came from.
    QVERIFY(isCacheable(applied));
}

void TestCellCache::onlyPicturesReadFineAreCacheable_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("standIn");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("cacheable");
    QTest::newRow("read fine") << "good"
                               << "" << false << true;
    // Readable, yet not to be cached because its file is copied as well.
    QTest::newRow("read fine, copied") << "good"
                                       << "" << true << false;
    QTest::newRow("unreadable, default image") << "bad"
                                               << "default" << false << false;
    QTest::newRow("unreadable, placeholder") << "bad"
                                             << "placeholder" << false << false;
    QTest::newRow("unreadable, nothing") << "bad"
                                         << "" << false << false;
}

void TestCellCache::onlyPicturesReadFineAreCacheable()
{
    QFETCH(QString, picture);
    QFETCH(QString, standIn);
    QFETCH(bool, copies);
    QFETCH(bool, cacheable);
    CellJob job;
    job.maximumSide = 24;
    // The good picture is written right here, while the bad one is just a path until the step
    // below puts text in it.
    job.path = picture == "good"
        ? writeFilledPng(m_dir->filePath("good.png"), QSize(20, 20), Qt::green)
        : m_dir->filePath("bad.png");
    if (picture == "bad")
        QVERIFY(writeFileBytes(job.path, "not a picture at all"));
    if (standIn == "default")
        job.defaultImagePath =
            writeFilledPng(m_dir->filePath("default.png"), QSize(20, 20), Qt::gray);
    if (standIn == "placeholder")
        job.unreadable = UnreadablePictures::Placeholder;
    job.options.copyFiles = copies;
    // Set and created for all rows, so copyFiles alone decides whether anything is copied.
    job.options.destinationFolder = m_dir->path() + QStringLiteral("/copies/");
    QVERIFY(QDir().mkpath(job.options.destinationFolder));
    QCOMPARE(isCacheable(prepareCell(job)), cacheable);
}

QTEST_MAIN(TestCellCache)
#include "tst_cellcache.moc"
