/*
 * Walks a root folder and groups the files found into one entry a folder. The walker hands over
 * batches of paths while run() is under way, and the handlers file each path under its folder.
 * Only then are the folders sorted and checked against the root; the index from folder to position
 * is not valid after the sort.
 */
#include "collect/treescan.h"

#include "platform/naturalorder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// Parents before their sub-folders, and siblings in the order a file manager shows them.
bool folderBefore(const QCollator &collator, const TreeFolder &a, const TreeFolder &b)
{
    const QStringList aNames = a.relativePath.split(u'/', Qt::SkipEmptyParts);
    const QStringList bNames = b.relativePath.split(u'/', Qt::SkipEmptyParts);
    // Compared name by name, not as one string, so that "Day 2/sub" is placed by "Day 2" first and
    // stays ahead of "Day 10".
    for (qsizetype i = 0; i < std::min(aNames.size(), bNames.size()); ++i)
        if (const int order = collator.compare(aNames.at(i), bNames.at(i)); order != 0)
            return order < 0;
    // All shared names are equal, so the shorter path is the parent. The root has no names and
    // comes first.
    return aNames.size() < bNames.size();
}

} // namespace

TreeScan scanTree(const QString &root, const QString &extensionsText,
    std::shared_ptr<const std::atomic_bool> stop)
{
    TreeScan scan;
    QString rootFolder = root;
    while (rootFolder.size() > 1 && rootFolder.endsWith(u'/'))
        rootFolder.chop(1);
    if (!rootFolder.endsWith(u'/'))
        rootFolder += u'/';

    ScanRequest request;
    request.folder = rootFolder;
    request.filter = scanFilterFor(extensionsText);
    request.includeSubFolders = true;
    FolderWalker walker(request, stop);
    QHash<QString, qsizetype> folderIndex;
    QObject::connect(&walker, &FolderWalker::entriesFound, [&](const QStringList &entries) {
        for (const QString &entry : entries) {
            // The slash is kept, so the folder starts with rootFolder as written: "/p/a/x.jpg"
            // under "/p/" gives "/p/a/" and the relative path "a".
            const QString folder = entry.left(entry.lastIndexOf(u'/') + 1);
            auto found = folderIndex.constFind(folder);
            if (found == folderIndex.constEnd()) {
                TreeFolder added;
                added.path = folder;
                added.relativePath = folder.mid(rootFolder.size());
                if (added.relativePath.endsWith(u'/'))
                    added.relativePath.chop(1);
                scan.folders.append(added);
                found = folderIndex.insert(folder, scan.folders.size() - 1);
            }
            scan.folders[*found].files.append(entry);
        }
    });
    QObject::connect(&walker, &FolderWalker::undecodableNamesSkipped,
        [&](const QStringList &paths) { scan.undecodableNames += paths; });
    walker.run();
    scan.leftOut = walker.leftOut();
    scan.stopped = stop && stop->load();

    const QCollator collator = naturalCollator();
    std::stable_sort(scan.folders.begin(), scan.folders.end(),
        [&](const TreeFolder &a, const TreeFolder &b) { return folderBefore(collator, a, b); });
    // A link may lead anywhere; what lies outside the root is said, as the user may not expect it.
    const QString canonicalRoot = QFileInfo(rootFolder).canonicalFilePath() + u'/';
    for (const TreeFolder &folder : scan.folders) {
        // Links are resolved on both sides. The closing slash keeps /pics2 from passing for a
        // folder inside /pics.
        const QString canonical = QFileInfo(folder.path).canonicalFilePath() + u'/';
        if (!canonical.startsWith(canonicalRoot))
            scan.outsideRoot.append(folder.path);
    }
    return scan;
}
