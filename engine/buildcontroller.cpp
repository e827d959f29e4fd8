#include "engine/buildcontroller.h"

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
    connect(&m_choice, &QFutureWatcher<SelectedPictures>::finished, this,
        &BuildController::picturesChosen);
}

BuildController::~BuildController()
{
    if (m_choosing) {
        m_choice.disconnect(this); // a choice still running is dropped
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
    if (inputs.choices.chooses())
        choose(inputs);
    else
        compose(inputs);
}

// The metadata is read on the workers, so the window stays responsive and STOP is seen; the
// composer starts once the choice arrives.
void BuildController::choose(const BuildInputs &inputs)
{
    m_chosenFrom = inputs;
    PictureSelection choices = inputs.choices;
    choices.sort = SortKey::Given;
    choices.reverse = false;
    m_choosing = true;
    setState(BuildState::Building);
    m_host.setStatus(QStringLiteral("Choosing the pictures..."));
    m_choice.setFuture(
        QtConcurrent::run(&m_pool, [files = inputs.files, choices, stop = m_stop, pool = &m_pool] {
            // The pool's threads read the files; this one takes part while it waits.
            return selectPictures(files, choices, *pool, stop);
        }));
}

void BuildController::picturesChosen()
{
    if (!m_choosing)
        return; // runToEnd went on from the choice already
    m_choosing = false;
    BuildInputs inputs = std::exchange(m_chosenFrom, BuildInputs());
    const SelectedPictures selected = m_choice.result();
    if (!selected.stopped && m_state == BuildState::Building && !selected.warnings.isEmpty())
        m_host.showMessage(selected.warnings.join(u'\n'));
    // STOP pressed while choosing (or during the warnings' message) ends the press here.
    if (selected.stopped || m_state != BuildState::Building) {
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
        compose(inputs);
    } catch (...) {
        // No command handler is below a signal: the failure is told as a build's is.
        m_host.buildFailed(errorText(std::current_exception()));
        emit buildEnded();
    }
}

void BuildController::endWithoutBuild()
{
    setState(BuildState::Idle);
    emit buildEnded();
}

void BuildController::compose(const BuildInputs &inputs)
{
    const int count = int(inputs.files.size());
    m_host.setProgressMaximum(count);
    m_host.setProgressPosition(count);
    if (m_state != BuildState::Building)
        setState(BuildState::Building);

    const BuildRequest request { inputs.sheet, inputs.files, inputs.defaultImage,
        m_lastResult.mapAreas, m_stop, m_cache };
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
    if (m_choosing) {
        m_choice.waitForFinished();
        picturesChosen();
    }
    if (m_composer)
        m_composer->runToEnd();
}

void BuildController::setState(BuildState state)
{
    m_state = state;
    m_host.buildStateChanged(state);
}
