/*
 * Carries out the edits on the file list and keeps its two labels current. The list widget itself
 * holds the data, and m_sorted tells whether additions go to their sorted place or to the end.
 * While code changes the list, m_programmatic keeps the selection signals from rewriting the index
 * label. Key presses arrive through the event filter, which refuses deleting and sorting during a
 * build and passes other keys to handleShortcut. Callers of append, setSorted and reorder must
 * call refreshCount themselves where the count may have changed.
 */
#include "app/filelistcommands.h"

#include "platform/naturalorder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

FileListCommands::FileListCommands(QListWidget *files, QLabel *countLabel, QLabel *indexLabel)
    : QObject(files)
    , m_files(files)
    , m_countLabel(countLabel)
    , m_indexLabel(indexLabel)
    , m_collator(naturalCollator())
{
    m_files->installEventFilter(this);
    connect(m_files, &QListWidget::currentRowChanged, this, [this] {
        if (!m_programmatic)
            userSelectionChanged();
    });
    // Needed besides currentRowChanged, because the selection can change while the current row
    // stays the same.
    connect(m_files, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_programmatic)
            userSelectionChanged();
    });
}

QStringList FileListCommands::entries() const
{
    QStringList paths;
    paths.reserve(m_files->count());
    for (int i = 0; i < m_files->count(); ++i)
        paths << m_files->item(i)->text();
    return paths;
}

qsizetype FileListCommands::sortedPlace(const QString &path) const
{
    // Binary search over the shown order; equal names go after their twins.
    int low = 0, high = m_files->count();
    // Works only while the list is in the collator's order. For "b" in a, b, b, c: middle 2 is
    // equal, so low becomes 3; middle 3 is greater, so high becomes 3; the result 3 lies after
    // both twins.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (m_collator.compare(path, m_files->item(middle)->text()) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void FileListCommands::append(const QStringList &paths)
{
    const QScopedValueRollback guard(m_programmatic, true);
    if (!m_sorted) {
        m_files->addItems(paths);
        return;
    }
    // Each insertion keeps the list sorted, which the search for the next path relies on.
    for (const QString &path : paths)
        m_files->insertItem(int(sortedPlace(path)), path);
}

void FileListCommands::setSorted(bool on)
{
    m_sorted = on;
    // Switching sorting off leaves the entries where they are and affects only later additions.
    if (!on)
        return;
    const QScopedValueRollback guard(m_programmatic, true);
    // The items are moved, not recreated. takeItem hands over ownership, and addItem gives it back
    // to the list.
    QList<QListWidgetItem *> items;
    while (m_files->count() > 0)
        items << m_files->takeItem(0);
    // Stable, so that entries with equal names keep their relative order.
    std::stable_sort(items.begin(), items.end(), [this](QListWidgetItem *a, QListWidgetItem *b) {
        return m_collator.compare(a->text(), b->text()) < 0;
    });
    for (QListWidgetItem *item : std::as_const(items)) {
        const bool selected = item->isSelected();
        m_files->addItem(item);
        item->setSelected(selected);
    }
}

void FileListCommands::reorder(const QStringList &order)
{
    const QScopedValueRollback guard(m_programmatic, true);
    QListWidgetItem *current = m_files->currentItem();
    // Noted before the items are taken out, because an item outside the list has no selection
    // state.
    const QList<QListWidgetItem *> selectedItems = m_files->selectedItems();
    const QSet<QListWidgetItem *> selected(selectedItems.begin(), selectedItems.end());
    // Taken from the end, which moves no other row; a file listed twice keeps both entries.
    QList<QListWidgetItem *> items;
    while (m_files->count() > 0)
        items.append(m_files->takeItem(m_files->count() - 1));
    std::reverse(items.begin(), items.end());
    // Entries are grouped by path, each group in list order, so duplicates are used up one at a
    // time. A list a, b, a, c with the order c, a becomes c, a, b, a. A path that the list does
    // not hold is skipped.
    QHash<QString, QList<QListWidgetItem *>> byPath;
    for (QListWidgetItem *item : std::as_const(items))
        byPath[item->text()].append(item);
    const auto place = [&](QListWidgetItem *item) {
        m_files->addItem(item);
        item->setSelected(selected.contains(item));
    };
    for (const QString &path : order)
        if (QList<QListWidgetItem *> &twins = byPath[path]; !twins.isEmpty())
            place(twins.takeFirst());
    // Entries the order does not name keep their order after it, so none is lost.
    for (QListWidgetItem *item : std::as_const(items))
        if (QList<QListWidgetItem *> &twins = byPath[item->text()]; twins.removeOne(item))
            place(item);
    if (current) {
        // NoUpdate moves the current entry without disturbing the selection just restored. The
        // guard mutes the signals, so the index label is refreshed by a direct call.
        m_files->setCurrentItem(current, QItemSelectionModel::NoUpdate);
        userSelectionChanged();
    }
    // The order is now the caller's, so the binary search no longer applies and later additions go
    // to the end.
    m_sorted = false;
}

void FileListCommands::refreshCount()
{
    m_countLabel->setText(QString::number(m_files->count()));
}

void FileListCommands::copyListAsText() const
{
    QString text;
    for (int i = 0; i < m_files->count(); ++i)
        text += m_files->item(i)->text() + QStringLiteral("\r\n");
    QGuiApplication::clipboard()->setText(text);
}

void FileListCommands::handleShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier))
        return;
    // setSorted raises the same flag again; each guard restores the value it found, so the nesting
    // does no harm.
    const QScopedValueRollback guard(m_programmatic, true);
    switch (key) {
    case Qt::Key_A:
        m_files->selectAll();
        break;
    case Qt::Key_S:
        setSorted(!m_sorted);
        break;
    case Qt::Key_C:
        copyListAsText();
        break;
    case Qt::Key_Delete:
        // Deleting an item also removes it from its list. selectedItems() returns a separate list,
        // so the loop does not run over one that is shrinking.
        qDeleteAll(m_files->selectedItems());
        if (showIndexView)
            showIndexView();
        break;
    default:
        break;
    }
    refreshCount();
}

void FileListCommands::userSelectionChanged()
{
    // currentRow() counts from 0 and is -1 without a current entry, so the label shows 1 for the
    // first row and 0 for none.
    m_indexLabel->setText(QStringLiteral("File index: %1").arg(m_files->currentRow() + 1));
}

bool FileListCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_files && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        // building is an optional callback; while it is unset nothing is refused. Returning true
        // consumes the key, so the list does not act on it either.
        if (control && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_S) && building
            && building()) {
            refreshCount(); // any key held with Ctrl refreshes the count, refused or not
            return true;
        }
        handleShortcut(key->key(), key->modifiers());
        // The list's own Ctrl+C would put only the current entry on the clipboard over ours.
        if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_C)
            return true;
    }
    return QObject::eventFilter(watched, event);
}
