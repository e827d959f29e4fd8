#include "platform/shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// What xdg-open's exit status stands for.
QString openerReason(int exitCode)
{
    switch (exitCode) {
    case 2:
        return QStringLiteral("The file does not exist.");
    case 3:
        return QStringLiteral("A program the desktop needs to open it is missing.");
    default:
        return QStringLiteral("No application is set up for this type of file.");
    }
}

} // namespace

void openWithDefaultApplication(
    const QString &path, std::function<void(const QString &reason)> failed)
{
    if (path.isEmpty())
        return;
    if (!failed)
        failed = [](const QString &) {};
    // A relative text means the same as it would to a shell started from here.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)))
            failed(QStringLiteral("The desktop has no program that opens files."));
        return;
    }
    // Unlike Qt's launcher, xdg-open tells by its exit status whether anything took the file.
    // It may run as long as the application it started, so it is never waited for.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({ absolute });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The application started may inherit the error channel and write to it long after
    // xdg-open has ended; a pipe closed by then would kill it.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, failed](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // finished() follows
            failed(process->errorString());
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
        [process, failed](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0)
                failed(openerReason(exitCode));
            process->deleteLater();
        });
    process->start();
}

QString pickFolder(const QString &root, QWidget *parent)
{
    QFileDialog dialog(
        parent, QStringLiteral("Select source folder"), root.isEmpty() ? QDir::homePath() : root);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // exec() makes the picker application modal, so no other window takes input meanwhile.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {};
    return withTrailingSlash(chosen.first());
}

QString withTrailingSlash(const QString &path)
{
    // An empty text stays empty rather than turning into the root of the file system.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}
