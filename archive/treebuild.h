#pragma once

#include "archive/treeindex.h"
#include "archive/treeplan.h"
#include "engine/pictureselection.h"
#include "engine/sheetcomposer.h"
#include "output/pagestyle.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// The sheet options of a tree build: the same for every folder.
struct TreeBuildOptions
{
    SheetOptions sheet;
    CellOptions cell; // destinationFolder is each folder's own (FolderPlan::copyFolder)
    PictureSelection selection; // applied to each folder's pictures on their own
    PageStyle pageStyle = PageStyle::Classic;
    bool mapPage = true;
    int quality = 60;
    // Stands in for a picture that cannot be read; for none, a name no decoder claims.
    QString defaultImage;
    int jobs = 0; // threads preparing pictures, 0: one per core
    qint64 memoryBytes = 0; // what their decodes may hold at once, 0: defaultMemoryBudget()
    int previewWidth = 320;
    // Where finished cells are kept between runs, shared by every folder; none: every picture
    // is read.
    std::shared_ptr<CellCache> cache;
};

// How one folder's build ended.
struct FolderOutcome
{
    // UpToDate: its outputs were already those of its pictures and options, and are left as
    // they are; the summary then comes from them.
    enum class State { NotStarted, Written, UpToDate, Empty, Stopped, Failed };
    State state = State::NotStarted;
    FolderSummary summary; // when written or up to date
    QString error; // when failed
    QStringList unreadable; // pictures a stand-in took the place of
    QStringList leftOutWarnings; // from the choice of pictures
};

// What a tree build reports while it runs. Called from the folders' threads, at once: an
// implementation guards its own state.
class TreeBuildEvents
{
public:
    virtual ~TreeBuildEvents() = default;
    virtual void message(const QString &text) = 0; // the line the window would show in a box
    virtual void picturePlaced() = 0;
    virtual void folderEnded(qsizetype index, const FolderOutcome &outcome) = 0;
};

// Builds every folder of a plan, each into its own files, written as one group when the folder
// is complete. Up to one folder per worker, and one more, is in flight, each on a thread of its own that
// places its cells and encodes its sheet as the rows come (SheetComposer::runToEnd); all of
// them share one pool of workers that decode, and one memory budget, so a tree holds at most
// what a sheet would and the workers never wait at the end of a folder. A raised stop flag
// stops the folders in flight at their next row (nothing of theirs is written) and starts no
// other. tick is called on the caller's thread every few tenths of a second while it waits.
QList<FolderOutcome> buildTree(const TreePlan &plan, const TreeBuildOptions &options,
    TreeBuildEvents &events, const std::shared_ptr<const std::atomic_bool> &stop,
    const std::function<void()> &tick = {});

// The same for some of the plan's folders only (indexes into plan.folders, as shardFolders
// gives them); the others' outcomes stay NotStarted. Their pages still link to the plan's other
// folders, which another run builds.
QList<FolderOutcome> buildTree(const TreePlan &plan, const QList<qsizetype> &folders,
    const TreeBuildOptions &options, TreeBuildEvents &events,
    const std::shared_ptr<const std::atomic_bool> &stop, const std::function<void()> &tick = {});

// One folder's build on the caller's thread; buildTree runs it for each folder.
FolderOutcome buildFolder(const TreePlan &plan, qsizetype index, const TreeBuildOptions &options,
    QThreadPool &pool, MemoryBudget &memory, TreeBuildEvents &events,
    const std::shared_ptr<const std::atomic_bool> &stop);

// The top page of a built plan: the folders written or already up to date, in the plan's order,
// under the root's name.
QByteArray treeIndexPageFor(const TreePlan &plan, const QList<FolderOutcome> &outcomes);
