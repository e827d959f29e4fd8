/*
 * Answers the window's requests for files, folders, colours and fonts with dialogs, and hands
 * paths to the shell helpers. A cancelled dialog comes back as an empty string or as nullopt. The
 * save dialog has a memory: its folder, name and filter live in members and seed the next call,
 * while the other dialogs start from what the caller passes.
 */
#include "app/desktop.h"

#include "app/shellintegration.h"
#include "app/usermessage.h"
#include "picture/picturefilters.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

namespace {

// A name typed without an extension takes the type of the filter chosen: PNG under the PNG
// entry, JPEG under every other.
QString defaultSuffixFor(const QString &nameFilter)
{
    // Tested first, so an entry that lists both "*.png" and "*.jpg" counts as JPEG. The short
    // pattern covers "*.jpg" and "*.jpeg" alike.
    if (nameFilter.contains(QLatin1String("*.jp")))
        return QStringLiteral("jpg");
    if (nameFilter.contains(QLatin1String("*.png")))
        return QStringLiteral("png");
    // An entry with none of these patterns falls back to jpg.
    return nameFilter.contains(QLatin1String("*.pdf")) ? QStringLiteral("pdf")
                                                       : QStringLiteral("jpg");
}

} // namespace

SystemDesktop::SystemDesktop() = default;
SystemDesktop::~SystemDesktop() = default;

QString SystemDesktop::selectFolder(QWidget *parent, const QString &startFolder)
{
    return pickFolder(startFolder, parent);
}

QString SystemDesktop::selectOutputFolder(QWidget *parent, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Save the sheets into"), startFolder);
}

QString SystemDesktop::openPicture(
    QWidget *parent, const QString &filter, const QString &startFolder)
{
    return QFileDialog::getOpenFileName(
        parent, QString(), startFolder, dialogNameFilters(filter).join(QLatin1String(";;")));
}

std::optional<QColor> SystemDesktop::chooseColor(QWidget *parent, const QColor &initial)
{
    const QColor color = QColorDialog::getColor(initial, parent);
    // QColorDialog reports cancelling through an invalid colour.
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

std::optional<QFont> SystemDesktop::chooseFont(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // On cancel getFont still returns a font, the initial one, so only the flag tells the two
    // cases apart.
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

QString SystemDesktop::savePicture(
    QWidget *parent, const QString &filter, const std::optional<QString> &initialFolder)
{
    // Kept even if the dialog is then cancelled, unlike the name and filter, which change only on
    // acceptance.
    if (initialFolder)
        m_saveFolder = *initialFolder;
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = dialogNameFilters(filter);
    dialog.setNameFilters(filters);
    // The index dates from an earlier call, whose filter list may have been longer; the test keeps
    // at() within range.
    if (m_saveFilterIndex < filters.size())
        dialog.selectNameFilter(filters.at(m_saveFilterIndex));
    // filterSelected reports the user's later choices, so the suffix for the filter shown at the
    // start has to be set here.
    dialog.setDefaultSuffix(defaultSuffixFor(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString &chosen) { dialog.setDefaultSuffix(defaultSuffixFor(chosen)); });
    if (!m_saveFolder.isEmpty())
        dialog.setDirectory(m_saveFolder);
    // With a folder set, the proposed name goes there; otherwise it keeps its own folder.
    if (!m_saveName.isEmpty())
        dialog.selectFile(m_saveFolder.isEmpty() ? m_saveName : QFileInfo(m_saveName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    m_saveName = dialog.selectedFiles().constFirst();
    // indexOf gives -1 for a filter it does not find; the maximum turns that into the first entry.
    m_saveFilterIndex = qMax(0, filters.indexOf(dialog.selectedNameFilter()));
    return m_saveName;
}

void SystemDesktop::openWithShell(const QString &path)
{
    openWithDefaultApplication(
        path, [path](const QString &reason) { showMessageBox(nothingOpenedText(path, reason)); });
}
