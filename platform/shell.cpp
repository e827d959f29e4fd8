#include "platform/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

void openWithDefaultApplication(const QString &path)
{
    if (path.isEmpty())
        return;
    // A relative text means the same as it would to a shell started from here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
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
