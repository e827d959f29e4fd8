/*
 * Judges from the files on disk whether a folder's sheets can stay, and gives the top page its
 * summary without building them again. Both summary functions go through readSeries, which
 * collects the manifests of one series and gives up at the first file that does not fit.
 * upToDateSummary takes the series' length from the present pictures and compares digest and
 * pictures; writtenSummary takes it from the first sheet and accepts what was built. The digest to
 * compare with is the caller's to pass in, made by folderOptionsDigest for the same plan, index
 * and options.
 */
#include "archive/treeuptodate.h"

#include "output/sheetwriter.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Raised when what goes into the digest changes meaning, so older sheets are built again.
constexpr qint32 DigestVersion = 1;

SheetFiles folderFiles(const FolderPlan &folder, const TreeBuildOptions &options)
{
    SheetFiles files;
    files.imagePath = folder.sheetPath;
    files.quality = options.quality;
    files.mapPage = options.mapPage;
    files.pageStyle = options.pageStyle;
    return files;
}

// Cuts the prefix by length alone, so path must lie under folder.outputFolder: with /out/a/ and
// the output path a, /out/a/a-preview.jpg becomes a/a-preview.jpg.
QString relativeToOutput(const FolderPlan &folder, const QString &path)
{
    const QString inFolder = path.mid(folder.outputFolder.size());
    return folder.outputRelative.isEmpty() ? inFolder : folder.outputRelative + u'/' + inFolder;
}

// What a folder's written sheets say of it.
struct WrittenSeries
{
    int sheets = 0;
    QList<ManifestPicture> pictures;
    QDateTime earliestCapture; // the last sheet's, so the whole series'
    QDateTime latestCapture;
    QSize previewSize;
};

// The manifests of a series of sheets as the plan names them, read back; nothing when one of
// its files is missing, a sheet carries no manifest, or (given optionsDigest) one of another.
std::optional<WrittenSeries> readSeries(const FolderPlan &folder, const TreeBuildOptions &options,
    int sheets, const QByteArray *optionsDigest)
{
    // The count may come from a manifest on disk, so it is checked before a writer is made with
    // it.
    if (sheets < 1)
        return std::nullopt;
    // The writer is only asked for its targets, so no second rule for file names is kept here.
    const SheetWriter writer(folderFiles(folder, options), sheets);
    WrittenSeries written;
    written.sheets = sheets;
    for (const SheetFileTarget &target : writer.targets()) {
        if (!QFileInfo(target.path).isFile())
            return std::nullopt;
        if (target.kind != SheetFileTarget::Kind::Sheet)
            continue;
        QFile file(target.path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const std::optional<SheetManifest> manifest = readManifest(file.readAll(), nullptr);
        // sheetIndex counts from 0 and the manifest from 1. Comparing sheetCount turns away a
        // sheet left from a series of another length, say one marked 2 of 4 where 3 are expected.
        if (!manifest || (optionsDigest && manifest->optionsDigest != *optionsDigest)
            || manifest->sheet != target.sheetIndex + 1 || manifest->sheetCount != sheets)
            return std::nullopt;
        written.pictures += manifest->pictures;
        // Overwritten by each sheet, so the last one's times remain.
        written.earliestCapture = manifest->earliestCapture;
        written.latestCapture = manifest->latestCapture;
    }
    // A preview that is absent or unreadable gives an invalid size, and the series then counts as
    // not written.
    written.previewSize = QImageReader(folder.previewPath).size();
    if (!written.previewSize.isValid())
        return std::nullopt;
    return written;
}

FolderSummary summaryOf(const FolderPlan &folder, const WrittenSeries &written)
{
    FolderSummary summary;
    summary.relativePath = folder.relativePath;
    summary.displayName = folder.displayName;
    summary.pictures = int(written.pictures.size());
    // As the build gives them, in local time, so the top page says the same.
    summary.earliest = written.earliestCapture.toLocalTime();
    summary.latest = written.latestCapture.toLocalTime();
    summary.pagePath = folderPagePath(folder);
    summary.previewPath = relativeToOutput(folder, folder.previewPath);
    summary.previewSize = written.previewSize;
    summary.sheets = written.sheets;
    return summary;
}

} // namespace

QByteArray folderOptionsDigest(
    const TreePlan &plan, qsizetype index, const TreeBuildOptions &options)
{
    const FolderPlan &folder = plan.folders.at(index);
    const SheetOptions &sheet = options.sheet;
    const CellOptions &cell = options.cell;
    // The links depend on the folder's neighbours, so plan must be the whole plan and not one
    // shard's folders; otherwise the digest would differ between runs.
    const TreeLinks links = treeLinksFor(plan, index);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The fixed stream version and the qint32 casts keep the bytes the same under a later Qt
        // or another integer width. The order of the fields is part of the digest: moving one
        // makes every older sheet count as outdated.
        stream.setVersion(QDataStream::Qt_6_0);
        stream << DigestVersion << qint32(sheet.width) << qint32(sheet.columns)
               << qint32(sheet.sides) << qint32(sheet.spacing) << sheet.header
               << sheet.headerFont.toString() << sheet.headerColor.name(QColor::HexArgb)
               << sheet.useBackgroundImage << sheet.backgroundImage
               << sheet.backgroundColor.name(QColor::HexArgb) << sheet.windowFont.toString()
               << sheet.windowTextColor.name(QColor::HexArgb) << qint32(sheet.orientation)
               << qint32(sheet.captions) << sheet.captionTemplate << qint32(sheet.fit)
               << qint32(sheet.numberStyle) << qint32(sheet.perSheet) << qint32(sheet.unreadable)
               << sheet.draft;
        stream << cell.numbers << cell.copyFiles << folder.copyFolder << cell.resizeCopies
               << qint32(cell.copySize) << cell.fullSizePopup << qint32(cell.popupWidth)
               << qint32(cell.popupHeight);
        stream << qint32(options.pageStyle) << options.mapPage << qint32(options.quality)
               << qint32(options.previewWidth) << options.defaultImage;
        // These paths are absolute for the outputs, so a moved output folder is built again.
        stream << folder.sourcePath << folder.sheetPath << folder.previewPath;
        stream << links.index << links.previous << links.next << links.previousName
               << links.nextName;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<FolderSummary> upToDateSummary(const TreePlan &plan, qsizetype index,
    const TreeBuildOptions &options, const QByteArray &optionsDigest)
{
    const FolderPlan &folder = plan.folders.at(index);
    const QStringList &pictures = folder.files;
    if (pictures.isEmpty())
        return std::nullopt;
    const SheetSeries series = sheetSeries(options.sheet, int(pictures.size()));
    const std::optional<WrittenSeries> written =
        readSeries(folder, options, series.sheets, &optionsDigest);
    // The equal counts also keep written->pictures.at(i) below within range.
    if (!written || written->pictures.size() != pictures.size())
        return std::nullopt;
    const QDir sheetFolder(QFileInfo(folder.sheetPath).absolutePath());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QFileInfo info(pictures.at(i));
        const ManifestPicture &picture = written->pictures.at(i);
        // Numbers run on through the series: with 20 pictures on a sheet, the second sheet starts
        // at 21. Paths are compared relative to the sheet's folder, as the manifest holds them. A
        // picture deleted since the scan fails isFile, and a new modification time alone is enough
        // for a rebuild.
        if (picture.number != i + 1
            || picture.path != sheetFolder.relativeFilePath(info.absoluteFilePath())
            || !info.isFile() || picture.size != info.size()
            || picture.modified != info.lastModified().toUTC())
            return std::nullopt;
    }
    return summaryOf(folder, *written);
}

std::optional<FolderSummary> writtenSummary(
    const TreePlan &plan, qsizetype index, const TreeBuildOptions &options)
{
    const FolderPlan &folder = plan.folders.at(index);
    QFile file(folder.sheetPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<SheetManifest> first = readManifest(file.readAll(), nullptr);
    if (!first || first->sheet != 1)
        return std::nullopt;
    // Without a digest, sheets built with other options are accepted, but they must still agree on
    // the count the first one gave. The first sheet is read a second time here.
    const std::optional<WrittenSeries> written =
        readSeries(folder, options, first->sheetCount, nullptr);
    if (!written || written->pictures.isEmpty())
        return std::nullopt;
    return summaryOf(folder, *written);
}
