#include "app/mainwindow.h"

#include "app/bottombar.h"
#include "app/filelistpanel.h"
#include "app/hinttracker.h"
#include "app/listsorter.h"
#include "app/moredialog.h"
#include "app/pictureview.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/shellintegration.h"
#include "app/usermessage.h"
#include "app/windowhosts.h"
#include "app/windowtree.h"
#include "collect/clipboardintake.h"
#include "collect/clipboardwatcher.h"
#include "collect/folderscanner.h"
#include "engine/buildcontroller.h"
#include "engine/cellcache.h"
#include "platform/usererror.h"
#include "settings/buildsettings.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

QString versionCaption()
{
#if defined(VISTREL_VERSION_MAJOR) && defined(VISTREL_VERSION_MINOR)
    const int major = VISTREL_VERSION_MAJOR, minor = VISTREL_VERSION_MINOR;
#else
    const int major = 65535, minor = 65535;
#endif
    return QStringLiteral("Vistrel v%1.%2").arg(major).arg(minor);
}

WindowPlacement placeWindow(QSize wanted, QSize minimum, const QRect &available, QMargins frame)
{
    const QSize room = available.size().shrunkBy(frame);
    WindowPlacement placement;
    placement.minimum = minimum.boundedTo(room);
    placement.size = wanted.boundedTo(room).expandedTo(placement.minimum);
    const QRect outer(QPoint(), placement.size.grownBy(frame));
    placement.framePosition = available.center() - outer.center();
    placement.framePosition.rx() = qMax(placement.framePosition.x(), available.left());
    placement.framePosition.ry() = qMax(placement.framePosition.y(), available.top());
    return placement;
}

MainWindow::MainWindow(
    const QStringList &arguments, std::unique_ptr<Desktop> desktop, QWidget *parent)
    : QMainWindow(parent)
    , m_desktop(desktop ? std::move(desktop) : std::make_unique<SystemDesktop>())
{
    QFont windowFont(QStringLiteral("Lucida Sans"));
    windowFont.setPixelSize(SheetParameter::WindowFontPixels);
    setFont(windowFont);
    fitToScreen(QMargins());
    createParts();
    createCommands();
    connectCommands();
    startUp(arguments);
}

MainWindow::~MainWindow() = default;

// The parts are made outside the window and join it through the layouts, as they always
// have: sizes measured while they are made use the application's font, and the tab order
// follows the order in which they join.
void MainWindow::createParts()
{
    auto *controlPanel = new QWidget;
    controlPanel->setObjectName(QStringLiteral("controlPanel"));
    auto *panelLayout = new QVBoxLayout(controlPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    m_settingsPanel = new SettingsPanel(*m_desktop, font());
    panelLayout->addWidget(m_settingsPanel);
    m_bottomBar = new BottomBar;
    m_fileListPanel =
        new FileListPanel(m_settingsPanel->fileCountLabel(), m_bottomBar->fileIndexLabel(),
            { [this] { return m_settingsPanel->extensions(); },
                [this](const QString &folder) { m_scanner->scanFolder(folder); } });
    panelLayout->addWidget(m_fileListPanel, 1);
    panelLayout->addWidget(m_bottomBar);
    // Where the screen is lower than the panel (a small laptop, a large scale), the panel
    // scrolls instead of running off the screen; with room to spare it looks as without.
    m_controlScrollArea = new QScrollArea;
    m_controlScrollArea->setObjectName(QStringLiteral("controlScrollArea"));
    m_controlScrollArea->setFrameShape(QFrame::NoFrame);
    m_controlScrollArea->setWidgetResizable(true);
    // No tab stop of its own; it still scrolls to the control that takes the focus.
    m_controlScrollArea->setFocusPolicy(Qt::NoFocus);
    m_controlScrollArea->setWidget(controlPanel);

    m_previewHost =
        std::make_unique<PreviewAdapter>(*this, *m_desktop, *m_settingsPanel, *m_fileListPanel);
    m_preview = new PreviewPane(*m_previewHost);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setHandleWidth(12);
    m_splitter->setOpaqueResize(true);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_controlScrollArea);
    m_splitter->addWidget(m_preview);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 480, 979 - 480 - 12 });
    setCentralWidget(m_splitter);
    keepPanelWidth();

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    setStatusBar(m_statusBar);
}

void MainWindow::createCommands()
{
    m_clipboardWatcher = new ClipboardWatcher(this);
    m_sorter = new ListSorter(this);
    const BuildParts parts { *this, *m_desktop, *m_settingsPanel, *m_fileListPanel, *m_preview,
        *m_statusBar };
    m_buildHost = std::make_unique<BuildAdapter>(
        parts, [this](BuildState state) { buildStateChanged(state); });
    m_buildController = std::make_unique<BuildController>(*m_buildHost, m_buildHost->live());
    // GO again reads only the pictures added or changed since.
    const auto cache = std::make_shared<CellCache>(defaultCellCacheFolder(), DefaultCellCacheBytes);
    m_buildController->setCellCache(cache);
    m_tree =
        std::make_unique<WindowTree>(parts, cache, [this] { buildStateChanged(BuildState::Idle); });
    m_buildHost->setController(m_buildController.get());
    m_previewHost->setController(m_buildController.get());
    m_saveHost = std::make_unique<SaveAdapter>(parts);
    m_saveHost->setController(m_buildController.get());
    m_scanHost = std::make_unique<ScanAdapter>(*m_settingsPanel, *m_fileListPanel);
    m_scanner = std::make_unique<FolderScanner>(*m_scanHost);
}

void MainWindow::connectCommands()
{
    connect(m_clipboardWatcher, &ClipboardWatcher::clipboardChanged, this,
        [this] { runCommand([this] { addCopiedFiles(); }); });
    connect(m_bottomBar, &BottomBar::clipboardWatchToggled, m_clipboardWatcher,
        &ClipboardWatcher::setActive);
    connect(m_scanner.get(), &FolderScanner::entriesFound, m_fileListPanel, &FileListPanel::append);
    // A build reads these at every cell: a change applies from the next one.
    connect(m_settingsPanel, &SettingsPanel::buildValuesChanged, this,
        [this] { m_buildHost->updateLive(); });
    connect(
        m_fileListPanel, &FileListPanel::countChanged, this, [this] { m_buildHost->updateLive(); });
    connect(
        m_fileListPanel, &FileListPanel::entriesDeleted, m_preview, &PreviewPane::showIndexView);
    connect(m_fileListPanel, &FileListPanel::entryActivated, this, [this](const QString &path) {
        runCommand([this, &path] { m_preview->showListedPicture(path); });
    });
    connect(
        m_settingsPanel, &SettingsPanel::sourceFolderChosen, this, &MainWindow::sourceFolderChosen);
    connect(m_settingsPanel, &SettingsPanel::headerFontChosen, this,
        [this] { runCommand([this] { saveHeaderFont(); }); });
    connect(m_settingsPanel->addFilesButton(), &QPushButton::clicked, this, [this] {
        runCommand([this] {
            // The root of "One sheet per folder".
            const QString folder = m_settingsPanel->sourceFolder();
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                m_tree->setListFolder(folder);
            m_scanner->scanSourceFolder();
        });
    });
    connect(m_settingsPanel->goButton(), &QPushButton::clicked, this,
        [this] { runCommand([this] { startOrStop(); }); });
    connect(m_settingsPanel->saveButton(), &QPushButton::clicked, this,
        [this] { runCommand([this] { save(); }); });
    connect(m_bottomBar->moreButton(), &QPushButton::clicked, this, &MainWindow::openMoreDialog);
    connect(m_fileListPanel, &FileListPanel::sortRequested, this, &MainWindow::sortList);
    connect(m_sorter, &ListSorter::sorted, this, &MainWindow::listSorted);
    connect(m_preview->browseButton(), &QPushButton::clicked, this, [this] {
        runCommand([this] {
            m_desktop->openWithShell(m_preview->browseButton()->property(HintProperty).toString());
        });
    });
}

void MainWindow::startUp(const QStringList &arguments)
{
    try {
        // Qt widgets always draw through an off-screen buffer, so nothing is to be turned on.
        m_hints =
            new HintTracker(this, [this](const QString &text) { m_statusBar->showMessage(text); });
        setWindowTitle(versionCaption());
        m_settingsPath.clear();
        m_settingsPanel->setSourceFolder(commandLineFolder(arguments));
        m_settingsPath = settingsFilePath(QCoreApplication::applicationFilePath());
        loadSettings();
        m_bottomBar->showContextMenuEntryState();
    } catch (const UserError &error) {
        showMessageBox(error.text());
    }
}

// The window opens 979 x 590 and cannot be made smaller than 510 x 590, unless the screen's
// available area is smaller still.
void MainWindow::fitToScreen(QMargins frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 979, 590);
    const WindowPlacement placement =
        placeWindow(QSize(979, 590), QSize(510, 590), available, frame);
    setMinimumSize(placement.minimum);
    resize(placement.size);
    move(placement.framePosition);
    if (m_controlScrollArea)
        keepPanelWidth();
}

// The splitter keeps the panel's full width where the window has room for it, as it did
// before the panel could scroll.
void MainWindow::keepPanelWidth()
{
    m_controlScrollArea->setMinimumWidth(
        qMin(m_controlScrollArea->widget()->minimumSizeHint().width(),
            minimumWidth() - m_splitter->handleWidth()));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The frame is known once the window exists; only a window whose frame runs off the
    // screen is placed again.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (screen && !screen->availableGeometry().contains(QRect(pos(), size().grownBy(frame))))
        fitToScreen(frame);
}

const HeaderFont &MainWindow::headerFont() const
{
    return m_settingsPanel->headerFont();
}

void MainWindow::loadSettings()
{
    m_settingsPanel->setSettings(loadSheetSettings(m_settingsPath, m_settingsPanel->settings()));
    m_settingsPanel->setHeaderFont(loadFont(
        m_settingsPath, HeaderFontSection, m_settingsPanel->headerFont(), screenDpi(screen())));
}

void MainWindow::saveSettings()
{
    saveSheetSettings(m_settingsPath, m_settingsPanel->settings());
}

void MainWindow::saveHeaderFont()
{
    saveFont(m_settingsPath, HeaderFontSection, m_settingsPanel->headerFont(), screenDpi(screen()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_building) {
        // The build ends at its next row; the window closes once it has ended.
        if (m_buildController->state() == BuildState::Building)
            m_buildController->startOrStop();
        if (m_tree->running())
            m_tree->startOrStop();
        m_closeAfterBuild = true;
        event->ignore();
        return;
    }
    // The user chose the name: a save still in its pause is written now, not dropped.
    runCommand([this] { writePendingSave(); });
    if (!m_settingsPath.isEmpty())
        runCommand([this] { saveSettings(); });
    event->accept();
}

void MainWindow::sourceFolderChosen()
{
    m_preview->clearSheet();
    m_statusBar->clearMessage();
    m_preview->browseButton()->setEnabled(false);
}

bool MainWindow::building() const
{
    return m_building;
}

void MainWindow::buildStateChanged(BuildState state)
{
    const bool building =
        (m_buildController && m_buildController->isRunning()) || (m_tree && m_tree->running());
    Q_UNUSED(state);
    if (building == m_building)
        return;
    m_building = building;
    m_hints->setSuspended(building);
    // A page written now would pair the earlier sheet with half-rewritten map entries.
    m_settingsPanel->saveButton()->setEnabled(!building);
    m_fileListPanel->setBuilding(building);
    if (!building && m_closeAfterBuild)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Window-modal and not waited for, like the other dialogs a click opens; OK hands the values
// to the panel, so the settings file and the next GO and SAVE use them.
void MainWindow::openMoreDialog()
{
    const int exampleRow = m_fileListPanel->selectedRow();
    auto *dialog = new MoreDialog(m_settingsPanel->settings(),
        exampleRow < 0 ? QString() : m_fileListPanel->entries().at(exampleRow), exampleRow + 1,
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        m_settingsPanel->setMoreSettings(dialog->applied({}));
        if (dialog->sortRequested())
            sortList();
    });
    dialog->open();
}

// The order needs the files (the date order their metadata), so it is found on worker
// threads; the list takes no edits meanwhile, as during a build, and GO waits.
void MainWindow::sortList()
{
    const PictureSelection selection = pictureSelectionFrom(m_settingsPanel->settings());
    if (selection.sort == SortKey::Given || m_building || m_sorter->sorting())
        return;
    m_fileListPanel->setBuilding(true);
    m_settingsPanel->goButton()->setEnabled(false);
    m_hints->setSuspended(true);
    m_statusBar->showMessage(QStringLiteral("Sorting the list..."));
    m_sorter->sort(m_fileListPanel->entries(), selection.sort, selection.reverse);
}

void MainWindow::listSorted(const QStringList &files, SortKey key)
{
    m_fileListPanel->reorder(files);
    m_fileListPanel->setBuilding(false);
    m_settingsPanel->goButton()->setEnabled(true);
    m_hints->setSuspended(false);
    m_statusBar->showMessage(listSortedText(key));
}

const MapAreas &MainWindow::mapAreas() const
{
    return sheetMapAreas(m_buildController.get());
}

void MainWindow::startOrStop()
{
    // A build started during SAVE's pause would change the map areas its page is about to be
    // written from; GO pressed then is ignored.
    if (m_tree->running() || (!m_pendingSave && m_settingsPanel->settings().tree != 0)) {
        m_tree->startOrStop();
        return;
    }
    if (!m_pendingSave) {
        m_buildHost->updateLive();
        m_buildController->startOrStop();
    }
}

// SAVE takes the sheet as its dialog closes and writes it after a pause in which the window
// repaints and stays responsive. A SAVE pressed during the pause is ignored too, so one group
// is written whole before another can begin.
void MainWindow::save()
{
    if (m_pendingSave)
        return;
    if (m_settingsPanel->settings().tree != 0) {
        m_tree->save();
        return;
    }
    m_pendingSave = chooseSheetToSave(*m_saveHost);
    if (m_pendingSave)
        QTimer::singleShot(
            PauseBeforeWrite, this, [this] { runCommand([this] { writePendingSave(); }); });
}

void MainWindow::writePendingSave()
{
    if (!m_pendingSave)
        return; // written already, as the window closed
    const SheetToSave taken = *std::exchange(m_pendingSave, std::nullopt);
    writeSheetToSave(*m_saveHost, taken);
}

void MainWindow::addCopiedFiles()
{
    QStringList found;
    intakeClipboardFiles(QGuiApplication::clipboard()->mimeData(), m_settingsPanel->extensions(),
        [&found](const QString &path) { found << path; });
    m_fileListPanel->append(found);
    m_fileListPanel->refreshCount();
}
