/*
 * Builds a sheet for each picture folder of a tree on a separate thread and reports to the thread
 * the runner lives on. start() makes a TreeWorker and its thread; the worker scans the root,
 * plans, builds the folders, writes the top page and ends with one TreeRunEnd. Runner and worker
 * share just the stop flag, and the reports cross as queued signals. While a run is going, start()
 * does nothing.
 */
#include "app/treerunner.h"

#include "collect/treescan.h"
#include "platform/filewrite.h"
#include "platform/usererror.h"
#include "platform/workerthread.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

// Lives on the build's thread; its signals are emitted from there and from the folders'
// threads, and reach the runner queued.
class TreeWorker : public QObject, public TreeBuildEvents
{
    Q_OBJECT
public:
    TreeWorker(const QString &root, const QString &extensions, const QString &outputFolder,
        const TreeBuildOptions &options, std::shared_ptr<const std::atomic_bool> stop)
        : m_root(root)
        , m_extensions(extensions)
        , m_output(outputFolder)
        , m_options(options)
        , m_stop(std::move(stop))
    {
    }

    // These only emit and change no member, so the folders' threads can call them without a lock.
    void message(const QString &text) override { emit said(text); }
    void picturePlaced() override { emit placed(); }
    void folderEnded(qsizetype, const FolderOutcome &outcome) override
    {
        for (const QString &warning : outcome.leftOutWarnings)
            emit said(warning);
    }

    void run()
    {
        TreeRunEnd end;
        try {
            build(end);
        } catch (const UserError &error) {
            end.error = error.text();
        }
        // Read last, so a stop that comes after the final check in build() gives stopped together
        // with the sheets and page already written.
        end.stopped = m_stop->load();
        emit ended(end);
    }

signals:
    void said(const QString &text);
    void placed();
    void counted(int pictures);
    void ended(const TreeRunEnd &end);

private:
    void build(TreeRunEnd &end)
    {
        const TreeScan scan = scanTree(m_root, m_extensions, m_stop);
        // A scan cut short may have found nothing yet, and going on would then report the folder
        // as holding no pictures.
        if (scan.stopped || m_stop->load())
            return;
        const TreePlan plan = planTree(m_root, scan, m_output, QString());
        if (plan.folders.isEmpty())
            throw UserError(QStringLiteral("The folder %1 holds no picture files, nor do its "
                                           "sub-folders.")
                                .arg(QDir::toNativeSeparators(m_root)));
        if (const QString problem = sheetProblem(m_options.sheet, 1); !problem.isEmpty())
            throw UserError(problem);
        int pictures = 0;
        for (const FolderPlan &folder : plan.folders)
            pictures += int(folder.files.size());
        // Sent before buildTree starts on the folders, so the total arrives ahead of the first
        // placed picture.
        emit counted(pictures);
        const QList<FolderOutcome> outcomes = buildTree(plan, m_options, *this, m_stop);
        if (m_stop->load())
            return;
        // Outcomes and plan.folders go by the same index. A failure does not end the loop: if the
        // second of three folders failed and the others were written, error has its text and
        // sheets has the other two.
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const FolderOutcome &outcome = outcomes.at(i);
            if (outcome.state == FolderOutcome::State::Failed && end.error.isEmpty())
                end.error = outcome.error;
            // A folder saved before with the same pictures and options is left as it is, and
            // its entry on the top page comes from its sheet.
            if (outcome.state != FolderOutcome::State::Written
                && outcome.state != FolderOutcome::State::UpToDate)
                continue;
            end.sheets.append(plan.folders.at(i).sheetPath);
            end.pictures += outcome.summary.pictures;
        }
        if (end.sheets.isEmpty())
            return;
        try {
            writeFileAtomically(plan.indexPagePath(), treeIndexPageFor(plan, outcomes));
        } catch (const FileWriteError &error) {
            // run() turns a UserError into end.error, where this one replaces a folder's failure;
            // the sheets gathered so far stay in end.
            throw UserError(QStringLiteral("Cannot write %1: %2")
                                .arg(QDir::toNativeSeparators(error.path()), error.reason()));
        }
        end.indexPage = plan.indexPagePath();
    }

    const QString m_root;
    const QString m_extensions;
    const QString m_output;
    const TreeBuildOptions m_options;
    const std::shared_ptr<const std::atomic_bool> m_stop;
};

} // namespace

TreeRunner::TreeRunner(QObject *parent)
    : QObject(parent)
{
    // A queued signal carries its argument as a registered meta type.
    qRegisterMetaType<TreeRunEnd>();
}

TreeRunner::~TreeRunner()
{
    if (!m_thread)
        return;
    m_stop->store(true);
    m_thread->wait();
}

void TreeRunner::start(const QString &root, const QString &extensions, const QString &outputFolder,
    const TreeBuildOptions &options)
{
    if (m_running)
        return;
    // A new flag for each run, so that a stop meant for the last one cannot end this one.
    m_stop = std::make_shared<std::atomic_bool>(false);
    auto *worker = new TreeWorker(root, extensions, outputFolder, options, m_stop);
    m_thread = workerThread(worker, [worker] { worker->run(); });
    // Connected before the thread starts, or early reports could be lost.
    connect(worker, &TreeWorker::said, this, &TreeRunner::message);
    connect(worker, &TreeWorker::placed, this, &TreeRunner::picturePlaced);
    connect(worker, &TreeWorker::counted, this, &TreeRunner::planned);
    connect(worker, &TreeWorker::ended, this, [this](const TreeRunEnd &end) {
        // Cleared before finished goes out, so that a slot on it can call start() again at once.
        m_running = false;
        m_thread = nullptr;
        emit finished(end);
    });
    m_running = true;
    m_thread->start();
}

void TreeRunner::stop()
{
    // Only asks: finished still follows when the worker has ended. The flag is null before the
    // first start.
    if (m_stop)
        m_stop->store(true);
}

#include "treerunner.moc"
