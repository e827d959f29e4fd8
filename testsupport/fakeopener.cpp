#include "testsupport/fakeopener.h"

#include <QFile>

FakeOpener::FakeOpener(int exitCode, const QString &suffix)
    : m_path(qgetenv("PATH"))
{
    const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(script));
    // The log line is written whole once the name is known, so a reader never sees half a name.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1/opened'\n"
                              "case \"$1\" in *'%3') exit %2 ;; esac\nexit 0\n")
                   .arg(m_dir.path(), QString::number(exitCode), suffix)
                   .toLocal8Bit());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
}

FakeOpener::~FakeOpener()
{
    qputenv("PATH", m_path);
}

QStringList FakeOpener::opened() const
{
    QFile log(m_dir.filePath(QStringLiteral("opened")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList names = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
    names.removeLast(); // after the last line's end
    return names;
}
