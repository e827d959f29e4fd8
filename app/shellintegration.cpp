/*
 * Answers the command line, adds and removes the file-manager entry, and finds the readme and the
 * folder a picker starts in. These are free functions that keep no state between calls: whether
 * the entry is installed is read from the disk each time, so the toggle needs no stored flag. The
 * toggle reports a failure by throwing to its caller, while opening the readme takes a callback,
 * because that outcome is known only after the function has returned.
 */
#include "app/shellintegration.h"

#include "platform/filemanagerentry.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>

QString commandLineFolder(const QStringList &arguments)
{
    // The size is tested first because at(1) requires a second element.
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return {};
    const QString &first = arguments.at(1);
    return QFileInfo(first).isDir() ? first : QString();
}

std::optional<QString> commandLineAnswer(const QStringList &arguments)
{
    // Without arguments value(1) gives an empty string, which matches no option and so ends in
    // nullopt.
    const QString first = arguments.value(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        return QStringLiteral("Usage: vistrel [FOLDER]\n"
                              "Opens the Vistrel window; an existing FOLDER becomes the source "
                              "folder.\n\n"
                              "Options:\n"
                              "  -h, --help  Show this help.\n"
                              "  --version   Show the version.\n\n"
                              "vistrel-cli builds the same sheet without a window.\n");
    }
    if (first == QLatin1String("--version"))
        return QStringLiteral("vistrel %1\n").arg(QLatin1String(VISTREL_VERSION_STRING));
    return std::nullopt;
}

bool contextMenuEntryInstalled(const QString &name)
{
    const QString primary = primaryFileManagerEntryPath(name);
    // An empty path counts as not installed and is not looked up on the disk.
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
            // A reason comes back only on failure. The throw ends the loop, so the entries after
            // this one keep their files.
            if (const auto reason = removeFileManagerEntry(entry.path))
                throw UserError(
                    QStringLiteral("Failed to delete '%1': %2").arg(entry.path, *reason));
        }
        return false;
    }

    // A half-written entry would be offered by some file managers while the lamp stays out,
    // so every file written so far is taken back when one fails.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (const auto reason = writeFileManagerEntry(entries.at(i))) {
            // With a failure at i = 2, files 0 and 1 are removed. The results of these removals
            // are dropped, so the error names the file that could not be written.
            for (qsizetype j = 0; j < i; ++j)
                removeFileManagerEntry(entries.at(j).path);
            throw UserError(
                QStringLiteral("Failed to set data for '%1': %2").arg(entries.at(i).path, *reason));
        }
    }
    return true;
}

QString readmePath(const QString &programFolder)
{
    const QDir folder(programFolder);
    for (const QString &candidate : { QStringLiteral("vistrel.rtf"),
             QStringLiteral(VISTREL_README_FROM_PROGRAM "/vistrel.rtf") }) {
        // A relative candidate is joined to the program's folder; an absolute one passes through
        // filePath unchanged.
        const QString path = QDir::cleanPath(folder.filePath(candidate));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString pickerStartFolder(const QString &fieldText, PickedItem item)
{
    if (!fieldText.isEmpty()) {
        const QFileInfo field(fieldText);
        // For "/a/b/c.jpg" a File gives "/a/b", while a Folder gives the whole path.
        const QFileInfo folder(
            item == PickedItem::Folder ? field.absoluteFilePath() : field.absolutePath());
        if (folder.isDir())
            return QDir::cleanPath(folder.absoluteFilePath());
    }
    return QDir::homePath();
}

QString nothingOpenedText(const QString &path, const QString &reason)
{
    return QStringLiteral("No application opened \"%1\". %2").arg(path, reason);
}

void openReadme(const QString &programFolder, std::function<void(const QString &message)> failed)
{
    const QString readme = readmePath(programFolder);
    if (readme.isEmpty())
        return;
    const auto report = [failed](const QString &path, const QString &reason) {
        if (failed)
            failed(nothingOpenedText(path, reason));
    };
    // Most desktops have no program for RTF, but all have a browser.
    const QString page = QFileInfo(readme).dir().filePath(QStringLiteral("vistrel.html"));
    // The HTML page is tried only from this failure callback. The lambdas capture copies, since
    // they can run after openReadme has returned.
    openWithDefaultApplication(readme, [readme, page, report](const QString &reason) {
        if (!QFileInfo(page).isFile()) {
            report(readme, reason);
            return;
        }
        openWithDefaultApplication(
            page, [page, report](const QString &pageReason) { report(page, pageReason); });
    });
}
