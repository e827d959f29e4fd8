#pragma once

#include "engine/pictureselection.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

// "Sort list": orders the file list's entries on threads of its own, as the date order reads
// each picture's capture date from its file. The window's thread only starts it and takes the
// order when it is done.
class ListSorter : public QObject
{
    Q_OBJECT
public:
    explicit ListSorter(QObject *parent = nullptr);
    // A sort still running is stopped and waited for; its order is dropped.
    ~ListSorter() override;

    bool sorting() const { return m_watcher.isRunning(); }
    // Starts ordering files by key, reversed when asked; refused while a sort runs.
    void sort(const QStringList &files, SortKey key, bool reverse);

signals:
    void sorted(const QStringList &files, SortKey key);

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic_bool> m_stop;
    QFutureWatcher<SelectedPictures> m_watcher;
    SortKey m_key = SortKey::Given;
};

// "List sorted by capture date", the words of the order.
QString listSortedText(SortKey key);
