#include "engine/sheetcomposer.h"

#include "engine/captiontemplate.h"
#include "engine/cellcache.h"
#include "engine/cellpipeline.h"
#include "engine/cellplacement.h"
#include "engine/cellwork.h"
#include "engine/thumbnails.h"
#include "engine/videobadge.h"
#include "picture/bitmap.h"
#include "picture/pictureformats.h"
#include "picture/videodecoder.h"
#include "platform/usererror.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopedValueRollback>
#include <QThreadPool>

#include <cstring>
#include <optional>

namespace {

// Fields a caption shows without reading the picture's metadata.
const QStringList FileFields { QStringLiteral("name"), QStringLiteral("stem"),
    QStringLiteral("ext"), QStringLiteral("folder"), QStringLiteral("number"),
    QStringLiteral("size"), QStringLiteral("filesize"), QStringLiteral("time") };

} // namespace

SheetComposer::SheetComposer(const BuildRequest &request, const LiveBuildValues &live,
    BuildProgress &progress, QThreadPool &pool, MemoryBudget &memory, QObject *parent)
    : QObject(parent)
    , m_options(request.sheet)
    , m_files(request.files)
    , m_frameTimes(request.frameTimes)
    , m_sheetHeaders(request.sheetHeaders)
    , m_numbers(request.numbers)
    , m_stop(request.stop)
    , m_cache(request.cache)
    , m_trimCache(request.trimCache)
    , m_drawsSheet(!request.cellsOnly)
    , m_pool(pool)
    , m_live(live)
    , m_progress(progress)
    , m_series(sheetSeries(m_options, int(m_files.size())))
    , m_geometry(sheetGeometry(m_options, m_series.countOn(0, int(m_files.size()))))
    , m_headerFont(scaledFont(m_options.headerFont, m_options.pixelScale))
    , m_windowFont(scaledFont(m_options.windowFont, m_options.pixelScale))
    , m_numberHeight(characterHeight(m_windowFont))
    , m_caption(captionTemplateOf(m_options))
{
    // Entries past the cell a stopped or failed build reaches stay as the build before left
    // them.
    m_result.mapAreas = request.earlierMapAreas;
    m_result.mapAreas.resize(m_files.size());
    m_result.pictures.resize(m_files.size());
    const SheetOptions &options = m_options;
    const QStringList &files = m_files;
    const QString &defaultImagePath = request.defaultImage;
    CellPipeline::Inputs inputs;
    inputs.files = files;
    inputs.frameTimes = request.frameTimes;
    inputs.accurateFrames = request.accurateFrames;
    inputs.maximumSide = m_geometry.maximumSide();
    inputs.defaultImagePath = defaultImagePath;
    inputs.orientation = options.orientation;
    const QStringList captionFields = m_caption ? m_caption->fieldNames() : QStringList();
    inputs.metadata = options.fit == ThumbnailFit::Fill || options.captureTimes
        || std::any_of(captionFields.begin(), captionFields.end(),
            [](const QString &field) { return !FileFields.contains(field); });
    inputs.clipMetadata = options.videoBadge;
    inputs.fileSize = captionFields.contains(QStringLiteral("filesize"));
    inputs.fit = options.fit;
    inputs.draft = options.draft;
    inputs.copyNames = CopyNames(files + QStringList { defaultImagePath });
    inputs.unreadable = options.unreadable;
    inputs.memory = &memory;
    inputs.cache = m_cache;
    if (options.useBackgroundImage)
        inputs.backgroundImage = options.backgroundImage;
    m_backgroundPainted = inputs.backgroundImage.isEmpty();
    // A copy must not replace a picture the build reads besides the listed ones.
    for (const QString &input : { defaultImagePath, inputs.backgroundImage }) {
        const QString path = QFileInfo(input).canonicalFilePath();
        if (!path.isEmpty())
            m_readInputs.append(path);
    }
    m_pipeline = std::make_unique<CellPipeline>(inputs, live.cell, pool);
    // Work arrives from the workers; it is placed here, on this object's thread.
    connect(m_pipeline.get(), &CellPipeline::cellReady, this, &SheetComposer::placeReady,
        Qt::QueuedConnection);
    connect(m_pipeline.get(), &CellPipeline::backgroundReady, this, &SheetComposer::placeReady,
        Qt::QueuedConnection);
}

SheetComposer::~SheetComposer() = default;

void SheetComposer::start()
{
    if (const QString problem = sheetProblem(m_options, int(m_files.size())); !problem.isEmpty())
        throw UserError(problem);
    const bool tiled = m_options.useBackgroundImage && !m_options.backgroundImage.isEmpty();
    m_fill = tiled ? QColor(Qt::white) : m_options.backgroundColor;
    startSheet(0);
    m_pipeline->request(0);
    QMetaObject::invokeMethod(this, &SheetComposer::placeReady, Qt::QueuedConnection);
}

void SheetComposer::runToEnd()
{
    while (!m_ended) {
        if (!m_backgroundPainted)
            m_pipeline->waitForBackground();
        else if (m_stopCheckedAt == m_index || !atRowStart() || !stopRequested())
            m_pipeline->waitForCell(m_index);
        placeReady();
    }
}

// Places every cell whose work is ready, in list order. A message box shown for a cell runs
// events, which may bring this here again: the guard keeps cells from being placed inside it.
void SheetComposer::placeReady()
{
    if (m_placing || m_ended)
        return;
    const QScopedValueRollback<bool> placing(m_placing, true);
    try {
        if (!m_backgroundPainted) {
            const std::optional<QImage> tile = m_pipeline->takeBackground();
            if (!tile)
                return;
            paintBackground(*tile);
        }
        while (placeNext()) { }
    } catch (...) {
        // A failed build still shows how far it got; the first error is the one reported.
        m_result.error = std::current_exception();
        try {
            finish();
        } catch (...) {
        }
        end();
    }
}

// Places the next cell if its work is ready; false when there is nothing more to do now.
bool SheetComposer::placeNext()
{
    // Stop is checked at row starts only, so a started row always completes.
    if (atRowStart() && m_stopCheckedAt != m_index) {
        m_stopCheckedAt = m_index;
        if (stopRequested()) {
            m_result.stopped = true;
            m_progress.showMessage(QStringLiteral("Operation aborted"));
            finish();
            end();
            return false;
        }
    }
    const CellOptions cell = m_live.cell;
    m_pipeline->setOptions(cell);
    std::optional<CellWork> work = m_pipeline->take(m_index);
    if (!work)
        return false;
    if (!cellWorkHolds(work->job.options, cell)) {
        // Options changed since the work began: it is made again with the new ones.
        m_pipeline->redo(m_index);
        return false;
    }
    if (const int sheet = m_series.sheetOf(m_index); sheet != m_sheetIndex) {
        finish(false);
        startSheet(sheet);
    } else if (m_drawsSheet && atRowStart() && m_series.indexOnSheet(m_index) > 0) {
        // Nothing drawn from now on reaches above this row.
        advanceBand(m_geometry.cellOrigin(m_series.indexOnSheet(m_index)).y());
    }
    placeWork(*work, cell);
    // The list's current length ends the build; the copy we hold bounds it too. A frame
    // sheet's cells are not the list's rows.
    const qsizetype listed = m_frameTimes.isEmpty() ? m_live.fileCount : m_files.size();
    const int last = int(std::min<qsizetype>(listed, m_files.size())) - 1;
    if (m_index >= last) {
        finish();
        end();
        return false;
    }
    ++m_index;
    m_pipeline->request(m_index);
    return true;
}

bool SheetComposer::atRowStart() const
{
    return m_series.indexOnSheet(m_index) % m_geometry.columns == 0;
}

void SheetComposer::startSheet(int sheetIndex)
{
    m_sheetIndex = sheetIndex;
    m_geometry = sheetGeometry(m_options, m_series.countOn(sheetIndex, int(m_files.size())));
    m_progress.sheetStarted(sheetIndex, QSize(m_geometry.width, m_geometry.height));
    m_bandTop = 0;
    if (!m_drawsSheet)
        return;
    const int bandHeight =
        std::min(m_geometry.height, m_geometry.gridTop() + m_geometry.rowPitch());
    if (m_band.size() != QSize(m_geometry.width, bandHeight)) {
        m_band = QImage(); // the band before goes first
        m_band = newBitmap(m_geometry.width, bandHeight, m_fill);
    } else {
        fillBitmap(m_band, m_fill);
    }
    // The first sheet waits for the background picture; later ones have it.
    if (m_backgroundPainted)
        paintBackground(m_tile);
}

// Hands on the rows above top and moves the band down to start there; top lies within the band.
// What is drawn below top moves with it; the rows that come into the band show the background.
void SheetComposer::advanceBand(int top)
{
    const int shift = top - m_bandTop;
    const int height = m_band.height();
    Q_ASSERT(shift > 0 && shift <= height);
    m_progress.sheetRows(m_band, shift);
    const qsizetype rowBytes = m_band.bytesPerLine();
    if (shift < height)
        std::memmove(
            m_band.scanLine(0), m_band.constScanLine(shift), size_t(rowBytes * (height - shift)));
    m_bandTop = top;
    // The rows that come in, as a picture of their own over the band's memory.
    QImage entering(
        m_band.scanLine(height - shift), m_band.width(), shift, rowBytes, QImage::Format_RGB888);
    fillBitmap(entering, m_fill);
    if (!m_tile.isNull())
        tileBitmap(entering, m_tile, m_bandTop + height - shift);
}

void SheetComposer::paintBackground(const QImage &tile)
{
    // The band was filled with the background colour, or white for a picture that does not
    // load, when it was made.
    m_tile = tile;
    m_backgroundPainted = true;
    if (!m_drawsSheet)
        return;
    if (!tile.isNull())
        tileBitmap(m_band, tile, m_bandTop);
    const QString header = m_sheetHeaders.value(m_sheetIndex, m_options.header);
    if (!m_options.header.isEmpty() && !header.isEmpty())
        drawText(m_band,
            inBand(m_geometry.headerPosition(textWidth(header, m_headerFont))), header,
            m_headerFont, m_options.headerColor);
}

// cell holds the options read as the cell is placed; the work was prepared with options that
// make the same copy and the same pop-up size.
void SheetComposer::placeWork(const CellWork &work, const CellOptions &cell)
{
    const int index = work.job.index;
    const int indexOnSheet = m_series.indexOnSheet(index);
    if (!work.thumbnail.loadProblem.isEmpty())
        m_progress.showMessage(work.thumbnail.loadProblem);
    reportProblems(work);
    if (work.captured.isValid() && !work.readError) {
        if (!m_result.earliestCapture.isValid() || work.captured < m_result.earliestCapture)
            m_result.earliestCapture = work.captured;
        if (!m_result.latestCapture.isValid() || work.captured > m_result.latestCapture)
            m_result.latestCapture = work.captured;
    }
    const int number = m_numbers.value(index, index + 1);
    const QStringList caption = m_caption ? m_caption->lines(captionValues(work)) : QStringList();
    PlacedThumbnail placed { work.thumbnail.usedPath,
        m_geometry.thumbnailPosition(indexOnSheet, work.thumbnail.image.size()),
        work.thumbnail.image.size() };
    if (m_drawsSheet) {
        placed = drawThumbnail(m_band, m_bandTop, m_geometry, number, indexOnSheet, work.thumbnail,
            m_windowFont, m_numberHeight,
            cell.numbers ? std::optional(m_options.numberStyle) : std::nullopt, videoBadge(work));
        drawCaption(caption, indexOnSheet);
    }
    QString usedPath = placed.usedPath;
    std::optional<QSize> copySize;
    // With placeholders, a picture that cannot be read is left without a copy.
    const bool leftUncopied = work.readError && !work.copyError && work.copyPath.isEmpty();
    // The result tells whether it was the picture that could not be read that ended the build.
    const auto fail = [&](const std::exception_ptr &error) {
        m_result.endedByUnreadable = error == work.readError;
        std::rethrow_exception(error);
    };
    if (cell.copyFiles && !leftUncopied) {
        // Written only now, so the folder holds exactly the copies of the placed cells.
        if (work.copyError)
            fail(work.copyError);
        if (replacesInput(work.copyPath))
            throw UserError(QStringLiteral("The copy of %1 would replace %2: choose another "
                                           "destination folder.")
                                .arg(QDir::toNativeSeparators(placed.usedPath),
                                    QDir::toNativeSeparators(work.copyPath)));
        if (work.copySource.isEmpty())
            writeCopyFile(work.copyPath, work.copyJpeg);
        else
            writeCopyOfFile(work.copyPath, work.copySource);
        copySize = work.copySize;
        usedPath = work.copyPath;
    }
    // A pop-up of the picture's own size needs that size; its area is recorded up to there.
    if (cell.fullSizePopup && !work.placeholder && !copySize && work.sizeError)
        m_result.endedByUnreadable = work.sizeError == work.readError;
    recordMapArea(m_result.mapAreas[index], cell, placed, usedPath, copySize, work, m_sheetIndex,
        caption.join(QStringLiteral(", ")));
    m_result.mapAreas[index].number = number;
    PictureIdentity &identity = m_result.pictures[index];
    identity = work.identity;
    identity.path = work.job.path;
    identity.number = number;
    identity.sheet = m_sheetIndex;
    if (!m_drawsSheet) // a sheet drawn needs no parts handed on
        placedCell(work, cell.numbers ? number : 0, caption);
    m_result.placed = index + 1;
    if (work.fromCache)
        ++m_result.cachedCells;
    m_progress.setStatus(usedPath);
    m_progress.stepProgress();
}

void SheetComposer::placedCell(const CellWork &work, int number, const QStringList &caption)
{
    const int index = work.job.index;
    PlacedCell placed { index, number, work.thumbnail.image, caption, &m_result.mapAreas[index],
        &m_result.pictures[index] };
    if (const std::optional<QString> badge = videoBadge(work); badge && !placed.thumbnail.isNull())
        drawVideoBadge(placed.thumbnail, m_geometry.maximumSide(), *badge, m_windowFont);
    m_progress.cellPlaced(placed);
}

// Whether a file at path (through a link too) is one the build reads. The listed pictures are
// looked up only once a copy meets an existing file, as most builds fill a new folder.
bool SheetComposer::replacesInput(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    if (m_listedInputs.isEmpty()) {
        m_listedInputs.reserve(m_files.size());
        for (const QString &file : m_files)
            m_listedInputs.insert(QFileInfo(file).canonicalFilePath());
    }
    return m_readInputs.contains(target) || m_listedInputs.contains(target);
}

void SheetComposer::reportProblems(const CellWork &work)
{
    const int index = work.job.index;
    const auto report = [this](const PictureProblem &problem) {
        m_result.problems.append(problem);
        m_progress.pictureProblem(problem);
    };
    if (work.readError) {
        report(
            { PictureProblem::Kind::Unreadable, index, work.job.path, errorText(work.readError) });
        // The default image standing in is no reason to stop.
        if (m_options.unreadable == UnreadablePictures::EndBuild
            && work.thumbnail.usedPath == work.job.path) {
            m_result.endedByUnreadable = true;
            std::rethrow_exception(work.readError);
        }
    }
    if (!work.thumbnail.damage.isEmpty())
        report({ PictureProblem::Kind::Damaged, index, work.job.path, work.thumbnail.damage });
}

// The clip's length for its badge (empty when unknown), or none when the cell shows no clip of
// its own: a picture, or the default image standing in.
std::optional<QString> SheetComposer::videoBadge(const CellWork &work) const
{
    if (!m_options.videoBadge || work.readError || work.thumbnail.usedPath != work.job.path
        || !isVideoPath(work.job.path))
        return std::nullopt;
    const std::optional<qint64> duration = work.metadata.durationMs;
    return duration ? videoDurationText(*duration) : QString();
}

CaptionValues SheetComposer::captionValues(const CellWork &work) const
{
    CaptionValues values = captionValuesFrom(work.job.path, work.metadata);
    values.number = m_numbers.value(work.job.index, work.job.index + 1);
    values.date = work.captured;
    values.pixelSize = work.shownSize;
    if (work.job.frameTime >= 0)
        values.frameTime = work.job.frameTime;
    if (work.fileSize >= 0)
        values.fileSize = work.fileSize;
    return values;
}

// Each line centred under the square, elided to the square's inner width.
void SheetComposer::drawCaption(const QStringList &lines, int indexOnSheet)
{
    const QPoint origin = m_geometry.cellOrigin(indexOnSheet);
    const int inner = m_geometry.cell - 2 * m_geometry.spacing;
    const int lineHeight = m_numberHeight + 4 * m_options.pixelScale;
    int top = origin.y() + m_geometry.cell;
    for (const QString &line : lines) {
        const QString shown = elidedInMiddle(line, m_windowFont, inner);
        const int left =
            origin.x() + m_geometry.spacing + half(inner - textWidth(shown, m_windowFont));
        drawText(m_band, inBand(QPoint(left, top)), shown, m_windowFont,
            m_options.windowTextColor);
        top += lineHeight;
    }
}

void SheetComposer::finish(bool last)
{
    if (stopRequested())
        return;
    const QString footer = sheetFooterText(m_live.footerFolder);
    if (!m_drawsSheet) {
        m_result.sheetSizes.append(QSize(m_geometry.width, m_geometry.height));
        m_result.complete = last;
        m_progress.sheetFinished(m_sheetIndex, last);
        return;
    }
    // What lies below the band is background: the band moves down to the sheet's last rows,
    // where the footer goes.
    const int lastTop = m_geometry.height - m_band.height();
    while (m_bandTop < lastTop)
        advanceBand(std::min(m_bandTop + m_band.height(), lastTop));
    drawText(m_band, inBand(m_geometry.footerPosition(m_live.footerSides)), footer,
        m_windowFont, m_options.windowTextColor);
    m_progress.sheetRows(m_band, m_geometry.height - m_bandTop);
    m_result.sheetSizes.append(QSize(m_geometry.width, m_geometry.height));
    m_result.complete = last;
    m_progress.sheetFinished(m_sheetIndex, last);
}

// Work the pool started beyond the last placed cell is dropped with the pipeline.
void SheetComposer::end()
{
    m_ended = true;
    m_pipeline.reset();
    if (m_cache) {
        // A build that took every cell from the cache added nothing to trim. Listing a large
        // cache takes a while: not on this thread, which may be the window's.
        if (m_trimCache && m_result.cachedCells < m_result.placed)
            m_pool.start([cache = m_cache] { cache->trim(); });
        m_result.cacheProblem = m_cache->takeProblem();
    }
    m_band = QImage();
    m_tile = QImage();
    emit ended();
}

QString sheetFooterText(const QString &folderText)
{
    return QStringLiteral("Created with Vistrel - %1 - %2")
        .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), folderText);
}

BuildResult composeSheet(const BuildRequest &request, const LiveBuildValues &live,
    BuildProgress &progress, int jobs, qint64 memoryBytes)
{
    MemoryBudget memory(memoryBytes > 0 ? memoryBytes : defaultMemoryBudget());
    QThreadPool pool; // waits for its jobs before the budget goes
    if (jobs > 0)
        pool.setMaxThreadCount(jobs);
    SheetComposer composer(request, live, progress, pool, memory);
    composer.start();
    composer.runToEnd();
    return composer.result();
}
