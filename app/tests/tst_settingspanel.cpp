/*
 * Drives the settings controls of a real main window and checks their effect on each other, on the
 * text fields and on the preview. Qt Test passes the rows of each _data slot to the slot of the
 * same name and runs init and cleanup around every row, so no test relies on what an earlier one
 * left. Dialogs are played by m_desktop: a test sets the folder, picture, colour or font to be
 * chosen, clicks a button, then reads the controls and what m_desktop recorded. The answer must be
 * set before the click, because the click runs the whole dialog.
 */
#include "app/colorswatch.h"
#include "app/numberbox.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"
#include "testsupport/foldertree.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// The upper area: enable rules, number boxes, pickers, the header font and double clicks.
class TestSettingsPanel : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void enableRules_data();
    void enableRules();
    void numberBoxes_data();
    void numberBoxes();
    void folderPickers_data();
    void folderPickers();
    void pickersStartWhereFieldsPoint_data();
    void pickersStartWhereFieldsPoint();
    void pictureAndColourDialogs();
    void headerFont();
    void doubleClicks_data();
    void doubleClicks();
    void changeSignal_data();
    void changeSignal();
};

// Three rules, each driven in two ways, give six rows.
void TestSettingsPanel::enableRules_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QStringList>("followers");
    QTest::addColumn<bool>("enabledWhenChecked");
    const QStringList copyFollowers { "copySizeBox", "resizeCopiesCheck", "destinationFolderEdit",
        "chooseDestinationButton", "destinationLabel" };
    // Each rule also runs through setChecked, so a rule that reacts only to mouse clicks fails the
    // second pass.
    for (const bool click : { true, false }) {
        const char *how = click ? "clicked" : "set by the program";
        QTest::addRow("useBackgroundImage %s", how)
            << "useBackgroundImageCheck" << click << QStringList { "backgroundImageEdit" } << true;
        // This rule is the inverse of the others: ticking full size disables the width and height
        // boxes, hence false.
        QTest::addRow("fullSizePopup %s", how)
            << "fullSizePopupCheck" << click << QStringList { "popupWidthBox", "popupHeightBox" }
            << false;
        QTest::addRow("copyFiles %s", how) << "copyFilesCheck" << click << copyFollowers << true;
    }
}

// Flips one check box twice and compares its followers with the rule after each flip.
void TestSettingsPanel::enableRules()
{
    QFETCH(QString, box);
    QFETCH(bool, byClick);
    QFETCH(QStringList, followers);
    QFETCH(bool, enabledWhenChecked);
    m_window->show();
    auto *check = child<QCheckBox>(box);
    auto *backButton = child(QStringLiteral("chooseBackgroundImageButton"));
    // Text and number are planted here to show, after the loop, that disabling and enabling a
    // control leaves its content alone.
    child<QLineEdit>(QStringLiteral("backgroundImageEdit"))->setText(QStringLiteral("kept.png"));
    child<NumberBox>(QStringLiteral("popupWidthBox"))->setValue(1234);

    // Two rounds cover both states whatever the box starts with: each round goes to the opposite
    // of the current state.
    for (int round = 0; round < 2; ++round) {
        const bool checked = !check->isChecked();
        // The click lands 4 pixels from the left edge, on the indicator, because the middle of a
        // wide check box can lie outside its clickable part.
        if (byClick)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        else
            check->setChecked(checked);
        QCOMPARE(check->isChecked(), checked);
        // Equal flags mean enabled. With full size ticked, checked is true and enabledWhenChecked
        // is false, so the popup boxes must be disabled; unticked, false equals false and they
        // must be enabled.
        for (const QString &name : followers)
            QVERIFY2(child(name)->isEnabled() == (checked == enabledWhenChecked), qPrintable(name));
        // Tested in every row, since no rule may reach this button, not even the one for the
        // picture field beside it.
        QVERIFY2(backButton->isEnabled(), "the background picker stays enabled");
    }
    QCOMPARE(child<QLineEdit>(QStringLiteral("backgroundImageEdit"))->text(),
        QStringLiteral("kept.png"));
    QCOMPARE(child<NumberBox>(QStringLiteral("popupWidthBox"))->value(), 1234);
    // The resize check does not rule the size box: only the copy check does.
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(true);
    // The copy check has to be on first, or the size box would be disabled for that reason and the
    // line below would prove nothing.
    child<QCheckBox>(QStringLiteral("resizeCopiesCheck"))->setChecked(false);
    QVERIFY(child(QStringLiteral("copySizeBox"))->isEnabled());
}

// The expected numbers pin the limits: at most 25 columns, and at least 100 for the width, 10 for
// the quality and 1 for sides and spacing.
void TestSettingsPanel::numberBoxes_data()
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
    // Unreadable text gives the minimum, neither zero nor the number held before.
    QTest::newRow("not a number reads as the minimum") << "sidesBox"
                                                       << "abc" << 1;
    QTest::newRow("empty reads as the minimum") << "widthBox"
                                                << "" << 100;
    // The text is not cut to 2 or rounded to 3: a fraction counts as no number at all, so the
    // minimum 1 comes back.
    QTest::newRow("fraction reads as the minimum") << "spacingBox"
                                                   << "2.5" << 1;
}

// Checks a typed number twice, while it is still being edited and after the box has lost the
// focus.
void TestSettingsPanel::numberBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    m_window->show();
    // Focus moves normally only within an active window, and the test needs the box to gain the
    // focus and later lose it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *number = child<NumberBox>(box);
    number->setFocus();
    number->selectAll();
    // Backspace removes the selected old number, so in the row that types nothing the box is
    // really empty.
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClicks(number, typed);
    // The box still has the focus here, so number() must already give the corrected value: 25
    // while the text typed is 99.
    QCOMPARE(number->number(), expected);
    // Taking the focus away ends the edit. From then on the stored value and the visible text must
    // both be the corrected number.
    child(QStringLiteral("headerEdit"))->setFocus();
    QCOMPARE(number->value(), expected);
    QCOMPARE(number->text(), QString::number(expected));

    // Values set by the program are held to the same range: for columnsBox, 25 + 1000 must come
    // back as 25.
    number->setValue(number->maximum() + 1000);
    QCOMPARE(number->number(), number->maximum());
}

// An empty picked path stands for a cancelled dialog.
void TestSettingsPanel::folderPickers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("picked");
    QTest::newRow("source, cancelled") << "chooseSourceFolderButton"
                                       << "sourceFolderEdit" << QString();
    // The trailing slash is part of the check: the field must show the path exactly as the dialog
    // gave it.
    QTest::newRow("source, chosen") << "chooseSourceFolderButton"
                                    << "sourceFolderEdit"
                                    << "/photos/2024/";
    QTest::newRow("destination, cancelled") << "chooseDestinationButton"
                                            << "destinationFolderEdit" << QString();
}

// Opening the source picker drops the last result even when the dialog is cancelled, while the
// destination picker leaves it alone. In both cases a cancelled dialog empties the field.
void TestSettingsPanel::folderPickers()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, picked);
    // Without copying the destination button is disabled, and click() does nothing on a disabled
    // button.
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(true);
    // A filled field is needed to tell emptied by the cancelled dialog from never filled.
    child<QLineEdit>(field)->setText(QStringLiteral("/before/"));
    // The next lines plant three traces of an earlier run: an enabled browse button, a sheet in
    // the preview and a status message.
    auto *browse = child<QPushButton>(QStringLiteral("browseLastButton"));
    browse->setEnabled(true);
    m_window->preview()->showSheet(QImage(20, 10, QImage::Format_RGB888));
    child<QStatusBar>(QStringLiteral("statusBar"))->showMessage(QStringLiteral("Thumbnail 3"));
    m_desktop->folder = picked;

    child<QPushButton>(button)->click();
    QCOMPARE(m_desktop->folderPickers, 1);
    QCOMPARE(child<QLineEdit>(field)->text(), picked);
    // For the source button the sheet and the message must be gone and browse disabled; for the
    // destination button all three must still be there.
    const bool source = button == QLatin1String("chooseSourceFolderButton");
    QCOMPARE(m_window->preview()->hasSheet(), !source);
    QCOMPARE(child<QStatusBar>(QStringLiteral("statusBar"))->currentMessage().isEmpty(), source);
    QCOMPARE(browse->isEnabled(), !source);
}

// A folder field opens the dialog in that folder and a picture field in the folder holding the
// picture. Where that folder does not exist, the dialog opens in the home folder.
void TestSettingsPanel::pickersStartWhereFieldsPoint_data()
{
    // "<tmp>" stands for a folder holding Source/, Copies/, Pictures/default.png, Backs/tile.png.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start"); // "~" for the home folder
    QTest::newRow("source folder") << "chooseSourceFolderButton"
                                   << "sourceFolderEdit"
                                   << "<tmp>/Source"
                                   << "<tmp>/Source";
    // The trailing slash of the field must not reach the dialog.
    QTest::newRow("destination folder") << "chooseDestinationButton"
                                        << "destinationFolderEdit"
                                        << "<tmp>/Copies/"
                                        << "<tmp>/Copies";
    QTest::newRow("default image") << "chooseDefaultImageButton"
                                   << "defaultImageEdit"
                                   << "<tmp>/Pictures/default.png"
                                   << "<tmp>/Pictures";
    QTest::newRow("background picture") << "chooseBackgroundImageButton"
                                        << "backgroundImageEdit"
                                        << "<tmp>/Backs/tile.png"
                                        << "<tmp>/Backs";
    QTest::newRow("empty source field") << "chooseSourceFolderButton"
                                        << "sourceFolderEdit"
                                        << ""
                                        << "~";
    QTest::newRow("destination nowhere") << "chooseDestinationButton"
                                         << "destinationFolderEdit"
                                         << "<tmp>/Gone/"
                                         << "~";
    // The parent of the missing folder does exist, yet the dialog goes to the home folder and not
    // to the nearest folder found.
    QTest::newRow("default image nowhere") << "chooseDefaultImageButton"
                                           << "defaultImageEdit"
                                           << "<tmp>/Gone/default.png"
                                           << "~";
}

void TestSettingsPanel::pickersStartWhereFieldsPoint()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, start);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(dir.path(),
        { QStringLiteral("Source/"), QStringLiteral("Copies/"),
            QStringLiteral("Pictures/default.png"), QStringLiteral("Backs/tile.png") }));
    // The placeholder is filled in here because the temporary folder gets its path only when the
    // row runs.
    text.replace(QLatin1String("<tmp>"), dir.path());
    start = start == QLatin1String("~") ? QDir::homePath()
                                        : start.replace(QLatin1String("<tmp>"), dir.path());
    // Copying has to be on for the destination button to react; the second check enables the
    // background field, so each field under test is enabled.
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(true);
    child<QCheckBox>(QStringLiteral("useBackgroundImageCheck"))->setChecked(true);
    child<QLineEdit>(field)->setText(text);

    child<QPushButton>(button)->click();
    // Comparing the whole list also proves that one click opened exactly one dialog.
    QCOMPARE(m_desktop->startFolders, QStringList { start });
}

// Goes through the picture pickers, the file filter they offer and the colour swatch in one run,
// so later steps build on the state left by earlier ones.
void TestSettingsPanel::pictureAndColourDialogs()
{
    auto *defaultImage = child<QLineEdit>(QStringLiteral("defaultImageEdit"));
    auto *backgroundImage = child<QLineEdit>(QStringLiteral("backgroundImageEdit"));
    defaultImage->setText(QStringLiteral("/old/default.png"));
    // No picture has been set in m_desktop, so this dialog is cancelled. Unlike a folder field, a
    // picture field then keeps its text.
    child<QPushButton>(QStringLiteral("chooseDefaultImageButton"))->click();
    QCOMPARE(defaultImage->text(), QStringLiteral("/old/default.png"));
    m_desktop->picture = QStringLiteral("/pictures/back.gif");
    child<QPushButton>(QStringLiteral("chooseBackgroundImageButton"))->click();
    QCOMPARE(backgroundImage->text(), QStringLiteral("/pictures/back.gif"));
    QCOMPARE(defaultImage->text(), QStringLiteral("/old/default.png"));
    // value(0) gives an empty string if no filter was recorded, so the checks fail instead of
    // reading past the end. The filter is a row of labels and patterns parted by bars, and the
    // fragments below also pin the order of neighbouring patterns.
    const QString filter = m_desktop->pictureFilters.value(0);
    QVERIFY2(filter.startsWith(QLatin1String("All (*.mpeg;*.mpg;*.wmv;")), qPrintable(filter));
    QVERIFY(filter.contains(QLatin1String(";*.mp4;*.rwl;*.mos;")));
    QVERIFY(filter.contains(QLatin1String(";*.heic;*.webp;*.gif;*.png;")));
    QVERIFY(filter.contains(QLatin1String("|GIF Image (*.gif)|*.gif|")));
    QVERIFY(filter.contains(QLatin1String("|HEIF images (*.heic)|*.heic|")));
    QVERIFY(filter.endsWith(QLatin1String("|Metafiles (*.wmf)|*.wmf")));

    auto *swatch = child<ColorSwatch>(QStringLiteral("backgroundColorSwatch"));
    QCOMPARE(swatch->color(), QColor(Qt::white));
    m_desktop->color = QColor(Qt::blue);
    // The right button must open the colour dialog just as the left one does.
    QTest::mouseClick(swatch, Qt::RightButton);
    QCOMPARE(swatch->color(), QColor(Qt::blue));
    // An empty colour stands for a cancelled dialog, after which the green set below has to
    // survive.
    m_desktop->color.reset();
    swatch->setColor(Qt::green);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(swatch->color(), QColor(Qt::green));
    // The dialog opens on the colour last confirmed in it, black before the first.
    QCOMPARE(m_desktop->colorsOffered, (QList<QColor> { Qt::black, Qt::blue }));
}

// The header font starts built in, is replaced by the dialog and outlives a cancelled second
// dialog.
void TestSettingsPanel::headerFont()
{
    QCOMPARE(m_window->headerFont().font.family(), QStringLiteral("Lucida Sans"));
    QCOMPARE(m_window->headerFont().font.pixelSize(), 24);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(40);
    m_desktop->font = chosen;
    child<QPushButton>(QStringLiteral("headerFontButton"))->click();
    // The dialog has to open on the font in use, which is still the built-in one of 24 pixels at
    // the first click.
    QCOMPARE(m_desktop->fontsOffered.value(0).pixelSize(), 24);
    QCOMPARE(m_window->headerFont().font.pixelSize(), 40);
    m_desktop->font.reset();
    child<QPushButton>(QStringLiteral("headerFontButton"))->click();
    QCOMPARE(m_window->headerFont().font.pixelSize(), 40);
}

// Rows tell what a double click on each field opens and what it does to the header text.
void TestSettingsPanel::doubleClicks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("copying"); // else the destination field is disabled
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("header");
    QTest::newRow("source folder opens")
        << "sourceFolderEdit"
        << "/tmp/x" << true << QStringList { "/tmp/x" } << "my header";
    // A source path as short as this one is not opened, whereas the six characters of the row
    // above are.
    QTest::newRow("three characters do nothing") << "sourceFolderEdit"
                                                 << "/a/" << true << QStringList() << "my header";
    QTest::newRow("header takes the folder") << "headerEdit"
                                             << "/photos" << true << QStringList() << "/photos";
    // An empty source folder is copied too, so the header is wiped and not left as it was.
    QTest::newRow("header takes an empty folder") << "headerEdit"
                                                  << "" << true << QStringList() << "";
    // The source is /photos and the destination /dest/copies, so opening the wrong field's folder
    // would show.
    QTest::newRow("destination opens its own folder")
        << "destinationFolderEdit"
        << "/photos" << true << QStringList { "/dest/copies" } << "my header";
    // Qt does not hand mouse events to a disabled widget in the usual way, so this row guards the
    // extra handling that makes the double click work.
    QTest::newRow("disabled destination still opens its folder")
        << "destinationFolderEdit"
        << "/photos" << false << QStringList { "/dest/copies" } << "my header";
}

// Fills all three fields with different texts before the double click, so each outcome can be
// traced to the field it came from.
void TestSettingsPanel::doubleClicks()
{
    QFETCH(QString, field);
    QFETCH(QString, folder);
    QFETCH(bool, copying);
    QFETCH(QStringList, opened);
    QFETCH(QString, header);
    child<QCheckBox>(QStringLiteral("copyFilesCheck"))->setChecked(copying);
    child<QLineEdit>(QStringLiteral("sourceFolderEdit"))->setText(folder);
    child<QLineEdit>(QStringLiteral("destinationFolderEdit"))
        ->setText(QStringLiteral("/dest/copies"));
    child<QLineEdit>(QStringLiteral("headerEdit"))->setText(QStringLiteral("my header"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseDClick(child(field), Qt::LeftButton);
    // An empty list in the row means that nothing at all may have been opened.
    QCOMPARE(m_desktop->opened, opened);
    QCOMPARE(child<QLineEdit>(QStringLiteral("headerEdit"))->text(), header);
}

void TestSettingsPanel::changeSignal_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("signalled");
    QTest::newRow("number typed") << "type" << true;
    QTest::newRow("check box clicked") << "click" << true;
    QTest::newRow("colour chosen") << "colour" << true;
    QTest::newRow("colour loaded") << "load" << true;
    QTest::newRow("source folder typed: not a sheet parameter") << "folder" << false;
}

// Makes one kind of change per row and checks whether the panel reports it as a change to the
// sheet.
void TestSettingsPanel::changeSignal()
{
    QFETCH(QString, change);
    QFETCH(bool, signalled);
    auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
    // The spy listens before the window is shown, so a signal sent merely by showing it would make
    // the source folder row fail.
    QSignalSpy spy(panel, &SettingsPanel::changed);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (change == QLatin1String("type")) {
        // The keys go to the line edit inside the number box, and the signal must come while
        // typing, without the focus leaving.
        QTest::keyClicks(child<NumberBox>(QStringLiteral("columnsBox"))->findChild<QLineEdit *>(),
            QStringLiteral("3"));
    } else if (change == QLatin1String("click")) {
        child<QCheckBox>(QStringLiteral("numbersCheck"))->click();
    } else if (change == QLatin1String("colour")) {
        m_desktop->color = QColor(Qt::blue);
        QTest::mouseClick(child(QStringLiteral("backgroundColorSwatch")), Qt::LeftButton);
    } else if (change == QLatin1String("load")) {
        // Starting from the panel's own values leaves the colour as the only difference.
        SheetSettings values = panel->settings();
        values.backgroundColor = 0x0000FF; // red
        panel->setSettings(values);
        // Handing over a whole set of values must send one signal, not one for each control.
        QCOMPARE(spy.count(), 1);
    } else {
        QTest::keyClicks(
            child<QLineEdit>(QStringLiteral("sourceFolderEdit")), QStringLiteral("/x"));
    }
    QCOMPARE(!spy.isEmpty(), signalled);
}

// The application object must exist before the test creates its first widget.
int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestSettingsPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingspanel.moc"
