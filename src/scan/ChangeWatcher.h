#pragma once
#include "NotificationEvent.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace kelvane {

class TFolderData;
class TRoot;
class TRoots;

// Keeps the trees of the roots with automatic updates in line with the disk:
// one inotify watch per folder node, read on the thread that owns the trees.
// The system's events become the change kinds TRoots handles; a burst is
// handled at once a moment after it began, each folder refreshed once.
// Watches follow the tree: nodes that leave it lose theirs, branches that
// join it (scans, branch updates) gain them.
class TChangeWatcher : public QObject {
    Q_OBJECT
public:
    explicit TChangeWatcher(TRoots& roots);
    ~TChangeWatcher() override;

    // Watches the root's folders (once its scan has ended) and follows its
    // scans and branch updates; Unfollow drops its watches.
    void Follow(TRoot* root);
    void Unfollow(TRoot* root);

    // At most this many folders are watched (the system's own limit,
    // fs.inotify.max_user_watches, applies anyway); 0: no limit of ours.
    void SetWatchLimit(int limit) { FWatchLimit = limit; }
    int WatchCount() const { return int(FNodesOf.size()); }
    // Whether changes wait to be handled (or to be tried again once a
    // branch in the way has been listed).
    bool HasPendingChanges() const;

private:
    struct TChange {
        TNotificationEvent Event;
        std::string Path1, Path2;
    };
    struct TMoveFrom {
        uint32_t Cookie;
        bool Folder;
        std::string Path;
    };

    // Watches every folder of the branch that has no watch yet; false when
    // the limit was reached (the root's updates are then off).
    bool WatchBranch(TFolderData* top, std::vector<TFolderData*>* added = nullptr);
    void UnwatchBranch(TFolderData* top);
    void ReadEvents();
    void Translate(uint32_t mask, uint32_t cookie, const std::string& folder, std::string_view name);
    void Queue(TNotificationEvent event, std::string path1, std::string path2 = {});
    void MarkDirty(std::string folder) { FDirty.insert(std::move(folder)); }
    void Flush();
    void WatchLimitReached(TRoot* root);

    TRoots& FRoots;
    int FFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    QTimer FFlushTimer;
    int FWatchLimit = 0;
    bool FLimitReported = false;
    bool FOverflow = false;
    std::unordered_map<int, std::vector<TFolderData*>> FNodesOf; // by watch
    std::unordered_map<const TFolderData*, int> FWatchOf;
    std::vector<TChange> FChanges;     // folder changes, in order
    std::vector<TMoveFrom> FMovesFrom; // waiting for their other half
    std::set<std::string> FDirty;      // folders whose files changed
    std::vector<TChange> FRetry;       // found busy, tried again later
};

} // namespace kelvane
