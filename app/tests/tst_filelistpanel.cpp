/*
 * Exercises the file list inside the complete main window, which is set up before and torn down
 * after every test run. Widgets are found by object name and driven through clipboard changes,
 * drop events, clicks and a context menu, and the results are read back from the list, the labels
 * and the status bar. Adding and sorting may finish later through the event loop, so the tests
 * wait with QTRY macros before comparing the outcome. Messages collected in m_messages show
 * whether an error was reported.
 */
#include "app/moredialog.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"
#include "testsupport/foldertree.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

// The file list in the window: what the clipboard and drops add, a listed picture opened, and
// "Sort list".
class TestFileListPanel : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row too, not just around each function,
    // so no row sees entries or settings left by the one before.
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void clipboardIntakeRepeatsAndText();
    void dropOnFileList_data();
    void dropOnFileList();
    void previewErrorsAreShown();
    void sortList_data();
    void sortList();
};

void TestFileListPanel::clipboardIntakeRepeatsAndText()
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    auto *count = child<QLabel>(QStringLiteral("fileCountLabel"));
    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    // The clipboard takes ownership of the QMimeData, so every copy needs a new object and nothing
    // here deletes it.
    const auto copy = [](const QString &path) {
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(path) });
        QGuiApplication::clipboard()->setMimeData(data);
    };
    copy(QStringLiteral("/photos/a.jpg"));
    QTRY_COMPARE(files->count(), 1);
    // The second copy is made only after the first is listed. Two quick changes could otherwise be
    // seen as one, and the repeat would go unnoticed.
    copy(QStringLiteral("/photos/a.jpg"));
    QTRY_COMPARE(files->count(), 2); // the same file twice is listed twice

    // Added to the widget directly, behind the back of the intake, so the label can reach 3 only
    // if the entries are counted again.
    files->addItem(QStringLiteral("/photos/added-quietly.jpg"));
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    QTRY_COMPARE(count->text(), QStringLiteral("3")); // text adds nothing but refreshes the count
    QCOMPARE(files->count(), 3);
}

void TestFileListPanel::dropOnFileList_data()
{
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("dropped"); // names in the fixture folder, in dropped order
    QTest::addColumn<QStringList>("listed");

    // Deliberately not in alphabetical order, so a list sorted by name would not pass for one in
    // dropped order.
    const QStringList files { "b.JPG", "a.png", "c.jpeg" };
    // Extensions are written one after another, each with its dot. b.JPG matches in spite of its
    // capitals, and a.png is left out.
    QTest::newRow("filter, capitals, dropped order")
        << ".jpg.jpeg" << false << files << QStringList { "b.JPG", "c.jpeg" };
    QTest::newRow("filter typed in capitals")
        << ".JPG" << false << files << QStringList { "b.JPG" };
    // The star is not "every file": notes.txt is dropped as well but must not be listed.
    QTest::newRow("star takes every registered format")
        << "*" << false << (files + QStringList { "notes.txt" }) << files;
    // The folder also holds trip/more/y.jpg, which may appear only when sub-folders are included.
    QTest::newRow("folder scanned without its sub-folders")
        << ".jpg" << false << QStringList { "trip" } << QStringList { "trip/x.jpg" };
    // Order is compared too: the file from the sub-folder is expected before trip/x.jpg.
    QTest::newRow("folder scanned with its sub-folders")
        << ".jpg" << true << QStringList { "trip" }
        << QStringList { "trip/more/y.jpg", "trip/x.jpg" };
}

void TestFileListPanel::dropOnFileList()
{
    QFETCH(QString, extensions);
    QFETCH(bool, subs);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, listed);
    // The files must exist on disk, since a dropped folder is scanned for its contents.
    QVERIFY(makeFileTree(m_dir->path(),
        { "b.JPG", "a.png", "c.jpeg", "notes.txt", "trip/x.jpg", "trip/more/y.jpg" }));
    child<QLineEdit>(QStringLiteral("extensionsEdit"))->setText(extensions);
    child<QCheckBox>(QStringLiteral("subFoldersCheck"))->setChecked(subs);
    auto *files = child<QListWidget>(QStringLiteral("fileList"));

    // Drag and drop events do not own their data, so a local object will do here, as long as it
    // outlives both events.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &name : dropped)
        urls << QUrl::fromLocalFile(m_dir->filePath(name));
    data.setUrls(urls);
    const QPoint at = files->viewport()->rect().center();
    // A real drag enters before it drops, so the test sends both events in that order. They go to
    // the viewport, the part of an item view that receives them.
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
    // The count alone may match while files are still being added. Waiting for this button text as
    // well lets a surplus entry show up before the lists are compared.
    QTRY_COMPARE(
        child<QPushButton>(QStringLiteral("addFilesButton"))->text(), QStringLiteral("Add files"));
    QStringList shown;
    for (int i = 0; i < files->count(); ++i)
        shown << files->item(i)->text();
    QCOMPARE(shown, expected);
    QCOMPARE(
        child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QString::number(expected.size()));
}

void TestFileListPanel::previewErrorsAreShown()
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    // This file is not created, so opening it has to fail.
    const QString missing = m_dir->filePath(QStringLiteral("gone.png"));
    files->addItem(missing);
    files->setCurrentRow(0);
    m_window->show();
    // Clicks need a laid-out, visible list, so the entry's position is taken only after the window
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListWidgetItem *item = files->item(0);
    // Confirms that the double click reached the entry. Without it, a missed click would look like
    // a missing error message.
    QSignalSpy spy(files, &QListWidget::itemDoubleClicked);
    const QPoint at = files->visualItemRect(item).center();
    // An item view reports a double click only on an entry that was pressed before, so a plain
    // click comes first.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).contains(QLatin1String("gone.png")), qPrintable(m_messages.at(0)));
    // After the failure the index view is showing, yet the preview still remembers the path it
    // could not open.
    QVERIFY(m_window->preview()->indexViewShowing());
    QCOMPARE(m_window->preview()->rememberedPath(), missing);
}

void TestFileListPanel::sortList_data()
{
    QTest::addColumn<int>("sort"); // a SortKey
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("fromDialog"); // its "Sort list" button, else the list's menu
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("status");
    // Listed a, b, c; sizes b < c < a, modification times a < c < b.
    QTest::newRow("by size") << 4 << false << false << QStringList { "b", "c", "a" }
                             << "List sorted by size";
    // Reversing turns b, c, a into a, c, b; the status text does not mention it.
    QTest::newRow("by size, reversed")
        << 4 << true << false << QStringList { "a", "c", "b" } << "List sorted by size";
    QTest::newRow("by modification time") << 3 << false << false << QStringList { "a", "c", "b" }
                                          << "List sorted by modification time";
    QTest::newRow("by size from the dialog")
        << 4 << false << true << QStringList { "b", "c", "a" } << "List sorted by size";
    // Reverse is switched on here but has no effect by itself: without a sort key the listed order
    // stays.
    QTest::newRow("as listed: nothing happens")
        << 0 << true << false << QStringList { "a", "b", "c" } << "";
}

// The list takes the order of the settings, with the same files selected; while the order is
// found, the list takes no edits and GO waits.
void TestFileListPanel::sortList()
{
    QFETCH(int, sort);
    QFETCH(bool, reverse);
    QFETCH(bool, fromDialog);
    QFETCH(QStringList, order);
    QFETCH(QString, status);
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    const QDateTime start(QDate(2020, 1, 1), QTime(12, 0));
    // Sizes in bytes. Together with the day offsets below they give different orders, b, c, a by
    // size and a, c, b by time, so using the wrong key would show.
    const QList<std::pair<QString, int>> made { { "a", 300 }, { "b", 100 }, { "c", 200 } };
    // Matched to the files by position: a keeps the start date, b is 20 days later and c 10. Whole
    // days leave no doubt about order, however coarsely the file system stores times.
    const QList<int> daysLater { 0, 20, 10 };
    for (qsizetype i = 0; i < made.size(); ++i) {
        QFile file(m_dir->filePath(made.at(i).first + QStringLiteral(".jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(made.at(i).second, 'x'));
        QVERIFY(file.flush()); // a write at close would set the time again
        QVERIFY(
            file.setFileTime(start.addDays(daysLater.at(i)), QFileDevice::FileModificationTime));
        files->addItem(file.fileName());
    }
    files->setCurrentRow(1); // b, selected
    files->item(2)->setSelected(true); // and c
    auto *go = child<QPushButton>(QStringLiteral("goButton"));
    auto *statusBar = child<QStatusBar>(QStringLiteral("statusBar"));

    if (fromDialog) {
        child<QPushButton>(QStringLiteral("moreButton"))->click();
        auto *dialog = child<MoreDialog>(QStringLiteral("moreDialog"));
        // The sort number serves as the box index here and as the settings value in the other
        // branch, so the entries of the box must follow the same numbering.
        dialog->findChild<QComboBox *>(QStringLiteral("sortBox"))->setCurrentIndex(sort);
        dialog->findChild<QCheckBox *>(QStringLiteral("reverseBox"))->setChecked(reverse);
        dialog->findChild<QPushButton *>(QStringLiteral("sortListButton"))->click();
        QVERIFY(!dialog->isVisible());
    } else {
        auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
        // The current settings are read first and only two values changed, so writing them back
        // leaves the others as they were.
        SheetSettings values = panel->settings();
        values.sort = sort;
        values.reverse = reverse ? 1 : 0;
        panel->setMoreSettings(values);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QPoint at = files->visualItemRect(files->item(0)).center();
        // The event carries the position twice, local to the viewport and on the screen; both must
        // mean the same point on the first entry.
        QContextMenuEvent menuEvent(
            QContextMenuEvent::Mouse, at, files->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(files->viewport(), &menuEvent);
        auto *menu = child<QMenu>(QStringLiteral("fileListMenu"));
        // The menu may open through the event loop, so the test waits for it before looking for
        // the action.
        QTRY_VERIFY(menu->isVisible());
        auto *action = menu->findChild<QAction *>(QStringLiteral("sortListAction"));
        QVERIFY(action && action->isEnabled());
        action->trigger();
        // trigger() runs the action without closing the menu, so the test closes it.
        menu->hide();
    }
    // Rows that expect a status text check the waiting state first. Nothing between starting the
    // sort and these checks may run the event loop, or the order could arrive early and the checks
    // would fail.
    if (!status.isEmpty()) {
        // The order arrives through the event loop: until then GO and list edits wait.
        QVERIFY(!go->isEnabled());
        QCOMPARE(statusBar->currentMessage(), QStringLiteral("Sorting the list..."));
        files->setFocus();
        // b and c are selected, so a delete that got through would leave one entry. Three entries
        // show that it was refused.
        QTest::keyClick(files, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(files->count(), 3);
        // From here the event loop runs until the final status text appears, which marks the end
        // of the sort.
        QTRY_COMPARE(statusBar->currentMessage(), status);
    }
    // GO must be usable again after sorting. In the row that sorts nothing this is checked without
    // waiting.
    QVERIFY(go->isEnabled());
    QStringList shown, selected;
    for (int i = 0; i < files->count(); ++i) {
        shown << QFileInfo(files->item(i)->text()).completeBaseName();
        if (files->item(i)->isSelected())
            selected << shown.last();
    }
    QCOMPARE(shown, order);
    // Only which files are selected matters here. Sorting the names removes the effect of the new
    // list order, which was checked just above.
    selected.sort();
    QCOMPARE(selected, QStringList({ "b", "c" }));
    // b was made current at row 1 and has to remain so wherever it lands, for example at row 0
    // when sorted by size.
    QCOMPARE(QFileInfo(files->currentItem()->text()).completeBaseName(), QStringLiteral("b"));
    QCOMPARE(statusBar->currentMessage(), status);
    QCOMPARE(m_messages, QStringList());
}

// Written out instead of using QTEST_MAIN because the window runs under a VistrelApplication. It
// is created before the test object and outlives it, and the result of qExec() becomes the exit
// code, so a failed test makes the program fail.
int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestFileListPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelistpanel.moc"
