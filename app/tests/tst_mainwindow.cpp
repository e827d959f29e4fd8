#include "app/colorswatch.h"
#include "app/desktop.h"
#include "app/globals.h"
#include "app/ledlamp.h"
#include "app/mainwindow.h"
#include "app/numberbox.h"
#include "app/shellintegration.h"
#include "app/usermessage.h"
#include "app/vistrelapplication.h"
#include "output/pictureview.h"
#include "output/previewpane.h"
#include "platform/usererror.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

class FakeDesktop : public Desktop
{
public:
    QString selectFolder(QWidget *) override
    {
        ++folderPickers;
        return folder;
    }
    QString openPicture(QWidget *, const QString &filter) override
    {
        pictureFilters << filter;
        return picture;
    }
    std::optional<QColor> chooseColor(QWidget *, const QColor &initial) override
    {
        colorsOffered << initial;
        return color;
    }
    std::optional<QFont> chooseFont(QWidget *, const QFont &initial) override
    {
        fontsOffered << initial;
        return font;
    }
    QString savePicture(
        QWidget *, const QString &filter, const std::optional<QString> &folder) override
    {
        saveFilters << filter;
        saveFolders << folder;
        return savePath;
    }
    void openWithShell(const QString &path) override { opened << path; }

    QString folder;
    QString picture;
    std::optional<QColor> color;
    std::optional<QFont> font;
    QString savePath;
    int folderPickers = 0;
    QStringList pictureFilters;
    QList<QColor> colorsOffered;
    QList<QFont> fontsOffered;
    QStringList saveFilters;
    QList<std::optional<QString>> saveFolders;
    QStringList opened;
};

// Stripes, so a picture shrunk or shifted compares unequal.
QImage drawn(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < width; x += 6)
        painter.fillRect(x, 0, 3, height, QColor(x % 256, 90, 160));
    return image;
}

// Throws from its event handler, as a command handler with an unhandled error does.
class Thrower : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw UserError(QStringLiteral("Handler failed"));
        return QObject::event(event);
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState_data();
    void startState();
    void enableRules_data();
    void enableRules();
    void numberBoxes_data();
    void numberBoxes();
    void hintsInStatusBar_data();
    void hintsInStatusBar();
    void folderPickers_data();
    void folderPickers();
    void pictureAndColourDialogs();
    void headerFont();
    void doubleClicks_data();
    void doubleClicks();
    void goRefused_data();
    void goRefused();
    void fullRoad();
    void interruptedBuild_data();
    void interruptedBuild();
    void commandLineFolder_data();
    void commandLineFolder();
    void contextMenuToggle();
    void clipboardWatch();
    void clipboardIntakeRepeatsAndText();
    void dropOnFileList_data();
    void dropOnFileList();
    void unhandledErrorsAreShown();
    void previewErrorsAreShown();

private:
    void makeWindow(const QStringList &arguments = { QStringLiteral("vistrel") });
    template <typename T = QWidget> T *child(const QString &name)
    {
        auto *widget = m_window->findChild<T *>(name);
        if (!widget)
            qFatal("no %s", qPrintable(name));
        return widget;
    }
    void addFiles(int count);

    std::unique_ptr<MainWindow> m_window;
    FakeDesktop *m_desktop = nullptr;
    QStringList m_messages;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMainWindow::init()
{
    m_messages.clear();
    setMessageHandler([this](const QString &text) { m_messages << text; });
    m_dir = std::make_unique<QTemporaryDir>();
    // The context-menu entry is written under the user's data folder: keep it in the fixture.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    program::mapAreas.clear();
    program::defaultImagePath.clear();
    // Start-up reads the settings file beside the program: every window starts from none.
    QFile::remove(QCoreApplication::applicationFilePath() + QStringLiteral(".dat"));
    makeWindow();
}

void TestMainWindow::cleanup()
{
    m_window.reset();
    setMessageHandler({});
}

void TestMainWindow::makeWindow(const QStringList &arguments)
{
    m_window.reset();
    auto desktop = std::make_unique<FakeDesktop>();
    m_desktop = desktop.get();
    m_window = std::make_unique<MainWindow>(arguments, std::move(desktop));
}

void TestMainWindow::addFiles(int count)
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    for (int i = 0; i < count; ++i)
        files->addItem(m_dir->filePath(QStringLiteral("picture%1.jpg").arg(i)));
}

void TestMainWindow::startState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    const auto number = [](const char *name, int minimum, int maximum, int value, bool enabled) {
        const QString tag = QLatin1String(name);
        QTest::addRow("%s range", name) << tag << "minimum" << QVariant(minimum);
        QTest::addRow("%s maximum", name) << tag << "maximum" << QVariant(maximum);
        QTest::addRow("%s value", name) << tag << "value" << QVariant(value);
        QTest::addRow("%s enabled", name) << tag << "enabled" << QVariant(enabled);
    };
    number("widthBox", 100, 5000, 1500, true);
    number("columnsBox", 1, 25, 8, true);
    number("spacingBox", 1, 20, 10, true);
    number("sidesBox", 1, 500, 200, true);
    number("qualityBox", 10, 100, 60, true);
    number("popupWidthBox", 100, 2000, 800, false);
    number("popupHeightBox", 100, 2000, 600, false);
    number("copySizeBox", 100, 2000, 800, false);
    QTest::newRow("extensionsEdit") << "extensionsEdit"
                                    << "text" << QVariant(".jpg.jpeg");
    QTest::newRow("fullSizePopupCheck") << "fullSizePopupCheck"
                                        << "checked" << QVariant(true);
    QTest::newRow("openPageCheck") << "openPageCheck"
                                   << "checked" << QVariant(true);
    QTest::newRow("numbersCheck") << "numbersCheck"
                                  << "checked" << QVariant(true);
    QTest::newRow("mapPageCheck") << "mapPageCheck"
                                  << "checked" << QVariant(true);
    QTest::newRow("subFoldersCheck") << "subFoldersCheck"
                                     << "checked" << QVariant(false);
    QTest::newRow("copyFilesCheck") << "copyFilesCheck"
                                    << "checked" << QVariant(false);
    QTest::newRow("background image field disabled") << "backgroundImageEdit"
                                                     << "enabled" << QVariant(false);
    QTest::newRow("resize check disabled") << "resizeCopiesCheck"
                                           << "enabled" << QVariant(false);
    QTest::newRow("destination field disabled") << "destinationFolderEdit"
                                                << "enabled" << QVariant(false);
    QTest::newRow("destination picker disabled") << "chooseDestinationButton"
                                                 << "enabled" << QVariant(false);
    QTest::newRow("Dest folder label disabled") << "destinationLabel"
                                                << "enabled" << QVariant(false);
    QTest::newRow("browse button disabled") << "browseLastButton"
                                            << "enabled" << QVariant(false);
    QTest::newRow("GO caption") << "goButton"
                                << "text" << QVariant("GO");
    QTest::newRow("SAVE caption") << "saveButton"
                                  << "text" << QVariant("SAVE");
    QTest::newRow("Add files caption") << "addFilesButton"
                                       << "text" << QVariant("Add files");
    QTest::newRow("file count") << "fileCountLabel"
                                << "text" << QVariant("0");
    QTest::newRow("file index") << "fileIndexLabel"
                                << "text" << QVariant("File index : 0 ");
    QTest::newRow("context lamp") << "contextMenuLamp"
                                  << "on" << QVariant(false);
    QTest::newRow("clipboard lamp") << "clipboardLamp"
                                    << "on" << QVariant(false);
}

void TestMainWindow::startState()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    m_window->show();
    QCOMPARE(child(name)->property(property.toLatin1()), expected);
}

void TestMainWindow::enableRules_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QStringList>("followers");
    QTest::addColumn<bool>("enabledWhenChecked");
    const QStringList copyFollowers { "copySizeBox", "resizeCopiesCheck", "destinationFolderEdit",
        "chooseDestinationButton", "destinationLabel" };
    for (const bool click : { true, false }) {
        const char *how = click ? "clicked" : "set by the program";
        QTest::addRow("useBackgroundImage %s", how)
            << "useBackgroundImageCheck" << click << QStringList { "backgroundImageEdit" } << true;
        QTest::addRow("fullSizePopup %s", how)
            << "fullSizePopupCheck" << click << QStringList { "popupWidthBox", "popupHeightBox" }
            << false;
        QTest::addRow("copyFiles %s", how) << "copyFilesCheck" << click << copyFollowers << true;
    }
}

void TestMainWindow::enableRules()
{
    QFETCH(QString, box);
    QFETCH(bool, byClick);
    QFETCH(QStringList, followers);
    QFETCH(bool, enabledWhenChecked);
    m_window->show();
    auto *check = child<QCheckBox>(box);
    auto *backButton = child(QStringLiteral("chooseBackgroundImageButton"));
    child<QLineEdit>(QStringLiteral("backgroundImageEdit"))->setText(QStringLiteral("kept.png"));
    child<NumberBox>(QStringLiteral("popupWidthBox"))->setValue(1234);

    for (int round = 0; round < 2; ++round) {
        const bool checked = !check->isChecked();
        if (byClick)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        else
            check->setChecked(checked);
        QCOMPARE(check->isChecked(), checked);
        for (const QString &name : followers)
            QVERIFY2(child(name)->isEnabled() == (checked == enabledWhenChecked), qPrintable(name));
        QVERIFY2(backButton->isEnabled(), "the background picker stays enabled");
    }
    QCOMPARE(child<QLineEdit>(QStringLiteral("backgroundImageEdit"))->text(),
        QStringLiteral("kept.png"));
    QCOMPARE(child<NumberBox>(QStringLiteral("popupWidthBox"))->value(), 1234);
    // The resize check does not rule the size box: only the copy check does.
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(true);
    child<QCheckBox>(QStringLiteral("resizeCopiesCheck"))->setChecked(false);
    QVERIFY(child(QStringLiteral("copySizeBox"))->isEnabled());
}

void TestMainWindow::numberBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("in range") << "columnsBox"
                              << "12" << 12;
    QTest::newRow("above the range is clamped") << "columnsBox"
                                                << "99" << 25;
    QTest::newRow("below the range is clamped") << "widthBox"
                                                << "5" << 100;
    QTest::newRow("negative is clamped") << "qualityBox"
                                         << "-3" << 10;
    QTest::newRow("not a number reads as the minimum") << "sidesBox"
                                                       << "abc" << 1;
    QTest::newRow("empty reads as the minimum") << "widthBox"
                                                << "" << 100;
    QTest::newRow("fraction reads as the minimum") << "spacingBox"
                                                   << "2.5" << 1;
}

void TestMainWindow::numberBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *number = child<NumberBox>(box);
    number->setFocus();
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClicks(number, typed);
    QCOMPARE(number->number(), expected);
    child(QStringLiteral("headerEdit"))->setFocus();
    QCOMPARE(number->value(), expected);
    QCOMPARE(number->text(), QString::number(expected));

    number->setValue(number->maximum() + 1000);
    QCOMPARE(number->number(), number->maximum());
}

void TestMainWindow::hintsInStatusBar_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field") << "sourceFolderEdit"
                           << "Select the source folder";
    QTest::newRow("GO has none") << "goButton"
                                 << "";
    QTest::newRow("check box") << "mapPageCheck"
                               << "Create a map file";
    QTest::newRow("disabled box") << "popupWidthBox"
                                  << "Display width if not full size";
    QTest::newRow("index view") << "indexView"
                                << "Double-click to show full size or proportional";
    QTest::newRow("short and long part") << "contextMenuButton"
                                         << "entry in the menu";
    QTest::newRow("status bar itself") << "statusBar" << QString();
    QTest::newRow("label in a panel without a hint") << "fileCountLabel" << QString();
    QTest::newRow("text part of a number box takes the box's hint")
        << "columnsBox/edit" << QStringLiteral("Number of columns in image");
}

void TestMainWindow::hintsInStatusBar()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    child(QStringLiteral("contextMenuButton"))
        ->setProperty(HintProperty, QStringLiteral("Context menu|entry in the menu"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *bottom = child<QStatusBar>(QStringLiteral("statusBar"));
    // Start over a hinted control, so an empty hint is a change too.
    auto *start = child(QStringLiteral("headerEdit"));
    QTest::mouseMove(start, start->rect().center());
    QTRY_COMPARE(bottom->currentMessage(),
        QStringLiteral("Header text - double click to copy source folder text"));

    QWidget *widget = target.endsWith(QLatin1String("/edit"))
        ? child(target.section(QLatin1Char('/'), 0, 0))->findChild<QLineEdit *>()
        : child(target);
    QTest::mouseMove(widget, widget->rect().center());
    QTRY_COMPARE(bottom->currentMessage(), expected);
    QVERIFY(widget->toolTip().isEmpty());
}

void TestMainWindow::folderPickers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("picked");
    QTest::newRow("source, cancelled") << "chooseSourceFolderButton"
                                       << "sourceFolderEdit" << QString();
    QTest::newRow("source, chosen") << "chooseSourceFolderButton"
                                    << "sourceFolderEdit"
                                    << "/photos/2024/";
    QTest::newRow("destination, cancelled") << "chooseDestinationButton"
                                            << "destinationFolderEdit" << QString();
}

void TestMainWindow::folderPickers()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, picked);
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(true);
    child<QLineEdit>(field)->setText(QStringLiteral("/before/"));
    auto *browse = child<QPushButton>(QStringLiteral("browseLastButton"));
    browse->setEnabled(true);
    m_window->preview()->showSheet(QImage(20, 10, QImage::Format_RGB888));
    child<QStatusBar>(QStringLiteral("statusBar"))->showMessage(QStringLiteral("Thumbnail 3"));
    m_desktop->folder = picked;

    child<QPushButton>(button)->click();
    QCOMPARE(m_desktop->folderPickers, 1);
    QCOMPARE(child<QLineEdit>(field)->text(), picked);
    const bool source = button == QLatin1String("chooseSourceFolderButton");
    QCOMPARE(m_window->preview()->hasSheet(), !source);
    QCOMPARE(child<QStatusBar>(QStringLiteral("statusBar"))->currentMessage().isEmpty(), source);
    QCOMPARE(browse->isEnabled(), !source);
}

void TestMainWindow::pictureAndColourDialogs()
{
    auto *defaultImage = child<QLineEdit>(QStringLiteral("defaultImageEdit"));
    auto *backgroundImage = child<QLineEdit>(QStringLiteral("backgroundImageEdit"));
    defaultImage->setText(QStringLiteral("/old/default.png"));
    child<QPushButton>(QStringLiteral("chooseDefaultImageButton"))->click();
    QCOMPARE(defaultImage->text(), QStringLiteral("/old/default.png"));
    m_desktop->picture = QStringLiteral("/pictures/back.gif");
    child<QPushButton>(QStringLiteral("chooseBackgroundImageButton"))->click();
    QCOMPARE(backgroundImage->text(), QStringLiteral("/pictures/back.gif"));
    QCOMPARE(defaultImage->text(), QStringLiteral("/old/default.png"));
    const QString filter = m_desktop->pictureFilters.value(0);
    QVERIFY2(filter.startsWith(QLatin1String("All (*.gif;*.png;")), qPrintable(filter));
    QVERIFY(filter.contains(QLatin1String("|GIF Image (*.gif)|*.gif|")));
    QVERIFY(filter.endsWith(QLatin1String("|Metafiles (*.wmf)|*.wmf")));

    auto *swatch = child<ColorSwatch>(QStringLiteral("backgroundColorSwatch"));
    QCOMPARE(swatch->color(), QColor(Qt::white));
    m_desktop->color = QColor(Qt::blue);
    QTest::mouseClick(swatch, Qt::RightButton);
    QCOMPARE(swatch->color(), QColor(Qt::blue));
    m_desktop->color.reset();
    swatch->setColor(Qt::green);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(swatch->color(), QColor(Qt::green));
    // The dialog opens on the colour last confirmed in it, black before the first.
    QCOMPARE(m_desktop->colorsOffered, (QList<QColor> { Qt::black, Qt::blue }));
}

void TestMainWindow::headerFont()
{
    QCOMPARE(m_window->headerFont().font.family(), QStringLiteral("Lucida Sans"));
    QCOMPARE(m_window->headerFont().font.pixelSize(), 24);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(40);
    m_desktop->font = chosen;
    child<QPushButton>(QStringLiteral("headerFontButton"))->click();
    QCOMPARE(m_desktop->fontsOffered.value(0).pixelSize(), 24);
    QCOMPARE(m_window->headerFont().font.pixelSize(), 40);
    m_desktop->font.reset();
    child<QPushButton>(QStringLiteral("headerFontButton"))->click();
    QCOMPARE(m_window->headerFont().font.pixelSize(), 40);
}

void TestMainWindow::doubleClicks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("header");
    QTest::newRow("source folder opens") << "sourceFolderEdit"
                                         << "/tmp/x" << QStringList { "/tmp/x" } << "my header";
    QTest::newRow("three characters do nothing") << "sourceFolderEdit"
                                                 << "/a/" << QStringList() << "my header";
    QTest::newRow("header takes the folder") << "headerEdit"
                                             << "/photos" << QStringList() << "/photos";
    QTest::newRow("header takes an empty folder") << "headerEdit"
                                                  << "" << QStringList() << "";
    QTest::newRow("destination opens its own folder")
        << "destinationFolderEdit"
        << "/photos" << QStringList { "/dest/copies" } << "my header";
}

void TestMainWindow::doubleClicks()
{
    QFETCH(QString, field);
    QFETCH(QString, folder);
    QFETCH(QStringList, opened);
    QFETCH(QString, header);
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(true);
    child<QLineEdit>(QStringLiteral("sourceFolderEdit"))->setText(folder);
    child<QLineEdit>(QStringLiteral("destinationFolderEdit"))
        ->setText(QStringLiteral("/dest/copies"));
    child<QLineEdit>(QStringLiteral("headerEdit"))->setText(QStringLiteral("my header"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseDClick(child(field), Qt::LeftButton);
    QCOMPARE(m_desktop->opened, opened);
    QCOMPARE(child<QLineEdit>(QStringLiteral("headerEdit"))->text(), header);
}

void TestMainWindow::goRefused_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("defaultImage");
    QTest::addColumn<bool>("copyFiles");
    QTest::addColumn<QString>("destinationFolder"); // "<existing>" stands for a real folder
    QTest::addColumn<QString>("message");
    const QString noFiles = QStringLiteral("You must add files and allocate a default image!");
    const QString noFolder = QStringLiteral("You must select a destination folder if resizing!");
    QTest::newRow("empty list") << 0 << "/pictures/default.png" << false << "" << noFiles;
    QTest::newRow("two-character default") << 2 << "ab" << false << "" << noFiles;
    QTest::newRow("copies without a folder") << 2 << "a.b" << true << "" << noFolder;
    QTest::newRow("copies into a missing folder")
        << 2 << "a.b" << true << "/no/such/folder" << noFolder;
    QTest::newRow("copies into a file") << 2 << "a.b" << true << "<file>" << noFolder;
}

void TestMainWindow::goRefused()
{
    QFETCH(int, files);
    QFETCH(QString, defaultImage);
    QFETCH(bool, copyFiles);
    QFETCH(QString, destinationFolder);
    QFETCH(QString, message);
    addFiles(files);
    if (destinationFolder == QLatin1String("<file>")) {
        destinationFolder = m_dir->filePath(QStringLiteral("plain.txt"));
        QFile file(destinationFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(defaultImage);
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(copyFiles);
    child<QLineEdit>(QStringLiteral("destinationFolderEdit"))->setText(destinationFolder);
    program::mapAreas = MapAreas(5);
    auto *progress = child<QProgressBar>(QStringLiteral("progressBar"));
    progress->setValue(7);

    child<QPushButton>(QStringLiteral("goButton"))->click();
    QCOMPARE(m_messages, QStringList { message });
    QCOMPARE(child<QPushButton>(QStringLiteral("goButton"))->text(), QStringLiteral("GO"));
    QCOMPARE(program::mapAreas.size(), 5);
    QVERIFY(program::defaultImagePath.isEmpty());
    QCOMPARE(progress->value(), 7);
}

void TestMainWindow::fullRoad()
{
    // A fixture folder: three pictures the scan lists, one it skips, and a default image.
    const QString folder = m_dir->filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : { "b.jpg", "a.jpg", "c.JPEG" })
        QVERIFY(drawn(120, 80).save(folder + QLatin1Char('/') + QLatin1String(name), "JPEG"));
    QVERIFY(drawn(30, 30).save(folder + QStringLiteral("/skipped.png")));
    const QString defaultImage = m_dir->filePath(QStringLiteral("default.png"));
    QVERIFY(drawn(40, 40).save(defaultImage));
    makeWindow({ QStringLiteral("vistrel"), folder });

    auto *addFiles = child<QPushButton>(QStringLiteral("addFilesButton"));
    addFiles->click();
    QTRY_COMPARE(addFiles->text(), QStringLiteral("Add files"));
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("3"));
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(defaultImage);
    child<NumberBox>(QStringLiteral("widthBox"))->setValue(600);
    child<NumberBox>(QStringLiteral("columnsBox"))->setValue(2);

    child<QPushButton>(QStringLiteral("goButton"))->click();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(child<QPushButton>(QStringLiteral("goButton"))->text(), QStringLiteral("GO"));
    QVERIFY(m_window->preview()->hasSheet());
    QCOMPARE(m_window->preview()->sheet().width(), 600);
    QCOMPARE(program::mapAreas.size(), 3);
    for (const MapArea &rec : std::as_const(program::mapAreas))
        QVERIFY2(rec.width > 0 && rec.height > 0, qPrintable(rec.fileName));
    QCOMPARE(child<QProgressBar>(QStringLiteral("progressBar"))->value(), 0);

    const QString sheetPath = m_dir->filePath(QStringLiteral("out/sheet.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(sheetPath).path()));
    m_desktop->savePath = sheetPath;
    // SAVE writes the sheet even while a single picture is showing.
    m_window->preview()->showListedPicture(folder + QStringLiteral("/a.jpg"));
    QVERIFY(!m_window->preview()->indexViewShowing());
    child<QPushButton>(QStringLiteral("saveButton"))->click();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(m_desktop->saveFolders.value(0), std::optional<QString>(folder));
    QCOMPARE(QImageReader(sheetPath).size(), m_window->preview()->sheet().size());
    const QString page = m_dir->filePath(QStringLiteral("out/sheet_index.html"));
    QVERIFY(QFileInfo::exists(page));
    auto *browse = child<QPushButton>(QStringLiteral("browseLastButton"));
    QVERIFY(browse->isEnabled());
    QCOMPARE(m_desktop->opened, QStringList { page });
    browse->click();
    QCOMPARE(m_desktop->opened, (QStringList { page, page }));
}

void TestMainWindow::interruptedBuild_data()
{
    QTest::addColumn<bool>("closeWindow"); // false: STOP is pressed instead
    QTest::newRow("STOP pressed") << false;
    QTest::newRow("window closed") << true;
}

void TestMainWindow::interruptedBuild()
{
    QFETCH(bool, closeWindow);
    const QString picture = m_dir->filePath(QStringLiteral("p.jpg"));
    QVERIFY(drawn(200, 150).save(picture, "JPEG"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    for (int i = 0; i < 40; ++i)
        files->addItem(picture);
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(picture);
    child<NumberBox>(QStringLiteral("columnsBox"))->setValue(2);
    MapArea untouched;
    untouched.fileName = QStringLiteral("untouched");
    program::mapAreas = MapAreas(40, untouched);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *go = child<QPushButton>(QStringLiteral("goButton"));
    const QString late = m_dir->filePath(QStringLiteral("late.jpg"));

    bool checked = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        // Runs inside the build, while it handles pending events after a thumbnail.
        QCOMPARE(go->text(), QStringLiteral("STOP"));
        QVERIFY(!child(QStringLiteral("saveButton"))->isEnabled());
        // Without the Ctrl press before it, so only the refused command can refresh the count.
        auto *count = child<QLabel>(QStringLiteral("fileCountLabel"));
        QCOMPARE(count->text(), QStringLiteral("0"));
        QKeyEvent sortKey(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QApplication::sendEvent(files, &sortKey);
        QCOMPARE(count->text(), QStringLiteral("40"));
        files->selectAll();
        QTest::keyClick(files, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(files->count(), 40);
        child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(late) });
        QGuiApplication::clipboard()->setMimeData(data);
        QCoreApplication::processEvents();
        QCOMPARE(files->count(), 40);
        QMimeData dropped;
        dropped.setUrls({ QUrl::fromLocalFile(picture) });
        QDragEnterEvent enter(files->viewport()->rect().center(), Qt::CopyAction, &dropped,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(files->viewport(), &enter);
        QVERIFY(!enter.isAccepted()); // drops wait for no build: they are refused
        if (closeWindow) {
            m_window->close();
            QVERIFY(m_window->isVisible());
        } else {
            go->click();
            QCOMPARE(go->text(), QStringLiteral("GO"));
            QCOMPARE(child<QProgressBar>(QStringLiteral("progressBar"))->value(), 0);
            go->click(); // no second build while the stopped one finishes its row
        }
        checked = true;
    });
    go->click(); // returns when the build has ended
    QVERIFY(checked);
    QCOMPARE(m_messages, QStringList { QStringLiteral("Operation aborted") });
    QCOMPARE(go->text(), QStringLiteral("GO"));
    QVERIFY2(!m_window->preview()->hasSheet(), "a stopped build shows no sheet");
    QVERIFY(program::mapAreas.first().fileName != QLatin1String("untouched"));
    QCOMPARE(program::mapAreas.last().fileName, QStringLiteral("untouched"));
    QCOMPARE(files->count(), 41);
    QCOMPARE(files->item(40)->text(), late);
    if (closeWindow)
        QTRY_VERIFY(!m_window->isVisible());
}

void TestMainWindow::commandLineFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString folder = QDir::tempPath() + QStringLiteral("/vistrel-args  two spaces");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/a file.jpg");
    QFile(file).open(QIODevice::WriteOnly);
    QTest::newRow("no argument") << QStringList { "vistrel" } << QString();
    QTest::newRow("folder kept as passed") << QStringList { "vistrel", folder } << folder;
    QTest::newRow("trailing separator kept")
        << QStringList { "vistrel", folder + "/" } << QString(folder + "/");
    QTest::newRow("later arguments ignored") << QStringList { "vistrel", folder, "/tmp" } << folder;
    QTest::newRow("a file is ignored") << QStringList { "vistrel", file } << QString();
    QTest::newRow("a missing path is ignored")
        << QStringList { "vistrel", folder + "/missing" } << QString();
    QTest::newRow("only the first argument counts")
        << QStringList { "vistrel", file, folder } << QString();
}

void TestMainWindow::commandLineFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    makeWindow(arguments);
    QCOMPARE(child<QLineEdit>(QStringLiteral("sourceFolderEdit"))->text(), expected);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Vistrel v1.8"));
}

void TestMainWindow::contextMenuToggle()
{
    auto *lamp = child<LedLamp>(QStringLiteral("contextMenuLamp"));
    auto *button = child<QPushButton>(QStringLiteral("contextMenuButton"));
    QVERIFY(!lamp->isOn());
    button->click();
    QVERIFY(lamp->isOn());
    QVERIFY(contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    // A window started now finds the entry and lights its lamp.
    makeWindow();
    QVERIFY(child<LedLamp>(QStringLiteral("contextMenuLamp"))->isOn());
    child<QPushButton>(QStringLiteral("contextMenuButton"))->click();
    QVERIFY(!child<LedLamp>(QStringLiteral("contextMenuLamp"))->isOn());
    QVERIFY(!contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    QCOMPARE(m_messages, QStringList());
}

void TestMainWindow::clipboardWatch()
{
    auto *lamp = child<LedLamp>(QStringLiteral("clipboardLamp"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    const auto copyFiles = [](const QStringList &paths) {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    copyFiles({ QStringLiteral("/photos/before.jpg") });
    QCOMPARE(files->count(), 0);

    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    QVERIFY(lamp->isOn());
    copyFiles({ QStringLiteral("/photos/b.JPG"), QStringLiteral("/photos/a.png"),
        QStringLiteral("/photos/c.jpeg") });
    QTRY_COMPARE(files->count(), 2);
    QCOMPARE(files->item(0)->text(), QStringLiteral("/photos/b.JPG"));
    QCOMPARE(files->item(1)->text(), QStringLiteral("/photos/c.jpeg"));
    QCOMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));

    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    QVERIFY(!lamp->isOn());
    copyFiles({ QStringLiteral("/photos/d.jpg") });
    QCoreApplication::processEvents();
    QCOMPARE(files->count(), 2);
}

void TestMainWindow::clipboardIntakeRepeatsAndText()
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    auto *count = child<QLabel>(QStringLiteral("fileCountLabel"));
    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    const auto copy = [](const QString &path) {
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(path) });
        QGuiApplication::clipboard()->setMimeData(data);
    };
    copy(QStringLiteral("/photos/a.jpg"));
    QTRY_COMPARE(files->count(), 1);
    copy(QStringLiteral("/photos/a.jpg"));
    QTRY_COMPARE(files->count(), 2); // the same file twice is listed twice

    files->addItem(QStringLiteral("/photos/added-quietly.jpg"));
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    QTRY_COMPARE(count->text(), QStringLiteral("3")); // text adds nothing but refreshes the count
    QCOMPARE(files->count(), 3);
}

void TestMainWindow::dropOnFileList_data()
{
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("dropped"); // names in the fixture folder, in dropped order
    QTest::addColumn<QStringList>("listed");

    const QStringList files { "b.JPG", "a.png", "c.jpeg" };
    QTest::newRow("filter, capitals, dropped order")
        << ".jpg.jpeg" << false << files << QStringList { "b.JPG", "c.jpeg" };
    QTest::newRow("filter typed in capitals")
        << ".JPG" << false << files << QStringList { "b.JPG" };
    QTest::newRow("star takes every registered format")
        << "*" << false << (files + QStringList { "notes.txt" }) << files;
    QTest::newRow("folder scanned without its sub-folders")
        << ".jpg" << false << QStringList { "trip" } << QStringList { "trip/x.jpg" };
    QTest::newRow("folder scanned with its sub-folders")
        << ".jpg" << true << QStringList { "trip" }
        << QStringList { "trip/more/y.jpg", "trip/x.jpg" };
}

void TestMainWindow::dropOnFileList()
{
    QFETCH(QString, extensions);
    QFETCH(bool, subs);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, listed);
    for (const char *name :
        { "b.JPG", "a.png", "c.jpeg", "notes.txt", "trip/x.jpg", "trip/more/y.jpg" }) {
        QVERIFY(QDir().mkpath(QFileInfo(m_dir->filePath(name)).path()));
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    child<QLineEdit>(QStringLiteral("extensionsEdit"))->setText(extensions);
    child<QCheckBox>(QStringLiteral("subFoldersCheck"))->setChecked(subs);
    auto *files = child<QListWidget>(QStringLiteral("fileList"));

    QMimeData data;
    QList<QUrl> urls;
    for (const QString &name : dropped)
        urls << QUrl::fromLocalFile(m_dir->filePath(name));
    data.setUrls(urls);
    const QPoint at = files->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(files->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(files->viewport(), &drop);
    QVERIFY(drop.isAccepted());

    QStringList expected;
    for (const QString &name : listed)
        expected << m_dir->filePath(name);
    QTRY_COMPARE(files->count(), expected.size());
    QTRY_COMPARE(
        child<QPushButton>(QStringLiteral("addFilesButton"))->text(), QStringLiteral("Add files"));
    QStringList shown;
    for (int i = 0; i < files->count(); ++i)
        shown << files->item(i)->text();
    QCOMPARE(shown, expected);
    QCOMPARE(
        child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QString::number(expected.size()));
}

void TestMainWindow::unhandledErrorsAreShown()
{
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(m_messages, QStringList { QStringLiteral("Handler failed") });
    // The program goes on with the next event.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(m_messages.size(), 2);
}

void TestMainWindow::previewErrorsAreShown()
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    const QString missing = m_dir->filePath(QStringLiteral("gone.png"));
    files->addItem(missing);
    files->setCurrentRow(0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListWidgetItem *item = files->item(0);
    QSignalSpy spy(files, &QListWidget::itemDoubleClicked);
    const QPoint at = files->visualItemRect(item).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).contains(QLatin1String("gone.png")), qPrintable(m_messages.at(0)));
    QVERIFY(m_window->preview()->indexViewShowing());
    QCOMPARE(m_window->preview()->rememberedPath(), missing);
}

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
