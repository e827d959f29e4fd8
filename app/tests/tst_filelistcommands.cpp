/*
 * Sends real key presses and mouse clicks to a QListWidget and checks what a FileListCommands
 * object does to the entries, the selection, the count and index labels and the clipboard. Each
 * test builds a new Fixture, so tests share no widgets. The clipboard belongs to the whole
 * application, which is why tests that read it first put known text there. A function ending in
 * _data supplies rows, and the test of the same name runs once for each row, fetching the columns
 * by name.
 */
#include "app/filelistcommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

// Member order matters here: the window comes first so it can be parent to the widgets, and the
// commands come last so the three pointers are already set. Destruction runs backwards, so the
// commands go before the window deletes its children.
struct Fixture
{
    QWidget window;
    QListWidget *files = new QListWidget(&window);
    QLabel *count = new QLabel(QStringLiteral("0"), &window);
    // This text is spaced differently from the "File index: 3" form written later, so a test can
    // tell an untouched label from an updated one.
    QLabel *index = new QLabel(QStringLiteral("File index : 0 "), &window);
    FileListCommands commands { files, count, index };
    int indexViewShown = 0;

    explicit Fixture(const QStringList &entries)
    {
        // QListWidget selects a single entry by default. Without this mode, selecting a second row
        // would drop the first, and select all could not reach three entries.
        files->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The callback only counts its calls. It holds this, which stays valid because the QWidget
        // member makes a Fixture impossible to copy.
        commands.showIndexView = [this] { ++indexViewShown; };
        commands.append(entries);
        window.show();
        files->setFocus();
    }
};

// The listed order differs from the sorted one (b, IMG_2, IMG_10), so sorting that did nothing
// would be noticed.
const QStringList threeNames { "/p/IMG_10.jpg", "/p/IMG_2.jpg", "/p/b.jpg" };

} // namespace

class TestFileListCommands : public QObject
{
    Q_OBJECT

private slots:
    void keysWithoutControlDoNothing_data();
    void keysWithoutControlDoNothing();
    void controlAloneRefreshesCount();
    void selectAllWithOtherModifiers();
    void copiesEveryEntry_data();
    void copiesEveryEntry();
    void sortingOnAndOff();
    void deleteSelected();
    void deleteWithNothingSelected();
    void indexLabelFollowsUserOnly();
    void editsRefusedWhileBuilding_data();
    void editsRefusedWhileBuilding();
    void reorderKeepsSelection_data();
    void reorderKeepsSelection();
};

void TestFileListCommands::keysWithoutControlDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("A") << int(Qt::Key_A);
    QTest::newRow("S") << int(Qt::Key_S);
    QTest::newRow("C") << int(Qt::Key_C);
    QTest::newRow("Delete") << int(Qt::Key_Delete);
}

void TestFileListCommands::keysWithoutControlDoNothing()
{
    QFETCH(int, key);
    Fixture f(threeNames);
    // One entry is selected so that a Delete acting without Control would have something to
    // remove.
    f.files->item(0)->setSelected(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QTest::keyClick(f.files, Qt::Key(key), Qt::ShiftModifier);
    QCOMPARE(f.commands.entries(), threeNames);
    // The label still reads 0 although three entries are listed: neither append() nor a key
    // without Control counts them.
    QCOMPARE(f.count->text(), QStringLiteral("0"));
    QCOMPARE(f.indexViewShown, 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void TestFileListCommands::controlAloneRefreshesCount()
{
    Fixture f(threeNames);
    // Control pressed by itself is enough to count the entries; no command key has to follow. The
    // label goes from 0 to 3.
    QTest::keyClick(f.files, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(f.count->text(), QStringLiteral("3"));
}

void TestFileListCommands::selectAllWithOtherModifiers()
{
    Fixture f(threeNames);
    // The added Shift must not stop the command: Control decides, and further modifiers are
    // tolerated.
    QTest::keyClick(f.files, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.files->selectedItems().size(), 3);
    QCOMPARE(f.count->text(), QStringLiteral("3"));
}

void TestFileListCommands::copiesEveryEntry_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::newRow("every entry, the last with its line break")
        << threeNames << "/p/IMG_10.jpg\r\n/p/IMG_2.jpg\r\n/p/b.jpg\r\n";
    QTest::newRow("empty list") << QStringList {} << "";
}

void TestFileListCommands::copiesEveryEntry()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    Fixture f(entries);
    if (f.files->count() > 0)
        f.files->setCurrentRow(1); // only one selected: still every entry is copied
    // The marker is set after the selection and just before the key, so the text compared below
    // can only come from the key press.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(f.files, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestFileListCommands::sortingOnAndOff()
{
    Fixture f(threeNames);
    QTest::keyClick(f.files, Qt::Key_S, Qt::ControlModifier);
    // Letter case is ignored and digits compare as numbers: b precedes IMG, and 2 precedes 10. A
    // plain character comparison would give IMG_10, IMG_2, b.
    QCOMPARE(f.commands.entries(), (QStringList { "/p/b.jpg", "/p/IMG_2.jpg", "/p/IMG_10.jpg" }));
    // While sorting is on, new entries go to their sorted places instead of the end: a lands
    // before b, and IMG_3 between IMG_2 and IMG_10.
    f.commands.append({ "/p/IMG_3.jpg", "/p/a.jpg" });
    QCOMPARE(f.commands.entries(),
        (QStringList { "/p/a.jpg", "/p/b.jpg", "/p/IMG_2.jpg", "/p/IMG_3.jpg", "/p/IMG_10.jpg" }));

    QTest::keyClick(f.files, Qt::Key_S, Qt::ControlModifier); // off: the order stays
    // This name would sort first, so finding it last shows that sorting is off. It also makes six
    // entries while the label stays at five.
    f.commands.append({ "/p/0.jpg" });
    QCOMPARE(f.commands.entries(),
        (QStringList {
            "/p/a.jpg", "/p/b.jpg", "/p/IMG_2.jpg", "/p/IMG_3.jpg", "/p/IMG_10.jpg", "/p/0.jpg" }));
    QCOMPARE(f.count->text(), QStringLiteral("5")); // counted at the key press
}

void TestFileListCommands::deleteSelected()
{
    Fixture f(threeNames);
    // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself. Row 2 is shown as 3, since the label counts from one.
    QTest::mouseClick(f.files->viewport(), Qt::LeftButton, {},
        f.files->visualItemRect(f.files->item(2)).center());
    QCOMPARE(f.index->text(), QStringLiteral("File index: 3"));
    // Row 0 joins the selection and row 2 stays selected, so the key removes both and leaves
    // IMG_2.
    f.files->item(0)->setSelected(true);
    QTest::keyClick(f.files, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.commands.entries(), QStringList { "/p/IMG_2.jpg" });
    QCOMPARE(f.count->text(), QStringLiteral("1"));
    // The callback runs once for the command, not once for each of the two removed entries.
    QCOMPARE(f.indexViewShown, 1);
    QCOMPARE(f.index->text(), QStringLiteral("File index: 3")); // kept after the deletion
}

void TestFileListCommands::deleteWithNothingSelected()
{
    Fixture f(threeNames);
    f.files->clearSelection();
    QTest::keyClick(f.files, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.commands.entries(), threeNames);
    // Deleting with no selection still counts as a command: the entries stay, yet the callback
    // runs and the count is refreshed.
    QCOMPARE(f.indexViewShown, 1);
    QCOMPARE(f.count->text(), QStringLiteral("3"));
}

void TestFileListCommands::indexLabelFollowsUserOnly()
{
    Fixture f(threeNames);
    QCOMPARE(f.index->text(), QStringLiteral("File index : 0 "));
    // Appending and sorting both change the list from code, and neither may write the label. Only
    // the click and the arrow key below do.
    f.commands.append({ "/p/more.jpg" });
    QTest::keyClick(f.files, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.index->text(), QStringLiteral("File index : 0 "));
    QTest::mouseClick(f.files->viewport(), Qt::LeftButton, {},
        f.files->visualItemRect(f.files->item(1)).center());
    QCOMPARE(f.index->text(), QStringLiteral("File index: 2"));
    QTest::keyClick(f.files, Qt::Key_Down);
    QCOMPARE(f.index->text(), QStringLiteral("File index: 3"));
}

void TestFileListCommands::editsRefusedWhileBuilding_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("entries");
    // Number of selected entries after the key. The test selects one beforehand, so 1 means
    // unchanged and 3 means select all worked.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("clipboard");
    const QString untouched = QStringLiteral("untouched");
    QTest::newRow("delete refused") << int(Qt::Key_Delete) << threeNames << 1 << untouched;
    QTest::newRow("sorting refused") << int(Qt::Key_S) << threeNames << 1 << untouched;
    QTest::newRow("select all still works") << int(Qt::Key_A) << threeNames << 3 << untouched;
    QTest::newRow("copy still works")
        << int(Qt::Key_C) << threeNames << 1 << "/p/IMG_10.jpg\r\n/p/IMG_2.jpg\r\n/p/b.jpg\r\n";
}

void TestFileListCommands::editsRefusedWhileBuilding()
{
    QFETCH(int, key);
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    QFETCH(QString, clipboard);
    Fixture f(threeNames);
    bool building = true;
    // The state is asked for through a callback that refers to the local flag, so clearing the
    // flag later ends the refusal without setting the callback again.
    f.commands.building = [&building] { return building; };
    f.files->item(0)->setSelected(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QTest::keyClick(f.files, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.commands.entries(), entries);
    QCOMPARE(f.files->selectedItems().size(), selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // A refused delete does not reach the callback, unlike a delete with nothing selected.
    QCOMPARE(f.indexViewShown, 0);
    QCOMPARE(f.count->text(), QStringLiteral("3")); // refused or not, the count is refreshed

    // Sorting stayed off, and the same key works once the build is over.
    f.commands.append({ "/p/a.jpg" });
    // In sorted mode a.jpg would come first. The append itself goes through during the build, as
    // only the key commands for deleting and sorting are refused.
    QCOMPARE(f.commands.entries().last(), QStringLiteral("/p/a.jpg"));
    building = false;
    const int before = f.files->count();
    // This is 3 after the select all row and 1 after the others, so deleting from four entries
    // leaves one or three.
    const int chosen = int(f.files->selectedItems().size());
    QTest::keyClick(f.files, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.files->count(), before - chosen);
    QCOMPARE(f.indexViewShown, 1);
}

void TestFileListCommands::reorderKeepsSelection_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QList<int>>("selected"); // rows; the first is the current one
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("selectedAfter"); // in list order
    QTest::addColumn<int>("currentAfter");
    // Rows 2 and 0 are selected, with c as the current entry. Reversing puts c at row 0, so the
    // current row changes from 2 to 0 while the entry stays the same.
    QTest::newRow("reversed") << QStringList { "a", "b", "c" } << QList<int> { 2, 0 }
                              << QStringList { "c", "b", "a" } << QStringList { "c", "a" } << 0;
    // The selected twin keeps its selection; the other, moved with it, does not take it.
    QTest::newRow("a file listed twice")
        << QStringList { "a", "b", "a" } << QList<int> { 2 } << QStringList { "b", "a", "a" }
        << QStringList { "a" } << 2;
    // Without a current entry the row is -1 before and after, and the checks of the current item
    // and the label are skipped.
    QTest::newRow("nothing selected") << QStringList { "b", "a" } << QList<int>()
                                      << QStringList { "a", "b" } << QStringList() << -1;
    // An entry the order misses stays in the list, after the others.
    QTest::newRow("an entry the order misses")
        << QStringList { "a", "b", "c" } << QList<int> { 1 } << QStringList { "c", "a" }
        << QStringList { "b" } << 2;
}

// A new order moves the entries, not their texts: the selection stays on the same entries,
// and sorted mode, whose places the order would break, ends.
void TestFileListCommands::reorderKeepsSelection()
{
    QFETCH(QStringList, listed);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, order);
    QFETCH(QStringList, selectedAfter);
    QFETCH(int, currentAfter);
    Fixture f({});
    f.commands.setSorted(true);
    // The entries go straight into the widget, since append() would place them by name in sorted
    // mode and lose the listed order.
    f.files->addItems(listed);
    // Item pointers are kept, not texts, because two entries may have the same text and reorder()
    // has to keep the very same items.
    QList<QListWidgetItem *> chosen;
    for (const int row : selected)
        chosen << f.files->item(row);
    // NoUpdate makes the entry current without touching the selection, which the loop below then
    // sets item by item.
    if (!chosen.isEmpty())
        f.files->setCurrentItem(chosen.first(), QItemSelectionModel::NoUpdate);
    for (QListWidgetItem *item : std::as_const(chosen))
        item->setSelected(true);

    f.commands.reorder(order);
    QStringList expected = order;
    // Adds the entries the order leaves out, counting repeats. For a, b, c with the order c, a
    // this gives c, a, b; for a file listed twice and ordered twice it adds nothing.
    for (const QString &entry : listed)
        if (expected.count(entry) < listed.count(entry))
            expected << entry;
    QCOMPARE(f.commands.entries(), expected);
    QStringList shownSelected;
    for (int i = 0; i < f.files->count(); ++i)
        if (f.files->item(i)->isSelected())
            shownSelected << f.files->item(i)->text();
    QCOMPARE(shownSelected, selectedAfter);
    QCOMPARE(f.files->currentRow(), currentAfter);
    if (currentAfter >= 0) {
        // Comparing pointers tells twins apart where comparing texts could not.
        QCOMPARE(f.files->currentItem(), chosen.first());
        // Unlike appending or sorting by key, reorder() brings the label up to date: in the
        // reversed case it has to read 1.
        QCOMPARE(f.index->text(), QStringLiteral("File index: %1").arg(currentAfter + 1));
    }
    QVERIFY(!f.commands.sorted());
    // "0" would sort before the letters, so its place at the end confirms that sorted mode has
    // ended.
    f.commands.append({ "0" });
    QCOMPARE(f.commands.entries().last(), QStringLiteral("0"));
}

// Supplies main() with the application object that must exist before a Fixture creates widgets.
// The moc include has to follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFileListCommands)
#include "tst_filelistcommands.moc"
