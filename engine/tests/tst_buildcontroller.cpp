/*
 * Drives BuildController as a user would, by pressing its one button through startOrStop, and
 * checks what it tells a FakeBuildHost and leaves in its result. runToEnd or a wait for buildEnded
 * carries a press through to its end. The host's afterCell hook acts in the middle of a build, and
 * its counters and initial values of -1 show which calls were made. The cases cover refusals,
 * progress, stopping, failure, choices by metadata, frames of clips and the cell cache.
 */
#include "engine/buildcontroller.h"
#include "engine/cellcache.h"
#include "engine/tests/fakebuildhost.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"
#include "testsupport/videoclips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests compare these with the host's messages word for word. Missing answers both an empty
// list and a default image name that is too short.
const QString Missing = QStringLiteral("You must add files and allocate a default image!");
const QString NoFolder = QStringLiteral("You must select a destination folder if resizing!");
const QString NoneKept =
    QStringLiteral("No picture in the list matches the rating, label and keyword choices");

} // namespace

// Qt Test runs the private slots in the order declared, and each _data slot feeds the test of the
// same name. Every test makes its own host and controller; only the members below are shared.
class TestBuildController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checks_data();
    void checks();
    void progressRunsDownToZero();
    void stopDuringBuild();
    void failedBuildLeavesStop();
    void choicesLeaveOut_data();
    void choicesLeaveOut();
    void stopWhileChoosing();
    void framesOfEachClip_data();
    void framesOfEachClip();
    void goAgainReadsOnlyAddedPictures_data();
    void goAgainReadsOnlyAddedPictures();

private:
    void prepare(FakeBuildHost &host, int files);

    // Deletes its folder when the test object goes, so m_picture and m_rated name files that exist
    // only as long as it does.
    QTemporaryDir m_dir;
    QString m_picture;
    // JPEGs whose XMP gives their rating, label and keywords, by their names.
    QStringList m_rated;
};

// Runs once before the tests and makes the files they share. The tags are written by the exiftool
// program, which must be on the path; if a check fails here, Qt Test runs none of the tests.
void TestBuildController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = writeFilledPng(m_dir.filePath("a.png"), { 40, 30 }, Qt::red);
    // name: rating, label, keywords.
    const QList<QStringList> tags {
        { "one", "1", "Red", "beach" },
        { "three", "3", "", "forest,beach" },
        { "five", "5", "Green", "" },
        { "rejected", "-1", "Red", "beach" },
    };
    // m_rated gets its paths in the order of the table, and the kept lists of choicesLeaveOut_data
    // rely on that order.
    for (const QStringList &tag : tags) {
        const QString path = m_dir.filePath(tag.at(0) + ".jpg");
        QVERIFY(filledPicture({ 24, 16 }, Qt::blue).save(path, "JPEG"));
        // Without -overwrite_original, exiftool would leave a backup copy beside each JPEG.
        QStringList arguments { "-q", "-overwrite_original", "-XMP:Rating=" + tag.at(1) };
        // A picture without a label gets no label tag at all, rather than an empty one.
        if (!tag.at(2).isEmpty())
            arguments << "-XMP:Label=" + tag.at(2);
        // += adds one keyword at a time, so "forest,beach" becomes two arguments. Skipping empty
        // parts leaves "five" with no keyword instead of a blank one.
        for (const QString &keyword : tag.at(3).split(',', Qt::SkipEmptyParts))
            arguments << "-XMP:Subject+=" + keyword;
        QProcess exiftool;
        exiftool.start(QStringLiteral("exiftool"), arguments << path);
        // waitForFinished is also false when the program could not be started, so a missing
        // exiftool fails here.
        QVERIFY2(exiftool.waitForFinished() && exiftool.exitCode() == 0,
            exiftool.readAllStandardError().constData());
        m_rated << path;
    }
}

// Fills the host with inputs that pass the controller's checks, listing the same picture as often
// as asked. With 0 files the caller sets the list itself before pressing GO.
void TestBuildController::prepare(FakeBuildHost &host, int files)
{
    host.inputs.sheet = defaultSheetOptions();
    for (int i = 0; i < files; ++i)
        host.inputs.files << m_picture;
    host.inputs.defaultImage = m_picture;
}

// Rows with two faults at once fix the order of the checks: the list and default image first, then
// the destination folder, then the room for a cell. At a width of 400 the default options leave no
// such room.
void TestBuildController::checks_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("defaultImage");
    QTest::addColumn<bool>("copyFiles");
    QTest::addColumn<QString>("destinationFolder"); // "temp": the test's folder
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message"); // empty: the build runs
    QTest::newRow("empty list") << 0 << "default.png" << false << "" << 1500 << Missing;
    QTest::newRow("empty list comes before a narrow sheet")
        << 0 << "x" << false << "" << 400 << Missing;
    // This row and the next mark the bound: 2 characters are refused, while 3 are enough to build,
    // whether or not the file exists.
    QTest::newRow("default of 2 characters") << 2 << "ab" << false << "" << 1500 << Missing;
    QTest::newRow("default of 3 characters, no such file")
        << 2 << "a.b" << false << "" << 1500 << QString();
    QTest::newRow("copy, empty folder") << 2 << "a.b" << true << "" << 1500 << NoFolder;
    QTest::newRow("copy, missing folder")
        << 2 << "a.b" << true << "/no/such/folder" << 1500 << NoFolder;
    QTest::newRow("copy, folder is a file") << 2 << "a.b" << true << "file" << 1500 << NoFolder;
    QTest::newRow("no copy: folder not examined")
        << 2 << "a.b" << false << "/no/such/folder" << 1500 << QString();
    QTest::newRow("copy into an existing folder")
        << 2 << "a.b" << true << "temp" << 1500 << QString();
    QTest::newRow("copy check before a narrow sheet")
        << 2 << "a.b" << true << "" << 400 << NoFolder;
    QTest::newRow("no cell left")
        << 2 << "a.b" << false << "" << 400
        << QStringLiteral("The sheet is too narrow for this many columns: widen it, or use "
                          "fewer columns or narrower side borders.");
    // Longer than one sheet holds: GO makes a series instead of refusing.
    QTest::newRow("too high for one JPEG: two sheets")
        << 3817 << "a.b" << false << "" << 1500 << QString();
}

// Presses GO once per row. A refused press must leave the host as it was apart from one message;
// an accepted one must build every sheet of the series.
void TestBuildController::checks()
{
    QFETCH(int, files);
    QFETCH(QString, defaultImage);
    QFETCH(bool, copyFiles);
    QFETCH(QString, destinationFolder);
    QFETCH(int, width);
    QFETCH(QString, message);
    FakeBuildHost host;
    prepare(host, files);
    host.inputs.defaultImage = defaultImage;
    host.inputs.copyFiles = copyFiles;
    // "temp" and "file" stand for real paths in the test's folder; other values are used as they
    // are.
    host.inputs.destinationFolder = destinationFolder == "temp" ? m_dir.path()
        : destinationFolder == "file"                           ? m_picture
                                                                : destinationFolder;
    host.inputs.sheet.width = width;
    host.cell.fullSizePopup = false;
    // The controller calls the host while it builds, so the host is declared first and outlives
    // it.
    BuildController run(host, host.live);
    run.startOrStop();
    run.runToEnd();

    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    QCOMPARE(run.state(), BuildState::Idle);
    if (!message.isEmpty()) {
        // Refused: one message, nothing changed.
        QCOMPARE(host.messages, QStringList { message });
        QCOMPARE(run.result().mapAreas.size(), 0);
        // Both still at the host's initial -1: the refusal came before the progress bar was set
        // up.
        QCOMPARE(host.maximum, -1);
        QCOMPARE(host.position, -1);
        QCOMPARE(host.sheets.size(), 0);
        return;
    }
    QCOMPARE(host.messages, QStringList());
    // The expected number comes from the same series calculation that the options go through, so
    // the row of 3817 files must give more than one finished sheet.
    QCOMPARE(host.sheets.size(), sheetSeries(host.inputs.sheet, files).sheets);
    // The areas run over the whole series, one per file, not just over the last sheet.
    QCOMPARE(run.result().mapAreas.size(), files);
}

// Runs two builds on one controller, 5 files and then 3, to check the countdown and that the
// second result does not keep entries of the first.
void TestBuildController::progressRunsDownToZero()
{
    FakeBuildHost host;
    prepare(host, 5);
    BuildController run(host, host.live);
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(run.result().mapAreas.size(), 5);
    host.inputs.files = host.inputs.files.mid(0, 3);
    // Drops the first build's steps, so that the list below holds the second build's alone.
    host.positions.clear();
    // The caption changes to STOP before the build starts.
    QString captionDuringBuild;
    // Written again after each cell, so it ends with the caption shown at the last one.
    host.afterCell = [&](int) { captionDuringBuild = host.buttonCaption; };
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(host.maximum, 3);
    // The bar starts at 3 and the host takes one off per placed file, which gives 2, 1, 0.
    QCOMPARE(host.positions, QList<int>({ 2, 1, 0 }));
    QCOMPARE(captionDuringBuild, QStringLiteral("STOP"));
    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    // Resized without clearing: the dropped entries go, the built ones are rewritten.
    QCOMPARE(run.result().mapAreas.size(), 3);
    QCOMPARE(run.result().mapAreas.at(2).fileName, m_picture);
}

// Presses STOP after the first of five cells. With 2 columns the first row is cells 0 and 1, and
// the build may end only when that row is complete.
void TestBuildController::stopDuringBuild()
{
    FakeBuildHost host;
    prepare(host, 5);
    host.inputs.sheet.columns = 2;
    BuildController run(host, host.live);
    QStringList afterPress;
    // Called from inside the host's stepProgress, so both presses reach the controller while its
    // build is still running.
    host.afterCell = [&](int cell) {
        if (cell == 1) {
            run.startOrStop(); // STOP
            afterPress << host.buttonCaption << QString::number(host.position);
            run.startOrStop(); // GO while the row completes: not a second build
        }
    };
    run.startOrStop();
    run.runToEnd();
    // The first press changes the caption and empties the bar at once, without waiting for the
    // build to end.
    QCOMPARE(afterPress, QStringList({ "GO", "0" }));
    // The host counts each reading of its inputs; a second build would have made this 2.
    QCOMPARE(host.inputReads, 1);
    QCOMPARE(host.positions.size(), 2); // the row completed, then the build ended
    QCOMPARE(host.messages, QStringList { "Operation aborted" });
    // The host gets a sheet only when it is finished, and this one was cut short.
    QCOMPARE(host.sheets.size(), 0);
    QCOMPARE(host.position, 0);
    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    // The cells past the stop are not written.
    QCOMPARE(run.result().mapAreas.size(), 5);
    // Index 2 is the first cell of the second row. The list keeps its full length of 5, with empty
    // entries after the stop.
    QCOMPARE(run.result().mapAreas.at(2).fileName, QString());
    QVERIFY(run.result().stopped);
    QCOMPARE(run.state(), BuildState::Idle);
}

// A failed build leaves the button on STOP. It takes one press to return to Idle and another to
// build again.
void TestBuildController::failedBuildLeavesStop()
{
    FakeBuildHost host;
    prepare(host, 3);
    // A file that cannot be loaded, no default to stand in, and the pop-up at the picture's
    // own size: reading that size ends the build.
    host.inputs.files[1] = m_dir.filePath("gone.png");
    host.inputs.defaultImage = m_dir.filePath("nodefault.png");
    BuildController run(host, host.live);
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(host.failures.size(), 1);
    QVERIFY(run.result().error);
    QCOMPARE(host.buttonCaption, QStringLiteral("STOP"));
    // The bar started at 3, the first file took it to 2, and the second ended the build before its
    // step.
    QCOMPARE(host.position, 2);
    QCOMPARE(run.state(), BuildState::Failed);
    QVERIFY(!run.isRunning());

    // The next press only stops.
    run.startOrStop();
    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    QCOMPARE(host.position, 0);
    QCOMPARE(run.state(), BuildState::Idle);
    // Still 1: the press that clears the failure does not read the inputs.
    QCOMPARE(host.inputReads, 1);

    // The one after builds again.
    host.inputs.files[1] = m_picture;
    run.startOrStop();
    run.runToEnd();
    // Still the one failure from before, so the repaired list was built without another.
    QCOMPARE(host.failures.size(), 1);
    QCOMPARE(host.inputReads, 2);
    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    QCOMPARE(host.position, 0);
    QCOMPARE(run.result().mapAreas.at(1).fileName, m_picture);
}

// The pictures are rated 1, 3, 5 and -1, in the order one, three, five, rejected. The counts in
// the status follow from these and from the labels and keywords set in initTestCase.
void TestBuildController::choicesLeaveOut_data()
{
    QTest::addColumn<int>("minimumRating"); // -1: any
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("kept"); // in list order
    QTest::addColumn<QString>("status"); // after the build
    QTest::newRow("3 stars or more")
        << 3 << QStringList() << QStringList() << QStringList { "three", "five" }
        << "2 pictures left out: 2 by rating";
    // A minimum of 0 is a real choice: it leaves out the picture rated -1, which no minimum at all
    // would keep.
    QTest::newRow("not rejected") << 0 << QStringList() << QStringList()
                                  << QStringList { "one", "three", "five" }
                                  << "1 picture left out: 1 by rating";
    QTest::newRow("a label, in any case")
        << -1 << QStringList { "red" } << QStringList() << QStringList { "one", "rejected" }
        << "2 pictures left out: 2 by label";
    // "rejected" has the keyword but already fails by rating, so it counts there alone; "five"
    // passes the rating and fails by keyword.
    QTest::newRow("each picture counted under its first failed choice")
        << 1 << QStringList() << QStringList { "beach" } << QStringList { "one", "three" }
        << "2 pictures left out: 1 by rating, 1 by keyword";
    // "rejected" has a wanted label but fails by rating first; "three" has no label and so fails
    // by label.
    QTest::newRow("rating and labels")
        << 0 << QStringList { "Red", "Green" } << QStringList() << QStringList { "one", "five" }
        << "2 pictures left out: 1 by rating, 1 by label";
    // The only picture rated 5 is labelled Green. The status of this row is not compared, as the
    // test returns before that.
    QTest::newRow("none kept: no build")
        << 5 << QStringList { "Red" } << QStringList() << QStringList() << QString();
}

// GO reads the choices' metadata on the workers, builds from the pictures kept and says how
// many were left out once the build has ended. Needs the full metadata reader.
void TestBuildController::choicesLeaveOut()
{
    QFETCH(int, minimumRating);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, kept);
    QFETCH(QString, status);
    FakeBuildHost host;
    prepare(host, 0);
    host.inputs.files = m_rated;
    // Left unset for -1, because 0 would already be a choice.
    if (minimumRating >= 0)
        host.inputs.choices.minimumRating = minimumRating;
    host.inputs.choices.labels = labels;
    host.inputs.choices.keywords = keywords;
    BuildController run(host, host.live);
    // Set up before the press, so that no signal can be missed.
    QSignalSpy ended(&run, &BuildController::buildEnded);
    run.startOrStop();
    // Chosen on the workers: the button shows STOP and the window's loop goes on.
    QCOMPARE(host.buttonCaption, QStringLiteral("STOP"));
    // startOrStop has returned with nothing built yet; the rest happens while the event loop runs.
    QCOMPARE(host.sheets.size(), 0);
    // Waits in the event loop instead of calling runToEnd, so this also shows that a build ends by
    // itself in a running window.
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(run.state(), BuildState::Idle);
    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    QCOMPARE(host.inputReads, 1);
    if (kept.isEmpty()) {
        QCOMPARE(host.messages, QStringList { NoneKept });
        QCOMPARE(host.sheets.size(), 0);
        QCOMPARE(run.result().mapAreas.size(), 0);
        return;
    }
    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.sheets.size(), 1);
    // The bar counts the pictures kept, not those listed.
    QCOMPARE(host.maximum, kept.size());
    QCOMPARE(host.position, 0);
    QStringList placed;
    for (const MapArea &area : run.result().mapAreas)
        placed << QFileInfo(area.fileName).completeBaseName();
    // Compares names as well as order: the kept pictures must stay in list order.
    QCOMPARE(placed, kept);
    QCOMPARE(host.status, status);
    QCOMPARE(run.leftOut(), status);
}

// STOP while the pictures are chosen ends the press there: no build, nothing to say.
void TestBuildController::stopWhileChoosing()
{
    FakeBuildHost host;
    prepare(host, 0);
    host.inputs.files = m_rated;
    // A choice has to be set, or there would be no metadata to read and no choosing to interrupt.
    host.inputs.choices.minimumRating = 0;
    BuildController run(host, host.live);
    QSignalSpy ended(&run, &BuildController::buildEnded);
    run.startOrStop();
    QCOMPARE(host.buttonCaption, QStringLiteral("STOP"));
    QCOMPARE(host.status, QStringLiteral("Choosing the pictures..."));
    QVERIFY(run.isRunning());
    run.startOrStop(); // STOP
    // The button already offers GO while the state is still Stopping, so the state, not the
    // caption, decides what the next press does.
    QCOMPARE(run.state(), BuildState::Stopping);
    QCOMPARE(host.buttonCaption, QStringLiteral("GO"));
    run.startOrStop(); // GO before the choice has ended: not a second press
    run.runToEnd();
    QCOMPARE(run.state(), BuildState::Idle);
    // The three presses make one run, which is announced as ended once.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(host.inputReads, 1);
    QCOMPARE(host.sheets.size(), 0);
    // The bar's maximum was never set, as no build began. The position below is 0 because the stop
    // resets it.
    QCOMPARE(host.maximum, -1);
    QCOMPARE(host.position, 0);
    QCOMPARE(host.messages, QStringList());
    QCOMPARE(run.result().mapAreas.size(), 0);
    QCOMPARE(run.leftOut(), QString());
    // The finished choice that reaches the loop afterwards changes nothing.
    QCoreApplication::processEvents();
    // A late result handled as a new one would emit a second signal here or leave Idle.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(run.state(), BuildState::Idle);

    // The next press chooses and builds.
    host.inputs.choices = PictureSelection();
    // Without choices all four pictures are built, including the one rated -1, so nothing of the
    // stopped press remains.
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(host.sheets.size(), 1);
    QCOMPARE(run.result().mapAreas.size(), m_rated.size());
}

// %1 in a message stands for the clips' folder. Messages are matched by their beginnings, so the
// row with broken.mp4 can leave out the reason that follows the colon.
void TestBuildController::framesOfEachClip_data()
{
    QTest::addColumn<QStringList>("list"); // clip.mp4, other.mp4, a.png, sound.mp4, broken.mp4
    QTest::addColumn<bool>("copy");
    QTest::addColumn<int>("sheets"); // 0: no build
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("status");
    const QString notClip = QStringLiteral("1 picture that is not a video clip left out");
    QTest::newRow("a sheet a clip, pictures left out")
        << QStringList { "clip.mp4", "a.png", "other.mp4" } << false << 2 << QStringList()
        << notClip;
    QTest::newRow("a clip that cannot be read is told")
        << QStringList { "broken.mp4", "clip.mp4" } << false << 1
        << QStringList { "Cannot read %1/broken.mp4: " } << QString();
    QTest::newRow("no clip in the list")
        << QStringList { "a.png" } << false << 0 << QStringList { "The list holds no video clip" }
        << QString();
    // Both messages are expected in this order: first the clip that failed, then the summary. The
    // picture left out goes unmentioned, as no build follows.
    QTest::newRow("no clip could be read")
        << QStringList { "a.png", "sound.mp4" } << false << 0
        << QStringList { "Cannot read %1/sound.mp4: the file holds no video",
               "No video clip could be read" }
        << QString();
    QTest::newRow("copies refused")
        << QStringList { "clip.mp4" } << true << 0
        << QStringList { "Frame sheets make no copies: turn off \"Copy to new folder\" or "
                         "\"Frames of each video\"" }
        << QString();
}

// With frames, GO reads the clips on the workers and builds a sheet of each clip's frames,
// every frame's area telling its time.
void TestBuildController::framesOfEachClip()
{
    QFETCH(QStringList, list);
    QFETCH(bool, copy);
    QFETCH(int, sheets);
    QFETCH(QStringList, messages);
    QFETCH(QString, status);
    const QString folder = m_dir.filePath(QStringLiteral("clips"));
    QVERIFY(QDir().mkpath(folder));
    // The folder is shared by all rows, so the first one makes the files. Making them again would
    // fail, as QFile::copy and QFile::rename do not replace an existing file.
    if (!QFile::exists(folder + "/clip.mp4")) {
        madeClip(folder + "/clip.mp4");
        madeClip(folder + "/other.mp4");
        QVERIFY(QFile::copy(m_picture, folder + "/a.png"));
        QVERIFY(writeFileBytes(folder + "/broken.mp4", "not a clip"));
        QVERIFY(!videoClip(folder, QStringLiteral("audio-only.mp4")).isEmpty());
        // The clip without a picture track takes the short name that the rows use.
        QVERIFY(QFile::rename(folder + "/audio-only.mp4", folder + "/sound.mp4"));
    }
    FakeBuildHost host;
    prepare(host, 0);
    for (const QString &name : list)
        host.inputs.files << folder + '/' + name;
    host.inputs.frames = 3;
    host.inputs.accurateFrames = true;
    host.inputs.copyFiles = copy;
    host.inputs.destinationFolder = m_dir.path();
    BuildController run(host, host.live);
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(run.state(), BuildState::Idle);
    // Compared before the loop, so that every index below exists in both lists.
    QCOMPARE(host.messages.size(), messages.size());
    // The copy is needed because replace changes the string it is called on.
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(host.messages.at(i).startsWith(QString(messages.at(i)).replace("%1", folder)),
            qPrintable(host.messages.at(i)));
    QCOMPARE(host.sheets.size(), sheets);
    QCOMPARE(run.leftOut(), status);
    if (sheets == 0) {
        QCOMPARE(run.result().mapAreas.size(), 0);
        return;
    }
    const MapAreas &areas = run.result().mapAreas;
    // Three frames for each clip that could be read, with one sheet per clip.
    QCOMPARE(areas.size(), 3 * sheets);
    QCOMPARE(host.maximum, 3 * sheets);
    // The middles of three equal parts of each 2 s clip.
    for (qsizetype i = 0; i < areas.size(); ++i) {
        QCOMPARE(QFileInfo(areas.at(i).fileName).suffix(), QStringLiteral("mp4"));
        // A third of 2000 ms is 666.7, so the middles lie at 333.3, 1000 and 1666.7, cut to whole
        // milliseconds. i % 3 starts again with each clip.
        QCOMPARE(areas.at(i).frameTime, (QList<qint64> { 333, 1000, 1666 }).at(i % 3));
    }
}

// In the second row the cache folder would have to lie inside a plain file, so it cannot be made.
// The builds must still succeed, only without reused cells.
void TestBuildController::goAgainReadsOnlyAddedPictures_data()
{
    QTest::addColumn<bool>("cacheWorks");
    QTest::newRow("cache") << true;
    QTest::newRow("cache folder under a file") << false;
}

// GO after adding ten pictures reads those ten; the sheet is the one a build reading every
// picture makes. A cache that cannot be written is said once, after the first build.
void TestBuildController::goAgainReadsOnlyAddedPictures()
{
    QFETCH(bool, cacheWorks);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList pictures;
    // Every picture has its own width and hue, so a cached cell put in the wrong place would
    // change the sheet.
    for (int i = 0; i < 15; ++i)
        pictures << writeFilledPng(dir.filePath(QStringLiteral("%1.png").arg(i)), { 40 + i, 30 },
            QColor::fromHsv(i * 20, 200, 200));
    QVERIFY(writeFileBytes(dir.filePath("plain"), "not a folder"));
    const QString folder = dir.filePath(cacheWorks ? "cache" : "plain/cache");

    FakeBuildHost host;
    prepare(host, 0);
    host.inputs.files = pictures.mid(0, 5);
    BuildController run(host, host.live);
    // Given before the first press, so that the first build can fill the cache for the second.
    run.setCellCache(std::make_shared<CellCache>(folder, DefaultCellCacheBytes));
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(run.result().placed, 5);
    // The cache starts empty, so even a working one has nothing to offer yet.
    QCOMPARE(run.result().cachedCells, 0);
    QCOMPARE(run.result().cacheProblem.isEmpty(), cacheWorks);

    host.inputs.files = pictures;
    // Makes sheets.first() below the sheet of the second build.
    host.sheets.clear();
    run.startOrStop();
    run.runToEnd();
    QCOMPARE(run.result().placed, 15);
    // The first five pictures come from the cache and the ten added ones are read.
    QCOMPARE(run.result().cachedCells, cacheWorks ? 5 : 0);
    QCOMPARE(run.result().cacheProblem, QString());
    QCOMPARE(host.sheets.size(), 1);

    // A second controller without a cache reads all fifteen pictures and gives the sheet to
    // compare with.
    FakeBuildHost uncachedHost;
    prepare(uncachedHost, 0);
    uncachedHost.inputs.files = pictures;
    BuildController uncached(uncachedHost, uncachedHost.live);
    uncached.startOrStop();
    uncached.runToEnd();
    QCOMPARE(uncachedHost.sheets.size(), 1);
    // QImage compares the contents, so cells from the cache must match freshly read ones pixel for
    // pixel.
    QVERIFY(host.sheets.first() == uncachedHost.sheets.first());
}

// Supplies main with the application object that the event loop needs. The moc file is included
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestBuildController)
#include "tst_buildcontroller.moc"
