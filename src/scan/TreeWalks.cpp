/*
 * Walks a folder tree with explicit stacks. One walk finds the deepest folder, one takes small
 * folders out through TRoots, and one collects the folders whose listing failed.
 */
#include "TreeWalks.h"

#include "FolderData.h"
#include "Roots.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kelvane {

// Both walks keep their own stack: a tree can nest deeper than the call stack.

TFolderData* FindDeepestFolder(TFolderData& start)
{
    TFolderData* deepest = &start;
    size_t best = 0;
    std::vector<std::pair<TFolderData*, size_t>> pending{{&start, 0}};
    while (!pending.empty()) {
        const auto [folder, depth] = pending.back();
        pending.pop_back();
        // The strict comparison keeps the first folder reached at each depth, and the pre-order
        // popping makes that the first in tree order. Files items are still descended into but
        // never chosen.
        if (depth > best && !folder->IsFilesItem()) {
            best = depth;
            deepest = folder;
        }
        // Reversed, so the first child comes off the stack first.
        const auto& children = folder->Children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return deepest;
}

int RemoveFoldersBelow(TRoots& roots, TFolderData& start, int viewType, double minimumMB)
{
    int removed = 0;
    std::vector<TFolderData*> pending{&start};
    while (!pending.empty()) {
        TFolderData* folder = pending.back();
        pending.pop_back();
        const std::vector<TFolderData*> children = folder->Children(); // removing changes the list
        for (TFolderData* child : children) {
            const bool busy = child->IsScanning() || child->IsBranchBusy();
            // abs compares the magnitude, so a negative value counts by its size. A removed
            // child's branch is not walked further; a kept or busy child is pushed and its branch
            // searched.
            if (!busy && std::abs(child->GetValue(viewType, viewtypes::Mega).first) < minimumMB) {
                roots.RemoveNode(child, false);
                ++removed;
            } else {
                pending.push_back(child);
            }
        }
    }
    return removed;
}

std::vector<const TFolderData*> UnreadableFolders(const TFolderData& start)
{
    std::vector<const TFolderData*> found;
    VisitBranch(&start, [&found](const TFolderData* folder) {
        if (folder->Error != 0 && folder->IsFolder())
            found.push_back(folder);
        return true;
    });
    return found;
}

} // namespace kelvane
