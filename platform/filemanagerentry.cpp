#include "platform/filemanagerentry.h"

#include "platform/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// A POSIX shell word that stands for text exactly: nothing inside single quotes is special.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The escapes of a key-file string value, which the reader undoes before anything else.
QString keyFileValue(const QString &text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            value += QLatin1String("\\\\");
            break;
        case '\n':
            value += QLatin1String("\\n");
            break;
        case '\r':
            value += QLatin1String("\\r");
            break;
        case '\t':
            value += QLatin1String("\\t");
            break;
        default:
            value += c;
        }
    }
    if (value.startsWith(QLatin1Char(' ')))
        value.replace(0, 1, QLatin1String("\\s"));
    return value;
}

// One argument of a desktop entry's Exec line: quoted whole, with the four characters that
// stay special inside the quotes escaped, and "%" doubled so it is no field code.
QString desktopExecArgument(const QString &text)
{
    QString quoted;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray nautilusScript(const QString &menuText, const QString &program)
{
    // Nautilus passes names relative to the folder on show, which is the working directory;
    // the program is given the folder's full path. No folder text is ever evaluated.
    return QStringLiteral("#!/bin/sh\n"
                          "# %1: starts the program on the folder picked in the file manager.\n"
                          "nl='\n"
                          "'\n"
                          "folder=$1\n"
                          "case $folder in\n"
                          "/*) ;;\n"
                          "*)\n"
                          "    if [ -n \"$folder\" ] && [ -d \"$folder\" ]; then\n"
                          "        folder=${PWD%/}/$folder\n"
                          "    else\n"
                          "        folder=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS%%\"$nl\"*}\n"
                          "    fi\n"
                          "    ;;\n"
                          "esac\n"
                          "exec %2 \"$folder\"\n")
        .arg(QString(menuText).replace(QLatin1Char('\n'), QLatin1Char(' ')), shellQuoted(program))
        .toUtf8();
}

QByteArray dolphinServiceMenu(const QString &menuText, const QString &program)
{
    // TopLevel puts the entry straight into the menu, not under "Actions"; one folder at a
    // time, as the program takes only its first argument.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Service\n"
                          "MimeType=inode/directory;\n"
                          "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                          "X-KDE-Priority=TopLevel\n"
                          "X-KDE-MaxNumberOfUrls=1\n"
                          "Actions=createIndex;\n"
                          "\n"
                          "[Desktop Action createIndex]\n"
                          "Name=%1\n"
                          "Icon=image-x-generic\n"
                          "Exec=%2 %f\n")
        .arg(keyFileValue(menuText), keyFileValue(desktopExecArgument(program)))
        .toUtf8();
}

QByteArray nemoAction(const QString &menuText, const QString &program)
{
    // Nemo splits Exec like a shell command line without expanding anything, and inserts the
    // folder for %F in the quotes that Quote names.
    return QStringLiteral("[Nemo Action]\n"
                          "Name=%1\n"
                          "Comment=%1\n"
                          "Exec=%2 %F\n"
                          "Icon-Name=image-x-generic\n"
                          "Selection=s\n"
                          "Extensions=dir;\n"
                          "Quote=double\n")
        .arg(keyFileValue(menuText), keyFileValue(shellQuoted(program)))
        .toUtf8();
}

} // namespace

QString primaryFileManagerEntryPath(const QString &name)
{
    const QString data = dataFolder();
    if (data.isEmpty())
        return {};
    return data + QStringLiteral("/kio/servicemenus/") + name + QStringLiteral(".desktop");
}

QList<FileManagerEntry> fileManagerEntries(
    const QString &name, const QString &menuText, const QString &program)
{
    Q_ASSERT(!name.isEmpty() && !name.contains(QLatin1Char('/')));
    Q_ASSERT(!menuText.isEmpty() && !menuText.contains(QLatin1Char('/')));
    const QString data = dataFolder();
    if (data.isEmpty())
        return {};
    const QByteArray serviceMenu = dolphinServiceMenu(menuText, program);
    return {
        { data + QStringLiteral("/nautilus/scripts/") + menuText, nautilusScript(menuText, program),
            true },
        { data + QStringLiteral("/nemo/actions/") + name + QStringLiteral(".nemo_action"),
            nemoAction(menuText, program), false },
        { data + QStringLiteral("/kservices5/ServiceMenus/") + name + QStringLiteral(".desktop"),
            serviceMenu, true },
        // Primary last: it appears only once every other file is in place.
        { primaryFileManagerEntryPath(name), serviceMenu, true },
    };
}

std::optional<QString> writeFileManagerEntry(const FileManagerEntry &entry)
{
    std::error_code error;
    std::filesystem::create_directories(
        QFile::encodeName(QFileInfo(entry.path).absolutePath()).toStdString(), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (entry.executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    try {
        writeFileAtomically(entry.path, entry.content, permissions);
    } catch (const FileWriteError &failure) {
        return failure.reason();
    }
    return std::nullopt;
}

std::optional<QString> removeFileManagerEntry(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return std::nullopt;
    if (!info.isSymLink() && info.isDir())
        return QString::fromLocal8Bit(std::make_error_code(std::errc::is_a_directory).message());
    QFile file(path); // a link itself, never what it points to
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}
