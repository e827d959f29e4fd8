#include "engine/cellpipeline.h"
#include "engine/memorybudget.h"
#include "engine/sheetcomposer.h"
#include "engine/tests/fakebuildhost.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <thread>

namespace {

QColor colourOf(int index)
{
    return QColor::fromRgb(qRgb(10 * index, 100, 200 - 5 * index));
}

} // namespace

// What running the cells ahead on workers must not change: list order, STOP at a row start,
// copies only of placed cells, options read again at every cell.
class TestCellPipeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookAheadIsBounded();
    void slowFirstPicturePlacesInOrder();
    void stopWritesNoCopyOfUnplacedCells();
    void failingCopyLeavesExactlyThePlacedCopies();
    void workForChangedOptionsIsRedone();
    void reservationWaits_data();
    void reservationWaits();
    void earlierCellServedFirst();
    void budgetBelowEveryPictureStillBuilds();

private:
    void prepare(FakeBuildHost &host, int count);
    QString copyFolder(const QString &name);

    QTemporaryDir m_dir;
    QStringList m_files; // 400 x 300 PNGs, each its own colour
};

void TestCellPipeline::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < 8; ++i)
        m_files << writeFilledPng(
            m_dir.filePath(QStringLiteral("p%1.png").arg(i)), { 400, 300 }, colourOf(i));
}

void TestCellPipeline::prepare(FakeBuildHost &host, int count)
{
    host.inputs.sheet = defaultSheetOptions();
    host.inputs.sheet.columns = 2;
    host.inputs.files = m_files.mid(0, count);
    host.inputs.defaultImage = m_files.first();
    host.cell.fullSizePopup = false;
}

QString TestCellPipeline::copyFolder(const QString &name)
{
    const QString folder = m_dir.filePath(name);
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(folder));
    return folder + QLatin1Char('/');
}

void TestCellPipeline::lookAheadIsBounded()
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    CellPipeline::Inputs inputs;
    inputs.files = m_files;
    inputs.maximumSide = 100;
    inputs.defaultImagePath = m_files.first();
    CellPipeline pipeline(inputs, CellOptions(), pool);
    pipeline.request(0);
    // Two jobs a worker: cells 0 to 3 are prepared while cell 0 waits to be taken, no more.
    for (int i = 0; i < 4; ++i)
        pipeline.waitForCell(i);
    pool.waitForDone();
    QVERIFY(!pipeline.take(4));
    QCOMPARE(pipeline.take(0)->job.index, 0);
    QVERIFY(!pipeline.take(0)); // handed over once
    pipeline.request(1);
    pipeline.waitForCell(4);
    QCOMPARE(pipeline.take(4)->thumbnail.usedPath, m_files.at(4));
}

void TestCellPipeline::slowFirstPicturePlacesInOrder()
{
    FakeBuildHost host;
    prepare(host, 6);
    // Many times the pixels of the others: its cell is ready long after theirs.
    host.inputs.files[0] = writeFilledPng(m_dir.filePath("large.png"), { 4000, 3000 }, Qt::red);
    MapAreas mapAreas(6);
    compose(host, host.inputs.defaultImage, mapAreas, 2);

    QCOMPARE(host.sheets.size(), 1);
    const QImage &sheet = host.sheets.first();
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(mapAreas.at(i).fileName, host.inputs.files.at(i));
        const MapArea &area = mapAreas.at(i);
        const QColor expected = i == 0 ? QColor(Qt::red) : colourOf(i);
        QCOMPARE(
            sheet.pixelColor(area.left + area.width / 2, area.top + area.height / 2), expected);
    }
    QCOMPARE(host.positions.size(), 6);
}

void TestCellPipeline::stopWritesNoCopyOfUnplacedCells()
{
    FakeBuildHost host;
    prepare(host, 8);
    host.cell.copyFiles = true;
    host.cell.destinationFolder = copyFolder("stopped");
    host.afterCell = [&](int cell) {
        if (cell == 1)
            host.abort = true; // the row completes; the pool has run ahead by then
    };
    MapAreas mapAreas(8);
    compose(host, host.inputs.defaultImage, mapAreas, 2);

    QCOMPARE(host.messages, QStringList { "Operation aborted" });
    QCOMPARE(fileNamesIn(host.cell.destinationFolder), QStringList({ "p0.jpg", "p1.jpg" }));
}

void TestCellPipeline::failingCopyLeavesExactlyThePlacedCopies()
{
    FakeBuildHost host;
    prepare(host, 8);
    host.cell.copyFiles = true;
    host.cell.destinationFolder = copyFolder("failing");
    // A folder where the fourth copy must go: that copy cannot be written.
    QVERIFY(QDir().mkpath(host.cell.destinationFolder + "p3.jpg"));
    MapAreas mapAreas(8);
    try {
        compose(host, host.inputs.defaultImage, mapAreas, 2);
        QFAIL("the build did not fail");
    } catch (const UserError &error) {
        QVERIFY2(error.text().contains("p3.jpg"), qPrintable(error.text()));
    }
    QCOMPARE(
        fileNamesIn(host.cell.destinationFolder), QStringList({ "p0.jpg", "p1.jpg", "p2.jpg" }));
    QCOMPARE(mapAreas.at(2).fileName, host.cell.destinationFolder + "p2.jpg");
    QCOMPARE(mapAreas.at(3).fileName, QString());
}

void TestCellPipeline::workForChangedOptionsIsRedone()
{
    FakeBuildHost host;
    prepare(host, 6);
    const QString folder = copyFolder("late");
    host.afterCell = [&](int cell) {
        if (cell == 2) { // cells ahead were prepared without copies
            host.cell.copyFiles = true;
            host.cell.destinationFolder = folder;
            host.cell.resizeCopies = true;
            host.cell.copySize = 200;
        }
    };
    MapAreas mapAreas(6);
    compose(host, host.inputs.defaultImage, mapAreas, 2);

    QCOMPARE(fileNamesIn(folder), QStringList({ "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg" }));
    QCOMPARE(mapAreas.at(1).fileName, m_files.at(1));
    QCOMPARE(mapAreas.at(2).fileName, folder + "p2.jpg");
    QCOMPARE(QImage(folder + "p5.jpg", "JPEG").size(), QSize(200, 150));
}

void TestCellPipeline::reservationWaits_data()
{
    QTest::addColumn<qint64>("held"); // by another job, of the 300 a budget of 400 leaves them
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<bool>("waits"); // until the other job releases what it holds
    QTest::newRow("fits beside another exactly") << qint64(100) << qint64(200) << false;
    QTest::newRow("over the budget waits") << qint64(101) << qint64(200) << true;
    QTest::newRow("larger than the budget runs alone") << qint64(0) << qint64(500) << false;
    QTest::newRow("larger than the budget waits to be alone") << qint64(1) << qint64(500) << true;
}

void TestCellPipeline::reservationWaits()
{
    QFETCH(qint64, held);
    QFETCH(qint64, asked);
    QFETCH(bool, waits);
    MemoryBudget budget(400);
    if (held > 0)
        budget.reserve(held, 0);
    std::atomic_bool reserved = false;
    std::thread job([&] {
        budget.reserve(asked, 1);
        reserved = true;
    });
    if (waits) {
        QTRY_COMPARE(budget.waiting(), 1);
        QVERIFY(!reserved);
        budget.release(held);
        held = 0;
    }
    QTRY_VERIFY(reserved);
    job.join();
    QCOMPARE(budget.reserved(), held + asked);
}

// The composer awaits the earliest cell: its job gets memory first, and a later job that would
// fit does not overtake an earlier one that waits.
void TestCellPipeline::earlierCellServedFirst()
{
    MemoryBudget budget(400); // 300 for the decodes
    budget.reserve(270, 0);
    std::atomic_bool reserved[3] = { false, false, false };
    std::vector<std::thread> jobs;
    const std::pair<qint64, int> asked[3] = { { 180, 5 }, { 180, 1 }, { 30, 9 } };
    for (int i = 0; i < 3; ++i) {
        jobs.emplace_back([&, i] {
            budget.reserve(asked[i].first, asked[i].second);
            reserved[i] = true;
        });
        QTRY_COMPARE(budget.waiting(), i + 1);
    }
    budget.release(270);
    QTRY_VERIFY(reserved[1]);
    QCOMPARE(budget.waiting(), 2); // cell 5 does not fit beside cell 1; cell 9 waits behind it
    QVERIFY(!reserved[0] && !reserved[2]);
    budget.release(180);
    QTRY_VERIFY(reserved[0] && reserved[2]);
    QCOMPARE(budget.reserved(), 210);
    for (std::thread &job : jobs)
        job.join();
}

// Each picture alone needs more than the budget: one at a time, the build still ends whole.
void TestCellPipeline::budgetBelowEveryPictureStillBuilds()
{
    FakeBuildHost host;
    prepare(host, 8);
    host.cell.copyFiles = true;
    host.cell.destinationFolder = copyFolder("one-at-a-time");
    MapAreas mapAreas(8);
    compose(host, host.inputs.defaultImage, mapAreas, 4, 1);

    QCOMPARE(host.sheets.size(), 1);
    QCOMPARE(fileNamesIn(host.cell.destinationFolder).size(), 8);
    for (int i = 0; i < 8; ++i) {
        const MapArea &area = mapAreas.at(i);
        QCOMPARE(
            host.sheets.first().pixelColor(area.left + area.width / 2, area.top + area.height / 2),
            colourOf(i));
    }
}

QTEST_MAIN(TestCellPipeline)
#include "tst_cellpipeline.moc"
