#pragma once
#include "lib/WorkItem.h"
#include "lib/platform/DirectoryLister.h"
#include "search/FileData.h"
#include "search/SearchCriteria.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvane {

class IDispatcher;
class TDuplicateFileList;
class TWorkerThreadPool;

// One folder of a search while its branch is walked. A folder ends once its
// own listing and every folder below it have ended (in any thread); then its
// total size and newest date pass to its parent, and an old folder is
// reported only when its parent is not old as a whole.
struct TSearchFolder {
    TSearchFolder(std::shared_ptr<TSearchFolder> parent, std::string path, const TFindRecord& entry);
    ~TSearchFolder();
    TSearchFolder(const TSearchFolder&) = delete;
    TSearchFolder& operator=(const TSearchFolder&) = delete;

    std::string_view Name() const;

    std::shared_ptr<TSearchFolder> Parent; // none for a search path
    std::string Path;                      // with a trailing "/"
    TFindRecord Entry;                     // the folder's own entry (Name unset)
    int Depth = 0;
    bool Excluded = false;
    std::atomic<int> Pending{1}; // its own listing, plus each folder below not yet ended

    std::mutex Lock; // guards what the folders below hand up
    int64_t TotalSize = 0;
    uint32_t NewestHigh = 0;
    std::vector<std::unique_ptr<TFileData>> OldFolders;
};

// What the threads of one search share: the criteria, the found records until
// the search takes them, the duplicate candidates, the pool while it exists
// and the status display.
struct TSearchShared {
    explicit TSearchShared(TSearchCriteria criteria)
        : Criteria(std::move(criteria))
    {
    }

    void AddResult(std::unique_ptr<TFileData> record);
    void AddResults(std::vector<std::unique_ptr<TFileData>>& records);
    std::vector<std::unique_ptr<TFileData>> TakeResults();
    // Queues work while the pool still exists; false when it does not.
    bool AddWorkItem(TWorkItemRef item);
    // Whether handing a folder to a new work item keeps workers busy.
    bool WantsWorkItems();
    // Shows the folder at most once every 2 seconds.
    void ShowStatus(const std::string& folder);

    const TSearchCriteria Criteria;
    std::unique_ptr<TDuplicateFileList> Duplicates;
    std::atomic<bool> Stopped{false};
    std::shared_ptr<IDispatcher> Dispatcher;
    std::function<void(const QString&)> OnStatus; // runs on the dispatcher's thread

    std::mutex PoolLock;
    TWorkerThreadPool* Pool = nullptr;

private:
    std::mutex FResultsLock;
    std::vector<std::unique_ptr<TFileData>> FResults;
    std::atomic<int64_t> FLastStatusMs{0};
};

// Walks the branch of one folder depth first, testing every file and folder
// against the criteria; hands subfolders to new work items while the pool
// has room and walks the others itself, without recursion.
class TSearchThread : public TBasicWorkItem {
public:
    // parentFd: an open descriptor of the folder's parent (shared with its
    // siblings), or none to open the folder by its path. inTemporaryFolder and
    // cacheType come from the folders above.
    TSearchThread(std::shared_ptr<TSearchShared> shared, std::shared_ptr<TSearchFolder> folder,
                  std::shared_ptr<const int> parentFd = {}, bool inTemporaryFolder = false, int cacheType = -1);
    void Execute() override;

    // The search path's folder, or null when it is no folder.
    static std::shared_ptr<TSearchFolder> SearchPathFolder(const std::string& path);

private:
    struct TFrame {
        std::shared_ptr<TSearchFolder> Folder;
        std::shared_ptr<const int> ParentFd;
        bool InTemporaryFolder = false;
        int CacheType = -1;
    };
    // Lists one folder and queues or stacks its subfolders.
    void SearchFolder(const TFrame& frame, std::vector<TFrame>& stack);
    // The folder's listing ended: it ends too once nothing below it is left,
    // and so on upwards.
    void ListingEnded(std::shared_ptr<TSearchFolder> folder);
    // Tests one file of folder; here holds the temporary and cache state of
    // the folder's branch. Adds to the folder's total and newest date.
    void FileEntry(const std::shared_ptr<TSearchFolder>& folder, const TFrame& here, const TFindRecord& entry, int listerFd,
                   int& duplicateFolder, int64_t& total, uint32_t& newest, std::vector<std::unique_ptr<TFileData>>& found);
    uint8_t TemporaryReason(const TFindRecord& entry, int listerFd) const;

    std::shared_ptr<TSearchShared> F;
    TFrame FStart;
};

} // namespace kelvane
