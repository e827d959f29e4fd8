#pragma once

#include "app/desktop.h"
#include "engine/buildcontroller.h"
#include "output/previewpane.h"
#include "output/sheetsave.h"

#include <QColor>
#include <QMainWindow>

#include <memory>

class ColorSwatch;
class FileListCommands;
class FolderScanner;
class ClipboardWatcher;
class HintTracker;
class LedLamp;
class NumberBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;

// "Vistrel v<major>.<minor>" from the version compiled in; 65535 for a part that is missing.
QString versionCaption();

// The main window: every control of the workflow, their rules and the small handlers that
// fill fields from dialogs. The operations behind the buttons live in their own folders.
class MainWindow : public QMainWindow, private BuildControllerHost, private PreviewHost, private SaveHost
{
    Q_OBJECT
public:
    // arguments as the program got them, the program's own path first. desktop may be a fake;
    // without one the desktop's own dialogs are used.
    explicit MainWindow(const QStringList &arguments, std::unique_ptr<Desktop> desktop = nullptr,
        QWidget *parent = nullptr);
    ~MainWindow() override;

    bool building() const { return m_building; }
    PreviewPane *preview() const { return m_preview; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createSettingsArea();
    QWidget *createBottomBar();
    void connectHandlers();
    // Runs a handler; an error it raises is shown and the window keeps its state.
    void run(void (MainWindow::*handler)());

    void startUp(const QStringList &arguments);
    void showHint(const QString &longPart);
    void chooseSourceFolder();
    void chooseDestinationFolder();
    void chooseDefaultImage();
    void chooseBackgroundImage();
    void chooseBackgroundColor();
    void chooseHeaderFont();
    void headerFromSourceFolder();
    void openSourceFolder();
    void openDestinationFolder();
    void backgroundImageToggled();
    void fullSizePopupToggled();
    void copyFilesToggled();
    void startOrStop();
    void saveSheet();
    void browseLastPage();
    void scanSourceFolder();
    void toggleFileManagerEntry();
    void toggleClipboardWatching();
    void openReadmeFile();
    void showListedPicture();
    void addCopiedFiles();
    void setBuilding(bool building);
    void buildCallReturned(bool buildWasRunning);
    // Entries found while a build runs wait here and join the list when it has returned.
    void appendEntries(const QStringList &paths);

    SheetOptions sheetOptions() const;

    // BuildControllerHost
    BuildInputs buildInputs() const override;
    QString caption() const override;
    void setCaption(const QString &caption) override;
    void setStopRequested(bool requested) override { m_stopRequested = requested; }
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void showMessage(const QString &text) override;
    void setStatus(const QString &text) override;
    void stepProgress() override;
    void processEvents() override;
    bool stopRequested() const override { return m_stopRequested; }
    CellOptions cellOptions() const override;
    int fileCount() const override;
    QString footerFolder() const override;
    int footerSides() const override;
    void sheetFinished(const QImage &sheet) override;

    // PreviewHost
    QString chooseSavePath(const QString &filter) override;
    int quality() const override;
    void openWithShell(const QString &path) override;
    void showError(const QString &text) override;

    // SaveHost
    bool hasSheet() const override;
    QImage sheet() const override;
    QString jpegFilter() const override;
    std::optional<QString> runSaveDialog(
        const QString &filter, const QString &initialFolder, const QString &defaultSuffix) override;
    bool mapPage() const override;
    bool openPageAfterSave() const override;
    bool copyFiles() const override;
    QString destinationFolder() const override;
    QString sourceFolder() const override;
    const MapAreas &mapAreas() const override;
    void mapPageWritten(const QString &pagePath) override;

    class ScanAdapter;

    std::unique_ptr<Desktop> m_desktop;
    HintTracker *m_hints = nullptr;
    bool m_stopRequested = false; // AbortRequested
    bool m_building = false; // a composeSheet call has not returned yet
    std::unique_ptr<BuildController> m_run;
    std::unique_ptr<ScanAdapter> m_scanHost;
    std::unique_ptr<FolderScanner> m_scanner; // ends before its host and the list go
    bool m_closeAfterBuild = false;
    QColor m_lastConfirmedColor = Qt::black;
    QStringList m_heldEntries;
    FileListCommands *m_listCommands = nullptr;
    ClipboardWatcher *m_clipboardWatcher = nullptr;

    QLineEdit *m_folder = nullptr;
    QLineEdit *m_extensions = nullptr;
    QCheckBox *m_subs = nullptr;
    QPushButton *m_selFilesBtn = nullptr;
    QLineEdit *m_defaultPic = nullptr;
    NumberBox *m_iWidth = nullptr;
    NumberBox *m_iCols = nullptr;
    NumberBox *m_space = nullptr;
    NumberBox *m_sides = nullptr;
    QCheckBox *m_useBack = nullptr;
    QLineEdit *m_backPic = nullptr;
    ColorSwatch *m_backColor = nullptr;
    NumberBox *m_quality = nullptr;
    QCheckBox *m_autoDisplay = nullptr;
    NumberBox *m_popWidth = nullptr;
    NumberBox *m_popHeight = nullptr;
    QLineEdit *m_header = nullptr;
    QCheckBox *m_copyFiles = nullptr;
    QCheckBox *m_doResize = nullptr;
    NumberBox *m_imageSize = nullptr;
    QLabel *m_destLabel = nullptr;
    QLineEdit *m_saveFolder = nullptr;
    QPushButton *m_destBtn = nullptr;
    QPushButton *m_goBtn = nullptr;
    QCheckBox *m_browser = nullptr;
    QCheckBox *m_addNumbers = nullptr;
    QCheckBox *m_saveMap = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QLabel *m_fileCount = nullptr;
    QProgressBar *m_progress = nullptr;
    QListWidget *m_files = nullptr;
    QLabel *m_fontLabel = nullptr;
    LedLamp *m_contextLamp = nullptr;
    LedLamp *m_clipboardLamp = nullptr;
    QSplitter *m_splitter = nullptr;
    PreviewPane *m_preview = nullptr;
    QStatusBar *m_bottom = nullptr;
};
