#include "output/sheetsave.h"

#include "output/mappage.h"
#include "picture/picture.h"
#include "picture/pictureformats.h"
#include "platform/filewrite.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString DefaultSuffix = QStringLiteral("jpg");

// Each sheet is read back, encoded and written to its temporary file in turn, so no more than
// one is in memory.
void saveSeries(SaveHost &host, const QString &imagePath, int quality)
{
    const int count = host.sheetCount();
    AtomicFileGroup outputs;
    QString firstPage;
    for (int index = 0; index < count; ++index) {
        const QString sheetPath = seriesSheetPath(imagePath, index);
        const QImage sheet = host.seriesSheet(index);
        outputs.add(sheetPath, sheetFileBytes(sheetPath, sheet, quality));
        if (!host.mapPage())
            continue;
        const QString pagePath = QFileInfo(mapPagePath(sheetPath)).absoluteFilePath();
        outputs.add(pagePath,
            indexPageBytes(host.pageStyle(), QFileInfo(sheetPath).absoluteFilePath(), sheet.size(),
                host.mapAreas(), SeriesLinks { index, count, sheet.height() }));
        if (index == 0)
            firstPage = pagePath;
    }
    outputs.commit();
    if (firstPage.isEmpty())
        return;
    host.mapPageWritten(firstPage);
    if (host.openPageAfterSave())
        host.openWithShell(firstPage);
}

// Every sheet of the series is read back and embedded in turn; each page links its own areas.
void savePdf(SaveHost &host, const QString &pdfPath, int quality)
{
    SheetPdf pdf(host.paper(), host.dotsPerInch(), quality, QFileInfo(pdfPath).completeBaseName());
    const int count = host.sheetCount();
    for (int index = 0; index < count; ++index) {
        MapAreas areas;
        for (const MapArea &area : host.mapAreas()) {
            if (area.sheet == index)
                areas.append(area);
        }
        pdf.addSheet(host.seriesSheet(index).convertToFormat(QImage::Format_RGB888), areas);
    }
    AtomicFileGroup outputs;
    outputs.add(pdfPath, pdf.finish());
    outputs.commit();
    if (host.openPageAfterSave())
        host.openWithShell(QFileInfo(pdfPath).absoluteFilePath());
}

// Every file the save would write under this name.
QList<SaveTarget> saveTargets(const SaveHost &host, const QString &imagePath)
{
    if (isPdfSheetPath(imagePath))
        return { { imagePath, QStringLiteral("The PDF") } };
    QList<SaveTarget> targets;
    const int count = std::max(host.sheetCount(), 1);
    for (int index = 0; index < count; ++index) {
        const QString sheetPath = seriesSheetPath(imagePath, index);
        targets.append({ sheetPath,
            count == 1 ? QStringLiteral("The sheet")
                       : QStringLiteral("Sheet %1 of the series").arg(index + 1) });
        if (host.mapPage())
            targets.append({ mapPagePath(sheetPath),
                count == 1 ? QStringLiteral("The map page")
                           : QStringLiteral("The map page of sheet %1").arg(index + 1) });
    }
    return targets;
}

bool hasExtension(const QString &path, QLatin1StringView wanted)
{
    const QString extension = extensionOf(path.mid(path.lastIndexOf(u'/') + 1));
    return extension.compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

bool isPdfSheetPath(const QString &path)
{
    return hasExtension(path, QLatin1StringView(".pdf"));
}

bool isPngSheetPath(const QString &path)
{
    return hasExtension(path, QLatin1StringView(".png"));
}

QByteArray sheetFileBytes(const QString &path, const QImage &sheet, int quality)
{
    if (isPngSheetPath(path))
        return encodePng(sheet);
    return encodeJpeg(sheet, quality);
}

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return extensionOf(name).isEmpty() ? path + u'.' + suffix : path;
}

std::optional<SheetToSave> chooseSheetToSave(SaveHost &host)
{
    if (!host.hasSheet())
        return std::nullopt;
    const QString initialFolder = host.copyFiles() ? host.destinationFolder() : host.sourceFolder();
    const std::optional<QString> chosen =
        host.runSaveDialog(host.sheetFilter(), initialFolder, DefaultSuffix);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // Not every dialog applies the default suffix itself (desktop portals may not).
    const QString imagePath = withDefaultSuffix(*chosen, DefaultSuffix);

    // The sheet as it was when the dialog closed: commands run during the pause may replace
    // the index view's picture, but the JPEG keeps this copy.
    return SheetToSave { imagePath, host.sheet(), host.quality() };
}

void writeSheetToSave(SaveHost &host, const SheetToSave &taken)
{
    const QString &imagePath = taken.imagePath;
    const int quality = taken.quality;
    // The dialog replaces files without asking, but never a picture the user owns.
    refuseReplacingProtected(saveTargets(host, imagePath), host.protectedFiles());
    if (isPdfSheetPath(imagePath)) {
        savePdf(host, imagePath, quality);
        return;
    }
    if (host.sheetCount() > 1) {
        saveSeries(host, imagePath, quality);
        return;
    }
    // The sheet and its page replace earlier files together or not at all.
    AtomicFileGroup outputs;
    outputs.add(imagePath, sheetFileBytes(imagePath, taken.sheet, quality));
    if (!host.mapPage()) {
        outputs.commit();
        return;
    }
    // The page describes the index view and the map areas as they are after the pause.
    const QString pagePath = QFileInfo(mapPagePath(imagePath)).absoluteFilePath();
    outputs.add(pagePath,
        indexPageBytes(host.pageStyle(), QFileInfo(imagePath).absoluteFilePath(),
            host.sheet().size(), host.mapAreas()));
    outputs.commit();
    host.mapPageWritten(pagePath);
    if (host.openPageAfterSave())
        host.openWithShell(pagePath);
}
