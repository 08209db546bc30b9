#pragma once
#include "ViewType.h"

#include <cstdint>

namespace kelvane {

class TFolderData;

// Orders the children of every folder of a branch as the tree shows them:
// by name ignoring case (folders before the files item), by the view type's
// value largest first, or in scan order. Exports and windowless runs walk
// the tree in this order. User-interface thread only; a large branch is
// sorted on every processor while that thread waits.
void SortBranch(TFolderData* folder, TSortType sortType, int viewType);
// Branches with fewer folders are sorted on one thread.
constexpr int64_t ParallelSortFolders = 4096;
// The same for the children of one folder only.
void SortChildrenOf(TFolderData* folder, TSortType sortType, int viewType);

} // namespace kelvane
