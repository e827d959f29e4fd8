/*
 * Starts, stops and finishes tree builds from the window's controls. GO and SAVE each check that a
 * folder was listed, settle where the output goes and meet in start, which checks the inputs and
 * hands the work to the runner. From then on the runner's signals drive the window: planned sets
 * the bar's range, picturePlaced moves it, and finished leads to ended. m_saving is set before
 * each start, because ended reads it to choose between showing the first sheet and naming the
 * index page.
 */
#include "app/windowtree.h"

#include "app/desktop.h"
#include "app/filelistpanel.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/usermessage.h"
#include "engine/buildcontroller.h"
#include "engine/cellcache.h"
#include "platform/privatetemp.h"
#include "settings/buildsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

// Both paths must be canonical, since the test compares text. The added '/' keeps /a/photos2 from
// counting as inside /a/photos, while the folder itself does count. An empty folder path holds
// nothing.
bool isInside(const QString &canonical, const QString &canonicalFolder)
{
    return !canonicalFolder.isEmpty()
        && (canonical == canonicalFolder || canonical.startsWith(canonicalFolder + u'/'));
}

QString withoutTrailingSeparators(QString folder)
{
    // Stops at one character so that the root "/" survives; "/a/b//" becomes "/a/b".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

WindowTree::WindowTree(
    const BuildParts &parts, std::shared_ptr<CellCache> cache, std::function<void()> runningChanged)
    : m_parts(parts)
    , m_cache(std::move(cache))
    , m_runningChanged(std::move(runningChanged))
{
    QProgressBar *bar = m_parts.settings.progressBar();
    connect(&m_runner, &TreeRunner::planned, this, [bar](int pictures) {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so a plan
        // without pictures still gets a maximum of 1.
        bar->setMaximum(qMax(pictures, 1));
        bar->setValue(0);
    });
    connect(&m_runner, &TreeRunner::picturePlaced, this,
        [bar] { bar->setValue(qMin(bar->value() + 1, bar->maximum())); });
    connect(
        &m_runner, &TreeRunner::message, this, [](const QString &text) { showMessageBox(text); });
    connect(&m_runner, &TreeRunner::finished, this, &WindowTree::ended);
}

// Defined here because the header only declares QTemporaryDir, and the unique_ptr needs the full
// type to delete it.
WindowTree::~WindowTree() = default;

void WindowTree::setListFolder(const QString &folder)
{
    // An empty folder stays empty through both calls, and that is what startOrStop and save test
    // for.
    m_listFolder = withoutTrailingSeparators(QDir::cleanPath(folder));
}

void WindowTree::startOrStop()
{
    if (m_runner.running()) {
        // Only asks the runner to stop; caption, bar and status change in ended when the finished
        // signal comes.
        m_runner.stop();
        return;
    }
    if (m_listFolder.isEmpty()) {
        showMessageBox(QStringLiteral("One sheet per folder builds the folder that \"Add files\" "
                                      "listed: list a folder with \"Add files\" first."));
        return;
    }
    // Held in a local until the run has started. If start refuses the inputs, this new folder is
    // removed on return and m_built still holds the previous GO's folder.
    auto built =
        std::make_unique<QTemporaryDir>(privateTempFolder() + QStringLiteral("/tree-XXXXXX"));
    if (!built->isValid()) {
        showMessageBox(
            QStringLiteral("Cannot make a temporary folder: %1").arg(built->errorString()));
        return;
    }
    m_parts.preview.clearSheet();
    m_saving = false;
    if (start(built->path()))
        m_built = std::move(built);
}

void WindowTree::save()
{
    if (m_runner.running())
        return;
    if (m_listFolder.isEmpty()) {
        showMessageBox(QStringLiteral("One sheet per folder saves the folder that \"Add files\" "
                                      "listed: list a folder with \"Add files\" first."));
        return;
    }
    const QString chosen = m_parts.desktop.selectOutputFolder(&m_parts.window, QString());
    if (chosen.isEmpty())
        return;
    // With /a/photos listed, /a/photos and /a are refused below, while /b and /a/photos/sheets
    // pass. Canonical paths are compared so that a link to the same folder is recognised.
    const QString output = withoutTrailingSeparators(QDir::cleanPath(chosen));
    // The root's sheets would be among the folder's outputs, and the next run would list them.
    if (isInside(
            QFileInfo(m_listFolder).canonicalFilePath(), QFileInfo(output).canonicalFilePath())) {
        showMessageBox(
            QStringLiteral("Save the sheets into a folder outside %1 or inside it, "
                           "not into %2")
                .arg(QDir::toNativeSeparators(m_listFolder), QDir::toNativeSeparators(output)));
        return;
    }
    m_saving = true;
    start(output);
}

bool WindowTree::start(const QString &outputFolder)
{
    // Only filled for buildInputProblem; the run itself takes its values from buildOptions.
    BuildInputs inputs;
    inputs.files = m_parts.files.entries();
    inputs.defaultImage = m_parts.settings.defaultImage();
    inputs.sheet = m_parts.settings.sheetOptions();
    const QString problem = buildInputProblem(inputs);
    if (!problem.isEmpty()) {
        showMessageBox(problem);
        return false;
    }
    m_parts.statusBar.clearMessage();
    m_parts.settings.progressBar()->setValue(0);
    // Everything that can refuse the run comes before this line, so a refused one leaves the
    // caption, the bar and the status text alone.
    m_runner.start(m_listFolder, m_parts.settings.extensions(), outputFolder, buildOptions());
    m_parts.settings.goButton()->setText(goButtonCaption(BuildState::Building));
    m_runningChanged();
    return true;
}

// The window's own sheet options, with its font for the header, as GO's single sheet has them.
// Copies are left to the single sheet: the tree's pages link to the pictures where they are.
TreeBuildOptions WindowTree::buildOptions() const
{
    TreeBuildOptions options;
    options.sheet = m_parts.settings.sheetOptions();
    options.sheet.windowFont = m_parts.window.font();
    options.sheet.windowTextColor = m_parts.window.palette().color(QPalette::WindowText);
    options.cell = m_parts.settings.cellOptions();
    options.cell.copyFiles = false;
    options.selection = pictureSelectionFrom(m_parts.settings.settings());
    options.pageStyle = m_parts.settings.pageStyle();
    options.mapPage = m_parts.settings.mapPage();
    options.quality = m_parts.settings.quality();
    // As a single sheet's GO: a picture that cannot be read takes the default image's place.
    options.defaultImage = m_parts.settings.defaultImage();
    // Shared with the runner, so cells kept by one run can serve the next.
    options.cache = m_cache;
    return options;
}

void WindowTree::ended(const TreeRunEnd &end)
{
    QProgressBar *bar = m_parts.settings.progressBar();
    // Bar, caption and callback are put back before the outcome is looked at, so each of the early
    // returns below leaves the window ready for another run.
    bar->setValue(0);
    m_parts.settings.goButton()->setText(goButtonCaption(BuildState::Idle));
    m_runningChanged();
    // An error does not end the method: the sheets that came with it are still reported below.
    if (!end.error.isEmpty())
        showMessageBox(end.error);
    if (end.stopped) {
        m_parts.statusBar.showMessage(QStringLiteral("Stopped"));
        return;
    }
    if (end.sheets.isEmpty())
        return;
    if (!m_saving) {
        // The sheet is loaded from its file, so GO's temporary folder has to be there still;
        // m_built keeps it.
        m_parts.preview.showSheet(QImage(end.sheets.first()));
        m_parts.statusBar.showMessage(QStringLiteral("%1 folders, %2 pictures: SAVE writes them")
                                          .arg(end.sheets.size())
                                          .arg(end.pictures));
        return;
    }
    m_parts.statusBar.showMessage(
        QStringLiteral("Index page written to %1").arg(QDir::toNativeSeparators(end.indexPage)));
}
