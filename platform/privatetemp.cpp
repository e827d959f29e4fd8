#include "platform/privatetemp.h"

#include "platform/usererror.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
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

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw folderError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0)
        throw folderError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        throw folderError(folder, QStringLiteral("it is not a folder"));
    if (info.st_uid != ::getuid())
        throw folderError(folder, QStringLiteral("it belongs to another user"));
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw folderError(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return folder + QLatin1Char('/');
}
