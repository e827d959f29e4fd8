/*
 * Runs a counting worker through workerThread() and checks that its signals arrive complete, in
 * order and before the thread's end is reported, and that worker and thread then delete
 * themselves.
 */
#include "platform/workerthread.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

class Counter : public QObject
{
    Q_OBJECT
public:
    void run(int count)
    {
        for (int i = 0; i < count; ++i)
            emit counted(i, QThread::currentThread());
    }
signals:
    void counted(int value, QThread *thread);
};

} // namespace

class TestWorkerThread : public QObject
{
    Q_OBJECT
private slots:
    void signalsArriveInOrderBeforeFinished_data();
    void signalsArriveInOrderBeforeFinished();
};

void TestWorkerThread::signalsArriveInOrderBeforeFinished_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("no signal at all") << 0;
    QTest::newRow("many") << 20000;
}

void TestWorkerThread::signalsArriveInOrderBeforeFinished()
{
    QFETCH(int, count);
    auto *worker = new Counter;
    QList<int> received;
    QThread *workedOn = nullptr;
    QThread *thread = workerThread(worker, [worker, count] { worker->run(count); });
    // The receiver lives on the test's thread, so these calls are queued there and received needs
    // no lock.
    connect(worker, &Counter::counted, this, [&](int value, QThread *on) {
        received.append(value);
        workedOn = on;
    });
    // -1 tells a finished signal that never came from one that came after no values, which gives
    // 0.
    int receivedAtFinish = -1;
    connect(thread, &QThread::finished, this, [&] { receivedAtFinish = received.size(); });
    QPointer<Counter> workerAlive(worker);
    QPointer<QThread> threadAlive(thread);
    thread->start();

    // The QPointers turn null on deletion; from here on worker and thread must not be
    // dereferenced.
    QTRY_VERIFY(!workerAlive && !threadAlive);
    QCOMPARE(receivedAtFinish, count);
    QCOMPARE(received.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(received.at(i), i);
    QVERIFY(workedOn != QThread::currentThread());
}

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
