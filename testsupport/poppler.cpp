/*
 * Runs a command-line tool and picks single fields out of its text. Failures come back as an empty
 * string, in which pdfInfoField then finds no field.
 */
#include "testsupport/poppler.h"

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>

QString popplerOutput(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // A tool that cannot be started also ends up here.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning() << tool << "did not finish";
        return {};
    }
    const QByteArray errors = process.readAllStandardError();
    if (process.exitCode() != 0 || !errors.isEmpty()) {
        qWarning() << tool << process.exitCode() << errors;
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfInfoField(const QString &info, const QString &field)
{
    // The colon must follow the name directly, so "Page" does not match a line "Pages: 3".
    const QRegularExpression line(
        QStringLiteral("^") + QRegularExpression::escape(field) + QStringLiteral(":\\s*(.*)$"),
        QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}
