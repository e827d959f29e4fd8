#include "output/manifestcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <utility>

namespace {

// One listed picture on its way through the check.
struct Listed
{
    qsizetype sheet = 0;
    qsizetype index = 0; // in its sheet's pictures
    QString file; // absolute, clean
    const ManifestPicture *picture = nullptr;
    QString sheetFolder; // what the manifest's paths are relative to
};

bool sameTime(const QDateTime &listed, const QDateTime &onDisk)
{
    // The manifest keeps whole milliseconds; an unknown time is no difference.
    return !listed.isValid() || listed.toMSecsSinceEpoch() == onDisk.toMSecsSinceEpoch();
}

// The present pictures hashed, each compared with its listing.
void compareContents(QList<SheetCheck> &checks, const QList<Listed> &present, const DiskView &disk)
{
    QStringList files;
    files.reserve(present.size());
    for (const Listed &listed : present)
        files.append(listed.file);
    QStringList errors;
    const QList<std::optional<quint64>> hashes = disk.hashes(files, &errors);
    for (qsizetype i = 0; i < present.size(); ++i) {
        PictureCheck &check = checks[present[i].sheet].pictures[present[i].index];
        if (!hashes.value(i)) {
            check.status = PictureStatus::Unreadable;
            check.reason = errors.value(i);
            continue;
        }
        check.hashDiffers = *hashes[i] != present[i].picture->hash;
        if (check.sizeDiffers || check.timeDiffers || check.hashDiffers)
            check.status = PictureStatus::Changed;
    }
}

// Missing pictures found elsewhere under the root by their content. Only files of a missing
// picture's size are hashed, and each found file stands for one picture.
void findMoved(QList<SheetCheck> &checks, const QList<Listed> &missing,
    const QStringList &candidates, const DiskView &disk, QSet<QString> &claimed)
{
    QSet<qint64> sizes;
    for (const Listed &listed : missing)
        sizes.insert(listed.picture->size);
    QStringList sameSize;
    QList<qint64> sameSizeBytes;
    for (const QString &file : candidates) {
        const std::optional<DiskFile> found = disk.file(file);
        if (found && sizes.contains(found->size)) {
            sameSize.append(file);
            sameSizeBytes.append(found->size);
        }
    }
    if (sameSize.isEmpty())
        return;
    QStringList errors;
    const QList<std::optional<quint64>> hashes = disk.hashes(sameSize, &errors);
    // By content, so that thousands of missing pictures on a large drive are matched at once.
    QMultiHash<quint64, qsizetype> byHash;
    for (qsizetype i = sameSize.size() - 1; i >= 0; --i) // values() then runs in listed order
        if (hashes.value(i))
            byHash.insert(*hashes[i], i);
    for (const Listed &listed : missing) {
        for (const qsizetype i : byHash.values(listed.picture->hash)) {
            if (claimed.contains(sameSize[i]) || sameSizeBytes[i] != listed.picture->size)
                continue;
            claimed.insert(sameSize[i]);
            PictureCheck &check = checks[listed.sheet].pictures[listed.index];
            check.status = PictureStatus::Moved;
            check.movedTo = QDir(listed.sheetFolder).relativeFilePath(sameSize[i]);
            break;
        }
    }
}

// The sheet's folder for its manifest's paths; a path of the manifest is taken from there.
QString folderOf(const QString &sheet)
{
    return QDir::cleanPath(QFileInfo(sheet).absolutePath());
}

} // namespace

bool VerifyReport::allMatch() const
{
    return unreadableSheets == 0 && counts.present == counts.pictures && counts.unlisted == 0;
}

QString statusName(PictureStatus status)
{
    switch (status) {
    case PictureStatus::Present:
        return QStringLiteral("present");
    case PictureStatus::Missing:
        return QStringLiteral("missing");
    case PictureStatus::Changed:
        return QStringLiteral("changed");
    case PictureStatus::Moved:
        return QStringLiteral("moved");
    case PictureStatus::Unreadable:
        return QStringLiteral("unreadable");
    case PictureStatus::Refused:
        return QStringLiteral("refused");
    }
    return QString();
}

bool isAcceptablePicturePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part.isEmpty())
            return false;
    return true;
}

VerifyReport verifySheets(
    const QList<SheetInput> &sheets, const QStringList &sheetFiles, const DiskView &disk)
{
    VerifyReport report;
    QList<Listed> present;
    QList<Listed> missing;
    QSet<QString> listedFiles;
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const SheetInput &input = sheets[s];
        SheetCheck sheetCheck;
        sheetCheck.sheet = input.sheet;
        if (!input.manifest) {
            sheetCheck.error = input.error;
            ++report.unreadableSheets;
            report.sheets.append(sheetCheck);
            continue;
        }
        const QDir folder(folderOf(input.sheet));
        const QList<ManifestPicture> &pictures = input.manifest->pictures;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const ManifestPicture &picture = pictures[i];
            PictureCheck check;
            check.number = picture.number;
            check.path = picture.path;
            // Reading what the manifest names is the point of the check; only a path that no
            // sheet of ours would hold is refused, so the manifest cannot point anywhere at all.
            if (!isAcceptablePicturePath(picture.path)) {
                check.status = PictureStatus::Refused;
                check.reason = QStringLiteral("not a relative path");
                sheetCheck.pictures.append(check);
                continue;
            }
            const Listed listed { s, i, QDir::cleanPath(folder.filePath(picture.path)), &picture,
                folder.path() };
            listedFiles.insert(listed.file);
            if (const std::optional<DiskFile> found = disk.file(listed.file)) {
                check.sizeDiffers = found->size != picture.size;
                check.timeDiffers = !sameTime(picture.modified, found->modified);
                present.append(listed);
            } else {
                check.status = PictureStatus::Missing;
                missing.append(listed);
            }
            sheetCheck.pictures.append(check);
        }
        report.sheets.append(sheetCheck);
    }

    compareContents(report.sheets, present, disk);

    const QSet<QString> ownSheets(sheetFiles.cbegin(), sheetFiles.cend());
    QStringList candidates;
    // With no manifest read, every picture under the root would be "not on any sheet": that
    // says nothing the unread sheets' messages do not.
    const QStringList underRoot =
        report.unreadableSheets < sheets.size() ? disk.picturesUnderRoot() : QStringList();
    for (const QString &file : underRoot)
        if (!listedFiles.contains(file) && !ownSheets.contains(file))
            candidates.append(file);
    QSet<QString> claimed;
    if (!missing.isEmpty())
        findMoved(report.sheets, missing, candidates, disk, claimed);
    for (const QString &file : std::as_const(candidates))
        if (!claimed.contains(file) && !disk.isOwnSheet(file))
            report.unlisted.append(file);

    VerifyCounts &counts = report.counts;
    for (const SheetCheck &sheet : std::as_const(report.sheets)) {
        for (const PictureCheck &check : sheet.pictures) {
            ++counts.pictures;
            switch (check.status) {
            case PictureStatus::Present:
                ++counts.present;
                break;
            case PictureStatus::Missing:
                ++counts.missing;
                break;
            case PictureStatus::Changed:
                ++counts.changed;
                break;
            case PictureStatus::Moved:
                ++counts.moved;
                break;
            case PictureStatus::Unreadable:
                ++counts.unreadable;
                break;
            case PictureStatus::Refused:
                ++counts.refused;
                break;
            }
        }
    }
    counts.unlisted = int(report.unlisted.size());
    return report;
}
