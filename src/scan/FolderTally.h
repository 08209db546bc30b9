#pragma once
#include "FileAggregates.h"
#include "SizeData.h"
#include "lib/platform/FileTime.h"

#include <string_view>

namespace kelvane {

class TFolderData;
class TRoot;
struct TFindRecord;

// What the entries of one folder add up before the folder takes them: the
// counters of its files (CountFile) and their statistics by extension,
// owner and age, the newest access and change among them, the space its
// subfolders occupy, and the largest files, which hear of every file at
// once. A scan fills one per listing, the export reader one per open folder.
class TFolderTally {
public:
    // compression: the files' compression flag as the folder gives it.
    TFolderTally(TRoot& root, uint32_t compression);

    // A subfolder found among the entries: one more folder, and one cluster
    // where folders occupy space.
    void AddSubfolder();
    // Counts one file found in the folder at folderPath; false when the
    // filters leave it out. countSeen: a scan's entry, which counts as seen
    // (or excluded).
    bool AddFile(const TFindRecord& entry, std::string_view folderPath, bool countSeen);
    // A listing that broke off counts no files, like one that never began;
    // the subfolders found so far stay.
    void DropFiles();
    // Adds everything to folder (under the root's lock) and starts afresh.
    // False, with the folder as it was, where a counter would leave the
    // 64-bit range (only values from a file get there).
    [[nodiscard]] bool MoveInto(TFolderData& folder);
    // After a fresh listing of the folder's own entries (its subfolders only
    // counted): its files counters and own statistics become the tally's and
    // every ancestor moves by the difference, the space its subfolders take
    // included. Returns the node whose totals went negative, or null.
    TFolderData* ReplaceFilesOf(TFolderData& folder);

    // What one subfolder's directory entry costs its parent: one folder in
    // the files counters, and one cluster beside them where folders occupy
    // space.
    static TSizeData SubfolderEntry(const TRoot& root);
    static TSizeData SubfolderCharge(const TRoot& root, int64_t subfolders = 1);

    // Whether a folder's files show as a files item "[Files]" beside its
    // subfolders.
    static bool WantsFilesItem(const TFolderData& folder);

private:
    // The folder's last access and change take the files' where newer.
    void TakeNewestDates(TFolderData& folder) const;
    TRoot& FRoot;
    TSizeData FFiles;
    TSizeData FCharge; // one cluster per subfolder on file systems where folders occupy space
    TFileTime FNewestAccess = 0;
    TFileTime FNewestChange = 0;
    bool FOutOfRange = false;
    TListingAggregates FAggregates;
};

} // namespace kelvane
