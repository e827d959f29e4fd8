/*
 * Checks mulDivRounded, which computes a * b / c rounded to the nearest integer, against a table
 * of ordinary, half-way and failing cases.
 */
#include "picture/muldiv.h"

#include <QTest>

class TestMulDivRounded : public QObject
{
    Q_OBJECT

private slots:
    void rounds_data();
    void rounds();
};

void TestMulDivRounded::rounds_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("below half goes down") << 7 << 1 << 3 << 2;
    QTest::newRow("above half goes up") << 8 << 1 << 3 << 3;
    QTest::newRow("half goes away from zero") << 5 << 1 << 2 << 3;
    // -2.5 becomes -3: halves move away from zero on both sides.
    QTest::newRow("negative half too") << -5 << 1 << 2 << -3;
    QTest::newRow("negative divisor half") << 5 << 1 << -2 << -3;
    QTest::newRow("exact") << 3000 << 127 << 4000 << 95; // 95.25
    QTest::newRow("63.5 rounds up") << 50 << 127 << 100 << 64;
    QTest::newRow("points to pixels") << 18 << 96 << 72 << 24;
    // The product is 10,000,000,000, beyond a 32-bit int, though the result fits.
    QTest::newRow("product needs 64 bits") << 100000 << 100000 << 100000 << 100000;
    QTest::newRow("divisor zero") << 5 << 1 << 0 << -1;
    // 4,000,000,000 is over the int limit of 2,147,483,647, so -1 reports the failure, as for a
    // zero divisor.
    QTest::newRow("result beyond int") << 2000000000 << 4 << 2 << -1;
}

void TestMulDivRounded::rounds()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(mulDivRounded(a, b, c), expected);
}

QTEST_APPLESS_MAIN(TestMulDivRounded)
#include "tst_muldiv.moc"
