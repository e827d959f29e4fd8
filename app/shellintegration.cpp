#include "app/shellintegration.h"

#include "platform/filemanagerentry.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>

QString commandLineFolder(const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return {};
    const QString &first = arguments.at(1);
    return QFileInfo(first).isDir() ? first : QString();
}

bool contextMenuEntryInstalled(const QString &name)
{
    const QString primary = primaryFileManagerEntryPath(name);
    return !primary.isEmpty() && QFileInfo::exists(primary);
}

bool toggleContextMenuEntry(const QString &name, const QString &menuText)
{
    const QList<FileManagerEntry> entries =
        fileManagerEntries(name, menuText, QCoreApplication::applicationFilePath());
    if (entries.isEmpty())
        throw UserError(QStringLiteral("Failed to set data for '%1'").arg(name));

    if (contextMenuEntryInstalled(name)) {
        // The primary file goes last, so a failure leaves the entry counted as installed.
        for (const FileManagerEntry &entry : entries) {
            if (!removeFileManagerEntry(entry.path))
                throw UserError(QStringLiteral("Failed to delete '%1'").arg(entry.path));
        }
        return false;
    }

    // A half-written entry would be offered by some file managers while the lamp stays out,
    // so every file written so far is taken back when one fails.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!writeFileManagerEntry(entries.at(i))) {
            for (qsizetype j = 0; j < i; ++j)
                removeFileManagerEntry(entries.at(j).path);
            throw UserError(QStringLiteral("Failed to set data for '%1'").arg(entries.at(i).path));
        }
    }
    return true;
}

QString readmePath(const QString &programFolder)
{
    const QDir folder(programFolder);
    for (const QString &candidate : { QStringLiteral("vistrel.rtf"),
             QStringLiteral(VISTREL_README_FROM_PROGRAM "/vistrel.rtf") }) {
        const QString path = QDir::cleanPath(folder.filePath(candidate));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void openReadme(const QString &programFolder)
{
    const QString readme = readmePath(programFolder);
    if (!readme.isEmpty())
        openWithDefaultApplication(readme);
}
