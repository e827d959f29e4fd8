#include "engine/buildcontroller.h"

#include "platform/usererror.h"

#include <QFileInfo>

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
}

BuildController::~BuildController()
{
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
    const int count = int(inputs.files.size());
    m_host.setProgressMaximum(count);
    m_host.setProgressPosition(count);
    m_stop = std::make_shared<std::atomic_bool>(false);
    setState(BuildState::Building);

    const BuildRequest request { inputs.sheet, inputs.files, inputs.defaultImage,
        m_lastResult.mapAreas, m_stop };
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
    if (m_composer)
        m_composer->runToEnd();
}

void BuildController::setState(BuildState state)
{
    m_state = state;
    m_host.buildStateChanged(state);
}
