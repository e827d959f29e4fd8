/*
 * Keeps one temporary folder closed to other users by its mode, and clears away folders that ended
 * processes left behind. The two functions share no state and need no order between them. Both
 * examine a path with lstat() and compare its owner with the running user before they change
 * anything there. privateTempFolder() throws its failures as a UserError, while
 * removeStaleProcessFolders() passes over what it cannot check.
 */
#include "platform/privatetemp.h"

#include "platform/usererror.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

UserError folderError(const QString &path, const QString &reason)
{
    return UserError(QStringLiteral("Cannot use the temporary folder %1: %2")
                         .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QString privateTempFolder(const QString &base)
{
    QString parent = base;
    if (parent.isEmpty())
        parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (parent.isEmpty())
        parent = QDir::tempPath();
    // Under the shared temporary folder the name carries the user id, so users do not collide.
    const QString name = parent == QDir::tempPath() ? QStringLiteral("vistrel-%1").arg(::getuid())
                                                    : QStringLiteral("vistrel");
    const QString folder = QDir(parent).filePath(name);
    const QByteArray native = QFile::encodeName(folder);

    // An existing entry is no error yet; the checks below decide whether it can be used. mkdir()
    // makes one level only, so a missing parent fails here.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw folderError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0)
        throw folderError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        throw folderError(folder, QStringLiteral("it is not a folder"));
    if (info.st_uid != ::getuid())
        throw folderError(folder, QStringLiteral("it belongs to another user"));
    // Group and other bits alone trigger the change: 0755 & 077 leaves 055, so chmod() runs; 0700
    // & 077 leaves 0.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw folderError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return folder + QLatin1Char('/');
}

void removeStaleProcessFolders(const QString &parent, const QString &prefix)
{
    const QDir folder(parent);
    const QStringList names = folder.entryList(
        { prefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        // With the prefix "vistrel-magick-", the name "vistrel-magick-4711-Ab12Cd" yields 4711,
        // while "vistrel-magick-Ab12Cd" yields "Ab12Cd", which is no number and is skipped.
        const qint64 owner =
            name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        // kill() takes 0 and negative ids for process groups, and the cast to pid_t would turn a
        // larger number into another id.
        if (!ok || owner <= 0 || owner > std::numeric_limits<pid_t>::max())
            continue;
        // kill() with signal 0 only asks; a process of another user answers EPERM and stays.
        if (::kill(pid_t(owner), 0) == 0 || errno != ESRCH)
            continue;
        const QString path = folder.filePath(name);
        struct stat info = {};
        // A link planted under such a name must not lead the removal into another folder.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        QDir(path).removeRecursively();
    }
}
