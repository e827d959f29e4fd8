/*
 * Drives the bottom bar of a window through its child widgets, found by object name, and compares
 * what the lamps, the file list, the dialog, the settings panel and the settings file hold
 * afterwards. The tests that check persistence save, make a new window and load again, so widget
 * pointers fetched before that step belong to the earlier window and have to be looked up anew.
 * Two helpers read and set a control according to its type, which lets one table of rows cover
 * combo boxes, check boxes, spin boxes and line edits.
 */
#include "app/ledlamp.h"
#include "app/moredialog.h"
#include "app/settingspanel.h"
#include "app/shellintegration.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"
#include "engine/captiontemplate.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {

// The field of SheetSettings a row of the "More..." table names, as text or number.
QVariant settingsField(const SheetSettings &values, const QString &field)
{
    // The keys are the names used in the "field" column and in the loop of moreDialogNewFields, so
    // a field added to either needs an entry here too.
    const QHash<QString, QVariant> fields {
        { "captions", values.captions },
        { "captionTemplate", values.captionTemplate },
        { "fit", values.fit },
        { "numberStyle", values.numberStyle },
        { "draft", values.draft },
        { "tree", values.tree },
        { "videoBadge", values.videoBadge },
        { "frames", values.frames },
        { "accurateFrames", values.accurateFrames },
        { "landscape", values.landscape },
        { "gridColumns", values.gridColumns },
        { "gridRows", values.gridRows },
        { "marginMm", values.marginMm },
        { "captionSize", values.captionSize },
        { "sort", values.sort },
        { "reverse", values.reverse },
        { "minimumRating", values.minimumRating },
        { "labels", values.labels },
        { "keywords", values.keywords },
    };
    // A misspelt name has to stop here: value() would give an invalid QVariant for it, and two
    // invalid ones compare equal, so a check that a field had not moved would pass without looking
    // at anything.
    Q_ASSERT(fields.contains(field));
    return fields.value(field);
}

// What a control of the dialog shows: a combo box its index, a check box its state, a line
// edit its text.
QVariant shownValue(QWidget *control)
{
    // qobject_cast gives null for a control of another type, so the first match decides. The
    // control must be one of the four kinds handled here, because the last cast is used without a
    // test.
    if (auto *box = qobject_cast<QComboBox *>(control))
        return box->currentIndex();
    if (auto *check = qobject_cast<QCheckBox *>(control))
        return check->isChecked();
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    return qobject_cast<QLineEdit *>(control)->text();
}

// The counterpart of shownValue, with the same four kinds: a value set here in one dialog is
// compared with what shownValue reads from the next one. A new kind of control needs a branch in
// both.
void setShownValue(QWidget *control, const QVariant &value)
{
    if (auto *box = qobject_cast<QComboBox *>(control))
        box->setCurrentIndex(value.toInt());
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        check->setChecked(value.toBool());
    else if (auto *spin = qobject_cast<QSpinBox *>(control))
        spin->setValue(value.toInt());
    else
        qobject_cast<QLineEdit *>(control)->setText(value.toString());
}

// Takes the first button box in the dialog, which must hold a standard OK button.
QPushButton *okButton(MoreDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

} // namespace

// The bottom bar: the file-manager entry and the clipboard watch, each with its lamp, and the
// "More..." dialog.
class TestBottomBar : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every row of a table as well as before each plain test, and
    // cleanup after it, so the edits of one row are not carried into the next through the window.
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void contextMenuToggle();
    void clipboardWatch();
    void moreDialog_data();
    void moreDialog();
    void moreDialogNewFields_data();
    void moreDialogNewFields();
    void captionTemplateParses_data();
    void captionTemplateParses();
    void captionFieldsInsertAtCursor();
    void captionExample_data();
    void captionExample();

private:
    MoreDialog *openMoreDialog();
};

// The click returns with the dialog open instead of waiting for it to close, which is why the test
// can go on to find and edit it. The pointer is good for the current window only; call this again
// after makeWindow.
MoreDialog *TestBottomBar::openMoreDialog()
{
    child<QPushButton>(QStringLiteral("moreButton"))->click();
    auto *dialog = child<MoreDialog>(QStringLiteral("moreDialog"));
    Q_ASSERT(dialog->isVisible());
    return dialog;
}

// Two clicks cover both directions of toggleContextMenuEntry: the first writes the files, the
// second, made in another window, removes them. The lamp and contextMenuEntryInstalled are checked
// separately, since one is what the window shows and the other what is on the disk.
void TestBottomBar::contextMenuToggle()
{
    auto *lamp = child<LedLamp>(QStringLiteral("contextMenuLamp"));
    auto *button = child<QPushButton>(QStringLiteral("contextMenuButton"));
    QVERIFY(!lamp->isOn());
    button->click();
    QVERIFY(lamp->isOn());
    QVERIFY(contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    // A window started now finds the entry and lights its lamp.
    makeWindow();
    // The variables lamp and button still point to the earlier window's widgets, so both are
    // looked up again from here on.
    QVERIFY(child<LedLamp>(QStringLiteral("contextMenuLamp"))->isOn());
    child<QPushButton>(QStringLiteral("contextMenuButton"))->click();
    QVERIFY(!child<LedLamp>(QStringLiteral("contextMenuLamp"))->isOn());
    QVERIFY(!contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    // Neither toggling the entry on nor taking it away may produce a message.
    QCOMPARE(m_messages, QStringList());
}

// Copies files before, during and after the watch; only the middle copy may reach the list.
void TestBottomBar::clipboardWatch()
{
    auto *lamp = child<LedLamp>(QStringLiteral("clipboardLamp"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    // The clipboard takes ownership of the mime data, so each copy needs a new object and nothing
    // here deletes it.
    const auto copyFiles = [](const QStringList &paths) {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    // Copied while the watch is off. That the count is later 2 and not 3 also shows that starting
    // the watch does not take in what the clipboard already held.
    copyFiles({ QStringLiteral("/photos/before.jpg") });
    QCOMPARE(files->count(), 0);

    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    QVERIFY(lamp->isOn());
    copyFiles({ QStringLiteral("/photos/b.JPG"), QStringLiteral("/photos/a.png"),
        QStringLiteral("/photos/c.jpeg") });
    // The list may fill only once events have run, so the count is waited for. Of the three files
    // the .png is left out, while .JPG and .jpeg are both taken, whatever the case of the suffix.
    QTRY_COMPARE(files->count(), 2);
    QCOMPARE(files->item(0)->text(), QStringLiteral("/photos/b.JPG"));
    QCOMPARE(files->item(1)->text(), QStringLiteral("/photos/c.jpeg"));
    QCOMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));

    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    QVERIFY(!lamp->isOn());
    copyFiles({ QStringLiteral("/photos/d.jpg") });
    // A waiting comparison would succeed at once here, because the count is already 2. Running the
    // pending events first gives a watch that was still on the chance to add the file and fail the
    // test.
    QCoreApplication::processEvents();
    QCOMPARE(files->count(), 2);
}

void TestBottomBar::moreDialog_data()
{
    QTest::addColumn<bool>("accept");
    // The flag picks the button to press as well as the values expected afterwards; the edits made
    // in the dialog are the same for both rows.
    QTest::newRow("OK takes the values") << true;
    QTest::newRow("Cancel changes nothing") << false;
}

// Each control reaches its own field, OK hands them to the window and its settings file, and
// Cancel leaves them as they were.
void TestBottomBar::moreDialog()
{
    QFETCH(bool, accept);
    auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
    // A copy made before the dialog opens, so it keeps the values Cancel has to leave in place.
    const SheetSettings before = panel->settings();
    child<QPushButton>(QStringLiteral("moreButton"))->click();
    auto *dialog = child<MoreDialog>(QStringLiteral("moreDialog"));
    QVERIFY(dialog->isVisible());
    auto *perSheet = dialog->findChild<QSpinBox *>(QStringLiteral("perSheetBox"));
    // text() is compared instead of value() because it includes the wording and the unit the user
    // sees, such as "No limit" here and "10 mm" for the margins.
    QCOMPARE(perSheet->text(), QStringLiteral("No limit"));
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("dotsPerInchBox"))->value(), 300);
    // The page layout's built-in values, each as its box shows it.
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("gridColumnsBox"))->text(),
        QStringLiteral("Sheet's"));
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("gridRowsBox"))->text(),
        QStringLiteral("As many as fit"));
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("marginsBox"))->text(),
        QStringLiteral("10 mm"));
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("captionSizeBox"))->text(),
        QStringLiteral("7 pt"));
    QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("landscapeBox"))->isChecked());
    // The five edits use different numbers (2, 12, 1, 3 and 600), so a control that reached
    // another one's field would show up in the comparisons below.
    dialog->findChild<QComboBox *>(QStringLiteral("captionsBox"))->setCurrentIndex(2);
    perSheet->setValue(12);
    dialog->findChild<QComboBox *>(QStringLiteral("pageStyleBox"))->setCurrentIndex(1);
    dialog->findChild<QComboBox *>(QStringLiteral("paperBox"))->setCurrentIndex(3);
    dialog->findChild<QSpinBox *>(QStringLiteral("dotsPerInchBox"))->setValue(600);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog->isVisible());

    const SheetSettings after = panel->settings();
    // With OK each field must hold the edited value, for example 12 pictures per sheet; with
    // Cancel it must equal the copy taken before.
    QCOMPARE(after.captions, accept ? 2 : before.captions);
    QCOMPARE(after.perSheet, accept ? 12 : before.perSheet);
    QCOMPARE(after.pageStyle, accept ? PageStyle::Gallery : before.pageStyle);
    QCOMPARE(after.paper, accept ? 3 : before.paper);
    QCOMPARE(after.dotsPerInch, accept ? 600 : before.dotsPerInch);
    // Index 3 stands for A3. Left untouched, the paper follows the locale of the machine the test
    // runs on, so the Cancel row compares with localePaper() and not with a fixed size.
    QCOMPARE(panel->paper(), accept ? Paper::A3 : localePaper());
    QCOMPARE(panel->sheetOptions().perSheet, after.perSheet);

    // Through the settings file into a new window, and back into a dialog opened there.
    m_window->saveSettings();
    makeWindow();
    m_window->loadSettings();
    const SheetSettings read = child<SettingsPanel>(QStringLiteral("settingsPanel"))->settings();
    // Compared with the values in the panel before saving, not with the edited numbers, so the
    // same lines serve the Cancel row, where the unchanged settings make the trip through the
    // file.
    QCOMPARE(read.captions, after.captions);
    QCOMPARE(read.perSheet, after.perSheet);
    QCOMPARE(read.pageStyle, after.pageStyle);
    QCOMPARE(read.paper, after.paper);
    QCOMPARE(read.dotsPerInch, after.dotsPerInch);
    child<QPushButton>(QStringLiteral("moreButton"))->click();
    // The variable is set again because the dialog it pointed to belonged to the window that was
    // replaced.
    dialog = child<MoreDialog>(QStringLiteral("moreDialog"));
    QCOMPARE(
        dialog->findChild<QComboBox *>(QStringLiteral("paperBox"))->currentIndex(), read.paper);
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("perSheetBox"))->value(), read.perSheet);
    QCOMPARE(m_messages, QStringList());
}

// A row has both a shown and a stored value because the two can differ: a ticked box is stored as
// 1, the rating list's index 4 as 3, and "Red, Green" without its blank.
void TestBottomBar::moreDialogNewFields_data()
{
    QTest::addColumn<QString>("control"); // its object name
    QTest::addColumn<QVariant>("shown"); // set in the dialog, and shown again after the file
    QTest::addColumn<QString>("field"); // of SheetSettings
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("template captions") << "captionsBox" << QVariant(3) << "captions" << QVariant(3);
    // In these literals \\n is a backslash followed by the letter n, two characters and not a line
    // break. The field and the edit both keep it in that form.
    QTest::newRow("caption template, a line break as \\n")
        << "captionTemplateEdit" << QVariant("{stem}\\n{exposure}") << "captionTemplate"
        << QVariant("{stem}\\n{exposure}");
    QTest::newRow("fill the square") << "fitBox" << QVariant(1) << "fit" << QVariant(1);
    QTest::newRow("outlined numbers")
        << "numberStyleBox" << QVariant(1) << "numberStyle" << QVariant(1);
    QTest::newRow("fast draft") << "draftBox" << QVariant(true) << "draft" << QVariant(1);
    QTest::newRow("one sheet per folder") << "treeBox" << QVariant(true) << "tree" << QVariant(1);
    // This row switches its box off, not on: the mark is shown at first, and the test refuses a
    // row whose value the dialog already shows.
    QTest::newRow("no play mark on clips")
        << "videoBadgeBox" << QVariant(false) << "videoBadge" << QVariant(0);
    QTest::newRow("frames of each video") << "framesBox" << QVariant(16) << "frames" << QVariant(16);
    QTest::newRow("frames at their exact times")
        << "accurateFramesBox" << QVariant(true) << "accurateFrames" << QVariant(1);
    QTest::newRow("landscape pages")
        << "landscapeBox" << QVariant(true) << "landscape" << QVariant(1);
    QTest::newRow("columns per page")
        << "gridColumnsBox" << QVariant(4) << "gridColumns" << QVariant(4);
    QTest::newRow("rows per page, the most")
        << "gridRowsBox" << QVariant(50) << "gridRows" << QVariant(50);
    QTest::newRow("no margins") << "marginsBox" << QVariant(0) << "marginMm" << QVariant(0);
    QTest::newRow("caption size, the smallest")
        << "captionSizeBox" << QVariant(4) << "captionSize" << QVariant(4);
    // The sort order is stored as the index itself, so 2 stays 2 and 4 stays 4, unlike the rating
    // below.
    QTest::newRow("by capture date") << "sortBox" << QVariant(2) << "sort" << QVariant(2);
    QTest::newRow("by size, the last item") << "sortBox" << QVariant(4) << "sort" << QVariant(4);
    QTest::newRow("reversed") << "reverseBox" << QVariant(true) << "reverse" << QVariant(1);
    // The stored rating is one less than the index: 1 gives 0, 4 gives 3 and 6 gives 5. The three
    // rows cover the low end, the middle and the last item.
    QTest::newRow("not rejected is 0")
        << "minimumRatingBox" << QVariant(1) << "minimumRating" << QVariant(0);
    QTest::newRow("3 stars or more")
        << "minimumRatingBox" << QVariant(4) << "minimumRating" << QVariant(3);
    QTest::newRow("5 stars, the last item")
        << "minimumRatingBox" << QVariant(6) << "minimumRating" << QVariant(5);
    // Stored as the settings file keeps words; shown with a blank after each comma.
    QTest::newRow("labels tidied")
        << "labelsEdit" << QVariant("Red, Green") << "labels" << QVariant("Red,Green");
    QTest::newRow("keywords tidied")
        << "keywordsEdit" << QVariant("beach, family") << "keywords" << QVariant("beach,family");
}

// Each new control reaches its own field and no other, through OK, the settings file and a
// new window, and shows its value again in the dialog opened there.
void TestBottomBar::moreDialogNewFields()
{
    QFETCH(QString, control);
    QFETCH(QVariant, shown);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
    const SheetSettings before = panel->settings();
    MoreDialog *dialog = openMoreDialog();
    auto *edited = dialog->findChild<QWidget *>(control);
    QVERIFY(edited);
    // If the control showed this value from the start, the row would pass even when the control
    // was connected to nothing.
    QVERIFY(shownValue(edited) != shown);
    setShownValue(edited, shown);
    okButton(dialog)->click();

    const SheetSettings after = panel->settings();
    QCOMPARE(settingsField(after, field), stored);
    // Nothing else moved, and the sheet options follow.
    for (const char *name : { "captions", "captionTemplate", "fit", "numberStyle", "draft", "tree",
             "videoBadge", "frames", "accurateFrames", "landscape", "gridColumns", "gridRows",
             "marginMm", "captionSize", "sort", "reverse", "minimumRating", "labels", "keywords" })
        if (name != field)
            QCOMPARE(settingsField(after, name), settingsField(before, name));
    // These two are not among the names settingsField knows, so the loop above cannot cover them.
    QCOMPARE(after.perSheet, before.perSheet);
    QCOMPARE(after.dotsPerInch, before.dotsPerInch);
    // The casts bring the options' own types to int, the form in which the settings hold these
    // fields.
    QCOMPARE(int(panel->sheetOptions().fit), after.fit);
    QCOMPARE(int(panel->sheetOptions().numberStyle), after.numberStyle);
    QCOMPARE(int(panel->sheetOptions().draft), after.draft);
    QCOMPARE(int(panel->sheetOptions().videoBadge), after.videoBadge);
    QCOMPARE(panel->sheetOptions().captionTemplate, after.captionTemplate);
    // What SAVE reads of the PDF's pages.
    QCOMPARE(int(panel->landscape()), after.landscape);
    QCOMPARE(panel->gridColumns(), after.gridColumns);
    QCOMPARE(panel->gridRows(), after.gridRows);
    QCOMPARE(panel->marginMm(), after.marginMm);
    QCOMPARE(panel->captionSize(), after.captionSize);

    m_window->saveSettings();
    // From here on panel and edited belong to the earlier window and are not used again; the
    // panel, the dialog and the control are all looked up anew.
    makeWindow();
    m_window->loadSettings();
    const SheetSettings read = child<SettingsPanel>(QStringLiteral("settingsPanel"))->settings();
    // The file and the dialog are checked apart. For the labels row, "Red,Green" must come back
    // from the file first, and then the new dialog must show "Red, Green" with the blank again.
    QCOMPARE(settingsField(read, field), stored);
    dialog = openMoreDialog();
    QCOMPARE(shownValue(dialog->findChild<QWidget *>(control)), shown);
    QCOMPARE(m_messages, QStringList());
}

void TestBottomBar::captionTemplateParses_data()
{
    QTest::addColumn<int>("captions");
    QTest::addColumn<QString>("text");
    // Tells whether the dialog may be closed, not whether the text is a valid template: the last
    // row has an unknown field and still expects true, because the file-name mode does not use the
    // template.
    QTest::addColumn<bool>("parses");
    QTest::newRow("unknown field") << 3 << "{stem} {speed}" << false;
    QTest::newRow("brace without its pair") << 3 << "{stem" << false;
    QTest::newRow("format on a field other than the date") << 3 << "{iso:0}" << false;
    QTest::newRow("fields and text") << 3 << "No. {number}\\n{date:yyyy-MM-dd}" << true;
    // The field is not used then, and greyed out.
    QTest::newRow("bad template under the file name") << 1 << "{speed}" << true;
}

// A template that does not parse shows why in the example, and neither OK nor "Sort list" can
// close the dialog with it; mending it lets them.
void TestBottomBar::captionTemplateParses()
{
    QFETCH(int, captions);
    QFETCH(QString, text);
    QFETCH(bool, parses);
    MoreDialog *dialog = openMoreDialog();
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("captionTemplateEdit"));
    auto *example = dialog->findChild<QLabel *>(QStringLiteral("captionExample"));
    auto *sortList = dialog->findChild<QPushButton *>(QStringLiteral("sortListButton"));
    dialog->findChild<QComboBox *>(QStringLiteral("captionsBox"))->setCurrentIndex(captions);
    edit->setText(text);
    // Index 3 is the template mode, the only one of the modes in these rows that leaves the edit
    // open for typing.
    QCOMPARE(edit->isEnabled(), captions == 3);
    QCOMPARE(okButton(dialog)->isEnabled(), parses);
    QCOMPARE(sortList->isEnabled(), parses);
    if (!parses) {
        try {
            // Parsing the same text directly yields the expected message, so the test does not
            // repeat its wording. Reaching the next line means that nothing was thrown, which
            // contradicts the row.
            CaptionTemplate parsed(text);
            QFAIL("the template parsed");
        } catch (const CaptionTemplateError &error) {
            QCOMPARE(example->text(), error.text());
        }
    }
    // A valid template must free both buttons in every row, including the one where they were
    // never blocked. The file list is empty in this test, so the example can only say that there
    // is no picture.
    edit->setText(QStringLiteral("{stem}"));
    QVERIFY(okButton(dialog)->isEnabled());
    QVERIFY(sortList->isEnabled());
    QCOMPARE(example->text(), QStringLiteral("No picture to show an example on"));
}

// Every field is offered, and a chosen one goes where the cursor is and chooses the template.
void TestBottomBar::captionFieldsInsertAtCursor()
{
    MoreDialog *dialog = openMoreDialog();
    auto *captions = dialog->findChild<QComboBox *>(QStringLiteral("captionsBox"));
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("captionTemplateEdit"));
    auto *button = dialog->findChild<QToolButton *>(QStringLiteral("captionFieldsButton"));
    QCOMPARE(captions->currentIndex(), 0);
    QVERIFY(!edit->isEnabled());
    // Kept in the order of the menu, because choose() below uses a text's position in this list to
    // find the action to trigger.
    QStringList offered;
    for (const QAction *action : button->menu()->actions())
        offered << action->text();
    // Built from captionFieldNames(), so a field added there must also appear in the menu, in the
    // same order. The date with a format is an extra item at the end.
    QStringList expected;
    for (const QString &name : captionFieldNames())
        expected << u'{' + name + u'}';
    expected << QStringLiteral("{date:yyyy-MM-dd}");
    QCOMPARE(offered, expected);

    // There are two blanks after "No.", and position 4 lies between them, so the inserted field
    // ends up with one blank on either side.
    edit->setText(QStringLiteral("No.  taken"));
    edit->setCursorPosition(4);
    const auto choose = [&](const QString &field) {
        button->menu()->actions().at(offered.indexOf(field))->trigger();
    };
    choose(QStringLiteral("{number}"));
    QCOMPARE(edit->text(), QStringLiteral("No. {number} taken"));
    // The mode was 0 with the edit greyed out; choosing a field alone has to switch it to the
    // template and open the edit.
    QCOMPARE(captions->currentIndex(), 3);
    QVERIFY(edit->isEnabled());
    // At the end of the text the field is appended directly after "taken", with no blank added by
    // the insertion.
    edit->setCursorPosition(int(edit->text().size()));
    choose(QStringLiteral("{date:yyyy-MM-dd}"));
    QCOMPARE(edit->text(), QStringLiteral("No. {number} taken{date:yyyy-MM-dd}"));
    // A selection is replaced.
    edit->setSelection(0, 3);
    // The selection covers "No." without the blank behind it, so that blank now separates {stem}
    // from {number}.
    choose(QStringLiteral("{stem}"));
    QCOMPARE(edit->text(), QStringLiteral("{stem} {number} taken{date:yyyy-MM-dd}"));
    QVERIFY(okButton(dialog)->isEnabled());
}

// The expected texts follow from the two files captionExample creates: forest.png in row 0 and
// beach.png in row 1, each with its own size and modification time.
void TestBottomBar::captionExample_data()
{
    QTest::addColumn<int>("captions");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected"); // the row selected in the list of two, -1 for none
    QTest::addColumn<QString>("example");
    // Here \\n is the two-character form a user types, while the expected examples contain real
    // line breaks, so the rows also check that conversion.
    const QString lines = QStringLiteral("{stem} #{number}\\n{size}\\n{date:yyyy-MM-dd}");
    // Rows count from 0 but {number} counts from 1, so the picture in row 1 is #2.
    QTest::newRow("the selected picture, its number and size, the file's date")
        << 3 << lines << 1 << QStringLiteral("beach #2\n40 \u00D7 30\n2020-05-17");
    QTest::newRow("none selected: the first listed")
        << 3 << lines << -1 << QStringLiteral("forest #1\n20 \u00D7 50\n2021-11-02");
    // The template text is filled in here too but must have no effect: this mode shows the name,
    // then the date with its time.
    QTest::newRow("the name and date mode")
        << 2 << lines << 1 << QStringLiteral("beach\n2020-05-17 08:30");
    QTest::newRow("no captions") << 0 << lines << 1 << QStringLiteral("No captions");
}

// The example shows the caption lines of the picture selected in the list, as the sheet would.
void TestBottomBar::captionExample()
{
    QFETCH(int, captions);
    QFETCH(QString, text);
    QFETCH(int, selected);
    QFETCH(QString, example);
    // Writes a picture and sets its modification time, which the date in the examples comes from.
    // setFileTime needs an open file, hence the open. If either step fails the path is empty, and
    // the example cannot match.
    const auto picture = [&](const QString &name, QSize size, const QDateTime &time) {
        const QString path = writeFilledPng(m_dir->filePath(name), size, Qt::darkGreen);
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
                && file.setFileTime(time, QFileDevice::FileModificationTime)
            ? path
            : QString();
    };
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    // The files go into the list directly instead of through the "Add files" button, so their
    // order, and with it their numbers, is fixed by these two calls.
    files->addItem(picture(
        QStringLiteral("forest.png"), { 20, 50 }, QDateTime(QDate(2021, 11, 2), QTime(17, 0))));
    files->addItem(picture(
        QStringLiteral("beach.png"), { 40, 30 }, QDateTime(QDate(2020, 5, 17), QTime(8, 30))));
    // With -1 the list is left as it is, without a row being chosen, which is the case where the
    // example falls back on the first file.
    if (selected >= 0)
        files->setCurrentRow(selected);
    MoreDialog *dialog = openMoreDialog();
    dialog->findChild<QLineEdit *>(QStringLiteral("captionTemplateEdit"))->setText(text);
    dialog->findChild<QComboBox *>(QStringLiteral("captionsBox"))->setCurrentIndex(captions);
    // OK has not been pressed, so the label must follow the edits while the dialog is still open.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("captionExample"))->text(), example);
}

// The application object comes first because widgets cannot exist without one, and being declared
// before the test it is also destroyed after it. The number of failed tests that qExec returns
// becomes the exit code, so 0 means success.
int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestBottomBar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bottombar.moc"
