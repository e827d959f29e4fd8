#include "app/mainwindow.h"

#include "app/colorswatch.h"
#include "app/desktop.h"
#include "app/filedrop.h"
#include "app/filelistcommands.h"
#include "app/globals.h"
#include "app/hinttracker.h"
#include "app/ledlamp.h"
#include "app/numberbox.h"
#include "app/settingsstore.h"
#include "app/shellintegration.h"
#include "app/usermessage.h"
#include "collect/clipboardintake.h"
#include "collect/clipboardwatcher.h"
#include "collect/folderscanner.h"
#include "picture/picturefilters.h"
#include "output/pictureview.h"
#include "picture/pictureformats.h"
#include "platform/usererror.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace {

void setHint(QWidget *widget, const QString &hint)
{
    widget->setProperty(HintProperty, hint);
}

} // namespace

// What "Add files" reads and sets in the window.
class MainWindow::ScanAdapter : public ScanHost
{
public:
    explicit ScanAdapter(MainWindow &window)
        : m_window(window)
    {
    }
    QString folderText() const override { return m_window.m_folder->text(); }
    QString extensionsText() const override { return m_window.m_extensions->text(); }
    bool includeSubFolders() const override { return m_window.m_subs->isChecked(); }
    int fileCount() const override { return m_window.m_files->count(); }
    void showMessage(const QString &text) override { showMessageBox(text); }
    void setCountText(const QString &text) override { m_window.m_fileCount->setText(text); }
    void setCaption(const QString &text) override { m_window.m_selFilesBtn->setText(text); }
    void saveAndSetBusyPointer() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void restorePointer() override { QGuiApplication::restoreOverrideCursor(); }

private:
    MainWindow &m_window;
};

QString versionCaption()
{
#if defined(VISTREL_VERSION_MAJOR) && defined(VISTREL_VERSION_MINOR)
    const int major = VISTREL_VERSION_MAJOR, minor = VISTREL_VERSION_MINOR;
#else
    const int major = 65535, minor = 65535;
#endif
    return QStringLiteral("Vistrel v%1.%2").arg(major).arg(minor);
}

MainWindow::MainWindow(const QStringList &arguments, std::unique_ptr<Desktop> desktop, QWidget *parent)
    : QMainWindow(parent)
    , m_desktop(desktop ? std::move(desktop) : std::make_unique<SystemDesktop>())
{
    QFont font(QStringLiteral("Lucida Sans"));
    font.setPixelSize(13);
    setFont(font);
    resize(979, 590);
    setMinimumSize(510, 590);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    createControls();
    m_clipboardWatcher = new ClipboardWatcher(this);
    connect(m_clipboardWatcher, &ClipboardWatcher::clipboardChanged, this, [this] { run(&MainWindow::addCopiedFiles); });
    m_listCommands = new FileListCommands(
        m_files, m_fileCount, findChild<QLabel *>(QStringLiteral("TntLabel16")));
    m_listCommands->showIndexView = [this] { m_preview->showIndexView(); };
    m_run =
        std::make_unique<BuildController>(static_cast<BuildControllerHost &>(*this), program::mapAreas, program::defaultImagePath);
    m_scanHost = std::make_unique<ScanAdapter>(*this);
    m_scanner = std::make_unique<FolderScanner>(*m_scanHost);
    connect(m_scanner.get(), &FolderScanner::entriesFound, this, &MainWindow::appendEntries);
    new FileDrop(m_files->viewport(),
        { [this] { return m_building; }, [this] { return m_extensions->text(); },
            [this](const QStringList &paths) {
                appendEntries(paths);
                m_listCommands->refreshCount();
            },
            [this](const QString &folder) { m_scanner->scanFolder(folder); } });
    connectHandlers();
    startUp(arguments);
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("TntPanel1"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(createSettingsArea());
    m_files = new QListWidget(panel);
    m_files->setObjectName(QStringLiteral("files"));
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHint(m_files, QStringLiteral("Double click a file to open in viewer"));
    panelLayout->addWidget(m_files, 1);
    panelLayout->addWidget(createBottomBar());

    m_preview = new PreviewPane(*this);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(12);
    m_splitter->setOpaqueResize(true);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(panel);
    m_splitter->addWidget(m_preview);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({ 480, 979 - 480 - 12 });
    setCentralWidget(m_splitter);

    m_bottom = new QStatusBar(this);
    m_bottom->setObjectName(QStringLiteral("Bottom"));
    m_bottom->setSizeGripEnabled(false);
    setStatusBar(m_bottom);

    m_fontLabel = new QLabel(this);
    m_fontLabel->setObjectName(QStringLiteral("Fontlabel"));
    QFont headerFont(QStringLiteral("Lucida Sans"));
    headerFont.setPixelSize(24);
    m_fontLabel->setFont(headerFont);
    m_fontLabel->hide();
}

QWidget *MainWindow::createSettingsArea()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("TntPanel2"));
    area->setFixedHeight(366);
    area->setMinimumWidth(478);
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(6, 6, 6, 4);
    grid->setVerticalSpacing(4);

    const auto lineEdit = [area](const char *name, const QString &hint) {
        auto *edit = new QLineEdit(area);
        edit->setObjectName(QLatin1String(name));
        setHint(edit, hint);
        return edit;
    };
    const auto button = [area](const char *name, const QString &caption) {
        auto *push = new QPushButton(caption, area);
        push->setObjectName(QLatin1String(name));
        if (caption == QLatin1String("::"))
            push->setFixedWidth(28);
        return push;
    };
    const auto checkBox = [area](const char *name, const QString &caption, const QString &hint,
                              bool checked) {
        auto *box = new QCheckBox(caption, area);
        box->setObjectName(QLatin1String(name));
        box->setChecked(checked);
        setHint(box, hint);
        return box;
    };
    const auto number = [area](const char *name, int minimum, int maximum, int value,
                            const QString &hint) {
        auto *box = new NumberBox(minimum, maximum, value, area);
        box->setObjectName(QLatin1String(name));
        setHint(box, hint);
        return box;
    };
    const auto label = [area](const QString &text, QWidget *buddy) {
        auto *caption = new QLabel(text, area);
        caption->setBuddy(buddy);
        return caption;
    };

    // A row of several controls sits in one cell; the grid keeps the labels in one column.
    const auto hbox = [](std::initializer_list<QWidget *> widgets, bool stretch = true) {
        auto *box = new QHBoxLayout;
        box->setSpacing(6);
        for (QWidget *widget : widgets) {
            if (widget)
                box->addWidget(widget);
            else
                box->addStretch();
        }
        if (stretch)
            box->addStretch();
        return box;
    };

    int row = 0;
    m_folder = lineEdit("Folder", QStringLiteral("Select the source folder"));
    grid->addWidget(label(tr("Source folder"), m_folder), row, 0);
    grid->addWidget(m_folder, row, 1);
    grid->addWidget(button("TntButton1", QStringLiteral("::")), row, 2);

    ++row;
    m_extensions = lineEdit("Extensions", QStringLiteral("Extensions to select.  Use * for all"));
    m_extensions->setText(QStringLiteral(".jpg.jpeg"));
    m_subs = checkBox("Subs", tr("Include sub-folders"), QString(), false);
    m_selFilesBtn = button("SelFilesBtn", tr("Add files"));
    m_selFilesBtn->setMinimumWidth(90);
    grid->addWidget(label(tr("Extensions"), m_extensions), row, 0);
    auto *extensionsRow = hbox({ m_extensions, m_subs, m_selFilesBtn }, false);
    extensionsRow->setStretch(0, 1);
    grid->addLayout(extensionsRow, row, 1, 1, 2);

    ++row;
    m_defaultPic = lineEdit("DefaultPic",
        QStringLiteral(
            "You must select a default image that will be used if an image fails to load"));
    grid->addWidget(label(tr("Default image"), m_defaultPic), row, 0);
    grid->addWidget(m_defaultPic, row, 1);
    grid->addWidget(button("TntButton3", QStringLiteral("::")), row, 2);

    ++row;
    m_iWidth = number("iWidth", 100, 5000, 1500, QStringLiteral("Main image width"));
    m_iCols = number("iCols", 1, 25, 8, QStringLiteral("Number of columns in image"));
    m_space = number("Space", 1, 20, 10, QStringLiteral("Spacer between thumbnail images"));
    m_sides = number("Sides", 1, 500, 200, QStringLiteral("Border space both sides of thumbnails"));
    grid->addWidget(label(tr("Image width"), m_iWidth), row, 0);
    grid->addLayout(hbox({ m_iWidth, nullptr, label(tr("Cols"), m_iCols), m_iCols, nullptr,
                             label(tr("Space"), m_space), m_space, nullptr,
                             label(tr("Sides"), m_sides), m_sides },
                        false),
        row, 1, 1, 2);

    ++row;
    m_useBack =
        checkBox("UseBack", QString(), QStringLiteral("Select to use background image"), false);
    m_backPic = lineEdit("BackPic", QStringLiteral("Image used as background - will be tiled"));
    m_backPic->setEnabled(false);
    grid->addLayout(hbox({ m_useBack, label(tr("Back image"), m_useBack) }), row, 0);
    grid->addWidget(m_backPic, row, 1);
    grid->addWidget(button("TntButton2", QStringLiteral("::")), row, 2);

    ++row;
    m_backColor = new ColorSwatch(area);
    m_backColor->setObjectName(QStringLiteral("BackColor"));
    setHint(m_backColor, QStringLiteral("Background color if background image not selected"));
    m_quality = number(
        "Quality", 10, 100, 60, QStringLiteral("JPEG compression quality used for saved image"));
    grid->addWidget(label(tr("Back color"), m_backColor), row, 0);
    grid->addLayout(
        hbox({ m_backColor, nullptr, label(tr("Image quality"), m_quality), m_quality }, false),
        row, 1, 1, 2);

    ++row;
    m_autoDisplay = checkBox(
        "AutoDisplay", tr("Display"), QStringLiteral("Display pop-up image full size"), true);
    // One label for both boxes: each box stands just after its word.
    auto *popLabel = label(QStringLiteral(" Width                Height  "), nullptr);
    popLabel->setObjectName(QStringLiteral("PopSizeLabel"));
    m_popWidth =
        number("PopWidth", 100, 2000, 800, QStringLiteral("Display width if not full size"));
    m_popHeight =
        number("PopHeight", 100, 2000, 600, QStringLiteral("Display height if not full size"));
    m_popWidth->setEnabled(false);
    m_popHeight->setEnabled(false);
    popLabel->setBuddy(m_popWidth);
    const QFontMetrics metrics(font());
    const int afterWidth = metrics.horizontalAdvance(QStringLiteral(" Width "));
    const int beforeHeight = metrics.horizontalAdvance(QStringLiteral(" Width                "));
    const int afterHeight = metrics.horizontalAdvance(popLabel->text());
    // The box covers the blanks between the two words, as the label's text leaves room for it.
    const int boxWidth = qMax(48, beforeHeight - afterWidth - 4);
    const int boxHeight = m_popWidth->sizeHint().height();
    m_popWidth->setParent(popLabel);
    m_popHeight->setParent(popLabel);
    m_popWidth->setGeometry(afterWidth, 0, boxWidth, boxHeight);
    m_popHeight->setGeometry(afterHeight, 0, boxWidth, boxHeight);
    popLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    popLabel->setFixedSize(afterHeight + boxWidth, boxHeight);
    grid->addWidget(m_autoDisplay, row, 0);
    grid->addLayout(hbox({ popLabel }), row, 1, 1, 2);

    ++row;
    m_header =
        lineEdit("Header", QStringLiteral("Header text - double click to copy source folder text"));
    auto *fontBtn = button("TntButton6", tr("Font"));
    setHint(fontBtn, QStringLiteral("Header font"));
    grid->addWidget(label(tr("Header"), m_header), row, 0);
    auto *headerRow = hbox({ m_header, fontBtn }, false);
    headerRow->setStretch(0, 1);
    grid->addLayout(headerRow, row, 1, 1, 2);

    ++row;
    m_copyFiles = checkBox("CopyFiles", tr("Copy to new folder"), QString(), false);
    m_doResize = checkBox("DoResize", tr("Resize images to:"), QString(), false);
    m_doResize->setEnabled(false);
    m_imageSize =
        number("ImageSize", 100, 2000, 800, QStringLiteral("Maximum image dimension in pixels"));
    m_imageSize->setEnabled(false);
    grid->addLayout(hbox({ m_copyFiles, nullptr, m_doResize, m_imageSize }), row, 0, 1, 3);

    ++row;
    m_saveFolder = lineEdit("SaveFolder", QStringLiteral("Select the destination folder"));
    m_saveFolder->setEnabled(false);
    m_destLabel = label(tr("Dest folder"), m_saveFolder);
    m_destLabel->setObjectName(QStringLiteral("TntLabel15"));
    m_destLabel->setEnabled(false);
    m_destBtn = button("DestBtn", QStringLiteral("::"));
    m_destBtn->setEnabled(false);
    grid->addWidget(m_destLabel, row, 0);
    grid->addWidget(m_saveFolder, row, 1);
    grid->addWidget(m_destBtn, row, 2);

    ++row;
    m_goBtn = button("GoBtn", QStringLiteral("GO"));
    QFont bold = m_goBtn->font();
    bold.setBold(true);
    m_goBtn->setFont(bold);
    QPalette red = m_goBtn->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    m_goBtn->setPalette(red);
    m_goBtn->setMinimumWidth(90);
    m_browser = checkBox(
        "Browser", tr("Open"), QStringLiteral("Open the map file in a browser after saving"), true);
    m_addNumbers = checkBox("AddNumbers", tr("Number"), QStringLiteral("Number thumbnails"), true);
    m_saveMap = checkBox("SaveMap", tr("MAP file"), QStringLiteral("Create a map file"), true);
    m_saveBtn = button("SaveBtn", tr("SAVE"));
    m_saveBtn->setMinimumWidth(90);
    setHint(m_saveBtn, QStringLiteral("Save image and create a MAP file if selected"));
    grid->addLayout(
        hbox({ m_goBtn, nullptr, m_browser, m_addNumbers, m_saveMap, nullptr, m_saveBtn }, false),
        row, 0, 1, 3);

    ++row;
    m_fileCount = new QLabel(QStringLiteral("0"), area);
    m_fileCount->setObjectName(QStringLiteral("TntLabel7"));
    m_progress = new QProgressBar(area);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    grid->addLayout(hbox({ label(tr("Files"), m_fileCount), m_fileCount }), row, 0);
    grid->addWidget(m_progress, row, 1, 1, 2);

    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row + 1, 1);
    return area;
}

QWidget *MainWindow::createBottomBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("TntPanel3"));
    bar->setFixedHeight(30);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);

    auto *readme = new QPushButton(QStringLiteral("?"), bar);
    readme->setObjectName(QStringLiteral("TntButton7"));
    readme->setFixedWidth(28);
    setHint(readme, QStringLiteral("Open readme file"));
    auto *index = new QLabel(QStringLiteral("File index : 0 "), bar);
    index->setObjectName(QStringLiteral("TntLabel16"));
    setHint(index, QStringLiteral("Selected file index"));
    auto *watch = new QPushButton(tr("Watch clipboard"), bar);
    watch->setObjectName(QStringLiteral("TntButton5"));
    setHint(watch, QStringLiteral("Add copied files to list when active"));
    m_clipboardLamp = new LedLamp(bar);
    m_clipboardLamp->setObjectName(QStringLiteral("JvLED2"));
    auto *context = new QPushButton(tr("Context menu"), bar);
    context->setObjectName(QStringLiteral("TntButton4"));
    setHint(context, QStringLiteral("Add entry to context menu"));
    m_contextLamp = new LedLamp(bar);
    m_contextLamp->setObjectName(QStringLiteral("JvLED1"));

    layout->addWidget(readme);
    layout->addWidget(index, 1);
    layout->addWidget(watch);
    layout->addWidget(m_clipboardLamp);
    layout->addSpacing(8);
    layout->addWidget(context);
    layout->addWidget(m_contextLamp);
    return bar;
}

void MainWindow::run(void (MainWindow::*handler)())
{
    try {
        (this->*handler)();
    } catch (const UserError &error) {
        showMessageBox(error.text());
    }
}

void MainWindow::connectHandlers()
{
    const auto onClick = [this](const char *name, void (MainWindow::*handler)()) {
        auto *button = findChild<QPushButton *>(QLatin1String(name));
        Q_ASSERT(button);
        connect(button, &QPushButton::clicked, this, [this, handler] { run(handler); });
    };
    onClick("TntButton1", &MainWindow::chooseSourceFolder);
    onClick("DestBtn", &MainWindow::chooseDestinationFolder);
    onClick("TntButton3", &MainWindow::chooseDefaultImage);
    onClick("TntButton2", &MainWindow::chooseBackgroundImage);
    onClick("TntButton6", &MainWindow::chooseHeaderFont);
    onClick("SelFilesBtn", &MainWindow::scanSourceFolder);
    onClick("GoBtn", &MainWindow::startOrStop);
    onClick("SaveBtn", &MainWindow::saveSheet);
    onClick("browseLastButton", &MainWindow::browseLastPage);
    onClick("TntButton4", &MainWindow::toggleFileManagerEntry);
    onClick("TntButton5", &MainWindow::toggleClipboardWatching);
    onClick("TntButton7", &MainWindow::openReadmeFile);
    connect(m_backColor, &ColorSwatch::pressed, this, [this] { run(&MainWindow::chooseBackgroundColor); });
    // toggled, not clicked: the rules also follow states the program sets.
    connect(m_useBack, &QCheckBox::toggled, this, &MainWindow::backgroundImageToggled);
    connect(m_autoDisplay, &QCheckBox::toggled, this, &MainWindow::fullSizePopupToggled);
    connect(m_copyFiles, &QCheckBox::toggled, this, &MainWindow::copyFilesToggled);
    connect(
        m_files, &QListWidget::itemDoubleClicked, this, [this] { run(&MainWindow::showListedPicture); });
    // Installed after the list commands' filter, so it sees the keys first.
    m_files->installEventFilter(this);
    m_folder->installEventFilter(this);
    m_saveFolder->installEventFilter(this);
    m_header->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_files && event->type() == QEvent::KeyPress && m_building) {
        // Deleting or sorting would move entries under the map the composer is filling.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::ControlModifier)
            && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_S)) {
            // Any key held with Ctrl still refreshes the count, refused or not.
            m_listCommands->refreshCount();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_folder)
            run(&MainWindow::openSourceFolder);
        else if (watched == m_saveFolder)
            run(&MainWindow::openDestinationFolder);
        else if (watched == m_header)
            run(&MainWindow::headerFromSourceFolder);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::startUp(const QStringList &arguments)
{
    try {
        // Qt widgets always draw through an off-screen buffer, so nothing is to be turned on.
        m_hints = new HintTracker(this, [this](const QString &text) { showHint(text); });
        setWindowTitle(versionCaption());
        program::settingsPath.clear();
        m_folder->setText(commandLineFolder(arguments));
        program::settingsPath = settingsFilePath(QCoreApplication::applicationFilePath());
        loadSettings(*this);
        m_contextLamp->setOn(contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    } catch (const UserError &error) {
        showMessageBox(error.text());
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_building) {
        // The build ends at its next row; the window closes once it has returned.
        m_stopRequested = true;
        m_closeAfterBuild = true;
        event->ignore();
        return;
    }
    try {
        if (!program::settingsPath.isEmpty())
            saveSettings(*this);
    } catch (const UserError &error) {
        showMessageBox(error.text());
    }
    event->accept();
}

void MainWindow::showHint(const QString &longPart)
{
    m_bottom->showMessage(longPart);
}

void MainWindow::chooseSourceFolder()
{
    m_folder->setText(m_desktop->selectFolder(this));
    m_preview->clearSheet();
    m_bottom->clearMessage();
    m_preview->browseButton()->setEnabled(false);
}

void MainWindow::chooseDestinationFolder()
{
    m_saveFolder->setText(m_desktop->selectFolder(this));
}

void MainWindow::chooseDefaultImage()
{
    const QString path = m_desktop->openPicture(this, registeredPictureFilter());
    if (!path.isEmpty())
        m_defaultPic->setText(path);
}

void MainWindow::chooseBackgroundImage()
{
    const QString path = m_desktop->openPicture(this, registeredPictureFilter());
    if (!path.isEmpty())
        m_backPic->setText(path);
}

void MainWindow::chooseBackgroundColor()
{
    if (const auto color = m_desktop->chooseColor(this, m_lastConfirmedColor)) {
        m_lastConfirmedColor = *color;
        m_backColor->setColor(*color);
    }
}

void MainWindow::chooseHeaderFont()
{
    if (const auto font = m_desktop->chooseFont(this, m_fontLabel->font())) {
        m_fontLabel->setFont(*font);
        saveFont(program::settingsPath, QStringLiteral("Headerfont"), *m_fontLabel);
    }
}

void MainWindow::headerFromSourceFolder()
{
    m_header->setText(m_folder->text());
}

void MainWindow::openSourceFolder()
{
    if (m_folder->text().size() > 3)
        m_desktop->openWithShell(m_folder->text());
}

// The destination field opens the folder it names: opening the source folder from there
// would surprise.
void MainWindow::openDestinationFolder()
{
    if (m_saveFolder->text().size() > 3)
        m_desktop->openWithShell(m_saveFolder->text());
}

void MainWindow::backgroundImageToggled()
{
    m_backPic->setEnabled(m_useBack->isChecked());
}

void MainWindow::fullSizePopupToggled()
{
    const bool sized = !m_autoDisplay->isChecked();
    m_popWidth->setEnabled(sized);
    m_popHeight->setEnabled(sized);
}

void MainWindow::copyFilesToggled()
{
    const bool copying = m_copyFiles->isChecked();
    for (QWidget *widget : { static_cast<QWidget *>(m_imageSize),
             static_cast<QWidget *>(m_doResize), static_cast<QWidget *>(m_saveFolder),
             static_cast<QWidget *>(m_destBtn), static_cast<QWidget *>(m_destLabel) })
        widget->setEnabled(copying);
}

void MainWindow::setBuilding(bool building)
{
    m_building = building;
    m_hints->setSuspended(building);
    // A page written now would pair the earlier sheet with half-rewritten map entries.
    m_saveBtn->setEnabled(!building);
    if (!building && !m_heldEntries.isEmpty()) {
        m_listCommands->append(std::exchange(m_heldEntries, {}));
        m_listCommands->refreshCount();
    }
}

void MainWindow::appendEntries(const QStringList &paths)
{
    if (m_building)
        m_heldEntries += paths;
    else
        m_listCommands->append(paths);
}

void MainWindow::startOrStop()
{
    const bool buildWasRunning = m_building;
    try {
        m_run->startOrStop();
    } catch (...) {
        buildCallReturned(buildWasRunning);
        throw;
    }
    buildCallReturned(buildWasRunning);
}

// A press during a build (STOP) returns while the build goes on; only the press that started
// the build returns after it.
void MainWindow::buildCallReturned(bool buildWasRunning)
{
    if (buildWasRunning || !m_building || m_run->building())
        return;
    setBuilding(false);
    if (m_closeAfterBuild)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

BuildInputs MainWindow::buildInputs() const
{
    BuildInputs inputs;
    inputs.files = m_listCommands->entries();
    inputs.defaultImage = m_defaultPic->text();
    inputs.copyFiles = m_copyFiles->isChecked();
    inputs.destinationFolder = m_saveFolder->text();
    inputs.sheet = sheetOptions();
    return inputs;
}

QString MainWindow::caption() const
{
    return m_goBtn->text();
}

void MainWindow::setCaption(const QString &caption)
{
    m_goBtn->setText(caption);
    // "STOP" is set just before the composer is called.
    if (caption == QLatin1String("STOP") && !m_building)
        setBuilding(true);
}

void MainWindow::setProgressMaximum(int maximum)
{
    m_progress->setMaximum(maximum);
}

void MainWindow::setProgressPosition(int position)
{
    m_progress->setValue(position);
}

SheetOptions MainWindow::sheetOptions() const
{
    SheetOptions options;
    options.width = m_iWidth->number();
    options.columns = m_iCols->number();
    options.sides = m_sides->number();
    options.spacing = m_space->number();
    options.header = m_header->text();
    options.headerFont = m_fontLabel->font();
    options.headerColor = m_fontLabel->palette().color(QPalette::WindowText);
    options.useBackgroundImage = m_useBack->isChecked();
    options.backgroundImage = m_backPic->text();
    options.backgroundColor = m_backColor->color();
    options.windowFont = font();
    options.windowTextColor = palette().color(QPalette::WindowText);
    return options;
}

void MainWindow::saveSheet()
{
    ::saveSheet(static_cast<SaveHost &>(*this));
}

void MainWindow::browseLastPage()
{
    m_desktop->openWithShell(m_preview->browseButton()->property(HintProperty).toString());
}

void MainWindow::scanSourceFolder()
{
    m_scanner->scanSourceFolder();
}

void MainWindow::toggleFileManagerEntry()
{
    m_contextLamp->setOn(toggleContextMenuEntry(
        QStringLiteral("Vistrel"), QStringLiteral("Create an index with Vistrel")));
}

void MainWindow::toggleClipboardWatching()
{
    m_clipboardLamp->setOn(!m_clipboardLamp->isOn());
    m_clipboardWatcher->setActive(m_clipboardLamp->isOn());
}

void MainWindow::addCopiedFiles()
{
    QStringList found;
    intakeClipboardFiles(QGuiApplication::clipboard()->mimeData(), m_extensions->text(),
        [&found](const QString &path) { found << path; });
    appendEntries(found);
    m_listCommands->refreshCount();
}

void MainWindow::openReadmeFile()
{
    openReadme();
}

void MainWindow::showListedPicture()
{
    const QListWidgetItem *current = m_files->currentItem();
    m_preview->showListedPicture(current ? current->text() : QString());
}

void MainWindow::showMessage(const QString &text)
{
    showMessageBox(text);
}

void MainWindow::setStatus(const QString &text)
{
    m_bottom->showMessage(text);
}

void MainWindow::stepProgress()
{
    m_progress->setValue(qMax(0, m_progress->value() - 1));
}

void MainWindow::processEvents()
{
    QCoreApplication::processEvents();
}

CellOptions MainWindow::cellOptions() const
{
    CellOptions options;
    options.numbers = m_addNumbers->isChecked();
    options.copyFiles = m_copyFiles->isChecked();
    options.destinationFolder = m_saveFolder->text();
    options.resizeCopies = m_doResize->isChecked();
    options.copySize = m_imageSize->number();
    options.fullSizePopup = m_autoDisplay->isChecked();
    options.popupWidth = m_popWidth->number();
    options.popupHeight = m_popHeight->number();
    return options;
}

int MainWindow::fileCount() const
{
    return m_files->count();
}

QString MainWindow::footerFolder() const
{
    return m_folder->text();
}

int MainWindow::footerSides() const
{
    return m_sides->number();
}

void MainWindow::sheetFinished(const QImage &sheet)
{
    m_preview->showSheet(sheet);
}

QString MainWindow::chooseSavePath(const QString &filter)
{
    return m_desktop->savePicture(this, filter);
}

int MainWindow::quality() const
{
    return m_quality->number();
}

void MainWindow::openWithShell(const QString &path)
{
    m_desktop->openWithShell(path);
}

void MainWindow::showError(const QString &text)
{
    showMessageBox(text);
}

bool MainWindow::hasSheet() const
{
    return m_preview->hasSheet();
}

QImage MainWindow::sheet() const
{
    return m_preview->sheet();
}

QString MainWindow::jpegFilter() const
{
    return registeredPictureFilter(PictureFamily::Jpeg);
}

std::optional<QString> MainWindow::runSaveDialog(
    const QString &filter, const QString &initialFolder, const QString &)
{
    const QString path = m_desktop->savePicture(this, filter, initialFolder);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool MainWindow::mapPage() const
{
    return m_saveMap->isChecked();
}

bool MainWindow::openPageAfterSave() const
{
    return m_browser->isChecked();
}

bool MainWindow::copyFiles() const
{
    return m_copyFiles->isChecked();
}

QString MainWindow::destinationFolder() const
{
    return m_saveFolder->text();
}

QString MainWindow::sourceFolder() const
{
    return m_folder->text();
}

const MapAreas &MainWindow::mapAreas() const
{
    return program::mapAreas;
}

void MainWindow::mapPageWritten(const QString &pagePath)
{
    m_preview->browseButton()->setEnabled(true);
    m_preview->browseButton()->setProperty(HintProperty, pagePath);
}
