#include "output/sheetsave.h"

#include "output/mappage.h"
#include "output/pumpdelay.h"
#include "picture/picture.h"
#include "picture/pictureformats.h"
#include "platform/filewrite.h"

#include <QFileInfo>

namespace {

const QString DefaultSuffix = QStringLiteral("jpg");
constexpr quint32 PauseBeforeWrite = 200; // ms

} // namespace

QByteArray sheetFileBytes(const QString &path, const QImage &sheet, int quality)
{
    const QString extension = extensionOf(path.mid(path.lastIndexOf(u'/') + 1));
    if (extension.compare(QStringLiteral(".png"), Qt::CaseInsensitive) == 0)
        return encodePng(sheet);
    return encodeJpeg(sheet, quality);
}

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return extensionOf(name).isEmpty() ? path + u'.' + suffix : path;
}

void saveSheet(SaveHost &host)
{
    if (!host.hasSheet())
        return;
    const QString initialFolder = host.copyFiles() ? host.destinationFolder() : host.sourceFolder();
    const std::optional<QString> chosen =
        host.runSaveDialog(host.sheetFilter(), initialFolder, DefaultSuffix);
    if (!chosen || chosen->isEmpty())
        return;
    // Not every dialog applies the default suffix itself (desktop portals may not).
    const QString imagePath = withDefaultSuffix(*chosen, DefaultSuffix);

    // The sheet as it was when the dialog closed: commands run during the pause may replace
    // the index view's picture, but the JPEG keeps this copy.
    const QImage sheet = host.sheet();
    const int quality = host.quality();
    pumpDelay(PauseBeforeWrite, [&host] { host.processEvents(); });
    // The sheet and its page replace earlier files together or not at all.
    AtomicFileGroup outputs;
    outputs.add(imagePath, sheetFileBytes(imagePath, sheet, quality));
    if (!host.mapPage()) {
        outputs.commit();
        return;
    }
    // The page describes the index view and program::mapAreas as they are after the pause.
    const QString pagePath = QFileInfo(mapPagePath(imagePath)).absoluteFilePath();
    outputs.add(pagePath,
        indexPageBytes(host.pageStyle(), QFileInfo(imagePath).absoluteFilePath(),
            host.sheet().size(), host.mapAreas()));
    outputs.commit();
    host.mapPageWritten(pagePath);
    if (host.openPageAfterSave())
        host.openWithShell(pagePath);
}
