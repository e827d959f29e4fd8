#include "engine/cellpipeline.h"
#include "engine/sheetcomposer.h"
#include "engine/tests/fakebuildhost.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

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
    composeSheet(host.inputs.sheet, host.inputs.files, host.inputs.defaultImage, mapAreas, host, 2);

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
    composeSheet(host.inputs.sheet, host.inputs.files, host.inputs.defaultImage, mapAreas, host, 2);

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
        composeSheet(
            host.inputs.sheet, host.inputs.files, host.inputs.defaultImage, mapAreas, host, 2);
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
    composeSheet(host.inputs.sheet, host.inputs.files, host.inputs.defaultImage, mapAreas, host, 2);

    QCOMPARE(fileNamesIn(folder), QStringList({ "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg" }));
    QCOMPARE(mapAreas.at(1).fileName, m_files.at(1));
    QCOMPARE(mapAreas.at(2).fileName, folder + "p2.jpg");
    QCOMPARE(QImage(folder + "p5.jpg", "JPEG").size(), QSize(200, 150));
}

QTEST_MAIN(TestCellPipeline)
#include "tst_cellpipeline.moc"
