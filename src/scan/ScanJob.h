#pragma once
#include "SizeData.h"
#include "lib/WorkItem.h"

#include <memory>
#include <string>

namespace kelvane {

class TFolderData;
class TKeptFiles;
class TRoot;
struct TFindRecord;

// What a branch job does to the storage of every entry before it counts it.
enum TCompressionAction : int { caNone = 0, caUncompress = 1, caCompress = 2 };

// Lists one folder: counts its files, makes a node for every subfolder and
// queues it (or lists it in place when the processor is saturated), then
// hands its totals to its ancestors under the root's lock.
class TScanJob : public TBasicWorkItem {
public:
    // path: the folder's full path when the caller has it at hand;
    // parentFd: an open descriptor of its parent folder the job takes over,
    // or -1. Opened below its parent, a folder costs the same at any depth:
    // opened by its path, the system walks every level again.
    // kept: where the files listed are kept for an export, or null.
    TScanJob(TFolderData* folder, int compressionAction, bool isRescan, std::string path = {}, int parentFd = -1,
             std::shared_ptr<TKeptFiles> kept = {});
    ~TScanJob() override;
    TScanJob(const TScanJob&) = delete;
    TScanJob& operator=(const TScanJob&) = delete;
    void Execute() override;

    TFolderData* Folder;
    TRoot* Root;
    bool IsRescan;
    int CompressionAction; // a TCompressionAction
    // A branch update: the totals before; when it has ended, old - new.
    TSizeData OldTotals;
    uint32_t Generation;
    std::string Path;

private:
    int FParentFd = -1;
    std::shared_ptr<TKeptFiles> FKept;
    // The folder a scan or branch update started at: it hands its totals to
    // nobody while a branch update moves the ancestors by the difference.
    bool IsJobTop(const TFolderData* node) const;
    void ScanFolder(const std::string& path, TFolderData* folder, int parentFd);
    // Compresses or decompresses the entry (a file or a subfolder) in the
    // open folder; on success the entry tells how it is stored now.
    void ApplyCompression(int folderFd, TFindRecord& entry) const;
    // One listing or branch below folder has ended (under the root's lock).
    void Release(TFolderData* folder, bool passUp);
};

} // namespace kelvane
