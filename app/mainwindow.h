#pragma once

#include "app/desktop.h"
#include "engine/sortorder.h"
#include "output/sheetsave.h"
#include "settings/settingsstore.h"

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class BottomBar;
enum class BuildState;
class BuildAdapter;
class BuildController;
class ClipboardWatcher;
class FileListPanel;
class FolderScanner;
class HintTracker;
class ListSorter;
class PreviewAdapter;
class PreviewPane;
class QScrollArea;
class QSplitter;
class QStatusBar;
class SaveAdapter;
class ScanAdapter;
class SettingsPanel;
class WindowTree;

// "Vistrel v<major>.<minor>" from the version compiled in; 65535 for a part that is missing.
QString versionCaption();

// Where a window opens in the available area of its screen when frame surrounds it: its
// size, the wanted one where that fits, and its minimum, each no larger than the area left
// inside the frame, and its frame's top-left corner, centred and never above or left of the
// area.
struct WindowPlacement
{
    QSize size;
    QSize minimum;
    QPoint framePosition;
};
WindowPlacement placeWindow(QSize wanted, QSize minimum, const QRect &available, QMargins frame);

// The main window: puts the settings panel, the file list, the bottom bar and the preview
// together, ties their commands to the operations in their own folders, and keeps the one
// state they share: whether a build is running.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // arguments as the program got them, the program's own path first. desktop may be a fake;
    // without one the desktop's own dialogs are used.
    explicit MainWindow(const QStringList &arguments, std::unique_ptr<Desktop> desktop = nullptr,
        QWidget *parent = nullptr);
    ~MainWindow() override;

    bool building() const;
    PreviewPane *preview() const { return m_preview; }
    // The map areas of the last build, or of the one that runs; none before the first.
    const MapAreas &mapAreas() const;
    const HeaderFont &headerFont() const;

    // The settings file the window reads and writes: found at start-up (settingsFilePath),
    // empty until then.
    const QString &settingsPath() const { return m_settingsPath; }
    void setSettingsPath(const QString &path) { m_settingsPath = path; }
    // The settings file into the controls and the header font, and the controls' sheet
    // parameters back; UserErrors pass through.
    void loadSettings();
    void saveSettings();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createParts();
    void createCommands();
    void connectCommands();
    void startUp(const QStringList &arguments);
    void fitToScreen(QMargins frame);
    void keepPanelWidth();

    void sourceFolderChosen();
    void saveHeaderFont();
    void startOrStop();
    void save();
    void writePendingSave();
    void openMoreDialog();
    // "Sort list": the list in the order the settings choose, its edits and GO refused
    // meanwhile.
    void sortList();
    void listSorted(const QStringList &files, SortKey key);
    void buildStateChanged(BuildState state);
    void addCopiedFiles();

    std::unique_ptr<Desktop> m_desktop;
    QString m_settingsPath;
    bool m_building = false; // shown to the parts: list edits and SAVE wait
    // What SAVE took as its dialog closed, until its pause ends; GO and SAVE wait meanwhile.
    std::optional<SheetToSave> m_pendingSave;
    bool m_closeAfterBuild = false;
    HintTracker *m_hints = nullptr;
    ClipboardWatcher *m_clipboardWatcher = nullptr;
    ListSorter *m_sorter = nullptr;

    SettingsPanel *m_settingsPanel = nullptr;
    FileListPanel *m_fileListPanel = nullptr;
    BottomBar *m_bottomBar = nullptr;
    PreviewPane *m_preview = nullptr;
    QSplitter *m_splitter = nullptr;
    QScrollArea *m_controlScrollArea = nullptr;
    bool m_shown = false;
    QStatusBar *m_statusBar = nullptr;

    std::unique_ptr<PreviewAdapter> m_previewHost;
    std::unique_ptr<BuildAdapter> m_buildHost;
    std::unique_ptr<SaveAdapter> m_saveHost;
    std::unique_ptr<ScanAdapter> m_scanHost;
    std::unique_ptr<BuildController> m_buildController;
    std::unique_ptr<WindowTree> m_tree; // GO and SAVE with "One sheet per folder"
    std::unique_ptr<FolderScanner> m_scanner; // ends before its host and the list go
};
