/*
 * Drives the main window through its child widgets, found by object name, and checks the messages,
 * map areas, status text and files that result. The fixture sets up a window before each data row
 * and tears it down after, and tests that need a source folder replace that window with makeWindow
 * once the folder exists. Scans, builds and saves run on after the click that starts them, so the
 * tests wait with the QTRY macros, which keep the event loop going. Some checks sit in a slot on
 * the progress bar, because that signal is a way into the middle of a build.
 */
#include "app/numberbox.h"
#include "app/pictureview.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"
#include "output/sheetmanifest.h"
#include "picture/tests/jpegfixtures.h"
#include "platform/privatetemp.h"
#include "platform/usererror.h"
#include "settings/tests/settingsfilebytes.h"
#include "testsupport/fakeopener.h"
#include "testsupport/filebytes.h"
#include "testsupport/foldertree.h"
#include "testsupport/orientedpictures.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

namespace {

// Throws from its event handler, as a command handler with an unhandled error does.
class Thrower : public QObject
{
public:
    // Only the User event throws; the others take the normal way through the base class.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw UserError(QStringLiteral("Handler failed"));
        return QObject::event(event);
    }
};

} // namespace

// The window as a whole: its start, its hints, and GO and SAVE from a press to the files.
class TestMainWindow : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each data row, so rows share no window
    // state.
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void startState_data();
    void startState();
    void hintsInStatusBar_data();
    void hintsInStatusBar();
    void goRefused_data();
    void goRefused();
    void fullRoad();
    void savesPngAndThePageStyleKept();
    void saveKeepsWhatTheUserOwns_data();
    void saveKeepsWhatTheUserOwns();
    void turnedPhotographStandsUpright();
    void failingAndDamagedPictures();
    void cacheThatCannotBeWrittenIsSaidOnce();
    void interruptedBuild_data();
    void interruptedBuild();
    void changesDuringBuildApplyFromNextCell();
    void choicesAtGo_data();
    void choicesAtGo();
    void commandLineFolder_data();
    void commandLineFolder();
    void unhandledErrorsAreShown();
    void placement_data();
    void placement();
    void roomyScreenShowsNoScrollBars();
    void nothingOpensIsReported();
};

void TestMainWindow::startState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    // One call makes four rows for a number box, each reading one property. "widthBox range"
    // checks the minimum of 100, and the next three check the maximum, the value and whether the
    // box is enabled.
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
    // These three boxes start disabled, in step with the rows below that expect fullSizePopupCheck
    // on and copyFilesCheck off.
    number("popupWidthBox", 100, 2000, 800, false);
    number("popupHeightBox", 100, 2000, 600, false);
    number("copySizeBox", 100, 2000, 800, false);
    // A QVariant made from a string literal holds a QString, the type of the text property, so the
    // two sides compare as equal types.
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
    // The space at the end belongs to the expected text.
    QTest::newRow("file index") << "fileIndexLabel"
                                << "text" << QVariant("File index : 0 ");
    QTest::newRow("context lamp") << "contextMenuLamp"
                                  << "on" << QVariant(false);
    QTest::newRow("clipboard lamp") << "clipboardLamp"
                                    << "on" << QVariant(false);
}

// Reads the value through the Qt property system, so that one row layout serves boxes, labels,
// buttons and lamps. A property name the widget does not have gives an invalid QVariant, which
// equals none of the expected values, so a misspelt row fails.
void TestMainWindow::startState()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    m_window->show();
    QCOMPARE(child(name)->property(property.toLatin1()), expected);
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

// Moves the mouse from a control with a known hint to the target and waits for the status bar to
// follow. The window has to be exposed first, as mouse moves only mean something on a window that
// is on the screen.
void TestMainWindow::hintsInStatusBar()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    // Of a hint with a bar in it, the status bar is expected to show the part after the bar:
    // "entry in the menu" here. The property is set in each row, but only the contextMenuButton
    // row looks at it.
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

    // "columnsBox/edit" means the line edit inside columnsBox. The mouse is over that inner
    // widget, which has no object name of its own in the table, and the hint must still be the one
    // of the box around it.
    QWidget *widget = target.endsWith(QLatin1String("/edit"))
        ? child(target.section(QLatin1Char('/'), 0, 0))->findChild<QLineEdit *>()
        : child(target);
    QTest::mouseMove(widget, widget->rect().center());
    QTRY_COMPARE(bottom->currentMessage(), expected);
    // The hint belongs in the status bar alone, so no tool tip may carry it as well.
    QVERIFY(widget->toolTip().isEmpty());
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
    // Two characters are too few for a default image, even with files in the list. The three
    // characters of "a.b" in the next rows get past that check and reach the one for the
    // destination folder.
    QTest::newRow("two-character default") << 2 << "ab" << false << "" << noFiles;
    QTest::newRow("copies without a folder") << 2 << "a.b" << true << "" << noFolder;
    QTest::newRow("copies into a missing folder")
        << 2 << "a.b" << true << "/no/such/folder" << noFolder;
    QTest::newRow("copies into a file") << 2 << "a.b" << true << "<file>" << noFolder;
}

// Sets up one refusal, presses GO and compares straight away: the refusal is complete when click()
// returns, so nothing is waited for.
void TestMainWindow::goRefused()
{
    QFETCH(int, files);
    QFETCH(QString, defaultImage);
    QFETCH(bool, copyFiles);
    QFETCH(QString, destinationFolder);
    QFETCH(QString, message);
    addFiles(files);
    // The placeholder becomes the path of a plain file. It exists but is no folder, so a check for
    // existence alone would let it through.
    if (destinationFolder == QLatin1String("<file>")) {
        QVERIFY(makeFileTree(m_dir->path(), { QStringLiteral("plain.txt") }));
        destinationFolder = m_dir->filePath(QStringLiteral("plain.txt"));
    }
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(defaultImage);
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(copyFiles);
    child<QLineEdit>(QStringLiteral("destinationFolderEdit"))->setText(destinationFolder);
    auto *progress = child<QProgressBar>(QStringLiteral("progressBar"));
    // A mark to find again: 7 still standing at the end shows that GO gave up before it touched
    // the bar.
    progress->setValue(7);

    child<QPushButton>(QStringLiteral("goButton"))->click();
    QCOMPARE(m_messages, QStringList { message });
    QCOMPARE(child<QPushButton>(QStringLiteral("goButton"))->text(), QStringLiteral("GO"));
    QCOMPARE(m_window->mapAreas().size(), 0);
    QCOMPARE(progress->value(), 7);
}

// Follows one window from the scan through GO and SAVE to the opened page, then saves once more by
// closing the window. The steps build on each other: the second save uses the sheet of the same
// build and the path set while the first save was pending.
void TestMainWindow::fullRoad()
{
    // A fixture folder: three pictures the scan lists, one it skips, and a default image.
    const QString folder = m_dir->filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(folder));
    // c.JPEG has to be listed although the extensions field starts as ".jpg.jpeg" in lower case,
    // and skipped.png must not be, which gives the count of 3 awaited below.
    for (const char *name : { "b.jpg", "a.jpg", "c.JPEG" })
        QVERIFY(drawn(120, 80).save(folder + QLatin1Char('/') + QLatin1String(name), "JPEG"));
    QVERIFY(drawn(30, 30).save(folder + QStringLiteral("/skipped.png")));
    const QString defaultImage = m_dir->filePath(QStringLiteral("default.png"));
    QVERIFY(drawn(40, 40).save(defaultImage));
    // The folder has to exist by now, because a path that is missing on the command line is
    // ignored.
    makeWindow({ QStringLiteral("vistrel"), folder });

    auto *addFiles = child<QPushButton>(QStringLiteral("addFilesButton"));
    addFiles->click();
    QTRY_COMPARE(addFiles->text(), QStringLiteral("Add files"));
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("3"));
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(defaultImage);
    child<NumberBox>(QStringLiteral("widthBox"))->setValue(600);
    child<NumberBox>(QStringLiteral("columnsBox"))->setValue(2);

    child<QPushButton>(QStringLiteral("goButton"))->click();
    // click() returns while the build is still under way; messages, sheet and areas are only final
    // once building() is false.
    QTRY_VERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(child<QPushButton>(QStringLiteral("goButton"))->text(), QStringLiteral("GO"));
    QVERIFY(m_window->preview()->hasSheet());
    QCOMPARE(m_window->preview()->sheet().width(), 600);
    QCOMPARE(m_window->mapAreas().size(), 3);
    // The list has an area for each picture, placed or not, so its size proves little; a width and
    // height above zero show that the cell was really filled.
    for (const MapArea &area : m_window->mapAreas())
        QVERIFY2(area.width > 0 && area.height > 0, qPrintable(area.fileName));
    QCOMPARE(child<QProgressBar>(QStringLiteral("progressBar"))->value(), 0);

    const QString sheetPath = m_dir->filePath(QStringLiteral("out/sheet.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(sheetPath).path()));
    // This is the answer the save dialog will give when SAVE asks for a file.
    m_desktop->savePath = sheetPath;
    // SAVE writes the sheet even while a single picture is showing.
    m_window->preview()->showListedPicture(folder + QStringLiteral("/a.jpg"));
    QVERIFY(!m_window->preview()->indexViewShowing());
    // SAVE writes after a pause in which the window stays responsive. GO pressed then is
    // ignored: a build would rewrite the map areas the page is about to be written from. A
    // second SAVE is ignored too, so no two groups are written together.
    child<QPushButton>(QStringLiteral("saveButton"))->click();
    // Nothing is written by the time click() returns, which shows that the pause is there and that
    // the next presses fall into it.
    QVERIFY(!QFileInfo::exists(sheetPath));
    child<QPushButton>(QStringLiteral("goButton"))->click();
    QVERIFY(!m_window->building());
    m_desktop->savePath = m_dir->filePath(QStringLiteral("out/second.jpg"));
    child<QPushButton>(QStringLiteral("saveButton"))->click();
    // One entry for two presses: the second SAVE was dropped before it asked for a file, so
    // out/second.jpg has not been used yet.
    QCOMPARE(m_desktop->saveFolders.size(), 1);
    QTRY_VERIFY(QFileInfo::exists(sheetPath));
    QVERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList());
    // The dialog was opened in the source folder the window was started with.
    QCOMPARE(m_desktop->saveFolders.value(0), std::optional<QString>(folder));
    QCOMPARE(QImageReader(sheetPath).size(), m_window->preview()->sheet().size());
    const QString page = m_dir->filePath(QStringLiteral("out/sheet_index.html"));
    QVERIFY(QFileInfo::exists(page));
    // The exact list of names rules out a leftover temporary file as well as a second.jpg from the
    // SAVE that was ignored.
    QCOMPARE(fileNamesIn(QFileInfo(sheetPath).path()),
        (QStringList { QStringLiteral("sheet.jpg"), QStringLiteral("sheet_index.html") }));
    auto *browse = child<QPushButton>(QStringLiteral("browseLastButton"));
    QVERIFY(browse->isEnabled());
    // The page was opened once by the save itself, as openPageCheck starts checked; the button
    // then opens the same page again.
    QCOMPARE(m_desktop->opened, QStringList { page });
    browse->click();
    QCOMPARE(m_desktop->opened, (QStringList { page, page }));

    // The window closed during the pause writes the save there and then, as the user asked.
    m_desktop->opened.clear();
    // The dialog's answer is still out/second.jpg, set before the ignored press, and this time it
    // is taken.
    child<QPushButton>(QStringLiteral("saveButton"))->click();
    QCOMPARE(m_desktop->saveFolders.size(), 2);
    QVERIFY(!QFileInfo::exists(m_desktop->savePath));
    // No wait follows: the sheet and its page have to be written, and the page opened, before
    // close() returns.
    m_window->close();
    QVERIFY(QImageReader(m_desktop->savePath).canRead());
    QCOMPARE(m_desktop->opened,
        QStringList { m_dir->filePath(QStringLiteral("out/second_index.html")) });
    QCOMPARE(m_messages, QStringList());
}

// Saves a sheet as PNG with a page style taken from the settings file, then reads both files back.
// The file and the page must tell the same story as the build, down to the manifest they carry.
void TestMainWindow::savesPngAndThePageStyleKept()
{
    const QString folder = m_dir->filePath(QStringLiteral("trip"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : { "a b.jpg", "c.jpg" })
        QVERIFY(drawn(120, 80).save(folder + QLatin1Char('/') + QLatin1String(name), "JPEG"));
    makeWindow({ QStringLiteral("vistrel"), folder });
    m_window->setSettingsPath(m_dir->filePath(QStringLiteral("vistrel.dat")));
    // The path is set before this file is written and loaded, so that loadSettings() reads the
    // test's own UTF-16 file. Loading comes before GO, which leaves the style in place for the
    // page.
    QVERIFY(writeFileBytes(
        m_window->settingsPath(), utf16(QStringLiteral("[Vistrel_More]\r\nPage_Style=1\r\n"))));
    m_window->loadSettings();
    auto *addFiles = child<QPushButton>(QStringLiteral("addFilesButton"));
    addFiles->click();
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));
    // The default image may be one of the listed pictures; the list still counts two.
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))
        ->setText(folder + QStringLiteral("/c.jpg"));
    child<QPushButton>(QStringLiteral("goButton"))->click();
    QTRY_VERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList());

    const QString sheetPath = m_dir->filePath(QStringLiteral("sheet.png"));
    m_desktop->savePath = sheetPath;
    child<QPushButton>(QStringLiteral("saveButton"))->click();
    QTRY_VERIFY(QFileInfo::exists(sheetPath)); // after SAVE's pause
    QCOMPARE(m_messages, QStringList());
    const QString filter = m_desktop->saveFilters.value(0);
    QVERIFY2(filter.contains(QStringLiteral("|*.png")) && filter.contains(QStringLiteral("*.jpg")),
        qPrintable(filter));
    QImageReader reader(sheetPath);
    // The reader must go by the bytes and not by the suffix, or JPEG data under the name sheet.png
    // could go unnoticed.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("png"));
    // PNG loses nothing, so the pixels must be equal. Both sides are brought to one format first,
    // because the reader may choose another pixel format than the sheet in memory has.
    QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB888),
        m_window->preview()->sheet().convertToFormat(QImage::Format_RGB888));
    const QString page =
        QString::fromUtf8(readFileBytes(m_dir->filePath(QStringLiteral("sheet_index.html"))));
    QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>\n")));
    QVERIFY(page.contains(QStringLiteral("<img src=\"sheet.png\"")));
    // Links are relative to the folder of the saved page, and the space in "a b.jpg" is
    // percent-encoded.
    QVERIFY(page.contains(QStringLiteral("<a href=\"trip/a%20b.jpg\"")));
    // The window saves from its last build's result: the sheet and the page carry the manifest.
    QString error;
    const std::optional<SheetManifest> manifest = readManifest(readFileBytes(sheetPath), &error);
    QVERIFY2(manifest, qPrintable(error));
    QCOMPARE(manifest->lastNumber, 2);
    QCOMPARE(manifest->pictures.size(), 2);
    // The manifest keeps the same relative path with its plain space, unlike the link in the page.
    QCOMPARE(manifest->pictures[0].path, QStringLiteral("trip/a b.jpg"));
    QCOMPARE(manifest->pictures[1].hash, contentHashOfFile(folder + QStringLiteral("/c.jpg")));
    // The size of the picture itself, 120 x 80 as drawn above, not that of its thumbnail.
    QCOMPARE(manifest->pictures[1].pixelSize, QSize(120, 80));
    // The page yields a list of manifests, here with one entry equal to the one in the sheet.
    QCOMPARE(readManifests(page.toUtf8(), &error), std::optional(QList { *manifest }));
}

void TestMainWindow::saveKeepsWhatTheUserOwns_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target"); // in the fixture folder
    QTest::addColumn<QString>("role");
    QTest::newRow("SAVE onto a listed photograph") << "saveButton"
                                                   << "IMG_10.jpg"
                                                   << "a listed picture";
    QTest::newRow("SAVE onto the default image") << "saveButton"
                                                 << "default.png"
                                                 << "the default image";
    // This button saves through its own path in the preview pane, so the protection is checked
    // there too.
    QTest::newRow("Save image onto a listed photograph") << "saveImageButton"
                                                         << "IMG_2.jpg"
                                                         << "a listed picture";
}

// The save dialog may be pointed at any file; the user's own pictures are never replaced.
void TestMainWindow::saveKeepsWhatTheUserOwns()
{
    QFETCH(QString, button);
    QFETCH(QString, target);
    QFETCH(QString, role);
    const QString folder = m_dir->filePath(QStringLiteral("shoot"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : { "IMG_2.jpg", "IMG_10.jpg" })
        QVERIFY(drawn(160, 100).save(folder + QLatin1Char('/') + QLatin1String(name), "JPEG"));
    const QString defaultImage = folder + QStringLiteral("/default.png");
    QVERIFY(drawn(40, 40).save(defaultImage));
    makeWindow({ QStringLiteral("vistrel"), folder });
    auto *addFiles = child<QPushButton>(QStringLiteral("addFilesButton"));
    addFiles->click();
    // default.png lies in the same folder but is not among the scanned extensions, so the count is
    // 2 and the file is protected only in its role as default image.
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(defaultImage);
    child<QPushButton>(QStringLiteral("goButton"))->click();
    QTRY_VERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList());

    const QString path = folder + QLatin1Char('/') + target;
    const QByteArray before = readFileBytes(path);
    m_desktop->savePath = path;
    child<QPushButton>(button)->click();
    QTRY_COMPARE(m_messages.size(), 1); // SAVE refuses after its pause
    // The message has to name the file and say what it is to the user, "a listed picture" for
    // IMG_10.jpg and "the default image" for default.png.
    QVERIFY2(m_messages.first().contains(path) && m_messages.first().contains(role),
        qPrintable(m_messages.first()));
    QCOMPARE(readFileBytes(path), before);
    // A refused sheet must not leave its page behind. The name is the one SAVE would derive from
    // IMG_10.jpg, so this check bites in that row.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/IMG_10_index.html")));
}

void TestMainWindow::turnedPhotographStandsUpright()
{
    // The window has no choice to offer: a photograph stored turned is built upright.
    const QString folder = m_dir->filePath(QStringLiteral("turned"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFileBytes(folder + QStringLiteral("/portrait.jpg"), orientedJpeg(6)));
    makeWindow({ QStringLiteral("vistrel"), folder });
    auto *addFiles = child<QPushButton>(QStringLiteral("addFilesButton"));
    addFiles->click();
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("1"));
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))
        ->setText(folder + QStringLiteral("/portrait.jpg"));

    child<QPushButton>(QStringLiteral("goButton"))->click();
    QTRY_VERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(m_window->mapAreas().size(), 1);
    const MapArea &area = m_window->mapAreas().first();
    // Upright, the fixture is wider than tall, whatever its file name suggests; built as stored,
    // the thumbnail would be taller than wide.
    QVERIFY2(area.width > area.height,
        qPrintable(QStringLiteral("%1 x %2").arg(area.width).arg(area.height)));
    // The popup is the upright picture plus 20 pixels each way, the same margin that makes 220 of
    // a width of 200 in changesDuringBuildApplyFromNextCell.
    QCOMPARE(QSize(area.popupWidth, area.popupHeight), UprightFixtureSize + QSize(20, 20));
}

void TestMainWindow::failingAndDamagedPictures()
{
    // A picture whose data fails after its header takes the default image, as a missing one
    // does; pictures that decode in part are placed and counted when the build ends.
    const QString folder = m_dir->filePath(QStringLiteral("damaged"));
    QVERIFY(QDir().mkpath(folder));
    const QImage picture = storedPicture(1);
    // The letters in front fix the order in the list, so that the area at index 1 is b-cut.jpg and
    // the one at index 2 belongs to c-fails.jpg.
    QVERIFY(writeFileBytes(folder + "/a-whole.jpg", writeJpegFixture(picture, JpegColour::YCbCr)));
    QVERIFY(writeFileBytes(folder + "/b-cut.jpg", jpegCutShort(picture)));
    QVERIFY(writeFileBytes(folder + "/c-fails.jpg", jpegWithSecondFrameHeader(picture)));
    QVERIFY(writeFileBytes(folder + "/d-cut.jpg", jpegCutShort(picture)));
    makeWindow({ QStringLiteral("vistrel"), folder });
    child<QPushButton>(QStringLiteral("addFilesButton"))->click();
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("4"));
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(folder + "/a-whole.jpg");

    child<QPushButton>(QStringLiteral("goButton"))->click();
    QTRY_VERIFY(!m_window->building());
    // Only the picture that failed outright gets a message. The text after the comma, the reason,
    // is left open.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith("File loading problem: " + folder + "/c-fails.jpg, "),
        qPrintable(m_messages.first()));
    QCOMPARE(m_window->mapAreas().size(), 4);
    QCOMPARE(m_window->mapAreas().at(1).fileName, folder + "/b-cut.jpg");
    // The cell of c-fails.jpg names a-whole.jpg, the default image that took its place.
    QCOMPARE(m_window->mapAreas().at(2).fileName, folder + "/a-whole.jpg");
    // b-cut.jpg and d-cut.jpg make 2. c-fails.jpg is not counted, since none of it is shown.
    QCOMPARE(child<QStatusBar>(QStringLiteral("statusBar"))->currentMessage(),
        QStringLiteral("2 pictures are damaged and shown as far as they decode"));
}

// In the status bar, with no box: the build goes on without the cache.
void TestMainWindow::cacheThatCannotBeWrittenIsSaidOnce()
{
    QVERIFY(writeFileBytes(m_dir->filePath(QStringLiteral("plain")), "not a folder"));
    // With a plain file as the cache home, the folder vistrel cannot be made below it, and the
    // system answers "Not a directory". The variable is set before the new window is made.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("plain"))));
    const QString folder = m_dir->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(
        writeFileBytes(folder + "/a.jpg", writeJpegFixture(storedPicture(1), JpegColour::YCbCr)));
    makeWindow({ QStringLiteral("vistrel"), folder });
    child<QPushButton>(QStringLiteral("addFilesButton"))->click();
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("1"));
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(folder + "/a.jpg");
    const QString problem =
        QStringLiteral("The picture cache in %1/vistrel cannot be written (Not a directory); "
                       "building without it")
            .arg(m_dir->filePath(QStringLiteral("plain")));

    // Two builds in the same window: the first must report the problem, and the empty string
    // stands for the second, whose status may not mention the cache again.
    for (const QString &said : { problem, QString() }) {
        child<QPushButton>(QStringLiteral("goButton"))->click();
        QTRY_VERIFY(!m_window->building());
        // No message in either round, and the one picture is placed both times, so the missing
        // cache stops nothing.
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(m_window->mapAreas().size(), 1);
        const QString status = child<QStatusBar>(QStringLiteral("statusBar"))->currentMessage();
        QCOMPARE(status.contains(QStringLiteral("picture cache")), !said.isEmpty());
        if (!said.isEmpty())
            QCOMPARE(status, said);
    }
}

void TestMainWindow::interruptedBuild_data()
{
    QTest::addColumn<bool>("closeWindow"); // false: STOP is pressed instead
    QTest::newRow("STOP pressed") << false;
    QTest::newRow("window closed") << true;
}

// Stops a build from within, by STOP or by closing the window, after trying the edits that have to
// be refused or put off meanwhile. The checks that need a running build sit in the slot below; the
// rest follow when the build is over.
void TestMainWindow::interruptedBuild()
{
    QFETCH(bool, closeWindow);
    const QString picture = m_dir->filePath(QStringLiteral("p.jpg"));
    QVERIFY(drawn(200, 150).save(picture, "JPEG"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    // The same file forty times, which the list accepts. At two columns that makes 20 rows, enough
    // to leave cells unplaced after the stop.
    for (int i = 0; i < 40; ++i)
        files->addItem(picture);
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(picture);
    child<NumberBox>(QStringLiteral("columnsBox"))->setValue(2);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *go = child<QPushButton>(QStringLiteral("goButton"));
    const QString late = m_dir->filePath(QStringLiteral("late.jpg"));

    // Keeps the slot's checks to one run, and also proves that they were passed: a failing
    // QCOMPARE or QVERIFY in the slot returns from the slot only, so checked stays false and the
    // wait after GO fails.
    bool checked = false;
    auto *progress = child<QProgressBar>(QStringLiteral("progressBar"));
    // The bar counts down the cells still to come: with 40 pictures, 39 means that one is placed.
    // Stopping sets the bar to 0, which calls this slot again from inside itself, and the test for
    // 39 sends that call straight back.
    connect(progress, &QProgressBar::valueChanged, m_window.get(), [&](int value) {
        // Runs inside the build, as the first thumbnail is placed.
        if (value != 39 || checked)
            return;
        QCOMPARE(go->text(), QStringLiteral("STOP"));
        QVERIFY(!child(QStringLiteral("saveButton"))->isEnabled());
        // Without the Ctrl press before it, so only the refused command can refresh the count.
        auto *count = child<QLabel>(QStringLiteral("fileCountLabel"));
        // The items went straight into the widget, past the window's own commands, so the label
        // still shows 0. The sort key is refused during a build but brings the label up to 40.
        QCOMPARE(count->text(), QStringLiteral("0"));
        QKeyEvent sortKey(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QApplication::sendEvent(files, &sortKey);
        QCOMPARE(count->text(), QStringLiteral("40"));
        files->selectAll();
        QTest::keyClick(files, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(files->count(), 40);
        child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
        // The clipboard takes ownership of this object, so it is made with new and not deleted
        // here.
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(late) });
        QGuiApplication::clipboard()->setMimeData(data);
        // Lets the clipboard change reach the window. The file may not enter the list yet; it is
        // kept and added after the build, as the last checks show.
        QCoreApplication::processEvents();
        QCOMPARE(files->count(), 40);
        // A drag event does not own its data, so this one can live on the stack.
        QMimeData dropped;
        dropped.setUrls({ QUrl::fromLocalFile(picture) });
        QDragEnterEvent enter(files->viewport()->rect().center(), Qt::CopyAction, &dropped,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(files->viewport(), &enter);
        QVERIFY(!enter.isAccepted()); // drops wait for no build: they are refused
        if (closeWindow) {
            // Closing during a build only asks it to stop: the window stays visible here and goes
            // away once the build has ended.
            m_window->close();
            QVERIFY(m_window->isVisible());
        } else {
            go->click();
            // The caption and the bar change at once, although building() may stay true until the
            // current row is done.
            QCOMPARE(go->text(), QStringLiteral("GO"));
            QCOMPARE(child<QProgressBar>(QStringLiteral("progressBar"))->value(), 0);
            go->click(); // no second build while the stopped one finishes its row
        }
        checked = true;
    });
    go->click(); // the build runs on as its pictures arrive
    QTRY_VERIFY(checked);
    QTRY_VERIFY(!m_window->building());
    // A single message, also after the extra press of GO: a second build would have ended in
    // something more than this list.
    QCOMPARE(m_messages, QStringList { QStringLiteral("Operation aborted") });
    QCOMPARE(go->text(), QStringLiteral("GO"));
    QVERIFY2(!m_window->preview()->hasSheet(), "a stopped build shows no sheet");
    // The cells placed before the stop have their areas; the ones after it none.
    QCOMPARE(m_window->mapAreas().size(), 40);
    // The list of areas has its full length of 40 from the start; cells that were never reached
    // keep an empty file name.
    QCOMPARE(m_window->mapAreas().first().fileName, picture);
    QVERIFY(m_window->mapAreas().last().fileName.isEmpty());
    // 40 pictures and the one from the clipboard, which was appended once the build was over.
    QCOMPARE(files->count(), 41);
    QCOMPARE(files->item(40)->text(), late);
    if (closeWindow)
        QTRY_VERIFY(!m_window->isVisible());
}

void TestMainWindow::choicesAtGo_data()
{
    QTest::addColumn<int>("minimumRating");
    QTest::addColumn<bool>("built");
    // Pictures without a rating count as 0 stars, not as rejected ones.
    QTest::newRow("not rejected: unrated pictures kept") << 0 << true;
    QTest::newRow("1 star or more: none kept, no build") << 1 << false;
}

// With choices, GO first reads the pictures on the workers, the list refusing edits and the
// button showing STOP, then builds from those kept or says that none is.
void TestMainWindow::choicesAtGo()
{
    QFETCH(int, minimumRating);
    QFETCH(bool, built);
    const QString picture = m_dir->filePath(QStringLiteral("p.jpg"));
    QVERIFY(drawn(200, 150).save(picture, "JPEG"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    for (int i = 0; i < 3; ++i)
        files->addItem(picture);
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(picture);
    auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
    // Takes a copy of the panel's settings, changes one field and hands it back, so the other
    // settings stay as they were.
    SheetSettings values = panel->settings();
    values.minimumRating = minimumRating;
    panel->setMoreSettings(values);
    auto *go = child<QPushButton>(QStringLiteral("goButton"));
    // Reading the choices already counts as building: right after the click the window is busy,
    // and the delete key below must leave the three entries alone.
    go->click();
    QVERIFY(m_window->building());
    QCOMPARE(go->text(), QStringLiteral("STOP"));
    files->selectAll();
    QTest::keyClick(files, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(files->count(), 3);
    QTRY_VERIFY(!m_window->building());
    QCOMPARE(go->text(), QStringLiteral("GO"));
    QCOMPARE(m_window->preview()->hasSheet(), built);
    // Without a match no build starts, so there is no sheet and no area, only the message.
    QCOMPARE(m_window->mapAreas().size(), built ? 3 : 0);
    QCOMPARE(m_messages,
        built ? QStringList()
              : QStringList { QStringLiteral(
                  "No picture in the list matches the rating, label and keyword choices") });
}

// The build reads the panel's per-cell values at every cell: boxes changed while the first
// thumbnail is placed shape the cells after it, not the one before.
void TestMainWindow::changesDuringBuildApplyFromNextCell()
{
    const QString picture = m_dir->filePath(QStringLiteral("p.jpg"));
    QVERIFY(drawn(200, 150).save(picture, "JPEG"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    for (int i = 0; i < 4; ++i)
        files->addItem(picture);
    child<QLineEdit>(QStringLiteral("defaultImageEdit"))->setText(picture);
    // While this is checked, a popup takes its size from the picture. The width of 500 is set
    // beforehand and first matters when the slot below clears the check.
    child<QCheckBox>(QStringLiteral("fullSizePopupCheck"))->setChecked(true);
    child<NumberBox>(QStringLiteral("popupWidthBox"))->setValue(500);
    auto *progress = child<QProgressBar>(QStringLiteral("progressBar"));
    // The bar counts down from 4, and the slot runs inside the build, between the first cell and
    // the second.
    connect(progress, &QProgressBar::valueChanged, m_window.get(), [&](int value) {
        if (value == 3) // the first cell is placed
            child<QCheckBox>(QStringLiteral("fullSizePopupCheck"))->setChecked(false);
    });
    child<QPushButton>(QStringLiteral("goButton"))->click();
    QTRY_VERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList());
    const MapAreas &areas = m_window->mapAreas();
    QCOMPARE(areas.size(), 4);
    QCOMPARE(areas.at(0).popupWidth, 200 + 20); // the picture's own size
    // The width from the box is used as it is, 500, without the 20 that are added to a picture's
    // own size.
    for (int i = 1; i < 4; ++i)
        QCOMPARE(areas.at(i).popupWidth, 500);
}

void TestMainWindow::commandLineFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // Qt Test calls a data function before init(), so these rows use a folder of their own and not
    // one in m_dir. The two spaces in a row show whether an argument reaches the field unchanged.
    const QString folder = QDir::tempPath() + QStringLiteral("/vistrel-args  two spaces");
    const QString file = folder + QStringLiteral("/a file.jpg");
    makeFileTree(folder, { QStringLiteral("a file.jpg") });
    QTest::newRow("no argument") << QStringList { "vistrel" } << QString();
    QTest::newRow("folder kept as passed") << QStringList { "vistrel", folder } << folder;
    QTest::newRow("trailing separator kept")
        << QStringList { "vistrel", folder + "/" } << QString(folder + "/");
    QTest::newRow("later arguments ignored") << QStringList { "vistrel", folder, "/tmp" } << folder;
    QTest::newRow("a file is ignored") << QStringList { "vistrel", file } << QString();
    QTest::newRow("a missing path is ignored")
        << QStringList { "vistrel", folder + "/missing" } << QString();
    // The file in first place is turned down, and the folder behind it is not tried instead.
    QTest::newRow("only the first argument counts")
        << QStringList { "vistrel", file, folder } << QString();
}

void TestMainWindow::commandLineFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    makeWindow(arguments);
    QCOMPARE(child<QLineEdit>(QStringLiteral("sourceFolderEdit"))->text(), expected);
    // The title is the same with and without a folder.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Vistrel v1.8"));
}

// The event is posted and not sent, so the throw comes out of the application's event delivery
// while QTRY_COMPARE runs the loop, and not out of a call made by this function.
void TestMainWindow::unhandledErrorsAreShown()
{
    Thrower thrower;
    // The event queue takes ownership of a posted event and deletes it after delivery.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(m_messages, QStringList { QStringLiteral("Handler failed") });
    // The program goes on with the next event.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(m_messages.size(), 2);
}

void TestMainWindow::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QPoint>("framePosition");
    const QMargins none;
    // The window is centred in the free area, halves rounded down: (1920 - 979) / 2 gives 470 and
    // (1040 - 590) / 2 gives 225.
    QTest::newRow("large screen: centred as before")
        << QRect(0, 0, 1920, 1040) << none << QSize(979, 590) << QSize(510, 590)
        << QPoint(470, 225);
    // The offset of the free area is added: 64 + (1856 - 979) / 2 gives 502.
    QTest::newRow("panel on the left") << QRect(64, 0, 1856, 1080) << none << QSize(979, 590)
                                       << QSize(510, 590) << QPoint(502, 245);
    // Both sides are cut to the free area, and the minimum height comes down with them from 590 to
    // 540.
    QTest::newRow("200 % of 1920 x 1080")
        << QRect(0, 0, 960, 540) << none << QSize(960, 540) << QSize(510, 540) << QPoint(0, 0);
    // The frame takes its share first: 573 - 30 - 4 leaves a height of 539. Framed, the window is
    // 979 + 8 = 987 wide, so its left edge is at (1024 - 987) / 2 = 18, and its top is right below
    // the bar at 27.
    QTest::newRow("small laptop with a top bar")
        << QRect(0, 27, 1024, 573) << QMargins(4, 30, 4, 4) << QSize(979, 539) << QSize(510, 539)
        << QPoint(18, 27);
    // Here the width alone is short, so size and minimum both become 480 wide while the height
    // stays 590, centred at (800 - 590) / 2 = 105.
    QTest::newRow("narrower than the minimum")
        << QRect(0, 0, 480, 800) << none << QSize(480, 590) << QSize(480, 590) << QPoint(0, 105);
}

void TestMainWindow::placement()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QPoint, framePosition);
    // The wished size and minimum are the same in each row; only the free area and the frame
    // differ.
    const WindowPlacement placement =
        placeWindow(QSize(979, 590), QSize(510, 590), available, frame);
    QCOMPARE(placement.size, size);
    QCOMPARE(placement.minimum, minimum);
    QCOMPARE(placement.framePosition, framePosition);
    // Whatever the row expects, the window with its frame must lie inside the free area. On the
    // small laptop 27 + 573 ends exactly at its lower edge.
    QVERIFY(available.contains(QRect(placement.framePosition, placement.size.grownBy(frame))));
}

void TestMainWindow::roomyScreenShowsNoScrollBars()
{
    m_window->show();
    // The scroll bars are checked on a window that is on the screen: before that isVisible() is
    // false for its children anyway and the checks would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->height(), 590);
    QCOMPARE(m_window->minimumSize(), QSize(510, 590));
    auto *panel = child<QScrollArea>(QStringLiteral("controlScrollArea"));
    QVERIFY(!panel->verticalScrollBar()->isVisible());
    QVERIFY(!panel->horizontalScrollBar()->isVisible());
    QCOMPARE(child<QSplitter>(QStringLiteral("splitter"))->sizes().value(0), 480);
    // Equal sizes mean that the panel fits its viewport to the pixel, with nothing to scroll and
    // no gap.
    QCOMPARE(panel->widget()->size(), panel->viewport()->size());
}

void TestMainWindow::nothingOpensIsReported()
{
    // The desktop's own opener, which finds no application for the file.
    m_window.reset();
    // The old window was destroyed first; assigning alone would build the new one while the old
    // one still existed. SystemDesktop takes the place of the fixture's desktop, so the opening
    // goes the way it does in the program.
    m_window = std::make_unique<MainWindow>(
        QStringList { QStringLiteral("vistrel") }, std::make_unique<SystemDesktop>());
    // The sheet is handed to the preview directly, which saves a build: View image only needs
    // something to write.
    m_window->preview()->showSheet(drawn(40, 30));
    // Has to stand before the button is pressed, and stays until the end so that it can tell what
    // it was asked to open.
    const FakeOpener opener(4);
    child<QPushButton>(QStringLiteral("viewImageButton"))->click();
    const QString path = privateTempFolder() + QStringLiteral("Vistrel_temp.bmp");
    QTRY_COMPARE(m_messages,
        QStringList { QStringLiteral("No application opened \"%1\". "
                                     "No application is set up for this type of file.")
                          .arg(path) });
    // Exactly one request was made, for the same temporary file that the message names.
    QCOMPARE(opener.opened(), QStringList { path });
}

// Takes the place of QTEST_MAIN, because the tests need a VistrelApplication and not a plain
// QApplication. It is made before the test object, as widgets need an application, and the number
// of failures from qExec becomes the exit code.
int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
