#pragma once

// What every fuzz target shares: a quiet offscreen application for the readers that draw or use
// fonts, and the input written to a file for the readers that take a path.

#include "platform/usererror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline void startFuzzApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static QGuiApplication application(argc, argv);
}

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The same path every run, so a reader sees the input under the name that picks its family.
inline QString writeFuzzInput(const uint8_t *data, size_t size, const QString &fileName)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vistrel-fuzz-XXXXXX"));
    const QString path = folder.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        abort(); // the fuzzer's own folder must take its input
    return path;
}
