#include "engine/cellcache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Raised whenever what is cached, or how it is written, changes: older entries then miss.
// 2: with the picture's manifest identity; 3: with a clip's duration, frame rate and codec
constexpr quint32 CellCacheVersion = 3;
constexpr char EntryMagic[] = "VistrelCellCache";
constexpr int EntryMagicSize = sizeof(EntryMagic) - 1;
constexpr auto ChecksumAlgorithm = QCryptographicHash::Sha256;
constexpr int ChecksumSize = 32;
constexpr auto StreamVersion = QDataStream::Qt_6_0;
// Thumbnails are small; a fast level keeps a store cheap on the worker that makes it.
constexpr int PixelCompression = 1;
// Far above any thumbnail side, so that a forged entry cannot ask for a huge allocation.
constexpr int LargestThumbnailSide = 1 << 15;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity { path, qint64(status.st_size), nanoseconds(status.st_mtim),
        nanoseconds(status.st_ctim), quint64(status.st_ino), quint64(status.st_dev) };
}

QDataStream &operator<<(QDataStream &stream, const FileIdentity &file)
{
    return stream << file.path << file.size << file.modifiedNs << file.changedNs << file.inode
                  << file.device;
}

template <typename T> void writeOptional(QDataStream &stream, const std::optional<T> &value)
{
    stream << value.has_value();
    if (value)
        stream << *value;
}

template <typename T> void readOptional(QDataStream &stream, std::optional<T> &value)
{
    bool present = false;
    stream >> present;
    value.reset();
    if (present) {
        T read {};
        stream >> read;
        value = read;
    }
}

QDataStream &operator<<(QDataStream &stream, const PictureMetadata &metadata)
{
    stream << metadata.captured << metadata.make << metadata.model << metadata.lens;
    writeOptional(stream, metadata.focalLength);
    writeOptional(stream, metadata.aperture);
    writeOptional(stream, metadata.exposureTime);
    writeOptional(stream, metadata.iso);
    writeOptional(stream, metadata.rating);
    stream << metadata.label << metadata.title << metadata.description << metadata.keywords
           << metadata.artist << metadata.copyright;
    writeOptional(stream, metadata.focus);
    writeOptional(stream, metadata.durationMs);
    writeOptional(stream, metadata.framesPerSecond);
    return stream << metadata.videoCodec << metadata.warnings;
}

QDataStream &operator>>(QDataStream &stream, PictureMetadata &metadata)
{
    stream >> metadata.captured >> metadata.make >> metadata.model >> metadata.lens;
    readOptional(stream, metadata.focalLength);
    readOptional(stream, metadata.aperture);
    readOptional(stream, metadata.exposureTime);
    readOptional(stream, metadata.iso);
    readOptional(stream, metadata.rating);
    stream >> metadata.label >> metadata.title >> metadata.description >> metadata.keywords
        >> metadata.artist >> metadata.copyright;
    readOptional(stream, metadata.focus);
    readOptional(stream, metadata.durationMs);
    readOptional(stream, metadata.framesPerSecond);
    return stream >> metadata.videoCodec >> metadata.warnings;
}

// The path, number and sheet are the build's, not the cell's: they are not kept.
QDataStream &operator<<(QDataStream &stream, const PictureIdentity &identity)
{
    return stream << identity.size << identity.modified << identity.pixelSize << identity.hash;
}

QDataStream &operator>>(QDataStream &stream, PictureIdentity &identity)
{
    return stream >> identity.size >> identity.modified >> identity.pixelSize >> identity.hash;
}

QByteArray keyBytes(const CellCacheKey &key)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    stream << key.picture << key.sidecar << key.optionsDigest;
    return bytes;
}

// The rows without their padding, compressed.
QByteArray packedPixels(const QImage &image)
{
    const qsizetype rowBytes = qsizetype(image.width()) * 3;
    QByteArray pixels(rowBytes * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), rowBytes, pixels.data() + rowBytes * y);
    return qCompress(pixels, PixelCompression);
}

QImage unpackedPixels(int width, int height, const QByteArray &compressed)
{
    if (width <= 0 || height <= 0 || width > LargestThumbnailSide || height > LargestThumbnailSide)
        return {};
    const QByteArray pixels = qUncompress(compressed);
    const qsizetype rowBytes = qsizetype(width) * 3;
    if (pixels.size() != rowBytes * height)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.constData() + rowBytes * y, rowBytes, image.scanLine(y));
    return image;
}

QByteArray payloadBytes(const CachedCell &cell)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    const QImage thumbnail = cell.thumbnail.convertToFormat(QImage::Format_RGB888);
    stream << qint32(thumbnail.width()) << qint32(thumbnail.height()) << packedPixels(thumbnail)
           << cell.damage << cell.pictureSize << cell.shownSize << cell.captured << cell.fileSize
           << cell.metadata << cell.identity;
    return bytes;
}

// The entry: magic, version, key, payload, then a checksum of all of them.
QByteArray entryBytes(const CellCacheKey &key, const CachedCell &cell)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(StreamVersion);
        stream.writeRawData(EntryMagic, EntryMagicSize);
        stream << CellCacheVersion << keyBytes(key) << payloadBytes(cell);
    }
    return bytes + QCryptographicHash::hash(bytes, ChecksumAlgorithm);
}

// The cell an entry holds for key, or none when it is damaged, of another version or another key.
std::optional<CachedCell> cellFromEntry(const QByteArray &entry, const CellCacheKey &key)
{
    if (entry.size() < EntryMagicSize + ChecksumSize)
        return std::nullopt;
    const QByteArray body = entry.first(entry.size() - ChecksumSize);
    if (QCryptographicHash::hash(body, ChecksumAlgorithm) != entry.last(ChecksumSize))
        return std::nullopt;
    if (!body.startsWith(QByteArrayView(EntryMagic, EntryMagicSize)))
        return std::nullopt;
    QDataStream stream(body.sliced(EntryMagicSize));
    stream.setVersion(StreamVersion);
    quint32 version = 0;
    QByteArray storedKey;
    QByteArray payload;
    stream >> version >> storedKey >> payload;
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || version != CellCacheVersion
        || storedKey != keyBytes(key))
        return std::nullopt;

    QDataStream cellStream(payload);
    cellStream.setVersion(StreamVersion);
    CachedCell cell;
    qint32 width = 0;
    qint32 height = 0;
    QByteArray pixels;
    cellStream >> width >> height >> pixels >> cell.damage >> cell.pictureSize >> cell.shownSize
        >> cell.captured >> cell.fileSize >> cell.metadata >> cell.identity;
    if (cellStream.status() != QDataStream::Ok || !cellStream.atEnd())
        return std::nullopt;
    cell.thumbnail = unpackedPixels(width, height, pixels);
    if (cell.thumbnail.isNull())
        return std::nullopt;
    return cell;
}

// Makes the folder and its parents; the reason when that fails or the folder cannot be
// written, else empty.
QString folderProblem(const QString &folder)
{
    if (QDir().mkpath(folder)) {
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            return qt_error_string(errno);
        return {};
    }
    // Made again part by part for the reason of the first part that fails.
    const QStringList parts = QDir::cleanPath(QDir(folder).absolutePath()).split(QLatin1Char('/'));
    QString made;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        made += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
            return qt_error_string(errno);
    }
    return qt_error_string(ENOTDIR);
}

// Written beside the entry, then renamed over it; what a killed process leaves is removed by a
// later trim.
const QString TemporaryMarker = QStringLiteral(".tmp-");
constexpr int StaleTemporarySeconds = 3600;

// The entry written whole, as a temporary file renamed over its name; 0 or the errno of what
// failed, with nothing left behind. Not synced: a cache need not outlive a crash (an entry
// torn by one fails its checksum and is a miss), and a sync costs more than a decode.
int writeEntry(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = target + QFile::encodeName(TemporaryMarker)
            + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const int fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        int error = 0;
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0 && error == 0) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written < 0 && errno != EINTR)
                error = errno;
            else if (written == 0)
                error = ENOSPC;
            else if (written > 0) {
                data += written;
                left -= written;
            }
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(temporary.constData());
        return error;
    }
    return EEXIST;
}

bool isHexName(const QString &name, int length)
{
    return name.size() == length && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

} // namespace

std::optional<CellCacheKey> cellCacheKey(const QString &path, const QByteArray &optionsDigest)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const std::optional<FileIdentity> picture = identityOf(canonical);
    if (!picture)
        return std::nullopt;
    CellCacheKey key { *picture, {}, optionsDigest };
    // A sidecar that goes between the two looks is read as none, as the metadata reader would.
    if (const std::optional<FileIdentity> sidecar = identityOf(xmpSidecarPath(path)))
        key.sidecar = *sidecar;
    return key;
}

QByteArray cellOptionsDigest(const CellJob &job)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(StreamVersion);
        stream << CellCacheVersion << qint32(job.maximumSide) << qint32(job.orientation)
               << qint32(job.fit) << job.metadata << job.fileSize << job.options.fullSizePopup;
        if (job.draft) // appended only when on, so the keys of full builds stay as they were
            stream << QByteArrayLiteral("draft");
        if (job.frameTime >= 0) // a clip's frames are cells of their own
            stream << QByteArrayLiteral("frame") << job.frameTime << job.accurateFrame;
    }
    return QCryptographicHash::hash(bytes, ChecksumAlgorithm);
}

bool isCacheable(const CellWork &work)
{
    return !work.job.options.copyFiles && !work.readError && !work.sizeError && !work.placeholder
        && !work.thumbnail.error && work.thumbnail.loadProblem.isEmpty()
        && work.thumbnail.usedPath == work.job.path
        && work.thumbnail.image.format() == QImage::Format_RGB888;
}

CachedCell cachedCellFrom(const CellWork &work)
{
    return { work.thumbnail.image, work.thumbnail.damage, work.pictureSize, work.shownSize,
        work.captured, work.fileSize, work.metadata, work.identity };
}

void applyCachedCell(const CachedCell &cell, CellWork &work)
{
    work.thumbnail = Thumbnail();
    work.thumbnail.image = cell.thumbnail;
    work.thumbnail.usedPath = work.job.path;
    work.thumbnail.damage = cell.damage;
    work.pictureSize = cell.pictureSize;
    work.shownSize = cell.shownSize;
    work.captured = cell.captured;
    work.fileSize = cell.fileSize;
    work.metadata = cell.metadata;
    work.identity = cell.identity;
}

QString defaultCellCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/vistrel");
}

CellCache::CellCache(const QString &folder, qint64 maximumBytes)
    : m_folder(QDir(folder).absolutePath())
    , m_maximumBytes(maximumBytes)
{
    const QString reason = folderProblem(m_folder);
    if (!reason.isEmpty())
        turnOff(reason);
}

QString CellCache::entryPath(const CellCacheKey &key) const
{
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(keyBytes(key), ChecksumAlgorithm).toHex());
    return m_folder + QLatin1Char('/') + name.left(2) + QLatin1Char('/') + name;
}

// Once off, the cache is not read either: a build that says it goes without the cache does.
std::optional<CachedCell> CellCache::find(const CellCacheKey &key)
{
    if (!enabled())
        return std::nullopt;
    const QString path = entryPath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<CachedCell> cell = cellFromEntry(file.readAll(), key);
    file.close();
    if (!cell) {
        QFile::remove(path);
        return std::nullopt;
    }
    // The modification time is the entry's last use, which trim goes by.
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
    return cell;
}

void CellCache::store(const CellCacheKey &key, const CachedCell &cell)
{
    if (!enabled())
        return;
    try {
        const QString path = entryPath(key);
        const QString reason = folderProblem(QFileInfo(path).path());
        if (!reason.isEmpty()) {
            turnOff(reason);
            return;
        }
        if (const int error = writeEntry(path, entryBytes(key, cell)); error != 0)
            turnOff(qt_error_string(error));
    } catch (const std::exception &error) {
        turnOff(QString::fromLocal8Bit(error.what()));
    }
}

// Runs even once the cache is off: removing entries can only make room for the next run.
void CellCache::trim()
{
    struct Entry
    {
        QString path;
        qint64 usedNs = 0;
        qint64 bytes = 0;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const QDir top(m_folder);
    for (const QString &sub : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isHexName(sub, 2))
            continue;
        const QDir folder(top.filePath(sub));
        for (const QString &name : folder.entryList(QDir::Files)) {
            const bool entry = isHexName(name, ChecksumSize * 2);
            if (!entry && !name.contains(TemporaryMarker))
                continue;
            const QString path = folder.filePath(name);
            struct stat status = {};
            if (::stat(QFile::encodeName(path).constData(), &status) != 0)
                continue;
            if (!entry) {
                // Left by a process that was killed while writing it.
                if (status.st_mtime < ::time(nullptr) - StaleTemporarySeconds)
                    QFile::remove(path);
                continue;
            }
            entries.push_back({ path, nanoseconds(status.st_mtim), qint64(status.st_size) });
            total += status.st_size;
        }
    }
    std::sort(entries.begin(), entries.end(),
        [](const Entry &a, const Entry &b) { return a.usedNs < b.usedNs; });
    for (const Entry &entry : entries) {
        if (total <= m_maximumBytes)
            break;
        if (QFile::remove(entry.path))
            total -= entry.bytes;
    }
}

QString CellCache::problem() const
{
    const QMutexLocker locker(&m_problemLock);
    return m_problem;
}

QString CellCache::takeProblem()
{
    const QMutexLocker locker(&m_problemLock);
    if (m_problemTaken || m_problem.isEmpty())
        return {};
    m_problemTaken = true;
    return m_problem;
}

void CellCache::turnOff(const QString &reason)
{
    const QMutexLocker locker(&m_problemLock);
    m_enabled = false;
    if (m_problem.isEmpty())
        m_problem = QStringLiteral("The picture cache in %1 cannot be written (%2); building "
                                   "without it")
                        .arg(QDir::toNativeSeparators(m_folder), reason);
}
