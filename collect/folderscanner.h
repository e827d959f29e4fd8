#pragma once

#include "collect/folderwalker.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QThread;

// What "Add files" needs of the window; the window implements it in a few lines, a test with
// a fake.
class ScanHost
{
public:
    virtual ~ScanHost() = default;
    virtual QString folderText() const = 0; // the source folder as typed
    virtual QString extensionsText() const = 0;
    virtual bool includeSubFolders() const = 0;
    virtual int fileCount() const = 0; // entries in the file list
    virtual void showMessage(const QString &text) = 0; // one-button modal box
    virtual void setCountText(const QString &text) = 0; // the file count label
    virtual void setCaption(const QString &text) = 0; // of the "Add files" button
    virtual void saveAndSetBusyPointer() = 0; // e.g. QGuiApplication::setOverrideCursor
    virtual void restorePointer() = 0; // e.g. QGuiApplication::restoreOverrideCursor
};

// The "Add files" command. Each click starts its own FolderWalker on its own thread; found
// entries arrive through entriesFound, in order, while the scan runs, so the window connects
// it to its list. Scans may overlap and feed the same list.
//
// Destroying the scanner (with the window) asks running walks to stop at their next folder,
// drops whatever they still send, and waits a moment for them to end: nothing reaches the
// list, and ScanFinished does not run, after the scanner is gone. Files whose names are not
// valid UTF-8, which cannot be opened, are named in one message after the scans have ended.
class FolderScanner : public QObject
{
    Q_OBJECT
public:
    explicit FolderScanner(ScanHost &host, QObject *parent = nullptr);
    ~FolderScanner() override;

    void scanSourceFolder();
    // A scan of another folder with the window's filter and sub-folder setting, as for a
    // folder dropped on the list.
    void scanFolder(const QString &folder);
    bool isScanning() const { return m_running > 0; }

signals:
    void entriesFound(const QStringList &entries);
    void scanFinished();

private:
    void finishScan();
    void noteSkipped(const QStringList &paths);
    void noteOwnSheets(int count);

    ScanHost &m_host;
    const std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    QList<QPointer<QThread>> m_threads;
    int m_running = 0;
    QStringList m_skipped; // names that are not UTF-8, told once the running scans have ended
    int m_ownSheets = 0; // our own sheets left out, told with them
};
