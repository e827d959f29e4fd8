#pragma once

// The four small adapters that put the window's parts behind the interfaces of the commands
// they run: GO, the preview's buttons, SAVE and "Add files". They share one file, against the
// one-class rule, because each only translates calls and none decides anything.

#include "app/previewpane.h"
#include "collect/folderscanner.h"
#include "engine/buildcontroller.h"
#include "engine/sheetassembler.h"
#include "output/sheetsave.h"

#include <functional>

class Desktop;
class FileListPanel;
class QStatusBar;
class SettingsPanel;

// The map areas of the window's last sheet, or none before the first build.
const MapAreas &sheetMapAreas(const BuildController *controller);

class PreviewAdapter : public PreviewHost
{
public:
    PreviewAdapter(QWidget &window, Desktop &desktop, const SettingsPanel &settings,
        const FileListPanel &files);
    void setController(const BuildController *controller) { m_controller = controller; }
    QString chooseSavePath(const QString &filter) override;
    int quality() const override;
    void openWithShell(const QString &path) override;
    void showError(const QString &text) override;
    QList<ProtectedFile> protectedFiles() const override;

private:
    QWidget &m_window;
    Desktop &m_desktop;
    const SettingsPanel &m_settings;
    const FileListPanel &m_files;
    const BuildController *m_controller = nullptr;
};

// The files of the window's build that no save may replace: the listed pictures, the default
// image, the background picture in use and the files the last sheet links to.
QList<ProtectedFile> windowProtectedFiles(
    const SettingsPanel &settings, const FileListPanel &files, const MapAreas &areas);

// The parts GO and SAVE read and report to.
struct BuildParts
{
    QWidget &window;
    Desktop &desktop;
    SettingsPanel &settings;
    FileListPanel &files;
    PreviewPane &preview;
    QStatusBar &statusBar;
};

class BuildAdapter : public BuildControllerHost
{
public:
    // stateChanged runs after the GO button shows the new state.
    BuildAdapter(const BuildParts &parts, std::function<void(BuildState)> stateChanged);
    void setController(const BuildController *controller) { m_controller = controller; }

    BuildInputs buildInputs() const override;
    void buildStateChanged(BuildState state) override;
    void buildFailed(const QString &text) override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void showMessage(const QString &text) override;
    void setStatus(const QString &text) override;
    void stepProgress() override;
    void sheetStarted(int sheetIndex, QSize size) override;
    void sheetRows(const QImage &rows, int rowCount) override;
    void sheetFinished(int sheetIndex, bool last) override;

    // What a build reads at every cell; updateLive runs whenever the controls or the list
    // change.
    const LiveBuildValues &live() const { return m_live; }
    void updateLive();

private:
    BuildParts m_parts;
    std::function<void(BuildState)> m_stateChanged;
    LiveBuildValues m_live;
    SheetAssembler m_assembler;
    KeptSheets m_series; // the sheets of a series so far, shown once the last arrives
    const BuildController *m_controller = nullptr;
};

class SaveAdapter : public SaveHost
{
public:
    explicit SaveAdapter(const BuildParts &parts);
    void setController(const BuildController *controller) { m_controller = controller; }

    bool hasSheet() const override;
    QImage sheet() const override;
    int sheetCount() const override;
    QImage seriesSheet(int index) const override;
    QString sheetFilter() const override;
    std::optional<QString> runSaveDialog(
        const QString &filter, const QString &initialFolder, const QString &defaultSuffix) override;
    SaveSettings saveSettings() const override;
    const MapAreas &mapAreas() const override;
    const PictureIdentities &pictures() const override;
    QList<ProtectedFile> protectedFiles() const override;
    bool composePaperCells(SheetWriter &writer) override;
    void mapPageWritten(const QString &pagePath) override;
    void openWithShell(const QString &path) override;

private:
    BuildParts m_parts;
    const BuildController *m_controller = nullptr;
};

class ScanAdapter : public ScanHost
{
public:
    ScanAdapter(SettingsPanel &settings, FileListPanel &files);

    QString folderText() const override;
    QString extensionsText() const override;
    bool includeSubFolders() const override;
    int fileCount() const override;
    void showMessage(const QString &text) override;
    void setCountText(const QString &text) override;
    void setCaption(const QString &text) override;
    void saveAndSetBusyPointer() override;
    void restorePointer() override;

private:
    SettingsPanel &m_settings;
    FileListPanel &m_files;
};
