#pragma once
#include "FolderData.h"
#include "PostProcessInformation.h"
#include "ScanSettings.h"
#include "ScanHistory.h"
#include "TopSizeFileList.h"
#include "lib/Patterns.h"
#include "lib/WorkerThreadPool.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kelvane {

class TRoots;
class TKeptFiles;

// Texts of a node that are slow to get, asked for only by views and exports:
// computed once, kept beside the tree (most nodes are never shown).
struct TNodeDisplayTexts {
    QString OwnerText;
    QString PermissionsText;
};


// One scanned path: its tree, volume facts, filters and state.
class TRoot {
public:
    TRoot(TRoots& roots, const QString& path);
    // A root filled from a report: not scanned, no volume query (the report's
    // file-system facts stand; only free and total space are refreshed from
    // the live volume when it exists).
    static std::unique_ptr<TRoot> CreateForReport(TRoots& roots, const QString& path);
    ~TRoot();

    // Starts a scan of the root or of one of its folders. Returns false when
    // the root path cannot be listed (reported; the caller removes the root).
    bool Scan(const TScanSettings& settings, TFolderData* startFolder = nullptr,
              const TPostProcessInformation* postProcessing = nullptr);
    void Stop();
    bool IsScanning() const;
    // A full scan runs, or has listed its last folder and its end has not
    // been handled yet (its outputs are not written, its tree not final).
    bool IsScanOpen() const { return FFullScan || IsScanning(); }
    bool ScanSucceeded() const;
    // The pool's all-done handler, on the user-interface thread.
    void ScanFinished();

    void RefreshVolumeInfo(bool full);
    // The settings files are counted by (hard links, statistics, the files
    // item), with their name filters and an empty list of largest files.
    void TakeCountingSettings(const TScanSettings& settings);
    // The volume's size and the root's listing: 0 or the error that keeps
    // the root from being scanned.
    int32_t OpenRootPath();
    // Asks for other credentials of the root's share; false when none came.
    bool PromptForShareCredentials();
    // isRescan: a branch update of folder (user-interface thread): when it
    // ends, every ancestor moves by new - old and the branch joins the tree.
    // kept: where the job keeps the files it lists, or null.
    void QueueJob(TFolderData* folder, bool isRescan = false, int compressionAction = 0, std::string path = {}, int parentFd = -1,
                  std::shared_ptr<TKeptFiles> kept = {});
    // Scans the whole root again with the settings of its last scan and no
    // outputs. False when the root path cannot be listed.
    bool Rescan();
    // Lists the branch of folder again (its children are replaced).
    void UpdateBranch(TFolderData* folder, int compressionAction = 0);
    // The node of a path (bytes, as the disk spells them), or null. create:
    // folders that exist on disk but have no node yet get one (not while
    // the root scans). filesItem: the files item of the folder instead
    // (made with create when missing).
    TFolderData* FindFolder(const std::string& path, bool create = false, bool filesItem = false);
    TFolderData* FindFolder(const QString& path, bool create = false, bool filesItem = false);
    // Files taken out of the views (paths as bytes): left out of listings
    // until their folder's files are counted again. branch: also those of
    // every folder below. User-interface thread only.
    bool IsTakenOut(const std::string& path) const { return FTakenOut.count(path) > 0; }
    bool TakeOut(const std::string& path) { return FTakenOut.insert(path).second; }
    void BringBackTakenOut(const std::string& folderPath, bool branch);
    // Whether the tree follows the disk through change notifications; a
    // compared root never does.
    void SetAutomaticUpdates(bool on);
    // Branch updates running, by their top folder (user-interface thread).
    bool HasBranchUpdates() const { return !FBranchUpdates.empty(); }
    // Totals that went negative (tree and disk drifted apart): the branch is
    // listed again.
    void RescanDrifted(TFolderData* drifted);
    // A branch leaves the tree: updates running inside it end unheard.
    void ForgetBranchUpdates(const TFolderData* top);
    // True while fewer jobs wait than the pool may have threads: a new
    // folder is then queued for a worker, else listed in place.
    bool WantsJobs() const;
    void ClearScanningMarks(TFolderData* folder = nullptr);

    QString GetTitle();
    QString ReportCaption();
    QString ClusterText() const;
    int GetProgressPercent();
    void SetUserFilter(const QString& name);
    void SetExtensionFilter(const QString& extension);
    void SetCompared(const QString& reportPath);
    // The most recent folder whose listing failed and was not yet reported.
    TFolderData* TakeLastErrorFolder() { return LastErrorFolder.exchange(nullptr); }

    TRoots& Roots;
    // Declared before the tree: nodes forget their texts when they go.
    // User-interface thread only.
    std::unordered_map<const TFolderData*, TNodeDisplayTexts> DisplayTexts;
    std::unique_ptr<TFolderData> RootFolder;
    QString Path;           // always with a trailing "/"
    std::string PathBytes;
    // The root lies on an SMB share (listed through libsmbclient).
    const bool OnShare = false;
    // The folder the running scan started at (the root folder or a branch).
    TFolderData* ScanTop = nullptr;
    TKVPPatterns ExcludePatterns{QStringLiteral("ExcludePatterns"), TKVPPatterns::lkExclude};
    TKVPPatterns IncludePatterns{QStringLiteral("IncludePatterns")};
    bool ArchiveBitFilesOnly = false;
    int CreatedPastDaysOnly = 0;
    QString DriveRoot;
    TFileTime CreationThreshold = 0;
    bool IsCompared = false;
    QString ComparedPath;
    bool IsLoadedReport = false;
    QString UserFilter;
    QString ExtensionFilter;
    QString Title;
    QString ScanTitle; // given on the command line (/TITLE)
    bool AutomaticUpdates = false;
    bool Available = true;
    uint32_t StartTick = 0;
    std::recursive_mutex Lock;
    std::atomic<TFolderData*> LastErrorFolder{nullptr};
    int SettledMax = 0;
    std::optional<TPostProcessInformation> PostProcessing;
    // The files the last full scan listed, when its outputs asked to keep
    // them; dropped once the tree changes after that scan (user-interface
    // thread; the scan's jobs hold their own reference).
    std::shared_ptr<TKeptFiles> KeptFiles;
    QString VolumeLabel;
    QString Filesystem;
    std::atomic<int32_t> ExcludedObjects{0};
    std::atomic<int32_t> FilesSeen{0};
    uint32_t UserDefinedClusterSize = 0;
    uint32_t SectorsPerCluster = 1;
    uint32_t BytesPerSector = 512;
    int64_t FreeBytes = -1;
    int64_t TotalBytes = -1;
    uint32_t BytesPerCluster = 512;
    bool Compressed = false;
    bool FileBasedCompression = false;
    bool FoldersOccupySpace = true;
    int32_t TopLevelFolders = 0;
    bool Aborted = false;
    bool CollectFileAges = true;
    TScanSettings Settings;
    // The largest files of the last scan; a list made on demand has no room.
    TTopSizeFileList& GetTopFiles();
    std::unique_ptr<TTopSizeFileList> TopFiles;
    TFileTime ScanStartTime = 0; // file ages are measured from here
    // The earlier scans of this path; read from the history file when first
    // needed, dropped when a scan starts.
    std::unique_ptr<THistoryDataCollection> History;
    // Bumped whenever a tree is replaced; nodes of older scans that arrive
    // late are dropped instead of joining the new tree.
    std::atomic<uint32_t> Generation{0};

    TWorkerThreadPool* Pool() const { return FPool.get(); }

private:
    struct TForReport {};
    TRoot(TRoots& roots, const QString& path, TForReport);
    void DiscardChildren(TFolderData* folder);
    void EnsurePool();
    void BranchUpdateEnded(TFolderData* folder, const TSizeData& oldMinusNew, bool applyDifference);

    std::unique_ptr<TWorkerThreadPool> FPool;
    // Subtrees a stuck, abandoned scan thread may still touch: freed only
    // when no thread of the pool is left.
    std::vector<TFolderData*> FGraveyard;
    std::vector<TFolderData*> FBranchUpdates;
    std::unordered_set<std::string> FTakenOut;
    // Whether the pool runs a scan of the root (not only branch updates).
    bool FFullScan = false;
    // Calls that arrive after the root has gone find it expired.
    std::shared_ptr<TRoot*> FAlive = std::make_shared<TRoot*>(this);
};

} // namespace kelvane
