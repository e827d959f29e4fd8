/*
 * Sets up the list widget and passes its edits to FileListCommands, while the panel itself decides
 * when new entries may join. Dropped and scanned paths come in through append(), which holds them
 * while m_building is set; setBuilding(false) then hands them over in one go. Row changes in the
 * list's model leave as countChanged, and the context menu only asks for a sort, whose result
 * returns through reorder().
 */
#include "app/filelistpanel.h"

#include "app/filedrop.h"
#include "app/filelistcommands.h"
#include "app/formcontrols.h"

#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include <utility>

FileListPanel::FileListPanel(
    QLabel *countLabel, QLabel *indexLabel, DropIntake intake, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fileListPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("fileList"));
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHint(m_fileList, QStringLiteral("Double click a file to open in viewer"));
    layout->addWidget(m_fileList);

    m_commands = new FileListCommands(m_fileList, countLabel, indexLabel);
    m_commands->showIndexView = [this] { emit entriesDeleted(); };
    m_commands->building = [this] { return m_building; };
    new FileDrop(m_fileList->viewport(),
        { [this] { return m_building; }, std::move(intake.extensionsText),
            [this](const QStringList &paths) {
                append(paths);
                refreshCount();
            },
            std::move(intake.scanFolder) });
    // However the list changes (commands, drops, scans, a test), its length is told.
    QAbstractItemModel *model = m_fileList->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &FileListPanel::countChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FileListPanel::countChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &FileListPanel::countChanged);
    // Shown, not run in a loop of its own, so the window goes on while it is open.
    m_contextMenu = new QMenu(m_fileList);
    m_contextMenu->setObjectName(QStringLiteral("fileListMenu"));
    m_sortListAction = m_contextMenu->addAction(tr("Sort list"));
    m_sortListAction->setObjectName(QStringLiteral("sortListAction"));
    connect(m_sortListAction, &QAction::triggered, this, &FileListPanel::sortRequested);
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fileList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Sorting would move entries under the map a build is filling.
        m_sortListAction->setEnabled(!m_building);
        // A scroll area reports the position in its viewport's coordinates, so it is mapped from
        // the viewport and not from the list.
        m_contextMenu->popup(m_fileList->viewport()->mapToGlobal(at));
    });
    connect(m_fileList, &QListWidget::itemDoubleClicked, this, [this] {
        const QListWidgetItem *current = m_fileList->currentItem();
        emit entryActivated(current ? current->text() : QString());
    });
}

// The list empties itself as it goes, after the window's parts it would tell.
FileListPanel::~FileListPanel()
{
    // As a child, the list is deleted by QWidget's destructor, when the members of this class are
    // already gone.
    m_fileList->model()->disconnect(this);
}

QStringList FileListPanel::entries() const
{
    return m_commands->entries();
}

int FileListPanel::count() const
{
    return m_fileList->count();
}

void FileListPanel::append(const QStringList &paths)
{
    // Held paths keep the order of their arrival, and the list's count does not change until they
    // join.
    if (m_building)
        m_heldEntries += paths;
    else
        m_commands->append(paths);
}

void FileListPanel::refreshCount()
{
    m_commands->refreshCount();
}

void FileListPanel::setBuilding(bool building)
{
    m_building = building;
    if (!building && !m_heldEntries.isEmpty()) {
        // The exchange empties m_heldEntries before the append, so no held path can join twice.
        m_commands->append(std::exchange(m_heldEntries, {}));
        m_commands->refreshCount();
    }
}

void FileListPanel::reorder(const QStringList &order)
{
    // The order must hold just the listed entries, so after a sort this runs before
    // setBuilding(false), which may add held ones that the order lacks.
    m_commands->reorder(order);
}

int FileListPanel::selectedRow() const
{
    if (m_fileList->count() == 0)
        return -1;
    const QListWidgetItem *current = m_fileList->currentItem();
    // With extended selection the current entry can be unselected, by a Ctrl+click for one, so
    // being current is not enough.
    if (current && current->isSelected())
        return m_fileList->row(current);
    const QList<QListWidgetItem *> selected = m_fileList->selectedItems();
    if (selected.isEmpty())
        return 0;
    // selectedItems() promises no order by row, so the topmost is searched for: rows 7, 2 and 5
    // give 2.
    int first = m_fileList->row(selected.first());
    for (const QListWidgetItem *item : selected)
        first = qMin(first, m_fileList->row(item));
    return first;
}
