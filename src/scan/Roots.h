#pragma once
#include "NotificationEvent.h"
#include "Root.h"
#include "lib/Dispatcher.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kelvane {

class TChangeWatcher;

// Every scan root of the program, and the hand-over of nodes that scan
// threads create to the user-interface thread, where they join the tree
// (every 400 ms and when a scan ends). Windowed and windowless runs use it
// alike.
class TRoots : public QObject {
    Q_OBJECT
public:
    explicit TRoots(QObject* parent = nullptr);
    ~TRoots() override;

    // The entry for every scan request: a plain path is one root (scanned
    // again in place when it exists), a wildcard path one root per matching
    // folder. Returns the roots that were made or rescanned.
    std::vector<TRoot*> ScanPath(const QString& path, const TScanSettings& settings,
                                 const TPostProcessInformation* postProcessing = nullptr, const QString& title = {});
    TRoot* FindOrAdd(const QString& path);
    // Takes a root filled from a report into the collection.
    TRoot* AddRoot(std::unique_ptr<TRoot> root);
    TRoot* Find(const QString& path) const;
    void Remove(TRoot* root);
    // The one way nodes join or leave a tree that a view may show (scans,
    // comparisons, updates, removals): each change is bracketed by the
    // signals below. User-interface thread only.
    //
    // Appends children (taking them) to parent.
    void AppendChildren(TFolderData* parent, std::span<TFolderData* const> children);
    TFolderData* AppendChild(TFolderData* parent, std::unique_ptr<TFolderData> child);
    // Takes every child of folder out of the tree; the caller owns them.
    std::vector<TFolderData*> TakeChildren(TFolderData* folder);
    // Takes a folder that is not being scanned out of its tree; with
    // subtract its counters leave its ancestors too, otherwise their totals
    // stay (the disk is not touched either way). A root folder is not
    // removed here (the root is, with Remove).
    void RemoveNode(TFolderData* node, bool subtract);
    // Takes a file of folder (a file entry of the details list) out of the
    // views: its counters leave the folder's files and every ancestor, and
    // the folder's listings leave it out until its files are counted again.
    // The disk is not touched.
    void RemoveFileEntry(TFolderData* folder, const TFolderData& file);
    // Gives a folder the name its folder on disk has now.
    void RenameNode(TFolderData* node, std::string name);

    // The node of a path in the first root that has one, or null.
    TFolderData* FindFolder(const std::string& path) const;
    TFolderData* FindFolder(const QString& path) const;
    // What a change on disk does to the roots with automatic updates (paths
    // as bytes; folders without their final "/"). Returns false when a
    // folder concerned was busy and was left as it was: the change is to
    // be handled again later.
    bool HandleChange(TNotificationEvent event, const std::string& path1, const std::string& path2 = {});
    // The files at or below the path leave the largest-files lists of the
    // roots with automatic updates.
    void DropPath(const std::string& path);
    // Refreshes the node of the path in every root with automatic updates
    // (the last root first). False when one of them was busy.
    bool RefreshPath(const std::string& path, bool recursive, bool create);
    // The watcher of the roots with automatic updates; made when first
    // needed.
    TChangeWatcher& Watcher();
    void Clear();
    // True while a root scans, waits for its turn, is being opened (a
    // server's answer awaited), or has an end not yet handled.
    bool IsAnyScanning() const;
    // Marks, for its lifetime, a root or server being opened: events handled
    // meanwhile (another root's end) must not take the run for finished.
    class TOpening {
    public:
        explicit TOpening(TRoots& roots) : FRoots(roots) { ++FRoots.FOpening; }
        ~TOpening();
        TOpening(const TOpening&) = delete;
        TOpening& operator=(const TOpening&) = delete;

    private:
        TRoots& FRoots;
    };
    const std::vector<std::unique_ptr<TRoot>>& Items() const { return FRoots; }

    // Called by scan threads: generation is the root's when the job began.
    void AddNewNode(TFolderData* node, uint32_t generation);
    // Moves the waiting nodes into the tree (user-interface thread).
    void InsertNewNodes();
    // Forgets waiting nodes of a root (before its tree is replaced).
    void DiscardNewNodes(TRoot* root);

    // Reports the most recent listing error of a root (timer).
    void ReportScanErrors();

    // Root failures are always reported when set (windowless and unattended
    // runs); otherwise only with ShowErrors (the option, or a visible window).
    bool ForceRootErrors = false;
    bool ShowErrors = false;
    bool ShowsRootErrors() const { return ForceRootErrors || ShowErrors; }
    // Where the earlier scans of every path are kept; empty: nowhere.
    QString HistoryFilePath;
    // Restricted mode: only these folders and what lies below them may be
    // scanned, judged by the real path (links and ".." resolved).
    bool Restricted = false;
    QStringList AllowedFolders;
    bool IsAllowed(const QString& path) const;
    bool Closing = false;
    // The settings that count the files of a loaded ncdu export (hard
    // links, statistics, filters, largest files), asked for at each loading;
    // unset: the defaults.
    std::function<TScanSettings()> ExportCountingSettings;
    // Worker threads per root; 0: eight per processor.
    int ThreadLimit = 0;
    // Roots that scan at once; more wait for their turn, so that a command
    // line naming thousands of roots runs out of neither threads nor file
    // descriptors.
    int ConcurrentScans = DefaultConcurrentScans();
    static int DefaultConcurrentScans();
    // Hands the pools' calls to the user-interface thread: one for all roots,
    // so a root costs no descriptor once its scan has ended.
    const std::shared_ptr<IDispatcher>& Dispatcher() const { return FDispatcher; }

signals:
    // Brackets for views: a root is appended, or removed.
    void RootAboutToBeAdded();
    void RootAdded(kelvane::TRoot* root);
    void RootAboutToBeRemoved(kelvane::TRoot* root);
    void RootRemoved();
    void ScanStarted(kelvane::TRoot* root);
    void ScanEnded(kelvane::TRoot* root);
    void RootFailed(const QString& path, const QString& message);
    // Brackets for views: children are appended to parent.
    void ChildrenAboutToBeInserted(kelvane::TFolderData* parent, int first, int last);
    void ChildrenInserted(kelvane::TFolderData* parent);
    void ChildrenAboutToBeRemoved(kelvane::TFolderData* parent);
    void ChildrenRemoved(kelvane::TFolderData* parent);
    void NodeAboutToBeRemoved(kelvane::TFolderData* node);
    void NodeRemoved(kelvane::TFolderData* parent);
    void NodeRenamed(kelvane::TFolderData* node);
    // A branch update has ended: the branch below folder is in the tree,
    // and its ancestors have moved by the difference.
    void BranchUpdated(kelvane::TRoot* root, kelvane::TFolderData* folder);
    // The totals of folder and of its ancestors moved (its files were
    // counted again, or an entry below it left the tree with its counters).
    void CountersChanged(kelvane::TFolderData* folder);

private:
    friend class TRoot;
    struct TWaitingScan {
        TRoot* Root = nullptr;
        TScanSettings Settings;
        std::optional<TPostProcessInformation> PostProcessing;
    };
    int ScanningCount() const;
    void StartWatching(TRoot* root);
    void StopWatching(TRoot* root);
    std::unique_ptr<TChangeWatcher> FWatcher;
    void StartWaitingScans();
    std::deque<TWaitingScan> FWaiting;
    std::shared_ptr<IDispatcher> FDispatcher;
    std::vector<std::unique_ptr<TRoot>> FRoots;
    int FOpening = 0; // roots and servers being opened
    std::mutex FNewNodesLock;
    std::vector<std::pair<TFolderData*, uint32_t>> FNewNodes;
    std::vector<TFolderData*> FRun; // one parent's new children, reused
    QTimer FTimer;
};

// The folder a path (bytes) lies in, without its final "/".
std::string DirectoryPart(const std::string& path);

// Reports an error for a path: "Path \"<path>\": <message>". Nothing for
// code 0, for paths inside "System Volume Information", or unless show.
// Returns whether it was shown.
bool ReportPathError(int32_t code, const QString& path, bool show);
bool ReportPathMessage(const QString& message, const QString& path, bool show);

} // namespace kelvane
