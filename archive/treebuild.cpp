/*
 * Builds the sheets, preview and page of each chosen folder in a plan, several folders at once.
 * buildTree starts one job per folder; buildFolder settles whether the folder needs building and
 * with which pictures, and turns failures into an outcome; FolderSheet then runs the composer and
 * receives its rows through callbacks. Rows go straight into a JPEG encoder and the preview, and
 * the encoded sheets gather in a writer until its commit. The folders share the decoding workers
 * and the memory budget, while each has its own outcome slot.
 */
#include "archive/treebuild.h"

#include "archive/treeuptodate.h"

#include "engine/cellcache.h"
#include "engine/memorybudget.h"
#include "output/sheetwriter.h"
#include "picture/jpegcodec.h"
#include "picture/picture.h"
#include "platform/filewrite.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// The preview of a folder's first sheet, made from its rows as they pass to the encoder, so the
// sheet is never held whole.
class PreviewScaler
{
public:
    // Sets the scale for a new sheet, at most 1 so that a narrow sheet is not enlarged. A sheet of
    // 1600 by 1000 with a width of 320 gives a scale of 0.2 and a preview of 320 by 200. The lower
    // bound of 1 keeps a very flat sheet from giving an image without rows.
    void start(QSize sheet, int width)
    {
        m_scale = double(std::min(width, sheet.width())) / sheet.width();
        m_preview = QImage(std::max(1, int(std::lround(sheet.width() * m_scale))),
            std::max(1, int(std::lround(sheet.height() * m_scale))), QImage::Format_RGB888);
        // A new QImage holds undefined pixels, so preview rows that no strip has reached yet need
        // a colour.
        m_preview.fill(Qt::white);
        m_top = 0;
    }
    // Both edges of a strip come from the running count of sheet rows, so neighbouring strips meet
    // exactly and rounding does not add up. At a scale of 0.2, two strips of 103 rows cover
    // preview rows 0 to 21 and 21 to 41.
    void add(const QImage &rows, int rowCount)
    {
        if (m_preview.isNull())
            return;
        const int from = int(std::lround(m_top * m_scale));
        m_top += rowCount;
        const int to = std::min(m_preview.height(), int(std::lround(m_top * m_scale)));
        // A strip too thin to reach the next preview row is dropped, but its rows stay counted. At
        // 0.2, the first two rows end at 0.4 and draw nothing; the next two end at 0.8 and fill
        // row 0.
        if (to <= from)
            return;
        const QImage strip = rows.copy(0, 0, rows.width(), rowCount)
                                 .scaled(m_preview.width(), to - from, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
        QPainter painter(&m_preview);
        painter.drawImage(0, from, strip);
    }
    // Leaves a null image behind, so add does nothing until the next start.
    QImage take() { return std::exchange(m_preview, QImage()); }

private:
    QImage m_preview;
    double m_scale = 1;
    int m_top = 0;
};

// One folder: its composer's rows go to the JPEG encoder and the preview, each finished sheet
// to the folder's writer, which writes nothing until the folder is complete.
class FolderSheet : private BuildProgress
{
public:
    // Keeps references to the folder's plan, the options and the events, so all three must outlive
    // this object.
    FolderSheet(const TreePlan &plan, qsizetype index, const TreeBuildOptions &options,
        TreeBuildEvents &events, const QByteArray &optionsDigest)
        : m_plan(plan.folders.at(index))
        , m_outputRoot(plan.outputFolder)
        , m_options(options)
        , m_events(events)
    {
        SheetFiles files;
        files.imagePath = m_plan.sheetPath;
        files.quality = options.quality;
        files.mapPage = options.mapPage;
        files.pageStyle = options.pageStyle;
        files.treeLinks = treeLinksFor(plan, index);
        files.optionsDigest = optionsDigest;
        m_files = files;
    }

    // Runs on the calling thread, and the callbacks below fill the writer while the composer
    // works. A failure leaves as an exception for buildFolder to catch; a raised stop flag returns
    // Stopped before anything is committed.
    FolderOutcome run(const QStringList &pictures, QThreadPool &pool, MemoryBudget &memory,
        const std::shared_ptr<const std::atomic_bool> &stop)
    {
        FolderOutcome outcome;
        m_series = sheetSeries(m_options.sheet, int(pictures.size()));
        // The writer must exist before the composer starts, as sheetFinished adds to it, and it is
        // told the number of sheets in advance.
        m_writer.emplace(m_files, m_series.sheets);
        if (!QDir().mkpath(m_plan.outputFolder))
            throw UserError(QStringLiteral("Cannot make the folder %1")
                                .arg(QDir::toNativeSeparators(m_plan.outputFolder)));
        // A link in the output folder could lead a folder's files anywhere.
        const QString canonicalRoot = QFileInfo(m_outputRoot).canonicalFilePath() + u'/';
        if (!(QFileInfo(m_plan.outputFolder).canonicalFilePath() + u'/').startsWith(canonicalRoot))
            throw UserError(QStringLiteral("%1 leads out of the output folder; nothing is written "
                                           "there")
                                .arg(QDir::toNativeSeparators(m_plan.outputFolder)));
        if (!m_plan.copyFolder.isEmpty() && !QDir().mkpath(m_plan.copyFolder))
            throw UserError(QStringLiteral("Cannot make the folder %1")
                                .arg(QDir::toNativeSeparators(m_plan.copyFolder)));
        SheetOptions sheet = m_options.sheet;
        // Turned on whatever the caller asked for, because the capture range goes into the writer
        // and the summary.
        sheet.captureTimes = true;
        CellOptions cell = m_options.cell;
        // The options are shared by folders running at the same time, so the destination is set in
        // a copy.
        cell.destinationFolder = m_plan.copyFolder;
        // The footer names the folder the sheet shows.
        const LiveBuildValues live { cell, int(pictures.size()),
            QDir::toNativeSeparators(withoutSeparator(m_plan.sourcePath)), sheet.sides };
        const BuildRequest request { sheet, pictures, m_options.defaultImage, {}, stop,
            m_options.cache, false };
        SheetComposer composer(request, live, *this, pool, memory);
        // sheetFinished reads the results so far through this pointer, so it has to be set before
        // the first row is composed.
        m_composer = &composer;
        composer.start();
        composer.runToEnd();
        m_composer = nullptr;
        const BuildResult &result = composer.result();
        // Collected before the check for a stop, so a stopped folder still lists its unreadable
        // pictures.
        for (const PictureProblem &problem : result.problems)
            if (problem.kind == PictureProblem::Kind::Unreadable)
                outcome.unreadable.append(problem.path);
        // Rethrowing keeps the exception's type, by which buildFolder words the message.
        if (result.error)
            std::rethrow_exception(result.error);
        if (!result.complete) {
            outcome.state = FolderOutcome::State::Stopped;
            return outcome;
        }
        // The preview must be added before the commit to belong to the same group of files. Its
        // quality is fixed and does not follow the sheet's.
        m_writer->addFile(m_plan.previewPath, encodeJpeg(m_preview, 80));
        m_writer->commit(result.mapAreas);

        FolderSummary &summary = outcome.summary;
        summary.relativePath = m_plan.relativePath;
        summary.displayName = m_plan.displayName;
        summary.pictures = int(pictures.size());
        summary.earliest = result.earliestCapture;
        summary.latest = result.latestCapture;
        summary.pagePath = folderPagePath(m_plan);
        summary.previewPath = relativeToOutput(m_plan.previewPath);
        summary.previewSize = m_preview.size();
        summary.sheets = m_series.sheets;
        outcome.state = FolderOutcome::State::Written;
        return outcome;
    }

private:
    // The length check leaves a lone "/" as it is.
    static QString withoutSeparator(QString path)
    {
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        return path;
    }

    // Cuts the folder's absolute path off and puts its relative one in front, so path must begin
    // with m_plan.outputFolder, closing slash included. With /out/2019/ as that folder,
    // /out/2019/p.jpg becomes 2019/p.jpg.
    QString relativeToOutput(const QString &path) const
    {
        return path.mid(m_plan.outputFolder.size()).prepend(m_plan.outputRelative.isEmpty()
                ? QString()
                : m_plan.outputRelative + u'/');
    }

    void showMessage(const QString &text) override { m_events.message(text); }
    // Dropped, as TreeBuildEvents has no call for a status.
    void setStatus(const QString &) override { }
    void stepProgress() override { m_events.picturePlaced(); }
    // Only damaged pictures are reported at once; unreadable ones reach the caller in the
    // outcome's list.
    void pictureProblem(const PictureProblem &problem) override
    {
        if (problem.kind == PictureProblem::Kind::Damaged)
            m_events.message(QStringLiteral("%1 is damaged and is placed as far as it decodes: %2")
                                 .arg(QDir::toNativeSeparators(problem.path), problem.reason));
    }

    // Each sheet gets a fresh encoder, as its size is fixed on creation, and only the first sheet
    // feeds the preview.
    void sheetStarted(int sheetIndex, QSize size) override
    {
        m_encoder = std::make_unique<JpegRowEncoder>(size.width(), size.height(), m_options.quality);
        m_sheetSize = size;
        m_previewing = sheetIndex == 0;
        if (m_previewing)
            m_scaler.start(size, m_options.previewWidth);
    }

    void sheetRows(const QImage &rows, int rowCount) override
    {
        m_encoder->write(rows, rowCount);
        if (m_previewing)
            m_scaler.add(rows, rowCount);
    }

    void sheetFinished(int sheetIndex, bool) override
    {
        if (m_previewing)
            m_preview = m_scaler.take();
        m_previewing = false;
        // The composer is still running, so only the entries of pictures placed so far are used,
        // and of those the ones on this sheet.
        const BuildResult &sofar = m_composer->result();
        const MapAreas areas = sheetMapAreas(sofar.mapAreas.first(sofar.placed), sheetIndex);
        const PictureIdentities listed =
            sheetPictures(sofar.pictures.first(sofar.placed), sheetIndex);
        m_writer->setCaptureRange(sofar.earliestCapture, sofar.latestCapture);
        // Taking the encoder out leaves the member empty until sheetStarted makes the next one.
        m_writer->addEncodedSheet(
            m_sheetSize, std::exchange(m_encoder, nullptr)->finish(), areas, listed);
    }

    const FolderPlan &m_plan;
    const QString m_outputRoot;
    const TreeBuildOptions &m_options;
    TreeBuildEvents &m_events;
    SheetFiles m_files;
    SheetSeries m_series;
    std::optional<SheetWriter> m_writer;
    const SheetComposer *m_composer = nullptr;
    std::unique_ptr<JpegRowEncoder> m_encoder;
    QSize m_sheetSize;
    bool m_previewing = false;
    PreviewScaler m_scaler;
    QImage m_preview;
};

} // namespace

// The steps run from cheap to costly and return as soon as the outcome is settled. The handlers
// keep exceptions from leaving a pool thread, which would end the program, so one failed folder
// does not stop the others.
FolderOutcome buildFolder(const TreePlan &plan, qsizetype index, const TreeBuildOptions &options,
    QThreadPool &pool, MemoryBudget &memory, TreeBuildEvents &events,
    const std::shared_ptr<const std::atomic_bool> &stop)
{
    FolderOutcome outcome;
    try {
        QStringList pictures = plan.folders.at(index).files;
        const PictureSelection &selection = options.selection;
        // The same digest is compared with the existing outputs here and passed to the writer
        // below, which is how a later run can recognise this one's options.
        const QByteArray digest = folderOptionsDigest(plan, index, options);
        // A choice or order of pictures, or copies that may have gone since, are not told by
        // the manifest: such folders are always built.
        if (!selection.chooses() && !selection.orders() && !options.cell.copyFiles) {
            if (std::optional<FolderSummary> summary =
                    upToDateSummary(plan, index, options, digest)) {
                outcome.state = FolderOutcome::State::UpToDate;
                outcome.summary = std::move(*summary);
                return outcome;
            }
        }
        if (selection.chooses() || selection.orders()) {
            // A choice or order may have to look into the pictures, so it uses the shared workers
            // and can itself be stopped.
            const SelectedPictures selected = selectPictures(pictures, selection, pool, stop);
            if (selected.stopped) {
                outcome.state = FolderOutcome::State::Stopped;
                return outcome;
            }
            outcome.leftOutWarnings = selected.warnings;
            pictures = selected.files;
        }
        // Checked after the choice, which may have left nothing, and before sheetProblem, so an
        // empty folder is not taken for a failure.
        if (pictures.isEmpty()) {
            outcome.state = FolderOutcome::State::Empty;
            return outcome;
        }
        // Options that do not suit this number of pictures fail here, before any folder is made.
        if (const QString problem = sheetProblem(options.sheet, int(pictures.size()));
            !problem.isEmpty())
            throw UserError(problem);
        FolderSheet sheet(plan, index, options, events, digest);
        outcome = sheet.run(pictures, pool, memory, stop);
    } catch (const FileWriteError &error) {
        outcome.state = FolderOutcome::State::Failed;
        outcome.error = QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(error.path()), error.reason());
    } catch (const UserError &error) {
        outcome.state = FolderOutcome::State::Failed;
        outcome.error = error.text();
    } catch (const std::exception &error) {
        // This handler must stay last, since handlers are tried in order and it would take any
        // exception derived from std::exception.
        outcome.state = FolderOutcome::State::Failed;
        outcome.error = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

QList<FolderOutcome> buildTree(const TreePlan &plan, const TreeBuildOptions &options,
    TreeBuildEvents &events, const std::shared_ptr<const std::atomic_bool> &stop,
    const std::function<void()> &tick)
{
    QList<qsizetype> all(plan.folders.size());
    // Fills the list with 0, 1, 2 and so on, so every folder is chosen in the plan's order.
    std::iota(all.begin(), all.end(), 0);
    return buildTree(plan, all, options, events, stop, tick);
}

QList<FolderOutcome> buildTree(const TreePlan &plan, const QList<qsizetype> &which,
    const TreeBuildOptions &options, TreeBuildEvents &events,
    const std::shared_ptr<const std::atomic_bool> &stop, const std::function<void()> &tick)
{
    // One element each, written by its folder's thread alone.
    std::vector<FolderOutcome> outcomes(size_t(plan.folders.size()));
    MemoryBudget memory(options.memoryBytes > 0 ? options.memoryBytes : defaultMemoryBudget());
    QThreadPool workers; // waits for its jobs before the budget goes
    if (options.jobs > 0)
        workers.setMaxThreadCount(options.jobs);
    // One folder in flight per worker (at least two) and one more, so a folder's last cells and
    // its writing, which waits for the disk, overlap the next folders' first decodes.
    QThreadPool folders;
    // Eight workers give nine folders at once, and a single worker still gives three. These
    // threads are apart from the workers, so a folder waiting for its decodes does not take up a
    // thread they need.
    folders.setMaxThreadCount(std::max(2, workers.maxThreadCount()) + 1);
    // An index may appear only once, as two jobs for one folder would write the same outcome and
    // files.
    for (const qsizetype index : which) {
        // The index is captured by value because it changes with the loop; the rest can be
        // references, as the function waits for all jobs before it returns.
        folders.start([&, index] {
            // A folder not yet begun when the flag goes up stays NotStarted, and folderEnded is
            // not called for it.
            if (stop && stop->load())
                return;
            FolderOutcome &outcome = outcomes[size_t(index)];
            outcome = buildFolder(plan, index, options, workers, memory, events, stop);
            events.folderEnded(index, outcome);
        });
    }
    // waitForDone returns false after 250 ms with jobs still running, which gives the caller's
    // thread its regular tick. A tree finished sooner gets none.
    while (!folders.waitForDone(250))
        if (tick)
            tick();
    // Trimmed only now, when no folder is using the cache any longer.
    if (options.cache)
        options.cache->trim();
    // The list has one entry per folder of the plan, at the plan's index, even when only some were
    // chosen.
    return QList<FolderOutcome>(outcomes.begin(), outcomes.end());
}

QByteArray treeIndexPageFor(const TreePlan &plan, const QList<FolderOutcome> &outcomes)
{
    QList<FolderSummary> summaries;
    for (const FolderOutcome &outcome : outcomes)
        if (outcome.state == FolderOutcome::State::Written
            || outcome.state == FolderOutcome::State::UpToDate)
            summaries.append(outcome.summary);
    // A root such as "/" has no file name, so the path itself becomes the title.
    const QString name = QFileInfo(plan.root).fileName();
    return treeIndexPageBytes(name.isEmpty() ? plan.root : name, summaries);
}
