#pragma once

#include "app/treerunner.h"
#include "app/windowhosts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CellCache;
class QTemporaryDir;

// GO and SAVE with "One sheet per folder" on. The tree's root is the folder "Add files" last
// listed. GO builds every folder into a private temporary folder and shows the first folder's
// sheet; SAVE asks for a folder and builds the tree again there, since every page links to its
// pictures by a path relative to itself and a copy from elsewhere would point past them. The
// window's cell cache makes the second build place cells without decoding. Both runs share the
// progress bar and the GO button's STOP.
class WindowTree : public QObject
{
    Q_OBJECT
public:
    // runningChanged runs after the GO button shows the new state.
    WindowTree(const BuildParts &parts, std::shared_ptr<CellCache> cache,
        std::function<void()> runningChanged);
    ~WindowTree() override;

    bool running() const { return m_runner.running(); }
    // The folder the list was filled from; empty after the list was filled otherwise.
    void setListFolder(const QString &folder);
    void startOrStop(); // GO
    void save(); // SAVE

private:
    bool start(const QString &outputFolder);
    TreeBuildOptions buildOptions() const;
    void ended(const TreeRunEnd &end);

    BuildParts m_parts;
    std::shared_ptr<CellCache> m_cache;
    std::function<void()> m_runningChanged;
    TreeRunner m_runner;
    QString m_listFolder;
    std::unique_ptr<QTemporaryDir> m_built; // GO's output, until the next GO
    bool m_saving = false;
};
