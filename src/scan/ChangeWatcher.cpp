#include "ChangeWatcher.h"

#include "FolderData.h"
#include "Root.h"
#include "Roots.h"
#include "lib/EventLog.h"
#include "lib/platform/LocalPath.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace kelvane {

namespace {

constexpr uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// A folder's path without its final "/" ("/" stays): a final "/" would
// make the system follow a link where the tree has a folder.
std::string FolderPath(const TFolderData& node)
{
    std::string path = node.GetFullPathBytes();
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Join(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

TChangeWatcher::TChangeWatcher(TRoots& roots)
    : FRoots(roots)
    , FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (FFd >= 0) {
        FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TChangeWatcher::ReadEvents);
    }
    // A burst of changes is handled a moment after it began, as one.
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(50);
    connect(&FFlushTimer, &QTimer::timeout, this, &TChangeWatcher::Flush);

    connect(&roots, &TRoots::ScanEnded, this, [this](TRoot* root) {
        if (root->AutomaticUpdates)
            WatchBranch(root->RootFolder.get());
        if (HasPendingChanges())
            FFlushTimer.start();
    });
    connect(&roots, &TRoots::BranchUpdated, this, [this](TRoot* root, TFolderData* folder) {
        std::vector<TFolderData*> added;
        // What changed between the listing and the new watches is seen by
        // counting the new folders' files once more.
        if (root->AutomaticUpdates && WatchBranch(folder, &added))
            for (const TFolderData* node : added)
                MarkDirty(FolderPath(*node));
        if (HasPendingChanges())
            FFlushTimer.start();
    });
    connect(&roots, &TRoots::NodeAboutToBeRemoved, this, [this](TFolderData* node) { UnwatchBranch(node); });
    connect(&roots, &TRoots::ChildrenAboutToBeRemoved, this, [this](TFolderData* folder) {
        for (TFolderData* child : folder->Children())
            UnwatchBranch(child);
    });
    connect(&roots, &TRoots::RootAboutToBeRemoved, this, [this](TRoot* root) { UnwatchBranch(root->RootFolder.get()); });
}

TChangeWatcher::~TChangeWatcher()
{
    delete FNotifier;
    if (FFd >= 0)
        ::close(FFd); // drops every watch
}

bool TChangeWatcher::HasPendingChanges() const
{
    return FFlushTimer.isActive() || !FChanges.empty() || !FDirty.empty() || !FRetry.empty() || !FMovesFrom.empty();
}

void TChangeWatcher::Follow(TRoot* root)
{
    // Folders of a scan still running are watched as far as they are in the
    // tree; the scan's end adds the rest.
    WatchBranch(root->RootFolder.get());
}

void TChangeWatcher::Unfollow(TRoot* root)
{
    UnwatchBranch(root->RootFolder.get());
}

bool TChangeWatcher::WatchBranch(TFolderData* top, std::vector<TFolderData*>* added)
{
    bool exhausted = FFd < 0;
    VisitBranch(top, [&](TFolderData* node) {
        if (exhausted || !node->IsFolder())
            return false;
        if (FWatchOf.count(node))
            return true;
        if (FWatchLimit > 0 && WatchCount() >= FWatchLimit) {
            exhausted = true;
            return false;
        }
        const int wd = ::inotify_add_watch(FFd, FolderPath(*node).c_str(), WatchMask);
        if (wd < 0) {
            if (errno == ENOSPC || errno == ENOMEM)
                exhausted = true;
            // Otherwise the folder is gone, unreadable, a link, or its path
            // is longer than the system takes: its parent's events still
            // tell of it.
            return !exhausted;
        }
        FNodesOf[wd].push_back(node);
        FWatchOf.emplace(node, wd);
        if (added)
            added->push_back(node);
        return true;
    });
    if (exhausted)
        WatchLimitReached(top->Root);
    return !exhausted;
}

void TChangeWatcher::WatchLimitReached(TRoot* root)
{
    ShowMessage(EEventType::Warning,
                FFd < 0 ? QStringLiteral("Automatic updates of \"%1\" were turned off: the system refused to watch folders.").arg(root->Path)
                        : QStringLiteral("Automatic updates of \"%1\" were turned off: no more folders can be watched "
                                         "(the system's limit is fs.inotify.max_user_watches).")
                              .arg(root->Path));
    root->SetAutomaticUpdates(false); // drops the root's watches
}

void TChangeWatcher::UnwatchBranch(TFolderData* top)
{
    if (FWatchOf.empty())
        return;
    VisitBranch(top, [this](TFolderData* node) {
        if (!node->IsFolder())
            return false;
        const auto found = FWatchOf.find(node);
        if (found == FWatchOf.end())
            return true;
        const int wd = found->second;
        FWatchOf.erase(found);
        auto nodes = FNodesOf.find(wd);
        std::erase(nodes->second, node);
        if (nodes->second.empty()) {
            ::inotify_rm_watch(FFd, wd);
            FNodesOf.erase(nodes);
        }
        return true;
    });
}

void TChangeWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(FFd, buffer, sizeof buffer);
        if (length <= 0)
            break; // EAGAIN: all read
        for (const char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                FOverflow = true;
                continue;
            }
            const auto nodes = FNodesOf.find(event->wd);
            if (nodes == FNodesOf.end())
                continue; // a watch given up meanwhile
            if (event->mask & IN_IGNORED) {
                // The folder is gone (or its file system): the system has
                // dropped the watch already.
                for (const TFolderData* node : nodes->second)
                    FWatchOf.erase(node);
                FNodesOf.erase(nodes);
                continue;
            }
            const TFolderData& node = *nodes->second.front();
            // A folder below a root that goes away is heard of by its
            // parent; only a root folder has no parent to tell.
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && node.Parent)
                continue;
            const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
            Translate(event->mask, event->cookie, FolderPath(node), name);
        }
    }
    if (HasPendingChanges() || FOverflow)
        if (!FFlushTimer.isActive())
            FFlushTimer.start();
}

void TChangeWatcher::Translate(uint32_t mask, uint32_t cookie, const std::string& folder, std::string_view name)
{
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        MarkDirty(folder); // its listing fails: the root's updates end
        return;
    }
    const bool isFolder = mask & IN_ISDIR;
    const std::string path = Join(folder, name);
    // Whatever comes and goes changes the entries of the folder it is in.
    if (mask & (IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO) || !isFolder)
        MarkDirty(folder);
    if (mask & IN_MOVED_FROM) {
        FMovesFrom.push_back({cookie, isFolder, path});
        return;
    }
    if (!isFolder)
        return; // the folder's recount covers files
    if (mask & IN_MOVED_TO) {
        const auto from = std::find_if(FMovesFrom.begin(), FMovesFrom.end(), [cookie](const TMoveFrom& m) { return m.Cookie == cookie; });
        if (from == FMovesFrom.end()) {
            Queue(neFolderCreate, path); // moved in from outside
            return;
        }
        Queue(neFolderRename, from->Path, path);
        FMovesFrom.erase(from);
    } else if (mask & IN_CREATE) {
        Queue(neFolderCreate, path);
    } else if (mask & IN_DELETE) {
        Queue(neFolderDelete, path);
    }
}

void TChangeWatcher::Queue(TNotificationEvent event, std::string path1, std::string path2)
{
    FChanges.push_back({event, std::move(path1), std::move(path2)});
}

void TChangeWatcher::Flush()
{
    if (std::exchange(FOverflow, false)) {
        // Changes were lost: every watched root is listed again.
        FChanges.clear();
        FDirty.clear();
        FMovesFrom.clear();
        FRetry.clear();
        for (const auto& root : FRoots.Items())
            if (root->AutomaticUpdates && !root->IsScanning())
                root->Rescan();
        return;
    }
    // Moved out of the watched trees: gone.
    for (TMoveFrom& gone : std::exchange(FMovesFrom, {}))
        if (gone.Folder)
            Queue(neFolderDelete, std::move(gone.Path));
    std::vector<TChange> changes = std::exchange(FRetry, {});
    for (TChange& change : std::exchange(FChanges, {}))
        changes.push_back(std::move(change));
    for (TChange& change : changes) {
        if (!FRoots.HandleChange(change.Event, change.Path1, change.Path2)) {
            FRetry.push_back(std::move(change)); // tried again when the listing in the way has ended
            continue;
        }
        // Folders that came or went change their parents' entries, whenever
        // the change could be handled.
        MarkDirty(DirectoryPart(change.Path1));
        if (!change.Path2.empty())
            MarkDirty(DirectoryPart(change.Path2));
    }
    for (const std::string& folder : std::exchange(FDirty, {}))
        if (!FRoots.HandleChange(neFolderUpdate, folder))
            FRetry.push_back({neFolderUpdate, folder, {}});
}

} // namespace kelvane
