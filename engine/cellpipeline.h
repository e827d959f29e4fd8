#pragma once

#include "engine/cellwork.h"
#include "engine/copynames.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class CellCache;
class QThreadPool;

// Prepares the cells of one build on worker threads, ahead of the composer but never far ahead:
// at most two jobs per worker beyond the cell the composer awaits, so a slow picture never lets
// the pool run down the whole list and memory stays flat. Work is handed over by list index;
// the composer takes it strictly in order.
class CellPipeline : public QObject
{
    Q_OBJECT
public:
    struct Inputs
    {
        QStringList files;
        QList<qint64> frameTimes; // BuildRequest's
        bool accurateFrames = false;
        int maximumSide = 0;
        QString defaultImagePath;
        QString backgroundImage; // empty: no background picture to load
        Orientation orientation = Orientation::Upright;
        bool metadata = false;
        bool clipMetadata = false; // a clip's metadata even without metadata: its badge's length
        bool fileSize = false;
        ThumbnailFit fit = ThumbnailFit::Fit;
        bool draft = false;
        CopyNames copyNames; // of the listed files and the default image
        UnreadablePictures unreadable = UnreadablePictures::DefaultImage;
        MemoryBudget *memory = nullptr; // what the decodes may hold; outlives the pool's jobs
        std::shared_ptr<CellCache> cache; // none: every cell is made from its picture
    };

    // The pool's threads do the work; the pool outlives the pipeline.
    CellPipeline(const Inputs &inputs, const CellOptions &options, QThreadPool &pool,
        QObject *parent = nullptr);
    // Drops all work and returns at once: jobs still running finish into nothing.
    ~CellPipeline() override;

    // What a worker reads when it takes a job from now on.
    void setOptions(const CellOptions &options);

    // Keeps jobs going for the cells from index on (within the look-ahead).
    void request(int index);
    // The work for index when it is ready; it is handed over once.
    std::optional<CellWork> take(int index);
    // Throws away index's work (ready or running) and prepares it again with the options now set.
    void redo(int index);

    // The background picture as a 24-bit bitmap (null when it cannot be loaded), once loaded.
    std::optional<QImage> takeBackground();

    // For callers without an event loop: blocks until take(index) or takeBackground() has
    // something.
    void waitForCell(int index);
    void waitForBackground();

signals:
    // Emitted from a worker thread; connect with a queued connection.
    void cellReady(int index);
    void backgroundReady();

private:
    struct State;
    void submit(int index);
    void submitBackground(const QString &path, Orientation orientation);

    std::shared_ptr<State> m_state;
    QThreadPool &m_pool;
    const int m_lookAhead;
};
