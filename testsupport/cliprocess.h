#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// vistrel-cli run as a script runs it: its exit status and what it wrote.
struct CliResult
{
    int exitCode = -1; // -1 when it crashed or ran for more than a minute
    QString out;
    QString err;
};

inline CliResult runCliProgram(
    const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    CliResult result;
    const bool finished = process.waitForFinished(60000);
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (finished && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}
