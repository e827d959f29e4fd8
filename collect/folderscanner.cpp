#include "collect/folderscanner.h"

#include "collect/localfilenames.h"
#include "platform/workerthread.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

// Long enough for a walk to reach its next folder; a hung network folder must not keep the
// closing window alive for ever.
constexpr int StopWaitMilliseconds = 3000;

} // namespace

FolderScanner::FolderScanner(ScanHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

FolderScanner::~FolderScanner()
{
    m_stop->store(true);
    const QDeadlineTimer deadline(StopWaitMilliseconds);
    for (const QPointer<QThread> &thread : std::as_const(m_threads)) {
        if (thread) {
            QObject::disconnect(thread, nullptr, this, nullptr);
            thread->wait(deadline);
        }
    }
}

void FolderScanner::scanSourceFolder()
{
    const QString folder = m_host.folderText();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        m_host.showMessage(tr("Selected folder not accepted!"));
        return;
    }
    scanFolder(folder);
}

void FolderScanner::scanFolder(const QString &folder)
{
    ScanRequest request;
    request.folder = folder;
    request.filter = scanFilterFor(m_host.extensionsText());
    request.storeFullPaths = true;
    request.includeSubFolders = m_host.includeSubFolders();

    m_host.setCountText(QString::number(m_host.fileCount()));
    m_host.setCaption(tr("Searching"));
    // One busy pointer for all overlapping scans, so the normal one is back when none runs.
    if (m_running++ == 0)
        m_host.saveAndSetBusyPointer();

    auto *worker = new FolderWalker(request, m_stop);
    QThread *thread = workerThread(worker, [worker] { worker->run(); });
    connect(worker, &FolderWalker::entriesFound, this, &FolderScanner::entriesFound);
    connect(worker, &FolderWalker::undecodableNamesSkipped, this, &FolderScanner::noteSkipped);
    connect(worker, &FolderWalker::ownSheetsLeftOut, this, &FolderScanner::noteOwnSheets);
    connect(thread, &QThread::finished, this, &FolderScanner::finishScan);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start();
    // Out of threads: end the scan at once with nothing found rather than leave the window
    // busy for ever. The worker stays behind; its thread never ran to release it.
    if (!thread->isRunning() && !thread->isFinished()) {
        disconnect(thread, nullptr, this, nullptr);
        thread->deleteLater();
        QMetaObject::invokeMethod(this, &FolderScanner::finishScan, Qt::QueuedConnection);
    }
}

void FolderScanner::finishScan()
{
    m_host.setCountText(QString::number(m_host.fileCount()));
    if (--m_running == 0) {
        m_host.setCaption(tr("Add files"));
        m_host.restorePointer();
        QStringList messages;
        if (m_ownSheets > 0)
            messages.append(ownSheetsText(std::exchange(m_ownSheets, 0)));
        if (!m_skipped.isEmpty()) {
            QStringList shown;
            for (const QString &path : std::as_const(m_skipped))
                shown.append(QDir::toNativeSeparators(shownFileName(path)));
            m_skipped.clear();
            messages.append(
                tr("Names that are not valid UTF-8 cannot be opened; not added (%1):\n%2")
                    .arg(shown.size())
                    .arg(shown.join(QLatin1Char('\n'))));
        }
        if (!messages.isEmpty())
            m_host.showMessage(messages.join(QStringLiteral("\n\n")));
    }
    emit scanFinished();
}

void FolderScanner::noteSkipped(const QStringList &paths)
{
    m_skipped += paths;
}

void FolderScanner::noteOwnSheets(int count)
{
    m_ownSheets += count;
}
