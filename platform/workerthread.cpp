#include "platform/workerthread.h"

#include <QThread>

QThread *workerThread(QObject *worker, std::function<void()> work)
{
    Q_ASSERT(worker && !worker->parent());
    QThread *thread = QThread::create(std::move(work));
    worker->moveToThread(thread);
    // Emitted on the ending thread, which then still handles the worker's deferred delete.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}
