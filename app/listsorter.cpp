/*
 * Runs selectPictures() on a pool of its own, one sort at a time. The watcher's finished signal
 * brings the result back to this object's thread, where sorted() is emitted with the key kept by
 * sort(), unless the run was stopped.
 */
#include "app/listsorter.h"

#include <QtConcurrent/QtConcurrentRun>

ListSorter::ListSorter(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<SelectedPictures>::finished, this, [this] {
        const SelectedPictures selected = m_watcher.result();
        if (!selected.stopped)
            emit sorted(selected.files, m_key);
    });
}

ListSorter::~ListSorter()
{
    if (m_stop)
        m_stop->store(true);
    m_watcher.disconnect(this);
    // The job uses m_pool through a pointer, so it must end before the members go.
    m_pool.waitForDone();
}

void ListSorter::sort(const QStringList &files, SortKey key, bool reverse)
{
    if (sorting())
        return;
    PictureSelection selection;
    selection.sort = key;
    selection.reverse = reverse;
    m_key = key;
    m_stop = std::make_shared<std::atomic_bool>(false);
    // The reading of the files runs on the same pool; the thread that waits for it takes part.
    m_watcher.setFuture(
        QtConcurrent::run(&m_pool, [files, selection, stop = m_stop, pool = &m_pool] {
            return selectPictures(files, selection, *pool, stop);
        }));
}

QString listSortedText(SortKey key)
{
    switch (key) {
    case SortKey::Given:
        break;
    case SortKey::Name:
        return QStringLiteral("List sorted by name");
    case SortKey::Date:
        return QStringLiteral("List sorted by capture date");
    case SortKey::ModificationTime:
        return QStringLiteral("List sorted by modification time");
    case SortKey::Size:
        return QStringLiteral("List sorted by size");
    }
    // Given ends here with an empty text; without a default case, compilers can warn of a key that
    // has no words.
    return {};
}
