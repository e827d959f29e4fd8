/*
 * Makes trees of empty files on disk and the lists of names that go with them. Only makeFileTree
 * touches the disk; it stops at the first failure and leaves what it had made by then.
 */
#include "testsupport/foldertree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool makeFileTree(const QString &root, const QStringList &paths)
{
    for (const QString &path : paths) {
        const QString full = root + QLatin1Char('/') + path;
        // "a/b/" becomes two folders, while "a/b" becomes folder a with an empty file b in it.
        if (path.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(full))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(full).path()))
            return false;
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

QStringList numberedNames(const QString &pattern, int count)
{
    QStringList names;
    // Four digits are a minimum width, so name order holds for counts up to 10000.
    for (int i = 0; i < count; ++i)
        names.append(pattern.arg(i, 4, 10, QLatin1Char('0')));
    return names;
}

QStringList pathsUnder(const QString &root, const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result.append(root + QLatin1Char('/') + path);
    return result;
}
