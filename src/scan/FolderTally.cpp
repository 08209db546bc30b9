/*
 * Sums one folder's entries privately, then puts them into the tree in one step. AddSubfolder and
 * AddFile fill the files counters FFiles, the subfolder space FCharge, the statistics and the
 * newest dates. DropFiles discards the files after a broken listing. MoveInto then adds everything
 * to a folder, or ReplaceFilesOf swaps in the tally's files counters. The compression flag
 * survives every reset, and the overflow mark is never cleared once raised, so every later
 * MoveInto refuses.
 */
#include "FolderTally.h"

#include "CountFile.h"
#include "FolderData.h"
#include "Root.h"
#include "lib/platform/DirectoryLister.h"

namespace kelvane {

TFolderTally::TFolderTally(TRoot& root, uint32_t compression)
    : FRoot(root)
    , FAggregates(root.Settings.GroupExtensions, root.Settings.GroupUsers, root.CollectFileAges, root.ScanStartTime)
{
    FFiles.Compression = compression;
}

TSizeData TFolderTally::SubfolderEntry(const TRoot&)
{
    TSizeData entry;
    entry.Folders = 1;
    return entry;
}

TSizeData TFolderTally::SubfolderCharge(const TRoot& root, int64_t subfolders)
{
    TSizeData charge;
    if (root.FoldersOccupySpace) {
        charge.Allocated = subfolders * root.BytesPerCluster;
        charge.Wasted = subfolders * root.BytesPerCluster;
        charge.CDRom = subfolders;
    }
    return charge;
}

void TFolderTally::AddSubfolder()
{
    FFiles.Add(SubfolderEntry(FRoot));
    FCharge.Add(SubfolderCharge(FRoot));
}

bool TFolderTally::AddFile(const TFindRecord& entry, std::string_view folderPath, bool countSeen)
{
    TSizeData single;
    // A file the filters leave out returns false before anything is summed.
    if (!CountFile(FRoot, entry, single, countSeen))
        return false;
    // After one overflow no later file is counted either, yet true is returned because the filters
    // took the file.
    if (FOutOfRange || !FFiles.CheckedAdd(single)) {
        FOutOfRange = true; // the statistics would overflow as well: the caller gives up
        return true;
    }
    FAggregates.AddFile(entry.Name, entry.Uid, entry.LastWriteTime, single);
    FRoot.GetTopFiles().Consider(entry, folderPath, FRoot.Available);
    // Only the FileTimeHigh parts are compared, so a newer time that is equal in those parts is
    // not taken.
    if (FileTimeHigh(entry.LastAccessTime) > FileTimeHigh(FNewestAccess))
        FNewestAccess = entry.LastAccessTime;
    if (FileTimeHigh(entry.LastWriteTime) > FileTimeHigh(FNewestChange))
        FNewestChange = entry.LastWriteTime;
    return true;
}

void TFolderTally::DropFiles()
{
    TSizeData subfoldersOnly;
    subfoldersOnly.Folders = FFiles.Folders;
    subfoldersOnly.Compression = FFiles.Compression;
    FFiles = subfoldersOnly;
    FAggregates.Clear();
}

void TFolderTally::TakeNewestDates(TFolderData& folder) const
{
    if (FileTimeHigh(FNewestAccess) > FileTimeHigh(folder.LastAccessDate))
        folder.LastAccessDate = FNewestAccess;
    if (FileTimeHigh(FNewestChange) > FileTimeHigh(folder.LastChangeDate))
        folder.LastChangeDate = FNewestChange;
}

bool TFolderTally::MoveInto(TFolderData& folder)
{
    TSizeData files = folder.FilesSizeData();
    TSizeData size = folder.SizeData();
    // The sums are made on copies, so on failure the folder keeps its counters. The total size
    // takes both the files and the subfolder charge, while the files counters take the files only.
    if (FOutOfRange || !files.CheckedAdd(FFiles) || !size.CheckedAdd(FFiles) || !size.CheckedAdd(FCharge))
        return false;
    folder.FilesSizeData() = files;
    folder.SizeData() = size;
    if (!FAggregates.IsEmpty()) {
        if (folder.OwnAggregates())
            folder.EnsureOwnAggregates().AddAll(FAggregates.Finish());
        else
            folder.SetOwnAggregates(std::make_unique<TFileAggregates>(FAggregates.Finish()));
    }
    TakeNewestDates(folder);
    folder.UpdateTick.store(TickCount(), std::memory_order_relaxed);
    // The compression flag given at construction carries over to the next folder.
    const uint32_t compression = FFiles.Compression;
    FFiles = TSizeData();
    FFiles.Compression = compression;
    FCharge = TSizeData();
    FNewestAccess = FNewestChange = 0;
    FAggregates.Clear();
    return true;
}

TFolderData* TFolderTally::ReplaceFilesOf(TFolderData& folder)
{
    std::unique_lock lock(FRoot.Lock);
    // This must be read before ReplaceFilesCounters changes the folder's subfolder count.
    TSizeData oldCharge = SubfolderCharge(FRoot, folder.FilesSizeData().Folders);
    if (FAggregates.IsEmpty())
        folder.SetOwnAggregates(nullptr);
    else
        folder.SetOwnAggregates(std::make_unique<TFileAggregates>(FAggregates.Finish()));
    TakeNewestDates(folder);
    lock.unlock();
    TFolderData* drifted = folder.ReplaceFilesCounters(FFiles);
    // The delta is the old charge minus the new one. With 4096-byte clusters and subfolders going
    // from 3 to 5, Allocated becomes 12288 - 20480 = -8192. It is skipped when nothing changed or
    // a node already went negative.
    oldCharge.Subtract(FCharge);
    if (!drifted && oldCharge != TSizeData())
        drifted = folder.SubtractDelta(oldCharge, false);
    return drifted;
}

bool TFolderTally::WantsFilesItem(const TFolderData& folder)
{
    const TSizeData& files = folder.FilesSizeData();
    // A folder with 3 files and no subfolders gets one only with AlwaysCreateFilesItem; a folder
    // without files never does.
    return files.Files > 0 && (files.Folders > 0 || folder.Root->Settings.AlwaysCreateFilesItem);
}

} // namespace kelvane
