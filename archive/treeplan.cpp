/*
 * Works out where each folder of a scanned tree writes its sheet, preview and copies. Folders
 * inside the output folder are dropped first; the other paths are cut into segments, and each
 * parent's children are named as one group, since a suffix depends on the siblings and the
 * parent's own files. Naming works down from the root, so a child finds its parent's output path
 * already stored. The last pass joins names and folders, and throws if a path would leave the
 * output folder.
 */
#include "archive/treeplan.h"

#include "platform/naturalorder.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

QString withoutTrailingSeparators(QString folder)
{
    // A lone "/" is kept, while "/a//" becomes "/a".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The files a folder's own sheet writes into its output folder: its sheets, their pages and
// the preview. A sub-folder's output name must not be one of them.
bool isOwnFileName(const QString &ownName, const QString &candidate, const QString &sheetSuffix)
{
    // For Trip and .jpg this matches Trip.jpg, Trip-2.jpg, Trip_index.html and Trip-preview.jpg,
    // but not Trip-x.jpg. Both values go into one arg call, so a "%2" within a folder's name is
    // not filled in.
    const QString pattern = QStringLiteral("^%1(-[0-9]+)?(%2|_index\\.html)$|^%1-preview\\.jpg$")
                                .arg(QRegularExpression::escape(ownName),
                                    QRegularExpression::escape(sheetSuffix));
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption)
        .match(candidate)
        .hasMatch();
}

bool isDeviceName(const QString &name)
{
    // An extension does not free a name: con.txt matches like con, while com10 and console do not.
    static const QRegularExpression devices(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return devices.match(name).hasMatch();
}

} // namespace

QString safeOutputName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool refused = c.unicode() < 0x20 || c.unicode() == 0x7f
            || QStringView(u"<>:\"/\\|?*").contains(c);
        safe += refused ? QChar(u'_') : c;
    }
    // FAT drops trailing dots and spaces, so "a." and "a" would be one folder there.
    qsizetype end = safe.size();
    // The tail is overwritten, not cut, so "a." becomes "a_" and stays apart from "a".
    while (end > 0 && (safe.at(end - 1) == u'.' || safe.at(end - 1) == u' '))
        --end;
    for (qsizetype i = end; i < safe.size(); ++i)
        safe[i] = u'_';
    if (safe.isEmpty() || safe == QStringLiteral(".") || safe == QStringLiteral("..")
        || isDeviceName(safe))
        safe += u'_';
    return safe;
}

QStringList distinctOutputNames(
    const QStringList &names, const std::function<bool(const QString &)> &reserved)
{
    QStringList result;
    QSet<QString> taken; // folded to lower case
    // A suffixed name never takes the place of a sibling's own.
    QSet<QString> wanted;
    for (const QString &name : names)
        wanted.insert(safeOutputName(name).toCaseFolded());
    for (const QString &name : names) {
        const QString safe = safeOutputName(name);
        QString candidate = safe;
        // For "a:", "a?" and "a_ (2)" the results are "a_", "a_ (3)" and "a_ (2)": the second
        // finds "a_" taken and "a_ (2)" wanted by the third. The comparison with safe lets a name
        // have its own place although wanted holds it.
        const auto used = [&](const QString &candidateName) {
            const QString folded = candidateName.toCaseFolded();
            return taken.contains(folded) || reserved(candidateName)
                || (candidateName != safe && wanted.contains(folded));
        };
        for (int number = 2; used(candidate); ++number)
            candidate = QStringLiteral("%1 (%2)").arg(safe).arg(number);
        taken.insert(candidate.toCaseFolded());
        result.append(candidate);
    }
    return result;
}

TreePlan planTree(const QString &root, const TreeScan &scan, const QString &outputFolder,
    const QString &copyFolder, const QString &sheetSuffix)
{
    TreePlan plan;
    plan.root = withoutTrailingSeparators(root);
    plan.outputFolder = withoutTrailingSeparators(QFileInfo(outputFolder).absoluteFilePath());
    // Empty while the output folder does not exist; no folder is dropped then.
    const QString canonicalOutput = QFileInfo(plan.outputFolder).canonicalFilePath();

    // Earlier outputs inside the root are no pictures of the archive.
    QList<TreeFolder> folders;
    for (const TreeFolder &folder : scan.folders) {
        const QString canonical = QFileInfo(folder.path).canonicalFilePath();
        // Links are resolved on both sides, and the added slash keeps /p/out2 when the output is
        // /p/out.
        if (!canonicalOutput.isEmpty()
            && (canonical == canonicalOutput || canonical.startsWith(canonicalOutput + u'/')))
            continue;
        folders.append(folder);
    }

    const QString rootName = safeOutputName(QFileInfo(plan.root).fileName().isEmpty()
            ? QStringLiteral("root")
            : QFileInfo(plan.root).fileName());

    // Every folder on the way to one with pictures has an output name, chosen among its
    // siblings; the scan's order is the index's, parents first.
    QHash<QString, QStringList> children; // parent's relative path -> child names, in order
    QSet<QString> known;
    for (const TreeFolder &folder : folders) {
        // The root's empty path gives no segments, so it adds no child; both hashes below are
        // seeded with it instead.
        const QStringList names = folder.relativePath.split(u'/', Qt::SkipEmptyParts);
        QString parent;
        for (const QString &name : names) {
            const QString path = parent.isEmpty() ? name : parent + u'/' + name;
            // For a/b and a/c, a is entered once under the root even if it holds no pictures
            // itself.
            if (!known.contains(path)) {
                known.insert(path);
                children[parent].append(name);
            }
            parent = path;
        }
    }
    QHash<QString, QString> outputPathOf { { QString(), QString() } };
    QHash<QString, QString> ownNameOf { { QString(), rootName } };
    // Parents are named before their children, as a child's path starts with its parent's.
    QStringList parents { QString() };
    // The list grows while it is walked, hence the index and the copy of parent: append may move
    // the elements.
    for (qsizetype next = 0; next < parents.size(); ++next) {
        const QString parent = parents.at(next);
        const QStringList names = children.value(parent);
        const QString parentOwn = ownNameOf.value(parent);
        const bool top = parent.isEmpty();
        // The parent's files carry its output name, so that is what candidates are held against: a
        // sub-folder Trip.jpg inside Trip becomes "Trip.jpg (2)". index.html is refused only at
        // the top, where the index page lies.
        const QStringList mapped = distinctOutputNames(names, [&](const QString &candidate) {
            return isOwnFileName(parentOwn, candidate, sheetSuffix)
                || (top && candidate.compare(QStringLiteral("index.html"), Qt::CaseInsensitive) == 0);
        });
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString path = top ? names.at(i) : parent + u'/' + names.at(i);
            const QString parentOutput = outputPathOf.value(parent);
            outputPathOf.insert(path, top ? mapped.at(i) : parentOutput + u'/' + mapped.at(i));
            ownNameOf.insert(path, mapped.at(i));
            parents.append(path);
        }
    }

    const QString copyRoot = copyFolder.isEmpty() ? QString() : withoutTrailingSeparators(copyFolder);
    for (const TreeFolder &folder : folders) {
        FolderPlan entry;
        entry.sourcePath = folder.path;
        entry.relativePath = folder.relativePath;
        // The keys are segments joined by single slashes, so relativePath must have that form; a
        // miss would give the empty path, which is the root's.
        entry.outputRelative = outputPathOf.value(folder.relativePath);
        entry.name = ownNameOf.value(folder.relativePath);
        entry.displayName = folder.relativePath.isEmpty()
            ? QFileInfo(plan.root).fileName()
            : folder.relativePath.mid(folder.relativePath.lastIndexOf(u'/') + 1);
        if (entry.displayName.isEmpty())
            entry.displayName = plan.root;
        entry.files = folder.files;
        const QString relativeFolder =
            entry.outputRelative.isEmpty() ? QString() : entry.outputRelative + u'/';
        // cleanPath drops the trailing slash, so the check adds it again; a ".." segment would be
        // folded and make the two differ.
        entry.outputFolder = plan.outputFolder + u'/' + relativeFolder;
        // The names are mapped, but what is written must stay under the output folder whatever
        // a name held.
        if (QDir::cleanPath(entry.outputFolder) + u'/' != entry.outputFolder
            || !entry.outputFolder.startsWith(plan.outputFolder + u'/'))
            throw UserError(QStringLiteral("The folder %1 cannot be given an output folder")
                                .arg(QDir::toNativeSeparators(folder.path)));
        entry.sheetPath = entry.outputFolder + entry.name + sheetSuffix;
        entry.previewPath = entry.outputFolder + entry.name + QStringLiteral("-preview.jpg");
        if (!copyRoot.isEmpty())
            entry.copyFolder = copyRoot + u'/' + relativeFolder;
        plan.folders.append(entry);
    }
    return plan;
}
