#include "engine/buildcontroller.h"

#include "picture/pictureformats.h"
#include "platform/usererror.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString NoPictureKept =
    QStringLiteral("No picture in the list matches the rating, label and keyword choices");

} // namespace

// The first check that fails gives its message; nothing has changed yet.
QString buildInputProblem(const BuildInputs &inputs)
{
    const QString missing = QStringLiteral("You must add files and allocate a default image!");
    if (inputs.files.isEmpty())
        return missing;
    if (inputs.defaultImage.size() < 3)
        return missing;
    if (inputs.copyFiles && !QFileInfo(inputs.destinationFolder).isDir())
        return QStringLiteral("You must select a destination folder if resizing!");
    // Each clip is a cell many times over: its copy would be written once a frame.
    if (inputs.copyFiles && inputs.frames > 0)
        return QStringLiteral(
            "Frame sheets make no copies: turn off \"Copy to new folder\" or \"Frames of each video\"");
    // Refused here rather than after a whole build that could not be drawn or saved.
    return sheetProblem(inputs.sheet, int(inputs.files.size()));
}

QString goButtonCaption(BuildState state)
{
    return state == BuildState::Building || state == BuildState::Failed ? QStringLiteral("STOP")
                                                                        : QStringLiteral("GO");
}

BuildController::BuildController(BuildControllerHost &host, const LiveBuildValues &live, int jobs,
    qint64 memoryBytes, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_live(live)
    , m_memory(memoryBytes > 0 ? memoryBytes : defaultMemoryBudget())
{
    if (jobs > 0)
        m_pool.setMaxThreadCount(jobs);
    connect(&m_preparation, &QFutureWatcher<PreparedList>::finished, this,
        &BuildController::listPrepared);
}

BuildController::~BuildController()
{
    if (m_preparing) {
        m_preparation.disconnect(this); // a preparation still running is dropped
        m_stop->store(true);
    }
    delete m_composer; // its work is dropped; the pool waits for jobs still running
    m_pool.waitForDone();
}

void BuildController::startOrStop()
{
    switch (m_state) {
    case BuildState::Idle:
        start();
        break;
    case BuildState::Building:
    case BuildState::Failed: // the press after a failed build only stops
        stop();
        break;
    case BuildState::Stopping: // the stopped build is still completing its row
        break;
    }
}

const BuildResult &BuildController::result() const
{
    return m_composer ? m_composer->result() : m_lastResult;
}

void BuildController::stop()
{
    if (m_stop)
        m_stop->store(true);
    setState(m_state == BuildState::Building ? BuildState::Stopping : BuildState::Idle);
    m_host.setProgressPosition(0);
}

void BuildController::start()
{
    const BuildInputs inputs = m_host.buildInputs();
    if (const QString problem = buildInputProblem(inputs); !problem.isEmpty()) {
        m_host.showMessage(problem);
        return;
    }
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_leftOut.clear();
    if (inputs.choices.chooses() || inputs.frames > 0)
        prepare(inputs);
    else
        compose(inputs);
}

// The metadata and the clips are read on the workers, so the window stays responsive and STOP
// is seen; the composer starts once the list arrives.
void BuildController::prepare(const BuildInputs &inputs)
{
    m_preparedFrom = inputs;
    PictureSelection choices = inputs.choices;
    choices.sort = SortKey::Given;
    choices.reverse = false;
    m_preparing = true;
    setState(BuildState::Building);
    m_host.setStatus(inputs.frames > 0 ? QStringLiteral("Reading the video clips...")
                                       : QStringLiteral("Choosing the pictures..."));
    m_preparation.setFuture(QtConcurrent::run(&m_pool,
        [files = inputs.files, choices, frames = inputs.frames, accurate = inputs.accurateFrames,
            stop = m_stop, pool = &m_pool] {
            // The pool's threads read the files; this one takes part while it waits.
            PreparedList prepared;
            prepared.selected = selectPictures(files, choices, *pool, stop);
            if (frames <= 0 || prepared.selected.stopped)
                return prepared;
            QStringList clips;
            for (const QString &file : std::as_const(prepared.selected.files))
                if (isVideoPath(file))
                    clips.append(file);
            prepared.notClips = int(prepared.selected.files.size() - clips.size());
            prepared.frames = planFrameSheets(clips, frames, accurate, *pool, stop);
            return prepared;
        }));
}

void BuildController::listPrepared()
{
    if (!m_preparing)
        return; // runToEnd went on from the preparation already
    m_preparing = false;
    BuildInputs inputs = std::exchange(m_preparedFrom, BuildInputs());
    PreparedList prepared = m_preparation.result();
    const SelectedPictures &selected = prepared.selected;
    const bool stopped = selected.stopped || prepared.frames.stopped;
    const QStringList warnings = selected.warnings + prepared.frames.unreadable;
    if (!stopped && m_state == BuildState::Building && !warnings.isEmpty())
        m_host.showMessage(warnings.join(u'\n'));
    // STOP pressed while preparing (or during the warnings' message) ends the press here.
    if (stopped || m_state != BuildState::Building) {
        endWithoutBuild();
        return;
    }
    if (selected.files.isEmpty()) {
        m_host.showMessage(NoPictureKept);
        m_host.setProgressPosition(0);
        endWithoutBuild();
        return;
    }
    m_leftOut = leftOutText(
        selected, QStringLiteral("rating"), QStringLiteral("label"), QStringLiteral("keyword"));
    inputs.files = selected.files;
    try {
        if (inputs.frames > 0 && !planFrames(inputs, prepared)) {
            m_host.setProgressPosition(0);
            endWithoutBuild();
            return;
        }
        compose(inputs, prepared.frames);
    } catch (...) {
        // No command handler is below a signal: the failure is told as a build's is.
        m_host.buildFailed(errorText(std::current_exception()));
        emit buildEnded();
    }
}

// The frames in place of the clips, and the frame sheets' options; false, with the reason told,
// when there is nothing to build.
bool BuildController::planFrames(BuildInputs &inputs, PreparedList &prepared)
{
    const FrameSheets &frames = prepared.frames;
    if (frames.files.isEmpty()) {
        m_host.showMessage(inputs.files.size() == prepared.notClips
                ? QStringLiteral("The list holds no video clip")
                : QStringLiteral("No video clip could be read"));
        return false;
    }
    if (prepared.notClips > 0) {
        const QString notClips = prepared.notClips == 1
            ? QStringLiteral("1 picture that is not a video clip left out")
            : QStringLiteral("%1 pictures that are not video clips left out")
                  .arg(prepared.notClips);
        m_leftOut = m_leftOut.isEmpty() ? notClips : m_leftOut + QStringLiteral("; ") + notClips;
    }
    inputs.files = frames.files;
    inputs.sheet = frameSheetOptions(inputs.sheet, inputs.frames);
    inputs.sheet.header = frames.sheetHeaders.first(); // the band, with each sheet's own text
    if (const QString problem = sheetProblem(inputs.sheet, int(inputs.files.size()));
        !problem.isEmpty()) {
        m_host.showMessage(problem);
        return false;
    }
    return true;
}

void BuildController::endWithoutBuild()
{
    setState(BuildState::Idle);
    emit buildEnded();
}

void BuildController::compose(const BuildInputs &inputs, const FrameSheets &frames)
{
    const int count = int(inputs.files.size());
    m_host.setProgressMaximum(count);
    m_host.setProgressPosition(count);
    if (m_state != BuildState::Building)
        setState(BuildState::Building);

    BuildRequest request { inputs.sheet, inputs.files, inputs.defaultImage, m_lastResult.mapAreas,
        m_stop, m_cache };
    request.frameTimes = frames.frameTimes;
    request.accurateFrames = inputs.accurateFrames;
    request.sheetHeaders = frames.sheetHeaders;
    m_composer = new SheetComposer(request, m_live, m_host, m_pool, m_memory, this);
    connect(m_composer, &SheetComposer::ended, this, &BuildController::composerEnded);
    try {
        m_composer->start();
    } catch (...) {
        m_lastResult = m_composer->result();
        delete m_composer;
        setState(BuildState::Failed);
        throw;
    }
}

void BuildController::composerEnded()
{
    m_lastResult = m_composer->result();
    const std::exception_ptr error = m_lastResult.error;
    m_composer->deleteLater();
    m_composer = nullptr;
    // After the last cell's status, and kept there as the build ends.
    if (!m_leftOut.isEmpty())
        m_host.setStatus(m_leftOut);
    if (error) {
        setState(BuildState::Failed);
        m_host.buildFailed(errorText(error));
    } else {
        setState(BuildState::Idle);
    }
    emit buildEnded();
}

void BuildController::runToEnd()
{
    if (m_preparing) {
        m_preparation.waitForFinished();
        listPrepared();
    }
    if (m_composer)
        m_composer->runToEnd();
}

void BuildController::setState(BuildState state)
{
    m_state = state;
    m_host.buildStateChanged(state);
}
