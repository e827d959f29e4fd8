#include "collect/folderwalker.h"

#include "collect/localfilenames.h"
#include "picture/ownsheet.h"
#include "picture/picturefilters.h"
#include "picture/pictureformats.h"
#include "platform/naturalorder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

struct FolderEntry
{
    QString name;
    bool isSubFolder;
};

// The folder's entries in the order a file manager shows them.
std::vector<FolderEntry> sortedEntries(
    const QString &folder, bool includeSubFolders, const QCollator &collator)
{
    std::vector<FolderEntry> entries;
    // Without QDir::Hidden dot entries never come up; without QDir::System neither do pipes,
    // sockets, devices and dangling links, which no decoder could read (a pipe would block).
    // Folders come up only when they are to be walked, so they are never listed as entries.
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (includeSubFolders)
        filters |= QDir::Dirs;
    QDirIterator it(folder, filters);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        entries.push_back(
            { info.fileName(), includeSubFolders && FolderWalker::isSubFolder(info) });
    }
    // Equal under the collator ("a.jpg" and "A.jpg") falls back to the code points, so the
    // order never depends on the order the file system yields.
    const auto displayOrder = [&collator](const FolderEntry &a, const FolderEntry &b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    };
    std::sort(entries.begin(), entries.end(), displayOrder);
    return entries;
}

} // namespace

QString scanFilterFor(const QString &extensionsText)
{
    return extensionsText == QLatin1String("*") ? registeredPictureMask() : extensionsText;
}

FolderWalker::FolderWalker(const ScanRequest &request, std::shared_ptr<const std::atomic_bool> stop)
    : m_request(request)
    , m_stop(std::move(stop))
    , m_collator(naturalCollator()) // IMG_2 before IMG_10, "b" between "A" and "C"
{
}

void FolderWalker::run()
{
    m_extensionFilter = m_request.filter.toLower();
    // Nothing may escape onto the thread: a failure ends the walk, and what was found stays.
    try {
        // An empty text names no folder; appending a separator would make it the root.
        if (!m_request.folder.isEmpty())
            walkFolder(m_request.folder);
    } catch (...) {
    }
    try {
        flush();
        if (!m_undecodable.isEmpty())
            emit undecodableNamesSkipped(m_undecodable);
        if (m_leftOut.ownSheets > 0)
            emit ownSheetsLeftOut(m_leftOut.ownSheets);
    } catch (...) {
    }
}

QString ownSheetsText(int count)
{
    return count == 1 ? QStringLiteral("1 index sheet made by Vistrel was left out")
                      : QStringLiteral("%1 index sheets made by Vistrel were left out").arg(count);
}

bool FolderWalker::matchesExtension(const QString &nameInLowerCase) const
{
    return extensionInFilter(nameInLowerCase, m_extensionFilter);
}

bool FolderWalker::isSubFolder(const QFileInfo &entry)
{
    return entry.isDir() && !entry.fileName().startsWith(QLatin1Char('.'));
}

bool FolderWalker::isOwnSheetFile(const QString &path, const QString &nameInLowerCase)
{
    if (!nameInLowerCase.endsWith(QLatin1String(".jpg"))
        && !nameInLowerCase.endsWith(QLatin1String(".jpeg"))
        && !nameInLowerCase.endsWith(QLatin1String(".png")))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isOwnSheet(file.read(OwnSheetHeadBytes));
}

void FolderWalker::walkFolder(const QString &path)
{
    if (stopRequested())
        return;
    if (!m_pending.isEmpty() && m_sinceFlush.hasExpired(BatchMilliseconds))
        flush();

    QString folder = path;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    folder += QLatin1Char('/');

    // Each real folder once per scan: a link back to an ancestor must not make the walk endless.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return;
    if (m_visited.contains(canonical)) {
        m_leftOut.revisited.append(folder);
        return;
    }
    m_visited.insert(canonical);

    const auto entries = sortedEntries(folder, m_request.includeSubFolders, m_collator);
    // Qt's listing leaves such names out without a word; they are counted so the user hears.
    for (const QString &name :
        undecodableEntries(folder, m_extensionFilter, m_request.includeSubFolders))
        m_undecodable.append(folder + name);
    if (!m_request.includeSubFolders)
        countSubFolders(folder);
    for (const FolderEntry &entry : entries) {
        if (entry.isSubFolder) {
            walkFolder(folder + entry.name);
            // A stop met at a sub-folder's start ends the folders around it as well.
            if (stopRequested())
                return;
        } else if (entry.name.startsWith(QLatin1Char('.'))) {
            continue;
        } else if (const QString lower = entry.name.toLower(); matchesExtension(lower)) {
            if (isOwnSheetFile(folder + entry.name, lower))
                ++m_leftOut.ownSheets;
            else
                append(m_request.storeFullPaths ? folder + entry.name : entry.name);
        } else if (familyForPath(entry.name)) {
            ++m_leftOut.outsideFilter;
        }
    }
}

void FolderWalker::countSubFolders(const QString &folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        m_leftOut.subFolders += isSubFolder(it.nextFileInfo());
}

void FolderWalker::append(QString entry)
{
    if (m_pending.isEmpty())
        m_sinceFlush.start();
    m_pending.append(std::move(entry));
    if (m_pending.size() >= BatchSize || m_sinceFlush.hasExpired(BatchMilliseconds))
        flush();
}

void FolderWalker::flush()
{
    if (m_pending.isEmpty())
        return;
    emit entriesFound(m_pending);
    m_pending.clear();
}

QStringList listFiles(const ScanRequest &request, std::shared_ptr<const std::atomic_bool> stop,
    QStringList *skipped, WalkLeftOut *leftOut)
{
    QStringList found;
    FolderWalker walk(request, std::move(stop));
    QObject::connect(&walk, &FolderWalker::entriesFound,
        [&found](const QStringList &entries) { found += entries; });
    if (skipped)
        QObject::connect(&walk, &FolderWalker::undecodableNamesSkipped,
            [skipped](const QStringList &paths) { *skipped += paths; });
    walk.run();
    if (leftOut) {
        leftOut->outsideFilter += walk.leftOut().outsideFilter;
        leftOut->subFolders += walk.leftOut().subFolders;
        leftOut->ownSheets += walk.leftOut().ownSheets;
    }
    return found;
}

PictureArguments expandPictureArguments(const QStringList &arguments, const QString &extensionsText,
    bool includeSubFolders, std::shared_ptr<const std::atomic_bool> stop)
{
    PictureArguments result;
    const QString filter = scanFilterFor(extensionsText);
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || !QFileInfo(argument).isDir()) {
            result.files.append(argument);
            continue;
        }
        if (result.firstFolder.isEmpty())
            result.firstFolder = argument;
        const QStringList found = listFiles({ argument, filter, true, includeSubFolders }, stop,
            &result.undecodableNames, &result.leftOut);
        if (found.isEmpty())
            result.emptyFolders.append(argument);
        result.files += found;
    }
    return result;
}
