#include "platform/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TemporaryMarker = QStringLiteral(".vistrel-tmp-");
constexpr int SuffixLength = 6;
constexpr int NameMax = 255; // bytes in one file name on the file systems we write to

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void throwError(const QString &path, int error)
{
    throw FileWriteError(path, systemReason(error));
}

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

// What a write to path replaces: the file a link names, as many links deep as it goes.
QString resolvedTarget(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

int retryInterrupted(const auto &call)
{
    int result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// A temporary file's name in folder for the target's file name, short enough to be a name.
QString temporaryName(const QString &folder, const QString &fileName)
{
    QString stem = fileName;
    const int room = NameMax - int(nativeName(TemporaryMarker).size()) - SuffixLength;
    while (nativeName(stem).size() > room)
        stem.chop(1);
    QString suffix;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < SuffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return folder + QLatin1Char('/') + stem + TemporaryMarker + suffix;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes temporary files of ours that no running writer holds: a writer keeps its file
// locked until the rename, and the lock ends with the process. Each folder is swept once per
// run, so a folder of thousands of copies is not read again for each copy.
void removeStaleTemporaries(const QString &folder)
{
    static QMutex mutex;
    static QSet<QString> swept;
    {
        const QMutexLocker locker(&mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    const QStringList names = QDir(folder).entryList(
        { QLatin1Char('*') + TemporaryMarker + QString(SuffixLength, QLatin1Char('?')) },
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QByteArray path = nativeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat named = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
            && ::lstat(path.constData(), &named) == 0 && sameFile(opened, named)
            && S_ISREG(opened.st_mode))
            ::unlink(path.constData());
        ::close(fd);
    }
}

// A new temporary file beside target, open for writing and locked. Throws FileWriteError.
int createTemporary(const QString &path, const QString &target, QString &temporary)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(folder, info.fileName());
        const QByteArray name = nativeName(temporary);
        const int fd = retryInterrupted([&] {
            return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throwError(path, errno);
        }
        // Where the file system has no locks, no sweep can take the file either.
        if (retryInterrupted([&] { return ::flock(fd, LOCK_EX); }) != 0)
            return fd;
        // A sweep that opened the file before the lock may have removed it: then start again.
        struct stat opened = {};
        struct stat named = {};
        if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0
            && sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    throwError(path, EEXIST);
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    const auto bits = uint(permissions.toInt());
    return mode_t(((bits >> 12) & 07) << 6 | (bits & 077));
}

// The system's error number, or 0 when every byte was written.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno != EINTR)
            return errno;
        if (written == 0)
            return ENOSPC;
        if (written > 0) {
            data += written;
            left -= written;
        }
    }
    return 0;
}

// Everything from the descriptor from to the descriptor to, in blocks, so a clip of any
// length never lies whole in memory.
int copyAll(int from, int to)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (const int error = writeAll(to, QByteArray::fromRawData(block.constData(), got)))
            return error;
    }
}

// Refuses what the rename would do wrong: replace a folder, or a file we may not change. A
// link that is to be replaced is looked at itself, not at what it names.
void checkTarget(const QString &path, const QString &target, LinkAtTarget link)
{
    struct stat info = {};
    const QByteArray name = nativeName(target);
    if ((link == LinkAtTarget::Replace ? ::lstat(name.constData(), &info)
                                       : ::stat(name.constData(), &info))
        != 0)
        return;
    if (S_ISLNK(info.st_mode))
        return; // the rename takes the link's place; it needs no right to what it names
    if (S_ISDIR(info.st_mode))
        throwError(path, EISDIR);
    if (::access(nativeName(target).constData(), W_OK) != 0 && errno == EACCES)
        throwError(path, EACCES);
}

void syncFolder(const QString &folder)
{
    // A folder that cannot be synced (some file systems refuse) still holds the renamed file.
    const int fd = ::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteError::FileWriteError(const QString &path, const QString &reason)
    : UserError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason))
    , m_path(path)
    , m_reason(reason)
{
}

AtomicFileGroup::~AtomicFileGroup()
{
    discard();
}

void AtomicFileGroup::discard()
{
    for (const Pending &pending : m_pending) {
        ::unlink(nativeName(pending.temporary).constData());
        ::close(pending.descriptor);
    }
    m_pending.clear();
}

void AtomicFileGroup::add(const QString &path, const QByteArray &bytes,
    std::optional<QFileDevice::Permissions> permissions, LinkAtTarget link)
{
    addFilled(path, permissions, link, [&](int descriptor) { return writeAll(descriptor, bytes); });
}

void AtomicFileGroup::addCopyOf(const QString &path, const QString &source,
    std::optional<QFileDevice::Permissions> permissions, LinkAtTarget link)
{
    // Opened first, so a source that cannot be read leaves no temporary file behind.
    const int from = ::open(nativeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        throw FileWriteError(path, systemReason(errno));
    struct stat info = {};
    const int error = ::fstat(from, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EISDIR;
    if (error != 0) {
        ::close(from);
        throw FileWriteError(path, systemReason(error));
    }
    try {
        addFilled(path, permissions, link, [&](int descriptor) { return copyAll(from, descriptor); });
    } catch (...) {
        ::close(from);
        throw;
    }
    ::close(from);
}

void AtomicFileGroup::addFilled(const QString &path,
    std::optional<QFileDevice::Permissions> permissions, LinkAtTarget link,
    const std::function<int(int)> &fill)
{
    if (path.isEmpty())
        throwError(path, ENOENT);
    const QString target =
        link == LinkAtTarget::Replace ? QFileInfo(path).absoluteFilePath() : resolvedTarget(path);
    checkTarget(path, target, link);
    removeStaleTemporaries(QFileInfo(target).absolutePath());
    Pending pending;
    pending.target = target;
    pending.descriptor = createTemporary(path, target, pending.temporary);
    m_pending.push_back(pending);
    // A replaced file keeps its permissions; they apply before any byte is written.
    struct stat earlier = {};
    std::optional<mode_t> mode;
    if (permissions)
        mode = modeOf(*permissions);
    else if (::lstat(nativeName(target).constData(), &earlier) == 0 && S_ISREG(earlier.st_mode))
        mode = earlier.st_mode & 07777;
    int error = mode && ::fchmod(pending.descriptor, *mode) != 0 ? errno : 0;
    if (error == 0)
        error = fill(pending.descriptor);
    if (error == 0 && ::fsync(pending.descriptor) != 0)
        error = errno;
    if (error != 0) {
        discard();
        throwError(path, error);
    }
}

void AtomicFileGroup::commit()
{
    QSet<QString> folders;
    for (qsizetype i = 0; i < qsizetype(m_pending.size()); ++i) {
        const Pending pending = m_pending[size_t(i)];
        if (::rename(
                nativeName(pending.temporary).constData(), nativeName(pending.target).constData())
            != 0) {
            const int error = errno;
            m_pending.erase(m_pending.begin(), m_pending.begin() + i); // already in place
            discard();
            throwError(pending.target, error);
        }
        ::close(pending.descriptor);
        folders.insert(QFileInfo(pending.target).absolutePath());
    }
    m_pending.clear();
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
}

void writeFileCopyAtomically(const QString &path, const QString &source,
    std::optional<QFileDevice::Permissions> permissions, LinkAtTarget link)
{
    AtomicFileGroup group;
    group.addCopyOf(path, source, permissions, link);
    group.commit();
}

void writeFileAtomically(const QString &path, const QByteArray &bytes,
    std::optional<QFileDevice::Permissions> permissions, LinkAtTarget link)
{
    AtomicFileGroup group;
    group.add(path, bytes, permissions, link);
    group.commit();
}

void checkFilePlace(const QString &path)
{
    if (path.isEmpty())
        throwError(path, ENOENT);
    const QString target = resolvedTarget(path);
    checkTarget(path, target, LinkAtTarget::WriteThrough);
    removeStaleTemporaries(QFileInfo(target).absolutePath());
    QString temporary;
    const int fd = createTemporary(path, target, temporary);
    ::unlink(nativeName(temporary).constData());
    ::close(fd);
}
