/*
 * Checks how often a pause pumps and when it ends, first against a scripted 32-bit tick counter
 * and then against the real clock. The scripted counter advances by a fixed step per read, so each
 * row's number of pumps can be worked out by hand, including the rows where the counter or the
 * deadline wraps.
 */
#include "output/pumpdelay.h"

#include <QElapsedTimer>
#include <QTest>

#include <stdexcept>

class TestPumpDelay : public QObject
{
    Q_OBJECT

private slots:
    void endsByTheTickCount_data();
    void endsByTheTickCount();
    void waitsOnTheRealClock();
};

void TestPumpDelay::endsByTheTickCount_data()
{
    QTest::addColumn<quint32>("start"); // the first tick read
    QTest::addColumn<quint32>("ms");
    QTest::addColumn<quint32>("step"); // how far the counter moves between reads
    QTest::addColumn<int>("expectedPumps");

    // The first read, 1000, sets the deadline at 1200. The reads 1050, 1100 and 1150 each pump
    // once, and 1200 ends the pause.
    QTest::newRow("ends at the deadline") << 1000u << 200u << 50u << 3;
    QTest::newRow("deadline between reads") << 1000u << 200u << 70u << 2;
    QTest::newRow("no wait") << 1000u << 0u << 1u << 0;
    // 0xFFFFFF00 + 0x200 wraps to 0x100, which the next read is already past.
    QTest::newRow("deadline wraps: ends at once") << 0xFFFFFF00u << 0x200u << 1u << 0;
    // The deadline is 0xFFFFFFFF. Three reads fall before it and the fourth wraps to 0, which must
    // end the pause too.
    QTest::newRow("deadline one tick below the wrap") << 0xFFFFFF00u << 0xFFu << 0x40u << 3;
    QTest::newRow("counter wraps past the deadline") << 0xFFFFFFF0u << 0xFu << 0x20u << 0;
}

void TestPumpDelay::endsByTheTickCount()
{
    QFETCH(quint32, start);
    QFETCH(quint32, ms);
    QFETCH(quint32, step);
    QFETCH(int, expectedPumps);

    int reads = 0;
    const TickSource ticks = [&]() -> quint32 {
        // Turns a pause that would run forever into a failed test.
        if (reads > 100)
            throw std::runtime_error("the pause does not end");
        return start + step * quint32(reads++);
    };
    int pumps = 0;
    try {
        pumpDelay(
            ms, [&] { ++pumps; }, ticks);
    } catch (const std::runtime_error &) {
        QFAIL("the pause did not end by the tick count");
    }
    QCOMPARE(pumps, expectedPumps);
}

void TestPumpDelay::waitsOnTheRealClock()
{
    QElapsedTimer timer;
    timer.start();
    int pumps = 0;
    pumpDelay(30, [&] { ++pumps; });
    // Ticks are whole milliseconds, so the first one may be nearly a millisecond old.
    QVERIFY(timer.elapsed() >= 29);
    QVERIFY(pumps > 0);
}

QTEST_GUILESS_MAIN(TestPumpDelay)
#include "tst_pumpdelay.moc"
