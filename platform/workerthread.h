#pragma once

#include <functional>

class QObject;
class QThread;

// The one way work leaves the user-interface thread: `worker` (a QObject without parent that
// holds copies of its inputs) moves to a fresh thread that runs `work` once and ends. Worker and
// thread release themselves with deleteLater when the thread has finished.
//
// The thread comes back not yet started, so the caller attaches to the worker's signals and to
// QThread::finished first and no signal can be missed however quickly the work ends; then it
// calls start(). Signals the worker emits reach receivers on other threads queued, in order,
// and QThread::finished reaches them after the worker's last signal.
QThread *workerThread(QObject *worker, std::function<void()> work);
