/*
 * Whole-file helpers for tests: an unopenable file reads as empty bytes, writing replaces old
 * content, and a short or failed write returns false.
 */
#include "testsupport/filebytes.h"

#include <QDir>
#include <QFile>

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList fileNamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
