/*
 * Carries calls between the commands and the window's widgets: choices come from the settings
 * panel and the file list, results go to the preview, the progress bar, the status bar and the
 * message box. Build inputs and save settings are read afresh at each call, while the values a
 * running build looks at are a copy that changes only in updateLive. The build, save and preview
 * adapters get their controller through setController after construction, and until then they
 * answer with empty results. A sheet arrives as start, rows and finish, in that order, and one
 * assembler serves the sheets one after another.
 */
#include "app/windowhosts.h"

#include "app/desktop.h"
#include "app/filelistpanel.h"
#include "app/paperpdfsave.h"
#include "app/pictureview.h"
#include "app/settingspanel.h"
#include "app/usermessage.h"
#include "picture/picturefilters.h"
#include "settings/buildsettings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <utility>

// Each entry pairs a path with the words that name its role. A file with two roles, say a listed
// picture that the sheet also links to, is entered twice, since nothing here removes duplicates.
QList<ProtectedFile> windowProtectedFiles(
    const SettingsPanel &settings, const FileListPanel &files, const MapAreas &areas)
{
    QList<ProtectedFile> protectedFiles;
    const QStringList entries = files.entries();
    // The 2 stands for the default image and the background picture: 10 listed pictures and 8
    // areas reserve 20 places. Fewer are used when an optional path is empty.
    protectedFiles.reserve(entries.size() + areas.size() + 2);
    for (const QString &entry : entries)
        protectedFiles.append({ entry, QStringLiteral("a listed picture") });
    if (!settings.defaultImage().isEmpty())
        protectedFiles.append({ settings.defaultImage(), QStringLiteral("the default image") });
    const SheetOptions sheet = settings.sheetOptions();
    if (sheet.useBackgroundImage && !sheet.backgroundImage.isEmpty())
        protectedFiles.append({ sheet.backgroundImage, QStringLiteral("the background picture") });
    // A picture since taken off the list, or the copy the build made of it.
    for (const MapArea &area : areas)
        if (!area.fileName.isEmpty())
            protectedFiles.append(
                { area.fileName, QStringLiteral("a picture the sheet links to") });
    return protectedFiles;
}

const MapAreas &sheetMapAreas(const BuildController *controller)
{
    // The function hands out a reference, so the empty value has to outlive the call; a local one
    // would be gone before the caller read it.
    static const MapAreas none;
    return controller ? controller->result().mapAreas : none;
}

PreviewAdapter::PreviewAdapter(
    QWidget &window, Desktop &desktop, const SettingsPanel &settings, const FileListPanel &files)
    : m_window(window)
    , m_desktop(desktop)
    , m_settings(settings)
    , m_files(files)
{
}

QList<ProtectedFile> PreviewAdapter::protectedFiles() const
{
    // The areas are asked for at each call, so the list follows the controller's current result
    // and not the one at construction.
    return windowProtectedFiles(m_settings, m_files, sheetMapAreas(m_controller));
}

QString PreviewAdapter::chooseSavePath(const QString &filter)
{
    return m_desktop.savePicture(&m_window, filter);
}

int PreviewAdapter::quality() const
{
    return m_settings.quality();
}

void PreviewAdapter::openWithShell(const QString &path)
{
    m_desktop.openWithShell(path);
}

void PreviewAdapter::showError(const QString &text)
{
    showMessageBox(text);
}

BuildAdapter::BuildAdapter(const BuildParts &parts, std::function<void(BuildState)> stateChanged)
    : m_parts(parts)
    , m_stateChanged(std::move(stateChanged))
{
}

namespace {

// What GO reads from the window, and SAVE again for a PDF laid out for paper.
BuildInputs windowBuildInputs(const BuildParts &parts)
{
    BuildInputs inputs;
    inputs.files = parts.files.entries();
    inputs.defaultImage = parts.settings.defaultImage();
    inputs.copyFiles = parts.settings.copyFiles();
    inputs.destinationFolder = parts.settings.destinationFolder();
    inputs.sheet = parts.settings.sheetOptions();
    // Font and text colour come from the window itself and replace whatever the panel's options
    // hold for them, so these two lines must follow the copy of the sheet options.
    inputs.sheet.windowFont = parts.window.font();
    inputs.sheet.windowTextColor = parts.window.palette().color(QPalette::WindowText);
    // The list is sorted by "Sort list"; GO only chooses.
    const PictureSelection selection = pictureSelectionFrom(parts.settings.settings());
    inputs.choices.minimumRating = selection.minimumRating;
    inputs.choices.labels = selection.labels;
    inputs.choices.keywords = selection.keywords;
    inputs.frames = parts.settings.settings().frames;
    // The setting is compared with 0, so a value other than 0 switches accurate frames on.
    inputs.accurateFrames = parts.settings.settings().accurateFrames != 0;
    return inputs;
}

} // namespace

BuildInputs BuildAdapter::buildInputs() const
{
    return windowBuildInputs(m_parts);
}

// Runs in a fixed order: the button's caption, then the status line once a build has ended, then
// the callback. The callback therefore finds both already up to date.
void BuildAdapter::buildStateChanged(BuildState state)
{
    m_parts.settings.goButton()->setText(goButtonCaption(state));
    // Each unreadable picture had its message box; the damaged ones are only counted.
    if ((state == BuildState::Idle || state == BuildState::Failed) && m_controller) {
        // Read only after Idle or Failed, when the result is no longer being added to, and only
        // once a controller is set.
        const QList<PictureProblem> &problems = m_controller->result().problems;
        const auto damaged =
            std::count_if(problems.begin(), problems.end(), [](const PictureProblem &problem) {
                return problem.kind == PictureProblem::Kind::Damaged;
            });
        QStringList parts;
        if (damaged > 0) {
            // What the choices left out stays in view beside it.
            if (const QString &leftOut = m_controller->leftOut(); !leftOut.isEmpty())
                parts.append(leftOut);
            parts.append(damaged == 1
                    ? QStringLiteral("1 picture is damaged and shown as far as it decodes")
                    : QStringLiteral("%1 pictures are damaged and shown as far as they decode")
                          .arg(damaged));
        }
        // Said once, with no box: the build went on without the cache.
        if (const QString &cache = m_controller->result().cacheProblem; !cache.isEmpty())
            parts.append(cache);
        // With nothing to report the status bar keeps its text. Otherwise the parts become one
        // message: two damaged pictures and a cache problem give "2 pictures are damaged and shown
        // as far as they decode; " followed by the cache text.
        if (!parts.isEmpty())
            m_parts.statusBar.showMessage(parts.join(QStringLiteral("; ")));
    }
    m_stateChanged(state);
}

void BuildAdapter::buildFailed(const QString &text)
{
    showMessageBox(text);
}

void BuildAdapter::setProgressMaximum(int maximum)
{
    m_parts.settings.progressBar()->setMaximum(maximum);
}

void BuildAdapter::setProgressPosition(int position)
{
    m_parts.settings.progressBar()->setValue(position);
}

void BuildAdapter::showMessage(const QString &text)
{
    showMessageBox(text);
}

void BuildAdapter::setStatus(const QString &text)
{
    m_parts.statusBar.showMessage(text);
}

void BuildAdapter::stepProgress()
{
    QProgressBar *progress = m_parts.settings.progressBar();
    // A build counts the bar down: 5 becomes 4, and 0 stays 0, because QProgressBar ignores a
    // value below its minimum.
    progress->setValue(qMax(0, progress->value() - 1));
}

// Has to run again after a change of the controls or the list, or live() goes on giving the older
// values.
void BuildAdapter::updateLive()
{
    m_live.cell = m_parts.settings.cellOptions();
    m_live.fileCount = m_parts.files.count();
    m_live.footerFolder = m_parts.settings.sourceFolder();
    m_live.footerSides = m_parts.settings.sides();
}

void BuildAdapter::sheetStarted(int, QSize size)
{
    // The sheet's index is not needed here: the assembler holds one sheet at a time, so each must
    // be finished before the next one starts.
    m_assembler.start(size);
}

void BuildAdapter::sheetRows(const QImage &rows, int rowCount)
{
    m_assembler.add(rows, rowCount);
}

// A lone sheet is index 0 and last at once and goes straight to the preview. For three sheets the
// calls are (0, false), (1, false) and (2, true): the first empties the series, each adds its
// sheet, and the third shows all three.
void BuildAdapter::sheetFinished(int sheetIndex, bool last)
{
    const QImage sheet = m_assembler.take();
    if (sheetIndex == 0 && last) {
        m_parts.preview.showSheet(sheet);
        return;
    }
    // A series is kept out of memory and shown once complete, as a single sheet is.
    if (sheetIndex == 0)
        m_series.clear();
    m_series.append(sheet);
    if (last) {
        // Moves the sheets out and leaves an empty series behind, so the adapter keeps no hold on
        // them once the preview has been given them.
        const KeptSheets series = std::exchange(m_series, KeptSheets());
        m_parts.preview.showSeries(series);
    }
}

SaveAdapter::SaveAdapter(const BuildParts &parts)
    : m_parts(parts)
{
}

bool SaveAdapter::hasSheet() const
{
    return m_parts.preview.hasSheet();
}

QImage SaveAdapter::sheet() const
{
    return m_parts.preview.sheet();
}

int SaveAdapter::sheetCount() const
{
    return m_parts.preview.sheetCount();
}

QImage SaveAdapter::seriesSheet(int index) const
{
    return m_parts.preview.seriesSheet(index);
}

QString SaveAdapter::sheetFilter() const
{
    // Each kind is a description and a pattern parted by '|', as in the PDF entry, and the same
    // sign joins the kinds, with JPEG first.
    return registeredPictureFilter(PictureFamily::Jpeg) + u'|'
        + registeredPictureFilter(PictureFamily::Png) + QStringLiteral("|PDF (*.pdf)|*.pdf");
}

std::optional<QString> SaveAdapter::runSaveDialog(
    const QString &filter, const QString &initialFolder, const QString &)
{
    const QString path = m_parts.desktop.savePicture(&m_parts.window, filter, initialFolder);
    // An empty path becomes nullopt, so the caller tests for a missing value and never receives an
    // empty file name.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

SaveSettings SaveAdapter::saveSettings() const
{
    const SettingsPanel &panel = m_parts.settings;
    // A snapshot: changes made in the panel after this call do not reach a save that already holds
    // its settings.
    SaveSettings settings;
    settings.quality = panel.quality();
    settings.mapPage = panel.mapPage();
    settings.pageStyle = panel.pageStyle();
    settings.paper = panel.paper();
    settings.dotsPerInch = panel.dotsPerInch();
    settings.landscape = panel.landscape();
    settings.gridColumns = panel.gridColumns();
    settings.gridRows = panel.gridRows();
    settings.marginMm = panel.marginMm();
    settings.captionSize = panel.captionSize();
    settings.openPageAfterSave = panel.openPageAfterSave();
    settings.copyFiles = panel.copyFiles();
    settings.destinationFolder = panel.destinationFolder();
    settings.sourceFolder = panel.sourceFolder();
    return settings;
}

const MapAreas &SaveAdapter::mapAreas() const
{
    return sheetMapAreas(m_controller);
}

const PictureIdentities &SaveAdapter::pictures() const
{
    // Static for the same reason as the empty map areas: the caller gets a reference.
    static const PictureIdentities none;
    return m_controller ? m_controller->result().pictures : none;
}

QList<ProtectedFile> SaveAdapter::protectedFiles() const
{
    return windowProtectedFiles(m_parts.settings, m_parts.files, sheetMapAreas(m_controller));
}

bool SaveAdapter::composePaperCells(SheetWriter &writer)
{
    // The cells are composed from the last build's result, so without a controller there is
    // nothing to start from and the answer is false.
    if (!m_controller)
        return false;
    // Filled from the controls at this moment, not from the copy BuildAdapter keeps. The file
    // count is left at its default.
    LiveBuildValues live;
    live.cell = m_parts.settings.cellOptions();
    live.footerFolder = m_parts.settings.sourceFolder();
    live.footerSides = m_parts.settings.sides();
    // The leading :: picks the free function. Without it the name would find this member, which
    // takes only a writer.
    return ::composePaperCells(
        m_parts.window, m_controller->result(), windowBuildInputs(m_parts), live, writer);
}

void SaveAdapter::mapPageWritten(const QString &pagePath)
{
    m_parts.preview.browseButton()->setEnabled(true);
    // The page's path is stored on the button itself, under HintProperty, and each later page
    // replaces it.
    m_parts.preview.browseButton()->setProperty(HintProperty, pagePath);
}

void SaveAdapter::openWithShell(const QString &path)
{
    m_parts.desktop.openWithShell(path);
}

ScanAdapter::ScanAdapter(SettingsPanel &settings, FileListPanel &files)
    : m_settings(settings)
    , m_files(files)
{
}

QString ScanAdapter::folderText() const
{
    return m_settings.sourceFolder();
}

QString ScanAdapter::extensionsText() const
{
    return m_settings.extensions();
}

bool ScanAdapter::includeSubFolders() const
{
    return m_settings.includeSubFolders();
}

int ScanAdapter::fileCount() const
{
    return m_files.count();
}

void ScanAdapter::showMessage(const QString &text)
{
    showMessageBox(text);
}

void ScanAdapter::setCountText(const QString &text)
{
    m_settings.fileCountLabel()->setText(text);
}

void ScanAdapter::setCaption(const QString &text)
{
    m_settings.addFilesButton()->setText(text);
}

void ScanAdapter::saveAndSetBusyPointer()
{
    // Qt keeps override cursors on a stack, so each call here needs one restorePointer, on failure
    // too, or the wait cursor stays.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void ScanAdapter::restorePointer()
{
    QGuiApplication::restoreOverrideCursor();
}
