#include "output/sheetsave.h"

#include "output/mappage.h"
#include "picture/pictureformats.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString DefaultSuffix = QStringLiteral("jpg");

// Every file the save would write, with its role in the message that refuses it.
QList<SaveTarget> saveTargets(const SheetWriter &writer, int sheetCount)
{
    QList<SaveTarget> targets;
    for (const SheetFileTarget &target : writer.targets()) {
        const int number = target.sheetIndex + 1;
        switch (target.kind) {
        case SheetFileTarget::Kind::Pdf:
            targets.append({ target.path, QStringLiteral("The PDF") });
            break;
        case SheetFileTarget::Kind::Sheet:
            targets.append({ target.path,
                sheetCount == 1 ? QStringLiteral("The sheet")
                                : QStringLiteral("Sheet %1 of the series").arg(number) });
            break;
        case SheetFileTarget::Kind::Page:
            targets.append({ target.path,
                sheetCount == 1 ? QStringLiteral("The map page")
                                : QStringLiteral("The map page of sheet %1").arg(number) });
            break;
        case SheetFileTarget::Kind::JsonMap: // the window writes none of these
        case SheetFileTarget::Kind::HidpiSheet:
            break;
        }
    }
    return targets;
}

} // namespace

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return extensionOf(name).isEmpty() ? path + u'.' + suffix : path;
}

std::optional<SheetToSave> chooseSheetToSave(SaveHost &host)
{
    if (!host.hasSheet())
        return std::nullopt;
    const SaveSettings before = host.saveSettings();
    const QString initialFolder = before.copyFiles ? before.destinationFolder : before.sourceFolder;
    const std::optional<QString> chosen =
        host.runSaveDialog(host.sheetFilter(), initialFolder, DefaultSuffix);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // Not every dialog applies the default suffix itself (desktop portals may not).
    const QString imagePath = withDefaultSuffix(*chosen, DefaultSuffix);

    // The sheet as it was when the dialog closed: commands run during the pause may replace
    // the index view's picture, but the JPEG keeps this copy.
    return SheetToSave { imagePath, host.sheet(), host.saveSettings().quality };
}

void writeSheetToSave(SaveHost &host, const SheetToSave &taken)
{
    const QString &imagePath = taken.imagePath;
    const bool pdf = isPdfSheetPath(imagePath);
    const int count = std::max(host.sheetCount(), 1);
    const SaveSettings settings = host.saveSettings();
    SheetFiles files;
    files.imagePath = imagePath;
    files.quality = taken.quality;
    files.mapPage = settings.mapPage && !pdf;
    files.pageStyle = settings.pageStyle;
    files.paper = settings.paper;
    files.dotsPerInch = settings.dotsPerInch;
    files.pdfLayout = settings.pdfLayout;
    files.paperChoice = { settings.landscape, settings.gridColumns, settings.gridRows,
        double(settings.marginMm), double(settings.captionSize) };
    const bool paper = isPaperPdf(files);
    SheetWriter writer(files, paper ? 1 : count);
    // The dialog replaces files without asking, but never a picture the user owns.
    refuseReplacingProtected(saveTargets(writer, count), host.protectedFiles());

    // The pages describe the index view and the map areas as they are after the pause; the
    // sheets of a series are read back one at a time, so no more than one is in memory.
    const MapAreas &areas = host.mapAreas();
    const PictureIdentities &pictures = host.pictures();
    if (paper) {
        if (!host.composePaperCells(writer))
            return; // stopped: nothing is written
    } else if (count == 1 && !pdf)
        writer.addEncodedSheet(host.sheet().size(),
            sheetFileBytes(imagePath, taken.sheet, taken.quality), sheetMapAreas(areas, 0),
            sheetPictures(pictures, 0));
    else
        for (int index = 0; index < count; ++index)
            writer.addSheet(host.seriesSheet(index), sheetMapAreas(areas, index),
                sheetPictures(pictures, index));
    writer.commit(areas);

    if (pdf) {
        if (settings.openPageAfterSave)
            host.openWithShell(QFileInfo(imagePath).absoluteFilePath());
        return;
    }
    if (writer.pagePaths().isEmpty())
        return;
    const QString firstPage = writer.pagePaths().first();
    host.mapPageWritten(firstPage);
    if (settings.openPageAfterSave)
        host.openWithShell(firstPage);
}
