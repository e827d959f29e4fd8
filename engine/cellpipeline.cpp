#include "engine/cellpipeline.h"

#include "engine/cellcache.h"
#include "engine/sharedfilereads.h"
#include "engine/thumbnails.h"
#include "picture/jpegcodec.h"
#include "picture/pictureformats.h"

#include <QMetaObject>
#include <QThreadPool>

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

// Shared by the pipeline and its jobs, so a job that ends after the pipeline is gone finds
// nobody to tell and drops its work.
struct CellPipeline::State
{
    std::mutex mutex;
    std::condition_variable changed;
    CellPipeline *owner = nullptr; // cleared when the pipeline goes
    Inputs inputs;
    CellOptions options;
    std::map<int, int> generation; // per submitted index: bumped by redo, so stale work is dropped
    std::map<int, CellWork> ready;
    std::optional<QImage> background;
    int requestedUpTo = -1; // every index up to here has been submitted
    SharedFileReads frameReads; // of the clips whose frames are cells
};

CellPipeline::CellPipeline(
    const Inputs &inputs, const CellOptions &options, QThreadPool &pool, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_pool(pool)
    , m_lookAhead(2 * std::max(1, pool.maxThreadCount()))
{
    m_state->owner = this;
    m_state->inputs = inputs;
    m_state->options = options;
    if (!inputs.backgroundImage.isEmpty())
        submitBackground(inputs.backgroundImage, inputs.orientation);
}

CellPipeline::~CellPipeline()
{
    std::lock_guard lock(m_state->mutex);
    m_state->owner = nullptr;
    m_state->ready.clear();
}

void CellPipeline::setOptions(const CellOptions &options)
{
    std::lock_guard lock(m_state->mutex);
    m_state->options = options;
}

void CellPipeline::request(int index)
{
    const int last = std::min<int>(index + m_lookAhead, int(m_state->inputs.files.size())) - 1;
    int first = 0;
    {
        std::lock_guard lock(m_state->mutex);
        first = std::max(index, m_state->requestedUpTo + 1);
        m_state->requestedUpTo = std::max(m_state->requestedUpTo, last);
    }
    for (int i = first; i <= last; ++i)
        submit(i);
}

std::optional<CellWork> CellPipeline::take(int index)
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->ready.find(index);
    if (found == m_state->ready.end())
        return std::nullopt;
    CellWork work = std::move(found->second);
    m_state->ready.erase(found);
    return work;
}

void CellPipeline::redo(int index)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ready.erase(index);
    }
    submit(index);
}

std::optional<QImage> CellPipeline::takeBackground()
{
    std::lock_guard lock(m_state->mutex);
    return std::exchange(m_state->background, std::nullopt);
}

void CellPipeline::waitForCell(int index)
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return m_state->ready.count(index) > 0; });
}

void CellPipeline::waitForBackground()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return m_state->background.has_value(); });
}

namespace {

// Run on the worker after each job: a kept decode buffer over the worker's share of the budget
// would be memory that no reservation counts.
void limitKeptBuffer(const MemoryBudget *memory, int workers)
{
    if (memory && keptDecodeBufferBytes() > memory->keptBytesPerWorker(workers))
        releaseKeptDecodeBuffer();
}

// The cell from the cache when it holds a valid entry, without opening the picture; else made
// and kept there. Cells with copies are always made, as their copy comes from the same decode.
CellWork cachedOrPreparedCell(const CellJob &job, CellCache *cache)
{
    if (!cache || job.options.copyFiles || !cache->enabled())
        return prepareCell(job);
    const QByteArray digest = cellOptionsDigest(job);
    const std::optional<CellCacheKey> key = cellCacheKey(job.path, digest);
    if (key) {
        if (const std::optional<CachedCell> cell = cache->find(*key)) {
            CellWork work;
            work.job = job;
            applyCachedCell(*cell, work);
            work.fromCache = true;
            return work;
        }
    }
    CellWork work = prepareCell(job);
    // A picture that changed while it was read is not kept under either identity.
    if (key && isCacheable(work) && cellCacheKey(job.path, digest) == key)
        cache->store(*key, cachedCellFrom(work));
    return work;
}

} // namespace

void CellPipeline::submit(int index)
{
    int generation = 0;
    {
        std::lock_guard lock(m_state->mutex);
        generation = ++m_state->generation[index];
    }
    m_pool.start([state = m_state, index, generation, workers = m_pool.maxThreadCount()] {
        CellJob job;
        {
            std::lock_guard lock(state->mutex);
            if (!state->owner || state->generation[index] != generation)
                return;
            // The options are read as the job starts, so a change applies to every job after it.
            const CellPipeline::Inputs &inputs = state->inputs;
            job.index = index;
            job.path = inputs.files.at(index);
            job.frameTime = inputs.frameTimes.value(index, -1);
            job.accurateFrame = inputs.accurateFrames;
            job.maximumSide = inputs.maximumSide;
            job.defaultImagePath = inputs.defaultImagePath;
            job.options = state->options;
            job.copyName = inputs.copyNames.nameOf(job.path);
            job.defaultCopyName = inputs.copyNames.nameOf(inputs.defaultImagePath);
            job.orientation = inputs.orientation;
            job.metadata = inputs.metadata || (inputs.clipMetadata && isVideoPath(job.path));
            job.fileSize = inputs.fileSize;
            job.fit = inputs.fit;
            job.draft = inputs.draft;
            job.unreadable = inputs.unreadable;
            job.memory = inputs.memory;
            if (job.frameTime >= 0)
                job.sharedReads = &state->frameReads;
        }
        CellWork work = cachedOrPreparedCell(job, state->inputs.cache.get());
        limitKeptBuffer(job.memory, workers);
        std::lock_guard lock(state->mutex);
        if (!state->owner || state->generation[index] != generation)
            return;
        state->ready[index] = std::move(work);
        state->changed.notify_all();
        emit state->owner->cellReady(index);
    });
}

void CellPipeline::submitBackground(const QString &path, Orientation orientation)
{
    m_pool.start([state = m_state, path, orientation, workers = m_pool.maxThreadCount()] {
        QImage tile = loadAsBitmap(path, orientation);
        limitKeptBuffer(state->inputs.memory, workers);
        std::lock_guard lock(state->mutex);
        if (!state->owner)
            return;
        state->background = std::move(tile);
        state->changed.notify_all();
        emit state->owner->backgroundReady();
    });
}
