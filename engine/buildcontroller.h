#pragma once

#include "engine/framesheet.h"
#include "engine/memorybudget.h"
#include "engine/pictureselection.h"
#include "engine/sheetcomposer.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

// What a GO press reads from the window.
struct BuildInputs
{
    QStringList files;
    QString defaultImage;
    bool copyFiles = false;
    QString destinationFolder;
    SheetOptions sheet;
    // Which pictures the sheet keeps: rating, labels and keywords. Its order is not read: the
    // list is in the user's order already.
    PictureSelection choices;
    // Frame sheets: this many frames of each clip kept, a sheet a clip; 0: the pictures
    // themselves. Pictures that are not clips are then left out.
    int frames = 0;
    bool accurateFrames = false; // the frame shown at each time, not the nearest key frame
};

// Why GO refuses these inputs, checked in a fixed order (files and a default image, the
// destination folder when copying, copies with frame sheets, whether the sheet fits), or empty.
QString buildInputProblem(const BuildInputs &inputs);

// What GO reads on the workers before a build: the pictures the choices keep, then the frames
// of each clip kept.
struct PreparedList
{
    SelectedPictures selected;
    FrameSheets frames;
    int notClips = 0; // pictures left out of frame sheets as not clips
};

// The one record of where a build stands. The GO button's caption shows it: "GO" when a
// press starts a build (idle, or stopping while the current row completes), "STOP" when a
// press stops one (building, or after a build that failed).
enum class BuildState { Idle, Building, Stopping, Failed };
QString goButtonCaption(BuildState state);

// The window's side of the GO button; the progress bar belongs to the window.
class BuildControllerHost : public BuildProgress
{
public:
    virtual BuildInputs buildInputs() const = 0;
    virtual void buildStateChanged(BuildState state) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    // The error that ended a build, after the finish ran; the state is Failed by then.
    virtual void buildFailed(const QString &text) = 0;
};

// Starts a build on a press of GO and stops it on a press of STOP. The build runs on the
// caller's thread as its cells arrive from the workers; startOrStop returns at once. With
// choices or frame sheets, the list is prepared first on the workers (the button shows STOP
// meanwhile): the build places only the pictures kept, or the frames of each clip kept.
class BuildController : public QObject
{
    Q_OBJECT
public:
    // jobs: worker threads preparing cells; 0 for one per core. memoryBytes: what their decodes
    // may hold at once; 0 for defaultMemoryBudget().
    // live holds what the window may change during a build; host and live outlive the
    // controller.
    BuildController(BuildControllerHost &host, const LiveBuildValues &live, int jobs = 0,
        qint64 memoryBytes = 0, QObject *parent = nullptr);
    // Drops the build, if one runs, and waits for the workers to end.
    ~BuildController() override;

    void startOrStop();
    // Where the builds from now on keep their cells; none: every picture is read each time.
    void setCellCache(std::shared_ptr<CellCache> cache) { m_cache = std::move(cache); }

    BuildState state() const { return m_state; }
    // A build has started and not yet ended (also while stopping): list edits must wait.
    bool isRunning() const
    {
        return m_state == BuildState::Building || m_state == BuildState::Stopping;
    }
    bool stopRequested() const { return m_state == BuildState::Stopping; }
    // The build that runs, so far, or else the last one; empty before the first. Its entries
    // are those of the pictures kept.
    const BuildResult &result() const;
    // How many pictures the choices (or frame sheets, as not clips) left out of the last
    // build, for the status line; empty when none were.
    const QString &leftOut() const { return m_leftOut; }

    // Waits, running no events, until the build has ended: for callers without an event loop.
    void runToEnd();

signals:
    // A GO press has ended: its build, or the preparation that kept no picture or was stopped.
    void buildEnded();

private:
    void start();
    void stop();
    void prepare(const BuildInputs &inputs);
    void listPrepared();
    bool planFrames(BuildInputs &inputs, PreparedList &prepared);
    void compose(const BuildInputs &inputs, const FrameSheets &frames = {});
    void composerEnded();
    void endWithoutBuild();
    void setState(BuildState state);

    BuildControllerHost &m_host;
    const LiveBuildValues &m_live;
    BuildResult m_lastResult;
    std::shared_ptr<std::atomic_bool> m_stop; // of the build that runs
    std::shared_ptr<CellCache> m_cache;
    MemoryBudget m_memory; // outlives the pool's jobs, which the destructor waits for
    QThreadPool m_pool;
    BuildState m_state = BuildState::Idle;
    QPointer<SheetComposer> m_composer;
    // While the list is prepared: the inputs the build will take, and the preparation.
    BuildInputs m_preparedFrom;
    QFutureWatcher<PreparedList> m_preparation;
    bool m_preparing = false;
    QString m_leftOut;
};
