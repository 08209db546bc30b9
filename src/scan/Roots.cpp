/*
 * Keeps the collection of scan roots and routes scan requests, disk changes and tree edits through
 * it. ScanPath turns a server into its shares and a wildcard into matching folders, then scans
 * each plain root at once or queues it in FWaiting while ConcurrentScans roots already scan.
 * StartWaitingScans drains that queue; it is connected to ScanEnded and is also queued when the
 * last TOpening ends. Scan threads hand new nodes over through AddNewNode under FNewNodesLock, and
 * a 400 ms timer moves them into the tree with InsertNewNodes, dropping those of a replaced tree.
 * The tree edits here send bracketing signals for views, and HandleChange turns change
 * notifications into refreshes of roots with automatic updates.
 */
#include "Roots.h"

#include "ChangeWatcher.h"
#include "FileAggregates.h"
#include "FolderTally.h"
#include "lib/CallAwayFromEvents.h"
#include "lib/EventLog.h"
#include "lib/WildcardMatcher.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/Paths.h"
#include "lib/platform/SmbDirectoryListing.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <optional>
#include <sys/resource.h>
#include <unordered_map>

namespace kelvane {

bool ReportPathMessage(const QString& message, const QString& path, bool show)
{
    // toUpper makes the test case-insensitive, so any path containing "system volume information"
    // in any case is never shown.
    if (!show || path.toUpper().contains(QLatin1String("SYSTEM VOLUME INFORMATION")))
        return false;
    // An empty path gives the bare message; otherwise the text is "Path \"<path>\": <message>".
    ShowMessage(EEventType::Error, path.isEmpty() ? message : QStringLiteral("Path \"%1\": %2").arg(path, message));
    return true;
}

bool ReportPathError(int32_t code, const QString& path, bool show)
{
    // Code 0 means no error, so callers may pass any result code unchecked.
    if (code == 0)
        return false;
    return ReportPathMessage(GetErrorText(code), path, show);
}

TRoots::TRoots(QObject* parent)
    : QObject(parent)
    , FDispatcher(std::make_shared<TQtDispatcher>(this))
{
    // Every 400 ms, nodes waiting from scan threads join the tree, then the latest listing error
    // of one root is reported.
    FTimer.setInterval(400);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        InsertNewNodes();
        ReportScanErrors();
    });
    FTimer.start();
    // Connected first: a waiting root starts before anyone asks whether
    // scanning has ended.
    connect(this, &TRoots::ScanEnded, this, &TRoots::StartWaitingScans);
}

int TRoots::DefaultConcurrentScans()
{
    // A scanning root holds a few dozen descriptors at most (one per folder
    // open along each thread's way down); processors limit what helps.
    struct rlimit files {};
    // The soft limit on open files; 65536 is assumed when it is unlimited or getrlimit fails.
    const long descriptors = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY ? long(files.rlim_cur) : 65536;
    // For example, a limit of 1024 with 8 ideal threads gives (1024 - 100) / 64 = 14, under the
    // cap of 16; 65536 gives 1022, cut to 16. Limits of 164 or less give 1 or less and are raised
    // to 1.
    return int(std::clamp((descriptors - 100) / 64, 1L, long(2 * std::max(1, QThread::idealThreadCount()))));
}

int TRoots::ScanningCount() const
{
    return int(std::count_if(FRoots.begin(), FRoots.end(), [](const auto& r) { return r->IsScanning(); }));
}

TRoots::TOpening::~TOpening()
{
    // Queued instead of called, so the waiting scans start from the event loop once the code that
    // held the opening has returned.
    if (--FRoots.FOpening == 0 && !FRoots.FWaiting.empty())
        QMetaObject::invokeMethod(&FRoots, &TRoots::StartWaitingScans, Qt::QueuedConnection);
}

void TRoots::StartWaitingScans()
{
    // While a root or server is being opened, a root started (or removed)
    // here would change the collection under that caller: the waiting
    // scans start once the last opening has ended.
    if (FOpening > 0)
        return;
    // Each started root raises ScanningCount, so the loop starts only as many roots as the limit
    // leaves room for; Closing stops any start during destruction.
    while (!FWaiting.empty() && !Closing && ScanningCount() < ConcurrentScans) {
        // Taken off the queue before Scan, since Remove below erases the root's queue entries.
        TWaitingScan next = std::move(FWaiting.front());
        FWaiting.pop_front();
        // A false Scan means the root path cannot be listed, and such a root leaves the
        // collection.
        if (!next.Root->Scan(next.Settings, nullptr, next.PostProcessing ? &*next.PostProcessing : nullptr))
            Remove(next.Root);
    }
}

TRoots::~TRoots()
{
    // Set before Clear so no waiting scan starts while the roots are being removed.
    Closing = true;
    Clear();
}

TRoot* TRoots::Find(const QString& path) const
{
    // Root paths end with "/", so the wanted path gets one too before SamePath compares them.
    const QString wanted = IncludeTrailingPathDelimiter(path);
    for (const auto& root : FRoots)
        if (SamePath(root->Path, wanted))
            return root.get();
    return nullptr;
}

TRoot* TRoots::FindOrAdd(const QString& path)
{
    // Built first so the lookup uses the root's own form of the path; when a root already exists,
    // the new one is destroyed unused.
    auto root = std::make_unique<TRoot>(*this, path);
    if (TRoot* existing = Find(root->Path))
        return existing;
    emit RootAboutToBeAdded();
    FRoots.push_back(std::move(root));
    TRoot* added = FRoots.back().get();
    added->AutomaticUpdates = false; // automatic updates come with change notifications
    emit RootAdded(added);
    return added;
}

bool TRoots::IsAllowed(const QString& path) const
{
    if (!Restricted)
        return true;
    // Both paths are resolved, so a link leading out of an allowed folder is refused.
    const QString wanted = RealPath(path);
    for (const QString& folder : AllowedFolders) {
        const QString allowed = RealPath(folder);
        // The delimiter makes the prefix test whole-folder: "/data" allows "/data/x" but not
        // "/database". An allowed folder that resolves to empty is skipped.
        if (!allowed.isEmpty() && (wanted == allowed || wanted.startsWith(IncludeTrailingPathDelimiter(allowed))))
            return true;
    }
    return false;
}

TRoot* TRoots::AddRoot(std::unique_ptr<TRoot> root)
{
    emit RootAboutToBeAdded();
    FRoots.push_back(std::move(root));
    emit RootAdded(FRoots.back().get());
    return FRoots.back().get();
}

std::vector<TRoot*> TRoots::ScanPath(const QString& path, const TScanSettings& settings,
                                     const TPostProcessInformation* postProcessing, const QString& title)
{
    std::vector<TRoot*> result;
    // Nothing is scanned for an empty path or while the collection is closing.
    if (path.isEmpty() || Closing)
        return result;
    if (IsServerName(path)) {
        // Every disk share of the server is a root of its own.
        const QString server = ExcludeTrailingPathDelimiter(NormalizeServerPath(path));
        QStringList shares;
        int32_t error = 0;
        {
            // The opening lasts while the server's shares are listed, so IsAnyScanning stays true
            // and no waiting scan starts meanwhile.
            const TOpening opening(*this);
            CallAwayFromEvents([&error, &shares, name = ToLocalPath(server)] { error = ListServerShares(name, shares); });
        }
        if (error != 0) {
            ReportPathError(error, server, ShowsRootErrors());
            emit RootFailed(server, GetErrorText(error));
            return result;
        }
        if (shares.isEmpty()) {
            ReportPathMessage(QStringLiteral("The server offers no shares to scan"), server, ShowsRootErrors());
            emit RootFailed(server, QStringLiteral("no shares"));
            return result;
        }
        // Until the last share is open, the first ones' ends are not the run's.
        const TOpening opening(*this);
        for (const QString& share : shares)
            for (TRoot* root : ScanPath(server + QLatin1Char('/') + share, settings, postProcessing, title))
                result.push_back(root);
        return result;
    }
    // A path without "*" or "?" is one root.
    if (!path.contains(QLatin1Char('*')) && !path.contains(QLatin1Char('?'))) {
        if (!IsAllowed(path)) {
            ReportPathMessage(QStringLiteral("Restricted mode: only the folders named in KELVANE may be scanned"), path, true);
            emit RootFailed(path, QStringLiteral("not allowed"));
            return result;
        }
        TRoot* root = FindOrAdd(path);
        if (!title.isEmpty())
            root->ScanTitle = title;
        // A root already waiting is not queued a second time.
        const auto waiting = std::find_if(FWaiting.begin(), FWaiting.end(), [root](const auto& w) { return w.Root == root; });
        if (waiting != FWaiting.end()) {
            // Given again while waiting: one scan writes the outputs of both.
            if (postProcessing && waiting->PostProcessing)
                waiting->PostProcessing->More.push_back(*postProcessing);
            else if (postProcessing)
                waiting->PostProcessing = *postProcessing;
            result.push_back(root);
            return result;
        }
        // A root that already scans is not queued: Scan is called on it directly.
        if (!root->IsScanning() && ScanningCount() >= ConcurrentScans) {
            // The queue keeps its own copy of the settings and outputs, as only a pointer was
            // given.
            TWaitingScan scan{root, settings, {}};
            if (postProcessing)
                scan.PostProcessing = *postProcessing;
            FWaiting.push_back(std::move(scan));
            result.push_back(root);
            return result;
        }
        // A root whose path cannot be listed is removed and not returned.
        if (!root->Scan(settings, nullptr, postProcessing)) {
            Remove(root);
            return result;
        }
        result.push_back(root);
        return result;
    }
    // A wildcard in the last part: every matching folder is a root of its own.
    const QString pattern = ExcludeTrailingPathDelimiter(path);
    const QString folder = ExtractFilePath(AbsoluteFilePath(pattern));
    const std::string mask = ExtractFileName(pattern).toUpper().toStdString();
    // Only folders are listed, with link targets resolved.
    TDirectoryLister lister(TDirectoryLister::loFoldersOnly | TDirectoryLister::loResolveLinkTargets);
    if (const int32_t error = lister.Open(ToLocalPath(folder))) {
        ReportPathError(error, folder, ShowsRootErrors());
        emit RootFailed(folder, GetErrorText(error));
        return result;
    }
    QStringList matches;
    TFindRecord entry;
    while (lister.Next(entry))
        if (entry.IsDirectory() && WildcardMatch(mask, entry.Name))
            matches.append(folder + FromLocalPath(entry.Name));
    // Sorted so the roots are added in name order, whatever order the listing gave.
    matches.sort();
    for (const QString& match : matches)
        for (TRoot* root : ScanPath(match, settings, postProcessing, title))
            result.push_back(root);
    return result;
}

void TRoots::Remove(TRoot* root)
{
    const auto it = std::find_if(FRoots.begin(), FRoots.end(), [root](const auto& r) { return r.get() == root; });
    // A pointer that is not in the collection is ignored.
    if (it == FRoots.end())
        return;
    // Stopped, unqueued and no longer updated before views are told, so nothing starts on the root
    // while it leaves.
    root->Stop();
    std::erase_if(FWaiting, [root](const auto& w) { return w.Root == root; });
    root->SetAutomaticUpdates(false);
    emit RootAboutToBeRemoved(root);
    // The root leaves the vector first and is destroyed before RootRemoved is sent.
    std::unique_ptr<TRoot> doomed = std::move(*it);
    FRoots.erase(it);
    doomed.reset();
    emit RootRemoved();
}

void TRoots::RemoveNode(TFolderData* node, bool subtract)
{
    // A null node or a root folder (no parent) is never removed here.
    TFolderData* parent = node ? node->Parent : nullptr;
    // Totals of a branch still being listed are not final: subtracting them
    // would leave the ancestors wrong once the listing hands them on.
    if (!parent || (subtract ? node->IsInScan() : node->IsScanning()))
        return;
    const auto& siblings = parent->Children();
    if (std::find(siblings.begin(), siblings.end(), node) == siblings.end())
        return; // not in the tree (a file of the details list)
    InsertNewNodes(); // children still on their way go with their folder
    TRoot& root = *node->Root;
    root.KeptFiles.reset(); // may name this node
    TFolderData* drifted = nullptr;
    if (subtract && node->IsFolder() && !node->IsFilesItem()) {
        // The folder's directory entry goes too: one folder in the parent's
        // own files counters, and the space it took beside them.
        std::lock_guard lock(root.Lock);
        TSizeData branch = node->SizeData();
        // SubtractDelta returns a node whose totals went negative; the second call's result takes
        // precedence when both report one.
        branch.Add(TFolderTally::SubfolderCharge(root));
        drifted = parent->SubtractDelta(branch, false);
        if (TFolderData* higher = parent->SubtractDelta(TFolderTally::SubfolderEntry(root), true))
            drifted = higher;
        // The folder's files also leave the root's largest-files list.
        root.GetTopFiles().RemovePath(node->GetFullPath());
    }
    // Updates running inside the branch are forgotten before it is freed, so their ends are not
    // heard.
    root.ForgetBranchUpdates(node);
    emit NodeAboutToBeRemoved(node);
    // The node is taken between the two signals and freed only after NodeRemoved.
    std::unique_ptr<TFolderData> doomed = parent->TakeChild(node);
    emit NodeRemoved(parent);
    doomed.reset();
    if (subtract)
        emit CountersChanged(parent);
    // The drifted branch is listed again only after the tree and views have changed.
    if (drifted)
        root.RescanDrifted(drifted);
}

void TRoots::RemoveFileEntry(TFolderData* folder, const TFolderData& file)
{
    // Ignored for a null or rootless folder, an entry that is not a file, a non-folder, or a
    // folder inside a scan.
    if (!folder || !folder->Root || !file.IsFileItem() || !folder->IsFolder() || folder->IsInScan())
        return;
    TRoot& root = *folder->Root;
    const std::string path = folder->GetFullPathBytes() + file.Name;
    if (!root.TakeOut(path))
        return; // out already: its counters left once
    // Its share of the folder's statistics by extension, owner and age goes
    // too; the owner is the one thing the entry does not keep.
    TFindRecord record;
    std::optional<TFileAggregates> share;
    // The file's share of the statistics is rebuilt only when the folder keeps its own aggregates
    // and the file can still be stat'ed: the owner comes from the disk, date and size from the
    // entry. Otherwise only the sizes are subtracted.
    if (folder->OwnAggregates() && StatPath(path, record) == 0) {
        TListingAggregates listing(root.Settings.GroupExtensions, root.Settings.GroupUsers, root.CollectFileAges, root.ScanStartTime);
        listing.AddFile(file.Name, record.Uid, file.LastChangeDate, file.SizeData());
        share = listing.Finish();
    }
    TFolderData* drifted = nullptr;
    {
        std::lock_guard lock(root.Lock);
        drifted = folder->SubtractDelta(file.SizeData(), true);
        if (share)
            folder->EnsureOwnAggregates().SubtractAll(*share);
    }
    // The byte path is converted, as the largest-files list takes QString paths.
    root.GetTopFiles().RemovePath(FromLocalPath(path));
    emit CountersChanged(folder);
    if (drifted)
        root.RescanDrifted(drifted);
}

void TRoots::RenameNode(TFolderData* node, std::string name)
{
    // Root folders and unchanged names are left alone, and no signal is sent.
    if (!node || !node->Parent || node->Name == name)
        return;
    node->Name = std::move(name);
    emit NodeRenamed(node);
}

TFolderData* TRoots::FindFolder(const std::string& path) const
{
    // The first root in collection order that has a node wins.
    for (const auto& root : FRoots)
        if (TFolderData* found = root->FindFolder(path))
            return found;
    return nullptr;
}

TFolderData* TRoots::FindFolder(const QString& path) const
{
    return FindFolder(ToLocalPath(path));
}

std::string DirectoryPart(const std::string& path)
{
    // For example "/a/b" gives "/a", "/a" gives "/", and "a" gives an empty string.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool TRoots::RefreshPath(const std::string& path, bool recursive, bool create)
{
    bool done = true;
    // Walks from the last root down; the bound is tested again each time, so a collection that
    // shrank during a refresh is handled.
    for (size_t i = FRoots.size(); i-- > 0;) {
        if (i >= FRoots.size() || !FRoots[i]->AutomaticUpdates)
            continue;
        // One root's failure leaves the others to be updated.
        try {
            // Refresh comes first in the expression, so every root is refreshed even after an
            // earlier one was busy; any false keeps the result false.
            if (TFolderData* node = FRoots[i]->FindFolder(path, create, false))
                done = node->Refresh(recursive, 0, true) && done;
        } catch (const std::exception&) {
        }
    }
    return done;
}

void TRoots::DropPath(const std::string& path)
{
    // Converted once for all roots.
    const QString text = FromLocalPath(path);
    for (const auto& root : FRoots)
        if (root->AutomaticUpdates)
            root->GetTopFiles().RemovePath(text);
}

bool TRoots::HandleChange(TNotificationEvent event, const std::string& path1, const std::string& path2)
{
    switch (event) {
    case neFileChange:
    case neFileCreate:
        // A file event refreshes only its containing folder, not recursively.
        return RefreshPath(DirectoryPart(path1), false, false);
    case neFileDelete:
        DropPath(path1);
        return RefreshPath(DirectoryPart(path1), false, false);
    case neFileRename: {
        DropPath(path1);
        const bool first = RefreshPath(DirectoryPart(path1), false, false);
        // Both folders are refreshed whatever the first result was.
        return RefreshPath(DirectoryPart(path2), false, false) && first;
    }
    case neDriveRemove:
    case neMediaRemove:
        // A removed drive or medium only marks every root holding the path unavailable; the tree
        // is not refreshed.
        for (const auto& root : FRoots)
            if (root->FindFolder(path1))
                root->Available = false;
        return true;
    case neFolderCreate:
        // A new folder gets nodes made for it and is listed recursively.
        return RefreshPath(path1, true, true);
    case neFolderDelete:
        DropPath(path1);
        return RefreshPath(path1, false, false);
    case neFolderRename: {
        if (path1 == path2)
            return true;
        DropPath(path1);
        // Same parent: the node is renamed in place without listing, e.g. "/d/a" to "/d/b" gives
        // the name "b".
        if (DirectoryPart(path1) == DirectoryPart(path2)) {
            const std::string name = path2.substr(path2.find_last_of('/') + 1);
            for (const auto& root : FRoots) {
                const TFolderData* node = root->FindFolder(path1);
                const TFolderData* replaced = root->FindFolder(path2);
                // Every root is checked before any changes, so a busy node leaves all roots
                // untouched and the whole event is retried.
                if ((node && node->IsInScan()) || (replaced && replaced->IsInScan()))
                    return false; // once the listing has ended
            }
            for (const auto& root : FRoots) {
                // A folder renamed onto an empty one has replaced it.
                if (TFolderData* replaced = root->FindFolder(path2); replaced && replaced->Parent)
                    RemoveNode(replaced, true);
                if (TFolderData* node = root->FindFolder(path1); node && node->Parent)
                    RenameNode(node, name);
            }
            return true;
        }
        // Moved to another folder: the old path is refreshed, the new one made and listed
        // recursively.
        const bool first = RefreshPath(path1, false, false);
        return RefreshPath(path2, true, true) && first;
    }
    case neFolderUpdate:
        return RefreshPath(path1, false, false);
    default:
        // Other events need nothing and count as handled.
        return true;
    }
}

TChangeWatcher& TRoots::Watcher()
{
    // The watcher is made on the first request and kept.
    if (!FWatcher)
        FWatcher = std::make_unique<TChangeWatcher>(*this);
    return *FWatcher;
}

void TRoots::StartWatching(TRoot* root)
{
    Watcher().Follow(root);
}

void TRoots::StopWatching(TRoot* root)
{
    // Without a watcher there is nothing to unfollow, and none is made.
    if (FWatcher)
        FWatcher->Unfollow(root);
}

void TRoots::AppendChildren(TFolderData* parent, std::span<TFolderData* const> children)
{
    if (children.empty())
        return;
    // The new rows follow the existing ones: a parent with 3 children getting 2 more announces
    // rows 3 to 4.
    const int first = int(parent->Children().size());
    emit ChildrenAboutToBeInserted(parent, first, first + int(children.size()) - 1);
    for (TFolderData* child : children)
        parent->AppendChild(child);
    emit ChildrenInserted(parent);
}

TFolderData* TRoots::AppendChild(TFolderData* parent, std::unique_ptr<TFolderData> child)
{
    // Ownership passes to the parent through AppendChildren.
    TFolderData* added = child.release();
    AppendChildren(parent, std::span(&added, 1));
    return added;
}

std::vector<TFolderData*> TRoots::TakeChildren(TFolderData* folder)
{
    if (folder->Children().empty())
        return {};
    // Updates inside each child are forgotten before the children leave.
    for (TFolderData* child : folder->Children())
        child->Root->ForgetBranchUpdates(child);
    emit ChildrenAboutToBeRemoved(folder);
    std::vector<TFolderData*> taken = folder->TakeChildren();
    emit ChildrenRemoved(folder);
    return taken;
}

void TRoots::Clear()
{
    // Removed from the last root back, each through Remove.
    while (!FRoots.empty())
        Remove(FRoots.back().get());
}

bool TRoots::IsAnyScanning() const
{
    // An opening or a waiting scan counts as scanning even before any root has started.
    return FOpening > 0 || !FWaiting.empty() || std::any_of(FRoots.begin(), FRoots.end(), [](const auto& r) { return r->IsScanOpen(); });
}

void TRoots::AddNewNode(TFolderData* node, uint32_t generation)
{
    std::lock_guard lock(FNewNodesLock);
    // The generation goes with the node so a late node of a replaced tree can be told apart.
    FNewNodes.emplace_back(node, generation);
}

void TRoots::DiscardNewNodes(TRoot* root)
{
    // Nodes of the root are collected under the lock and deleted after it is released.
    std::vector<TFolderData*> doomed;
    {
        std::lock_guard lock(FNewNodesLock);
        std::erase_if(FNewNodes, [&](const auto& entry) {
            if (entry.first->Root != root)
                return false;
            doomed.push_back(entry.first);
            return true;
        });
    }
    for (TFolderData* node : doomed)
        delete node;
}

void TRoots::InsertNewNodes()
{
    std::vector<std::pair<TFolderData*, uint32_t>> nodes;
    {
        std::lock_guard lock(FNewNodesLock);
        // Swapping keeps the lock short; scan threads may add more meanwhile, for the next tick.
        nodes.swap(FNewNodes);
    }
    if (nodes.empty())
        return;
    // One bracket per run of siblings, in the order the nodes arrived (a
    // parent always arrives before its own children). No map of parents: the
    // last hand-over of a large scan holds thousands of them.
    size_t i = 0;
    while (i < nodes.size()) {
        auto [node, generation] = nodes[i];
        if (generation != node->Root->Generation.load()) {
            delete node; // from a scan whose tree was replaced meanwhile
            ++i;
            continue;
        }
        TFolderData* parent = node->Parent;
        // One vector reused for every run, so no allocation is needed per run.
        std::vector<TFolderData*>& run = FRun;
        run.clear();
        run.push_back(node);
        size_t end = i + 1;
        // A run ends at the first node with another parent or a stale generation; e.g. A and B
        // under P then C under Q give P one bracket for [A, B] and Q one for [C].
        for (; end < nodes.size() && nodes[end].first->Parent == parent && nodes[end].second == nodes[end].first->Root->Generation.load(); ++end)
            run.push_back(nodes[end].first);
        AppendChildren(parent, run);
        i = end;
    }
}

void TRoots::ReportScanErrors()
{
    // Only one error is reported per call, from the last root that has one; the others wait for
    // later ticks.
    for (auto it = FRoots.rbegin(); it != FRoots.rend(); ++it)
        if (TFolderData* folder = (*it)->TakeLastErrorFolder()) {
            ReportPathError(folder->Error, folder->GetFullPath(), ShowErrors);
            return;
        }
}

} // namespace kelvane
