#include "archive/treeshard.h"

#include <algorithm>

QList<qsizetype> shardFolders(const TreePlan &plan, int shard, int count)
{
    Q_ASSERT(count >= 1 && shard >= 1 && shard <= count);
    // A folder counts at least one, so folders that the choice of pictures may empty still
    // spread over the shards.
    const auto weight = [](const FolderPlan &folder) {
        return std::max<qint64>(1, folder.files.size());
    };
    qint64 total = 0;
    for (const FolderPlan &folder : plan.folders)
        total += weight(folder);
    QList<qsizetype> folders;
    qint64 before = 0;
    for (qsizetype index = 0; index < plan.folders.size(); ++index) {
        const qint64 pictures = weight(plan.folders.at(index));
        // The shard of the folder's middle picture, 1-based; in halves, to stay in integers.
        const qint64 middle = 2 * before + pictures;
        const int at = int(std::min<qint64>(count - 1, middle * count / (2 * total))) + 1;
        if (at == shard)
            folders.append(index);
        before += pictures;
    }
    return folders;
}
