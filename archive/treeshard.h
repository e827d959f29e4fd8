#pragma once

#include "archive/treeplan.h"

#include <QList>

// The folders of shard `shard` (1 to count) of a plan split into count shards, as indexes into
// plan.folders. The plan's folders, in its order (by path), are cut into count runs that hold
// about as many pictures each: a folder goes to the shard its middle picture falls in. The same
// scan gives every run the same split, so shards started apart from each other build every
// folder once; a shard may be empty when there are fewer folders than shards.
QList<qsizetype> shardFolders(const TreePlan &plan, int shard, int count);
