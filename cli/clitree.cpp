/*
 * Runs --tree from start to exit status: the folders are checked, the tree is scanned and planned,
 * the sheets are built by buildTree, and the outcomes are summed up and linked from a top page.
 * TreeRun holds that sequence, and TreeConsole is the listener it hands to buildTree, keeping
 * messages and the progress line from garbling each other. Two variants branch off: a shard builds
 * its share of the folders and leaves the top page alone, and an index-only run writes that page
 * from sheets already there. An interruption ends in aborted() before the top page is written.
 */
#include "cli/clitree.h"

#include "archive/treebuild.h"
#include "archive/treeplan.h"
#include "archive/treeshard.h"
#include "archive/treeuptodate.h"
#include "cli/cliinterrupt.h"
#include "cli/clirun.h"
#include "cli/clistandarderror.h"
#include "collect/localfilenames.h"
#include "collect/treescan.h"
#include "engine/cellcache.h"
#include "platform/filewrite.h"
#include "platform/usererror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>

namespace {

// As in the single-sheet run: no extension, so no decoder claims it.
const QString NoDefaultImage = QStringLiteral("(none)");

// For messages only: the result may differ from the real path and must not be used to open it.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(shownFileName(path));
}

QString withoutTrailingSeparators(QString folder)
{
    // The size test keeps the root folder "/" as it is, while "/pics//" becomes "/pics".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

bool isInside(const QString &canonical, const QString &canonicalFolder)
{
    // The added slash keeps siblings apart: /pics/a is inside /pics, /pics2 is not.
    // canonicalFilePath() gives an empty string for a path that does not exist, and such a folder
    // contains nothing. Both arguments must be canonical, or a symbolic link would hide the
    // relation.
    return !canonicalFolder.isEmpty()
        && (canonical == canonicalFolder || canonical.startsWith(canonicalFolder + u'/'));
}

QString countText(qsizetype count, const QString &one, const QString &many)
{
    // 1 gives "1 folder"; 0 and 3 give "0 folders" and "3 folders".
    return count == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 %2").arg(count).arg(many);
}

// Messages from the folders' threads and the progress line from the main one, on one terminal.
class TreeConsole : public TreeBuildEvents
{
public:
    TreeConsole(bool progressLine, qsizetype folders, qsizetype pictures)
        : m_progressLine(progressLine)
        , m_folders(folders)
        , m_pictures(pictures)
    {
        // The rate and the final summary's seconds both count from construction, so the console is
        // made right before the build.
        m_clock.start();
    }

    void message(const QString &text) override
    {
        // Takes m_mutex itself, and std::mutex is not recursive: a caller that already holds it
        // would deadlock. The progress line is wiped first, and the next drawProgress puts it back
        // below the message.
        const std::lock_guard lock(m_mutex);
        clearLine();
        QTextStream(ownMessages()) << withProgramPrefix(text) << '\n';
    }
    // Relaxed order is enough, as the number is only displayed and no other data is handed over
    // through it.
    void picturePlaced() override { m_placed.fetch_add(1, std::memory_order_relaxed); }
    void folderEnded(qsizetype, const FolderOutcome &outcome) override
    {
        // Counts failed folders too, so the display can reach its total. No lock is held here,
        // since message() takes it for each text.
        m_done.fetch_add(1);
        if (outcome.state == FolderOutcome::State::Failed)
            message(outcome.error);
        for (const QString &warning : outcome.leftOutWarnings)
            message(warning);
    }

    // "Folders 3/40, 120 pictures/s, 0:42 left", rewritten in place.
    void drawProgress()
    {
        if (!m_progressLine)
            return;
        const std::lock_guard lock(m_mutex);
        const qint64 placed = m_placed.load();
        // With 600 of 3000 pictures placed after 5 s the rate is 120 a second, and the remaining
        // 2400 need 20 s, shown as "0:20 left". Until a picture is placed the rate is 0, and the
        // guard below leaves the estimate out instead of dividing by it.
        const double seconds = m_clock.elapsed() / 1000.0;
        const double rate = seconds > 0 ? placed / seconds : 0;
        QString line = QStringLiteral("Folders %1/%2").arg(m_done.load()).arg(m_folders);
        if (rate > 0) {
            const qint64 left = qint64((m_pictures - placed) / rate);
            line += QStringLiteral(", %1 pictures/s, %2:%3 left")
                        .arg(qint64(rate))
                        .arg(left / 60)
                        .arg(left % 60, 2, 10, QLatin1Char('0'));
        }
        // The carriage return goes back over the old line, and the padding blanks out its tail: a
        // line of 38 characters after one of 40 gets two spaces. No line break is written, hence
        // the explicit flush.
        QTextStream(ownMessages()) << '\r' << line.leftJustified(m_drawnWidth) << Qt::flush;
        m_drawnWidth = int(line.size());
    }
    void endProgress()
    {
        const std::lock_guard lock(m_mutex);
        clearLine();
    }
    double seconds() const { return m_clock.elapsed() / 1000.0; }

private:
    // The caller must hold m_mutex. A width of 0 means nothing is drawn, so a run without a
    // progress line puts no carriage returns into a log.
    void clearLine()
    {
        if (m_drawnWidth == 0)
            return;
        QTextStream(ownMessages()) << '\r' << QString(m_drawnWidth, u' ') << '\r' << Qt::flush;
        m_drawnWidth = 0;
    }

    const bool m_progressLine;
    const qsizetype m_folders;
    const qsizetype m_pictures;
    QElapsedTimer m_clock;
    // Guards m_drawnWidth and the order of writes to the terminal; the two counters are atomic and
    // are raised without it.
    std::mutex m_mutex;
    std::atomic<qint64> m_placed { 0 };
    std::atomic<qsizetype> m_done { 0 };
    // Length of the progress line now on screen, 0 when there is none.
    int m_drawnWidth = 0;
};

// One --tree run. run() calls the other methods in a fixed order, and each relies on the checks
// made before it; problems that prevent a run are thrown as UserError or CliUsageError.
class TreeRun
{
public:
    TreeRun(const CliOptions &options, bool stderrIsTerminal)
        : m_options(options)
        , m_terminal(stderrIsTerminal)
    {
    }

    int run()
    {
        // Comes before the scan, because scanTree and buildTree are both given the interrupt flag.
        InterruptCatcher::catchTermination();
        // Absolute, so that the pages and manifests, written elsewhere, name the pictures from
        // where they are and not from the folder the run started in.
        const QString root =
            withoutTrailingSeparators(QDir::cleanPath(QFileInfo(m_options.tree).absoluteFilePath()));
        const QString output = withoutTrailingSeparators(m_options.output);
        checkFolders(root, output);
        const TreeScan scan = scanTree(root, m_options.extensions, InterruptCatcher::flag());
        if (scan.stopped || InterruptCatcher::interrupted())
            return aborted();
        reportScan(scan);
        const TreePlan plan = makePlan(root, output, scan);
        const TreeBuildOptions build = buildOptions();
        // Branches off before the shard is chosen: the top page covers all folders of the plan,
        // whichever shard built them.
        if (m_options.indexOnly)
            return writeIndexOnly(plan, build);
        // A shardCount of 0 means the run is not split.
        const QList<qsizetype> folders = m_options.shardCount > 0
            ? shardFolders(plan, m_options.shard, m_options.shardCount)
            : allFolders(plan);
        // Only a shard can come out empty, since makePlan throws on a plan without folders. With
        // more shards than folders this is to be expected, so it counts as success.
        if (folders.isEmpty()) {
            if (!m_options.quiet)
                QTextStream(ownOutput()) << shardPrefix() << "no folder falls in this shard\n";
            return ExitWritten;
        }
        // Sums this run's folders alone, so a shard's time left is about its own work.
        qsizetype pictures = 0;
        for (const qsizetype index : folders)
            pictures += plan.folders.at(index).files.size();
        TreeConsole console(m_terminal && !m_options.quiet, folders.size(), pictures);
        const QList<FolderOutcome> outcomes = buildTree(plan, folders, build, console,
            InterruptCatcher::flag(), [&] { console.drawProgress(); });
        // What follows writes to the stream directly and not through the console, so the progress
        // line has to be gone by now.
        console.endProgress();
        // Said once for the whole tree, not by the folder whose build saw it first.
        if (build.cache && !m_options.quiet && !build.cache->problem().isEmpty())
            QTextStream(ownMessages()) << withProgramPrefix(build.cache->problem()) << '\n';
        // Tested before finish(), which would otherwise write a top page from a half-done build.
        if (InterruptCatcher::interrupted())
            return aborted();
        return finish(plan, outcomes, console.seconds());
    }

private:
    TreeBuildOptions buildOptions() const
    {
        TreeBuildOptions build;
        build.sheet = m_options.sheet;
        build.cell = m_options.cell;
        build.selection = m_options.selection;
        build.pageStyle = m_options.pageStyle;
        build.mapPage = !m_options.noMap;
        build.quality = m_options.quality;
        // finish() looks at m_options.defaultImage, not at this value, to tell whether the user
        // gave an image.
        build.defaultImage =
            m_options.defaultImage.isEmpty() ? NoDefaultImage : m_options.defaultImage;
        build.jobs = m_options.jobs;
        // The option counts in units of 1024 * 1024 bytes. It is widened before multiplying: 4096
        // gives 4294967296, too large for 32 bits.
        build.memoryBytes = qint64(m_options.memory) * 1024 * 1024;
        // Stays null without a cache folder, so users of build.cache must test it. An index-only
        // run builds no cells and opens no cache.
        if (!m_options.cacheFolder.isEmpty() && !m_options.indexOnly)
            build.cache = std::make_shared<CellCache>(m_options.cacheFolder, m_options.cacheBytes);
        return build;
    }

    static QList<qsizetype> allFolders(const TreePlan &plan)
    {
        // Indices into plan.folders, the same form shardFolders returns.
        QList<qsizetype> folders(plan.folders.size());
        std::iota(folders.begin(), folders.end(), 0);
        return folders;
    }

    // Said before a shard's summary, as the shards' lines may end up in one log.
    QString shardPrefix() const
    {
        return m_options.shardCount > 0
            ? QStringLiteral("Shard %1/%2: ").arg(m_options.shard).arg(m_options.shardCount)
            : QString();
    }

    // The top page from the sheets the folders have, after shards built them apart.
    int writeIndexOnly(const TreePlan &plan, const TreeBuildOptions &build) const
    {
        // Entry i stands for plan.folders[i]. A folder without a sheet keeps its default outcome,
        // so the positions still agree when the page is made.
        QList<FolderOutcome> outcomes(plan.folders.size());
        QStringList missing;
        for (qsizetype index = 0; index < plan.folders.size(); ++index) {
            if (InterruptCatcher::interrupted())
                return aborted();
            // A folder whose summary can be had counts as up to date here; none is rebuilt.
            if (std::optional<FolderSummary> summary = writtenSummary(plan, index, build)) {
                outcomes[index].state = FolderOutcome::State::UpToDate;
                outcomes[index].summary = std::move(*summary);
            } else {
                missing.append(shown(plan.folders.at(index).sourcePath));
            }
        }
        // Stops before the write, so that an existing top page is not replaced by one that links
        // nothing.
        if (missing.size() == plan.folders.size())
            throw UserError(QStringLiteral("No folder of %1 has its sheet under %2 yet; build "
                                           "them with --tree first")
                                .arg(shown(plan.root), shown(plan.outputFolder)));
        const bool written = writeIfChanged(plan.indexPagePath(), treeIndexPageFor(plan, outcomes));
        if (!m_options.quiet)
            QTextStream(ownOutput())
                << (written ? QStringLiteral("Index page written to %1 for %2\n")
                            : QStringLiteral("Index page %1 was up to date for %2\n"))
                       .arg(QDir::toNativeSeparators(plan.indexPagePath()),
                           countText(plan.folders.size() - missing.size(),
                               QStringLiteral("folder"), QStringLiteral("folders")));
        // A folder whose pictures the choice left out all has no sheet, and is not missed.
        if (missing.isEmpty() || m_options.selection.chooses())
            return ExitWritten;
        // Seven missing folders give five names " and 2 more"; with fewer than five, std::min
        // keeps first() within the list.
        constexpr qsizetype Named = 5;
        QString names = missing.first(std::min(Named, missing.size())).join(QStringLiteral(", "));
        if (missing.size() > Named)
            names += QStringLiteral(" and %1 more").arg(missing.size() - Named);
        QTextStream(ownMessages())
            << withProgramPrefix(missing.size() == 1
                       ? QStringLiteral("1 folder has no sheet yet and is not on the top page: %1")
                             .arg(names)
                       : QStringLiteral("%1 folders have no sheet yet and are not on the top "
                                        "page: %2")
                             .arg(missing.size())
                             .arg(names))
            << '\n';
        // The page has been written, yet the status tells a script that it is incomplete.
        return ExitFailed;
    }

    static int aborted()
    {
        QTextStream(ownMessages()) << withProgramPrefix(QStringLiteral("Operation aborted")) << '\n';
        return ExitInterrupted;
    }

    void checkFolders(const QString &root, const QString &output) const
    {
        const QFileInfo rootInfo(root);
        // isDir() follows links, so a link to a folder may serve as the root.
        if (!rootInfo.isDir())
            throw UserError(QStringLiteral("--tree names no folder: %1").arg(shown(root)));
        if (hasUndecodableBytes(output))
            throw CliUsageError(
                QStringLiteral("-o names %1, which is not valid UTF-8").arg(shownFileName(output)));
        // Has to come before the test below: the canonical path of a folder that does not exist is
        // empty, and isInside would then find nothing wrong.
        if (!QDir().mkpath(output))
            throw UserError(QStringLiteral("Cannot make the folder %1").arg(shown(output)));
        // The sheets of the root's folders would be among them, and the next run would list them.
        const QString canonicalOutput = QFileInfo(output).canonicalFilePath();
        // With the root /data/pics, the outputs /data/pics and /data are refused, while
        // /data/pics/out and /srv/out pass. Canonical paths also catch an output that reaches such
        // a folder through a link.
        if (isInside(rootInfo.canonicalFilePath(), canonicalOutput))
            throw CliUsageError(QStringLiteral("-o must be a folder outside --tree's folder or "
                                               "inside it, not %1")
                                    .arg(shown(output)));
        if (!m_options.cell.copyFiles)
            return;
        // Unlike the output folder, this one is not created but must exist. makePlan depends on
        // that, as it compares canonical paths with it.
        const QString copies = withoutTrailingSeparators(m_options.cell.destinationFolder);
        if (!QFileInfo(copies).isDir())
            throw UserError(QStringLiteral("The folder for --copy-to does not exist: %1")
                                .arg(shown(copies)));
    }

    // Links out of the root and back are told, once, as the user may not expect them.
    void reportScan(const TreeScan &scan) const
    {
        QTextStream err(ownMessages());
        // Told even in a quiet run, since these files are absent from the sheets; the notes after
        // the quiet test are information only.
        if (!scan.undecodableNames.isEmpty())
            err << withProgramPrefix(QStringLiteral("Skipped %1 whose name is not valid UTF-8 "
                                                    "(rename to list)")
                                         .arg(countText(scan.undecodableNames.size(),
                                             QStringLiteral("file or folder"),
                                             QStringLiteral("files or folders"))))
                << '\n';
        if (m_options.quiet)
            return;
        if (scan.leftOut.ownSheets > 0)
            err << withProgramPrefix(ownSheetsText(scan.leftOut.ownSheets)) << '\n';
        for (const QString &folder : scan.outsideRoot)
            err << withProgramPrefix(
                QStringLiteral("Followed a link out of the tree: %1").arg(shown(folder)))
                << '\n';
        for (const QString &folder : scan.leftOut.revisited)
            err << withProgramPrefix(
                QStringLiteral("A link leads back to a folder already walked, not walked "
                               "again: %1")
                    .arg(shown(folder)))
                << '\n';
    }

    // Takes the scan by value because it removes folders from it. The returned plan has at least
    // one folder, which run() and writeIndexOnly count on.
    TreePlan makePlan(const QString &root, const QString &output, TreeScan scan) const
    {
        // Copies made inside the tree are no pictures of it.
        if (m_options.cell.copyFiles) {
            const QString copies = QFileInfo(m_options.cell.destinationFolder).canonicalFilePath();
            // Compared in canonical form, so a folder reached through a link is recognised too.
            // The copy folder itself goes as well as those below it.
            scan.folders.removeIf([&](const TreeFolder &folder) {
                return isInside(QFileInfo(folder.path).canonicalFilePath(), copies);
            });
        }
        const TreePlan plan = planTree(root, scan, output,
            m_options.cell.copyFiles ? m_options.cell.destinationFolder : QString());
        // Also reached when the copy folder held the only pictures, as its folders are already
        // removed.
        if (plan.folders.isEmpty()) {
            const QString which = m_options.extensions == QLatin1String("*")
                ? QStringLiteral("no picture files")
                : QStringLiteral("no files with the extensions \"%1\"").arg(m_options.extensions);
            throw UserError(QStringLiteral("The folder %1 holds %2, nor do its sub-folders.")
                                .arg(shown(root), which));
        }
        // Checked once before any folder is built, so that unusable sheet settings end the run
        // with a single message.
        if (const QString problem = sheetProblem(m_options.sheet, 1); !problem.isEmpty())
            throw UserError(problem);
        return plan;
    }

    int finish(const TreePlan &plan, const QList<FolderOutcome> &outcomes, double seconds) const
    {
        qsizetype pictures = 0;
        int sheets = 0;
        qsizetype written = 0;
        qsizetype upToDate = 0;
        QStringList unreadable;
        bool failed = false;
        // Each outcome counts once by its state: an up-to-date folder only raises upToDate, a
        // written one adds its pictures and sheets, and a failed one just sets the flag.
        // Unreadable pictures are gathered before the state is looked at, so those of up-to-date
        // folders are reported again on each run.
        for (const FolderOutcome &outcome : outcomes) {
            failed = failed || outcome.state == FolderOutcome::State::Failed;
            unreadable += outcome.unreadable;
            if (outcome.state == FolderOutcome::State::UpToDate) {
                ++upToDate;
                continue;
            }
            if (outcome.state != FolderOutcome::State::Written)
                continue;
            ++written;
            pictures += outcome.summary.pictures;
            sheets += outcome.summary.sheets;
        }
        // Another shard may still be building; --index-only writes the top page after them all.
        const bool indexWritten = m_options.shardCount == 0
            && writeIfChanged(plan.indexPagePath(), treeIndexPageFor(plan, outcomes));
        if (!m_options.quiet) {
            QTextStream out(ownOutput());
            if (upToDate > 0)
                out << shardPrefix()
                    << QStringLiteral("%1 up to date, %2 rebuilt\n")
                           .arg(countText(upToDate, QStringLiteral("folder"),
                                    QStringLiteral("folders")))
                           .arg(written);
            // Left out when all folders were up to date, where it could only say that 0 sheets
            // were written. It does appear when nothing was written and nothing was up to date, so
            // a run that is not quiet prints at least one summary line.
            if (written > 0 || upToDate == 0)
                out << shardPrefix()
                    << QStringLiteral("%1 written for %2 (%3) in %4 s under %5\n")
                           .arg(countText(sheets, QStringLiteral("sheet"),
                                    QStringLiteral("sheets")),
                               countText(written, QStringLiteral("folder"),
                                   QStringLiteral("folders")),
                               countText(pictures, QStringLiteral("picture"),
                                   QStringLiteral("pictures")),
                               QString::number(seconds, 'f', 1),
                               QDir::toNativeSeparators(plan.outputFolder));
            if (indexWritten)
                out << QStringLiteral("Index page written to %1\n")
                           .arg(QDir::toNativeSeparators(plan.indexPagePath()));
        }
        // A failed folder outranks unreadable pictures: the status is ExitFailed and the note
        // below is not printed. The top page has been brought up to date by then, unless this is a
        // shard.
        if (failed)
            return ExitFailed;
        if (!unreadable.isEmpty()) {
            QTextStream(ownMessages()) << withProgramPrefix(
                QStringLiteral("Written with %1 that could not be read")
                    .arg(countText(unreadable.size(), QStringLiteral("picture"),
                        QStringLiteral("pictures"))))
                                       << '\n';
            // With a default image given, the unreadable pictures are still mentioned but do not
            // change the status.
            if (m_options.defaultImage.isEmpty())
                return ExitWrittenWithUnreadable;
        }
        return ExitWritten;
    }

    // The top page is left alone when it would not change, so a run over an unchanged tree
    // writes nothing at all.
    static bool writeIfChanged(const QString &path, const QByteArray &bytes)
    {
        // The sizes are compared first, so a page of another length is not read. A missing or
        // unreadable page fails the test and is written.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() == bytes.size()
            && file.readAll() == bytes)
            return false;
        // Closed first, so the old page is not held open while it is replaced.
        file.close();
        try {
            writeFileAtomically(path, bytes);
        } catch (const FileWriteError &error) {
            // Turned into a UserError, the type callers of runTree expect.
            throw UserError(QStringLiteral("Cannot write %1: %2")
                                .arg(QDir::toNativeSeparators(error.path()), error.reason()));
        }
        return true;
    }

    // A reference, so the options must outlive the run; runTree's caller holds them throughout.
    const CliOptions &m_options;
    const bool m_terminal;
};

} // namespace

int runTree(const CliOptions &options, bool stderrIsTerminal)
{
    return TreeRun(options, stderrIsTerminal).run();
}
