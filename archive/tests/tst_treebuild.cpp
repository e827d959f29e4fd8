/*
 * Builds the sample tree on disk in a temporary folder and checks the files that result, not just
 * the returned values. buildSample makes the tree, scans and plans it, and runs the build; the
 * plan and the outcomes are then read side by side by index. One test follows the links of the
 * pages, one stops a run midway and compares the files on disk with the outcomes, and one repeats
 * the stopped run until nothing is left to do. RecordedEvents supplies the stop flag that the
 * build watches.
 */
#include "archive/tests/sampletree.h"
#include "archive/treebuild.h"
#include "archive/treeplan.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <mutex>

namespace {

// Raises its own stop flag when the first folder has ended, as Ctrl+C would then.
class RecordedEvents : public TreeBuildEvents
{
public:
    void message(const QString &text) override
    {
        // Guards the list in case the build reports from more than one thread.
        const std::lock_guard lock(m_mutex);
        messages.append(text);
    }
    void picturePlaced() override { }
    void folderEnded(qsizetype, const FolderOutcome &) override
    {
        // Raised again at each later folder's end, which changes nothing once it is true.
        if (stopAfterFirst)
            stop->store(true);
    }

    bool stopAfterFirst = false;
    // Shared, because buildTree is handed the same flag that folderEnded raises.
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    QStringList messages;

private:
    std::mutex m_mutex;
};

// Pages come in two encodings: one that opens with the bytes FF FE is read as UTF-16LE, the rest
// as UTF-8. A file that cannot be opened gives an empty text, so its page shows no links and the
// checks for expected links fail.
QString pageText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    return QString::fromUtf8(bytes);
}

// Every relative link and picture of the page, as files they lead to (query and fragment
// dropped).
QStringList linkedFiles(const QString &pagePath)
{
    static const QRegularExpression links(QStringLiteral("(?:href|src)=\"([^\"#]+)\""));
    QStringList files;
    const QString folder = QFileInfo(pagePath).absolutePath();
    auto it = links.globalMatch(pageText(pagePath));
    while (it.hasNext()) {
        // The HTML escape is undone first and the percent escapes after it, the reverse of how a
        // link is put into a page.
        const QString link = it.next().captured(1).replace("&amp;", "&");
        if (link.startsWith("file:"))
            continue;
        // Links are relative to the page's own folder: "../../index.html" in out/2019/06-12
        // becomes out/index.html.
        files.append(QDir::cleanPath(folder + "/" + QUrl::fromPercentEncoding(link.toUtf8())));
    }
    return files;
}

// outcomes.at(i) belongs to plan.folders.at(i); the tests depend on the two lists having the same
// order.
struct Built
{
    TreePlan plan;
    QList<FolderOutcome> outcomes;
};

TreeBuildOptions sampleOptions(PageStyle style, bool copies)
{
    TreeBuildOptions options;
    options.sheet.width = 400;
    options.sheet.columns = 3;
    options.sheet.sides = 10;
    options.sheet.headerFont.setPixelSize(12);
    options.sheet.windowFont.setPixelSize(12);
    options.sheet.unreadable = UnreadablePictures::Placeholder;
    options.cell.copyFiles = copies;
    options.pageStyle = style;
    options.defaultImage = "(none)";
    // One job, so that the stop raised at the first folder's end comes while other folders are
    // still to be built.
    options.jobs = 1;
    return options;
}

Built buildSample(const QString &base, PageStyle style, RecordedEvents &events, bool copies)
{
    const QString root = makeSampleTree(base);
    const TreeScan scan = scanTree(root, ".jpg");
    Built built;
    // An empty copy folder in the plan goes with copyFiles off in the options; both follow the one
    // argument.
    built.plan = planTree(root, scan, base + "/out", copies ? base + "/copies/" : QString());
    built.outcomes = buildTree(built.plan, sampleOptions(style, copies), events, events.stop);
    return built;
}

// What the top page shows of a folder, as one comparable text.
QString summaryText(const FolderSummary &summary)
{
    // Joined so that a single QCOMPARE covers each field and a failure prints both summaries
    // whole. Dates keep their milliseconds, so a rounded time would show as a difference.
    return QStringList { summary.relativePath, summary.displayName,
        QString::number(summary.pictures), summary.earliest.toString(Qt::ISODateWithMs),
        summary.latest.toString(Qt::ISODateWithMs), summary.pagePath, summary.previewPath,
        QString::number(summary.previewSize.width()), QString::number(summary.previewSize.height()),
        QString::number(summary.sheets) }
        .join('|');
}

} // namespace

class TestTreeBuild : public QObject
{
    Q_OBJECT

private slots:
    void everyFolder_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("copies");
        // The style travels as an int, which QTest can store without registering the enum, and is
        // cast back in the test.
        QTest::newRow("classic pages, copies") << int(PageStyle::Classic) << true;
        QTest::newRow("gallery pages") << int(PageStyle::Gallery) << false;
    }

    // Each folder's sheet, page and preview where the plan says; the top page lists them all,
    // and every link of it and of the folders' pages leads to a file that is there.
    void everyFolder()
    {
        QFETCH(int, style);
        QFETCH(bool, copies);
        QTemporaryDir dir;
        RecordedEvents events;
        const Built built = buildSample(dir.path(), PageStyle(style), events, copies);
        const QString out = dir.path() + "/out/";
        QStringList folders;
        for (const FolderPlan &folder : built.plan.folders)
            folders.append(folder.outputRelative);
        // Fixes the order as well as the names; the check of the dated folder further down relies
        // on 2019/06-12 being at index 1.
        QCOMPARE(folders, sampleOutputFolders());

        QList<FolderSummary> summaries;
        for (qsizetype i = 0; i < built.plan.folders.size(); ++i) {
            const FolderPlan &folder = built.plan.folders.at(i);
            const FolderOutcome &outcome = built.outcomes.at(i);
            QVERIFY2(outcome.state == FolderOutcome::State::Written, qPrintable(outcome.error));
            QVERIFY2(QFileInfo::exists(folder.sheetPath), qPrintable(folder.sheetPath));
            QVERIFY(QFileInfo::exists(out + folderPagePath(folder)));
            const QImage preview(folder.previewPath);
            // The size reported in the summary is compared with the image read back from disk.
            QCOMPARE(preview.size(), outcome.summary.previewSize);
            QCOMPARE(preview.width(), 320);
            summaries.append(outcome.summary);

            const QString page = out + folderPagePath(folder);
            const QStringList linked = linkedFiles(page);
            QVERIFY(linked.contains(dir.path() + "/out/index.html"));
            // Each page links to its neighbours in plan order. The first has none before it and
            // the last none after it, hence the two bounds.
            if (i > 0)
                QVERIFY(linked.contains(out + folderPagePath(built.plan.folders.at(i - 1))));
            if (i + 1 < built.plan.folders.size())
                QVERIFY(linked.contains(out + folderPagePath(built.plan.folders.at(i + 1))));
            // The top page is left out here because it is written only after this loop; the link
            // to it was checked by name above.
            for (const QString &file : linked)
                if (!file.endsWith("/index.html"))
                    QVERIFY2(QFileInfo::exists(file), qPrintable(page + " links " + file));
        }
        // Holds a.jpg, taken on 12 June, and b.jpg, taken on 13 June, so the earliest and latest
        // dates must differ.
        const FolderSummary &dated = built.outcomes.at(1).summary;
        QCOMPARE(dated.pictures, 2);
        QCOMPARE(dated.earliest.date(), QDate(2019, 6, 12));
        QCOMPARE(dated.latest.date(), QDate(2019, 6, 13));

        const QString index = out + "index.html";
        QVERIFY(writeFileBytes(index, treeIndexPageBytes("Photos", summaries)));
        const QStringList linked = linkedFiles(index);
        // Six folders give 12 links; another number means that a folder is missing or a link was
        // added.
        QCOMPARE(linked.size(), 2 * summaries.size()); // each page and its preview
        for (const QString &file : linked)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));

        if (copies) {
            QVERIFY(QFileInfo::exists(dir.path() + "/copies/2019/06-12/a.jpg"));
            // Copies use the output names: trip differs from Trip only in case, so its copy goes
            // into "trip (2)", where the two cannot mix on a file system that ignores case.
            QVERIFY(QFileInfo::exists(dir.path() + "/copies/trip (2)/e.jpg"));
            QVERIFY(QFileInfo::exists(dir.path() + "/copies/Trip/d.jpg"));
            QVERIFY(QFileInfo::exists(dir.path() + "/copies/0.jpg"));
        }
    }

    // A stop after the first folder: every folder is whole or absent, nothing half-written.
    void stopLeavesWholeFolders()
    {
        QTemporaryDir dir;
        RecordedEvents events;
        events.stopAfterFirst = true;
        const Built built = buildSample(dir.path(), PageStyle::Classic, events, false);
        QStringList expected;
        int written = 0;
        for (qsizetype i = 0; i < built.plan.folders.size(); ++i) {
            const FolderPlan &folder = built.plan.folders.at(i);
            const bool whole = built.outcomes.at(i).state == FolderOutcome::State::Written;
            // The bool adds 1 for a written folder and 0 for the others.
            written += whole;
            for (const QString &file : { folder.sheetPath, folder.previewPath,
                     dir.path() + "/out/" + folderPagePath(folder) }) {
                // Sheet, preview and page must all be there for a written folder and all be absent
                // for another, so a folder with only some of them fails.
                QCOMPARE(QFileInfo::exists(file), whole);
                if (whole)
                    expected.append(file);
            }
        }
        // Together the two bounds show that the stop took effect midway; a run that wrote nothing
        // or everything would make the checks above prove little.
        QVERIFY(written >= 1);
        QVERIFY(written < built.plan.folders.size());
        QStringList found;
        // Hidden files are listed too, so a leftover temporary file with a dot name would be
        // found. The iterator promises no order, so both lists are sorted before they are
        // compared.
        QDirIterator it(dir.path() + "/out", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // After a stop, a second run builds only the folders the first did not finish, and a third
    // builds none; the top page's summary of a folder left as it was is the one its build gave,
    // capture dates included.
    void rerunAfterStopFinishesTheRest()
    {
        QTemporaryDir dir;
        RecordedEvents first;
        first.stopAfterFirst = true;
        const Built stopped = buildSample(dir.path(), PageStyle::Classic, first, false);
        // The same options as the first run had, so that a difference in settings gives no cause
        // to build a finished folder again.
        const TreeBuildOptions options = sampleOptions(PageStyle::Classic, false);
        // A new object for each run: the first one's flag is still raised and would stop the next
        // build as well.
        RecordedEvents second;
        const QList<FolderOutcome> finished = buildTree(stopped.plan, options, second, second.stop);
        QStringList summaries;
        for (qsizetype i = 0; i < stopped.plan.folders.size(); ++i) {
            const bool wasWritten = stopped.outcomes.at(i).state == FolderOutcome::State::Written;
            const FolderOutcome &outcome = finished.at(i);
            // The folders written before the stop must now be UpToDate and the rest Written, so
            // redoing finished work fails the test as surely as leaving some out.
            QCOMPARE(outcome.state,
                wasWritten ? FolderOutcome::State::UpToDate : FolderOutcome::State::Written);
            if (wasWritten)
                QCOMPARE(summaryText(outcome.summary), summaryText(stopped.outcomes.at(i).summary));
            summaries.append(summaryText(outcome.summary));
        }
        RecordedEvents third;
        const QList<FolderOutcome> again = buildTree(stopped.plan, options, third, third.stop);
        QStringList unchanged;
        for (const FolderOutcome &outcome : again) {
            QCOMPARE(outcome.state, FolderOutcome::State::UpToDate);
            unchanged.append(summaryText(outcome.summary));
        }
        // The third run builds nothing, so its summaries must equal those collected after the
        // second, for the folders of both earlier runs.
        QCOMPARE(unchanged, summaries);
        QCOMPARE(again.at(1).summary.earliest.date(), QDate(2019, 6, 12));
    }
};

// Supplies main with the application object the tests need. The moc file follows because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTreeBuild)
#include "tst_treebuild.moc"
