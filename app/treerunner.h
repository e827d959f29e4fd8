#pragma once

#include "archive/treebuild.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// How a tree build of the window ended.
struct TreeRunEnd
{
    bool stopped = false;
    QString error; // the first folder's failure, or why nothing was built; empty when none
    QStringList sheets; // the first sheet of every folder written, in the top page's order
    QString indexPage; // written when any folder was
    int pictures = 0;
};
Q_DECLARE_METATYPE(TreeRunEnd)

// One sheet per folder for the window. buildTree blocks until its last folder ends, so the
// scan, the plan and the build run on a thread of their own; what they report reaches the
// window's thread through queued signals, and a stop flag ends them early.
class TreeRunner : public QObject
{
    Q_OBJECT
public:
    explicit TreeRunner(QObject *parent = nullptr);
    // Asks a running build to stop, and waits for it: its folders then write nothing more.
    ~TreeRunner() override;

    bool running() const { return m_running; }
    // Builds a sheet with its page for every folder under root that holds files passing
    // extensions, into outputFolder (which must exist), and the top page there.
    void start(const QString &root, const QString &extensions, const QString &outputFolder,
        const TreeBuildOptions &options);
    // The folders in flight stop at their next row and write nothing; no other starts.
    void stop();

signals:
    void planned(int pictures); // once the scan has counted them, before the first is placed
    void picturePlaced();
    void message(const QString &text);
    void finished(const TreeRunEnd &end);

private:
    std::shared_ptr<std::atomic_bool> m_stop;
    QPointer<QThread> m_thread;
    bool m_running = false;
};
