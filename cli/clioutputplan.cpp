/*
 * Compares the files a run will write with one another and with the files it reads, and tests that
 * their places can be written. Paths are compared after resolving links and folders, so two
 * spellings of one file count as the same. The names of the copies are settled once, at
 * construction, and the three checks share them. The checks change nothing and do not depend on
 * one another; the first two end in a CliUsageError, the last in a UserError.
 */
#include "cli/clioutputplan.h"

#include "engine/sheetcomposer.h"
#include "output/mappage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath(); // empty when the file does not exist
}

// The file that writing path reaches: links followed as the write follows them, the folder
// by its real path, so two names of one file compare equal.
QString writtenFile(const QString &path, LinkAtTarget link)
{
    const QFileInfo info(path);
    if (link == LinkAtTarget::WriteThrough) {
        // A file that does not exist yet has no canonical path, so a new output falls through to
        // its folder's real path plus its name. A link that is to be replaced skips this step,
        // because the write lands on the link's own name and not on its target.
        if (const QString file = info.canonicalFilePath(); !file.isEmpty())
            return file;
    }
    // With /a/link pointing to /b, "/a/link/x.jpg" becomes "/b/x.jpg". If the folder does not
    // exist either, the absolute path is used as spelled.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

QStringList copySources(const CliOptions &options, const QStringList &files)
{
    QStringList sources = files;
    // The default image can be copied as well, so it needs a name that does not collide with a
    // picture's. The constructor and refuseClashes must take their sources from this one list, as
    // the second looks up the names the first made.
    if (options.cell.copyFiles && !options.defaultImage.isEmpty())
        sources.append(options.defaultImage);
    return sources;
}

// What a file the sheet writer writes is to the run, in a clash's message.
QString optionOf(const SheetFileTarget &target)
{
    // Indexes count from 0 and messages from 1, so index 1 reads "sheet 2". The first sheet is
    // called by the option that named it.
    const QString sheet = QString::number(target.sheetIndex + 1);
    switch (target.kind) {
    case SheetFileTarget::Kind::Sheet:
        return target.sheetIndex == 0 ? QStringLiteral("-o") : QStringLiteral("sheet ") + sheet;
    case SheetFileTarget::Kind::Page:
        return target.sheetIndex == 0 ? QStringLiteral("the map page")
                                      : QStringLiteral("the map page of sheet ") + sheet;
    case SheetFileTarget::Kind::Pdf:
        return QStringLiteral("-o");
    case SheetFileTarget::Kind::HidpiSheet:
        return target.sheetIndex == 0 ? QStringLiteral("--hidpi")
                                      : QStringLiteral("--hidpi of sheet ") + sheet;
    case SheetFileTarget::Kind::JsonMap:
        break;
    }
    return QStringLiteral("--map-json");
}

} // namespace

UserError cannotWrite(const FileWriteError &error)
{
    return UserError(QStringLiteral("Cannot write %1: %2").arg(error.path(), error.reason()));
}

// The options are held by reference and must outlive the plan. Without copying, the copy names
// stay empty, so each use of them has to stand behind a test of cell.copyFiles.
CliOutputPlan::CliOutputPlan(
    const CliOptions &options, const QStringList &files, const QList<SheetFileTarget> &sheetFiles)
    : m_options(options)
    , m_files(files)
    , m_sheetFiles(sheetFiles)
    , m_copyNames(options.cell.copyFiles ? CopyNames(copySources(options, files)) : CopyNames())
{
}

void CliOutputPlan::refuseClashes() const
{
    QHash<QString, QString> written; // the file as written to: what it is to the run
    const auto add = [&](const QString &path, const QString &what, LinkAtTarget link) {
        const QString key = writtenFile(path, link);
        const auto earlier = written.constFind(key);
        if (earlier != written.constEnd()) {
            QString text = QStringLiteral("%1 and %2 would both write %3")
                               .arg(*earlier, what, QDir::toNativeSeparators(path));
            // A message may begin with words such as "the map page", which need a capital here; an
            // option's leading dash is left as it is.
            text[0] = text[0].toUpper();
            throw CliUsageError(text);
        }
        written.insert(key, what);
    };
    constexpr auto user = LinkAtTarget::WriteThrough;
    // The sheet writer's files are entered before the copies, so a clash between the two names the
    // sheet, page or map first.
    for (const SheetFileTarget &target : m_sheetFiles)
        add(target.path, optionOf(target), user);
    if (!m_options.cell.copyFiles)
        return;
    QSet<QString> named;
    for (const QString &source : copySources(m_options, m_files)) {
        const QString name = m_copyNames.nameOf(source);
        if (named.contains(name)) // the same file listed twice has one copy
            continue;
        named.insert(name);
        // A copy takes the place of a link at its name, so it is entered under the link's own
        // path, unlike the sheets, which are written through links.
        add(copyDestination(m_options.cell.destinationFolder, name),
            QStringLiteral("the copy of %1").arg(QDir::toNativeSeparators(source)),
            LinkAtTarget::Replace);
    }
}

void CliOutputPlan::refuseReplacingInputs() const
{
    QHash<QString, QString> inputs; // canonical path: what the file is to the run
    const auto addInput = [&](const QString &file, const QString &role) {
        const QString path = canonical(file);
        // An input that does not exist has nothing to replace and is left out, which also keeps
        // the empty path from becoming a key. The first role stays: a listed picture that is also
        // the default image is called the listed picture.
        if (!path.isEmpty() && !inputs.contains(path))
            inputs.insert(path, role);
    };
    for (const QString &file : m_files)
        addInput(file, QStringLiteral("the listed picture"));
    if (!m_options.defaultImage.isEmpty())
        addInput(m_options.defaultImage, QStringLiteral("the default image"));
    if (!m_options.sheet.backgroundImage.isEmpty())
        addInput(m_options.sheet.backgroundImage, QStringLiteral("the background picture"));
    const auto refuse = [&](const QString &target, const QString &option) {
        // An output that does not exist yet resolves to the empty path, which is not among the
        // inputs, so it passes.
        const auto input = inputs.constFind(canonical(target));
        if (input != inputs.constEnd())
            throw CliUsageError(
                QStringLiteral("%1 would replace %2 %3").arg(option, *input, target));
    };
    for (const SheetFileTarget &target : m_sheetFiles) {
        const bool page = target.kind == SheetFileTarget::Kind::Page;
        refuse(target.path,
            page                                                ? QStringLiteral("The map page")
                : target.kind == SheetFileTarget::Kind::JsonMap    ? QStringLiteral("--map-json")
                : target.kind == SheetFileTarget::Kind::HidpiSheet ? QStringLiteral("--hidpi")
                                                                   : QStringLiteral("-o"));
    }
    if (m_options.cell.copyFiles)
        for (const QString &file : m_files)
            refuse(copyDestination(m_options.cell.destinationFolder, m_copyNames.nameOf(file)),
                QStringLiteral("--copy-to"));
}

void CliOutputPlan::checkPlaces() const
{
    try {
        for (const SheetFileTarget &target : m_sheetFiles)
            checkFilePlace(target.path);
        // A missing folder is the build's own refusal, with the window's message.
        const QString &copies = m_options.cell.destinationFolder;
        // The copies all go into one folder, so the place of the first stands for the rest. The
        // empty test has to come before first(), which needs an element.
        if (m_options.cell.copyFiles && QFileInfo(copies).isDir() && !m_files.isEmpty())
            checkFilePlace(copyDestination(copies, m_copyNames.nameOf(m_files.first())));
    } catch (const FileWriteError &error) {
        throw cannotWrite(error);
    }
}
