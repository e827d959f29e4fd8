#include "engine/buildcontroller.h"

#include <QFileInfo>
#include <QScopedValueRollback>

namespace {

const QString Go = QStringLiteral("GO");
const QString Stop = QStringLiteral("STOP");

// The first check that fails gives its message; nothing has changed yet.
QString inputProblem(const BuildInputs &inputs)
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

} // namespace

BuildController::BuildController(BuildControllerHost &host, MapAreas &mapAreas, QString &defaultImagePath)
    : m_host(host)
    , m_mapAreas(mapAreas)
    , m_defaultImagePath(defaultImagePath)
{
}

void BuildController::startOrStop()
{
    if (m_host.caption() == Stop)
        stop();
    else if (!m_building) // a stopped build is still finishing its row
        start();
}

void BuildController::stop()
{
    m_host.setStopRequested(true);
    m_host.processEvents();
    m_host.setProgressPosition(0);
    m_host.setCaption(Go);
}

void BuildController::start()
{
    const BuildInputs inputs = m_host.buildInputs();
    if (const QString problem = inputProblem(inputs); !problem.isEmpty()) {
        m_host.showMessage(problem);
        return;
    }
    const int count = int(inputs.files.size());
    m_mapAreas.resize(count); // entries kept keep their contents
    m_defaultImagePath = inputs.defaultImage;
    m_host.setProgressMaximum(count);
    m_host.setProgressPosition(count);
    m_host.setStopRequested(false);
    m_host.setCaption(Stop);

    const QScopedValueRollback<bool> building(m_building, true); // also when the build fails
    composeSheet(inputs.sheet, inputs.files, m_defaultImagePath, m_mapAreas, m_host);
    m_host.setCaption(Go);
}
