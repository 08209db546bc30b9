#pragma once
#include <vector>

namespace kelvane {

class TFolderData;
class TRoots;

// The deepest folder below start, the first in tree order among equally deep
// ones; start itself when it has no subfolders. Files items are not folders.
TFolderData* FindDeepestFolder(TFolderData& start);

// Takes every folder below start whose value for the view type, in MB, is
// below minimumMB out of the tree (the totals and the disk stay). Folders
// still being scanned are kept and searched. Returns how many were taken out.
int RemoveFoldersBelow(TRoots& roots, TFolderData& start, int viewType, double minimumMB);

// The folders at or below start whose listing failed, in tree order.
std::vector<const TFolderData*> UnreadableFolders(const TFolderData& start);

} // namespace kelvane
