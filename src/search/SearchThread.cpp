/*
 * Walks folder branches in parallel for a search. Each TSearchThread work item pops frames from
 * its own stack, lists the folder with TDirectoryLister, tests each file in FileEntry and hands
 * the records to TSearchShared under its lock. Subfolders become new work items while the pool's
 * queue is short, and are stacked locally otherwise. Each TSearchFolder counts its own listing
 * plus its unfinished subfolders in Pending. ListingEnded drops that count and, at zero, folds the
 * folder's size, newest date and old-folder records into its parent, then climbs on.
 */
#include "search/SearchThread.h"

#include "lib/Dispatcher.h"
#include "lib/WildcardMatcher.h"
#include "lib/WorkerThreadPool.h"
#include "lib/platform/DocumentProperties.h"
#include "lib/platform/MountTable.h"
#include "lib/platform/OwnerNames.h"
#include "search/CacheFolders.h"
#include "search/DuplicateFileList.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace kelvane {

namespace {

// Below this depth a folder's subfolders are opened below their parent's
// open descriptor; deeper ones by their path, so that a branch thousands of
// levels deep never holds thousands of descriptors.
constexpr int SharedDescriptorDepth = 64;

std::shared_ptr<const int> ShareDescriptor(int fd)
{
    // A duplicate with close-on-exec outlives the lister's own descriptor, and the last frame
    // holding it closes it. On failure the empty pointer makes the subfolders open by path.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return {};
    return std::shared_ptr<const int>(new int(copy), [](const int* p) {
        ::close(*p);
        delete p;
    });
}

// A link or mount point that leads back to a folder above it.
bool LeadsIntoOwnBranch(const TSearchFolder& folder, uint64_t device, uint64_t inode)
{
    // Checks every ancestor up to the search path, comparing the device and inode each one
    // recorded.
    for (const TSearchFolder* p = folder.Parent.get(); p; p = p->Parent.get())
        if (p->Entry.Device == device && p->Entry.Inode == inode)
            return true;
    return false;
}

bool IsHotfixFolderName(std::string_view name)
{
    return WildcardMatch("$NTUNINSTALL*$", name);
}

int64_t MillisecondsNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TSearchFolder::TSearchFolder(std::shared_ptr<TSearchFolder> parent, std::string path, const TFindRecord& entry)
    : Parent(std::move(parent))
    , Path(std::move(path))
    , Entry(entry)
    , Depth(Parent ? Parent->Depth + 1 : 0)
{
    // Name() derives the name from Path, so the entry's own name is not kept.
    Entry.Name = {};
}

TSearchFolder::~TSearchFolder()
{
    // Ancestors that only this folder kept alive go one by one: freeing them
    // recursively would overflow the stack on a deep branch.
    std::shared_ptr<TSearchFolder> next = std::move(Parent);
    // A count of one means this folder holds the last reference. A parent still shared by a
    // sibling or a frame stops the loop and is freed by that holder.
    while (next && next.use_count() == 1) {
        // The grandparent is detached first, so the parent's own destructor finds Parent empty and
        // does nothing more.
        std::shared_ptr<TSearchFolder> up = std::move(next->Parent);
        next.reset();
        next = std::move(up);
    }
}

std::string_view TSearchFolder::Name() const
{
    std::string_view path(Path);
    // The trailing slash is dropped except for "/" itself: "/home/user/" gives "user", while "/"
    // gives an empty name.
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void TSearchShared::AddResult(std::unique_ptr<TFileData> record)
{
    std::lock_guard lock(FResultsLock);
    FResults.push_back(std::move(record));
}

void TSearchShared::AddResults(std::vector<std::unique_ptr<TFileData>>& records)
{
    if (records.empty())
        return;
    std::lock_guard lock(FResultsLock);
    for (auto& record : records)
        FResults.push_back(std::move(record));
    records.clear();
}

std::vector<std::unique_ptr<TFileData>> TSearchShared::TakeResults()
{
    std::lock_guard lock(FResultsLock);
    return std::exchange(FResults, {});
}

bool TSearchShared::AddWorkItem(TWorkItemRef item)
{
    std::lock_guard lock(PoolLock);
    if (!Pool || Stopped)
        return false;
    Pool->AddWorkItem(std::move(item));
    return true;
}

bool TSearchShared::WantsWorkItems()
{
    std::lock_guard lock(PoolLock);
    return Pool && !Stopped && Pool->Queued() < Pool->ThreadLimit();
}

void TSearchShared::ShowStatus(const std::string& folder)
{
    const int64_t now = MillisecondsNow();
    int64_t last = FLastStatusMs.load(std::memory_order_relaxed);
    // The compare-exchange lets one thread win each 2-second window. With last at 1000 and now at
    // 3500, two threads both pass the time test, but only the first exchange succeeds.
    if (now - last < 2000 || !FLastStatusMs.compare_exchange_strong(last, now))
        return;
    if (Dispatcher && OnStatus)
        Dispatcher->Post([onStatus = OnStatus, text = FromLocalPath(folder)] { onStatus(text); });
}

TSearchThread::TSearchThread(std::shared_ptr<TSearchShared> shared, std::shared_ptr<TSearchFolder> folder,
                             std::shared_ptr<const int> parentFd, bool inTemporaryFolder, int cacheType)
    : F(std::move(shared))
    , FStart{std::move(folder), std::move(parentFd), inTemporaryFolder, cacheType}
{
}

std::shared_ptr<TSearchFolder> TSearchThread::SearchPathFolder(const std::string& path)
{
    TFindRecord entry;
    if (StatPath(path, entry, true) != 0 || !entry.IsDirectory())
        return {};
    return std::make_shared<TSearchFolder>(nullptr, path.ends_with('/') ? path : path + '/', entry);
}

void TSearchThread::Execute()
{
    std::vector<TFrame> stack{FStart};
    // Cleared so this work item keeps no folder or descriptor alive once its frames are stacked.
    FStart = {};
    while (!stack.empty()) {
        TFrame frame = std::move(stack.back());
        stack.pop_back();
        // Their ListingEnded never runs, so their ancestors never end either.
        if (IsCancelled() || F->Stopped)
            continue; // the folders are freed; nothing more is reported
        SearchFolder(frame, stack);
    }
}

void TSearchThread::SearchFolder(const TFrame& frame, std::vector<TFrame>& stack)
{
    const TSearchCriteria& c = F->Criteria;
    TSearchFolder& folder = *frame.Folder;
    // Without the duplicates exclude setting, an excluded folder is still walked: its sizes count
    // and its files feed the duplicates, but they are listed nowhere.
    if (folder.Excluded && c.DuplicatesUseExcludeFilter) {
        ListingEnded(frame.Folder); // skipped with everything below it
        return;
    }
    F->ShowStatus(folder.Path);

    TFrame below{nullptr, nullptr, frame.InTemporaryFolder, frame.CacheType};
    // A folder named like a temporary pattern makes its whole branch
    // temporary; a mount point is a drive, never temporary itself.
    const std::string_view name = folder.Name();
    if (!below.InTemporaryFolder && c.Temp && !name.empty() && !(folder.Entry.Attributes & faReparsePoint)
        && c.TempPatterns.Matches(name))
        below.InTemporaryFolder = true;
    // Only a branch without a positive cache type from above is tested; the first match sets the
    // type for everything below it.
    if (c.Internet && below.CacheType <= 0) {
        // The trailing slash is left off except for "/", so "/a/b/" is tested as "/a/b".
        const std::string_view path(folder.Path.data(), folder.Path.size() > 1 ? folder.Path.size() - 1 : folder.Path.size());
        if (const TCacheType type = CacheFolderType(path, c.CacheHome); type != ctNone)
            below.CacheType = type;
    }

    TDirectoryLister lister(c.FollowReparsePoints ? TDirectoryLister::loResolveLinkTargets : TDirectoryLister::loNone);
    const int32_t error = frame.ParentFd ? lister.OpenAt(*frame.ParentFd, name) : lister.Open(folder.Path);
    bool list = error == 0;
    // Only reparse points below a search path get these checks; a search path is listed even when
    // it is a link.
    if (list && folder.Parent && (folder.Entry.Attributes & faReparsePoint)) {
        struct statfs fs;
        if (LeadsIntoOwnBranch(folder, lister.Self().Device, lister.Self().Inode))
            list = false;
        else if (::fstatfs(lister.Fd(), &fs) == 0 && TMountTable::IsPseudoFileSystemType(long(fs.f_type)))
            list = false; // /proc, /sys and the like below a search path
    }
    // A folder that cannot be listed still ends, so its parent's count falls.
    if (!list) {
        ListingEnded(frame.Folder);
        return;
    }
    // Records the device and inode of what was actually opened, which LeadsIntoOwnBranch compares
    // for the folders below.
    if (folder.Parent == nullptr || (folder.Entry.Attributes & faReparsePoint)) {
        folder.Entry.Device = lister.Self().Device;
        folder.Entry.Inode = lister.Self().Inode;
    }

    int duplicateFolder = -1;
    int64_t total = 0;
    uint32_t newest = 0;
    std::vector<std::unique_ptr<TFileData>> found;
    std::vector<TFrame> subfolders;
    TFindRecord entry;
    while (lister.Next(entry)) {
        // Breaking keeps the partial totals, which are still handed up, and the folder still ends.
        if (IsCancelled() || F->Stopped)
            break;
        if (!entry.IsDirectory()) {
            FileEntry(frame.Folder, below, entry, lister.Fd(), duplicateFolder, total, newest, found);
            continue;
        }
        std::string path;
        path.reserve(folder.Path.size() + entry.Name.size() + 1);
        path.append(folder.Path).append(entry.Name).append(1, '/');
        // A hotfix's uninstall folder is listed whole, not entered.
        if (c.Temp && IsHotfixFolderName(entry.Name) && c.TempPatterns.Matches(entry.Name)) {
            // An excluded one is dropped altogether; otherwise its single record takes its content
            // size.
            if (!folder.Excluded && !c.IsExcludedName(entry.Name)) {
                auto record = TFileData::FromFindRecord(entry, folder.Path, -1, TSearchList::Temporary, mrHotfixFolder);
                record->Size = FolderContentSize(path, c.BiggestUseCompressedSize);
                found.push_back(std::move(record));
            }
            continue;
        }
        if (entry.IsReparsePoint() && !c.FollowReparsePoints)
            continue;
        auto child = std::make_shared<TSearchFolder>(frame.Folder, std::move(path), entry);
        child->Excluded = c.IsExcludedFolder(child->Path);
        // Counted before the child can be queued or stacked, so the child's end always finds this
        // folder's count raised.
        folder.Pending.fetch_add(1, std::memory_order_relaxed);
        subfolders.push_back({std::move(child), nullptr, below.InTemporaryFolder, below.CacheType});
    }
    // Folders at depth 0 to 63 share their descriptor; from depth 64 on, subfolders open by path.
    if (!subfolders.empty() && folder.Depth < SharedDescriptorDepth) {
        // Symbolic links are opened by path: opening below a folder never follows them.
        const std::shared_ptr<const int> fd = ShareDescriptor(lister.Fd());
        for (TFrame& sub : subfolders)
            if ((sub.Folder->Entry.Mode & S_IFMT) != S_IFLNK)
                sub.ParentFd = fd;
    }
    lister.Close();

    {
        // Subfolders ending in other threads add to these same fields under this lock.
        std::lock_guard lock(folder.Lock);
        folder.TotalSize += total;
        folder.NewestHigh = std::max(folder.NewestHigh, newest);
    }
    F->AddResults(found);
    // Subfolders go to new work items while the queue is short, so that every
    // worker finds work; the rest are walked here, first subfolder first.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
        if (F->WantsWorkItems()
            && F->AddWorkItem(std::make_shared<TSearchThread>(F, it->Folder, it->ParentFd, it->InTemporaryFolder, it->CacheType)))
            continue;
        // Stacked in reverse: with A, B and C and no room in the pool, C, B and A are pushed, and
        // A pops first.
        stack.push_back(std::move(*it));
    }
    // Drops the own-listing count only after all subfolders are counted, so the folder cannot end
    // early.
    ListingEnded(frame.Folder);
}

void TSearchThread::FileEntry(const std::shared_ptr<TSearchFolder>& owner, const TFrame& here, const TFindRecord& entry,
                              int listerFd, int& duplicateFolder, int64_t& total, uint32_t& newest,
                              std::vector<std::unique_ptr<TFileData>>& found)
{
    const TSearchCriteria& c = F->Criteria;
    const TSearchFolder& folder = *owner;
    int64_t size = entry.Size;
    // Duplicates take regular files of at least the minimum apparent size, before any switch to
    // the allocated size.
    if (c.Duplicates && (entry.Mode & S_IFMT) == S_IFREG && size >= c.DuplicatesMinSize
        && !(c.DuplicatesUseExcludeFilter && c.IsExcludedName(entry.Name))) {
        if (duplicateFolder < 0)
            duplicateFolder = F->Duplicates->AddFolder(FromLocalPath(folder.Path));
        F->Duplicates->AddCandidate(duplicateFolder, QByteArray(entry.Name.data(), qsizetype(entry.Name.size())),
                                    entry.LastWriteNs, size, entry.Device, entry.Inode);
    }
    // Compressed or sparse files count by allocated size, both in the totals and for the biggest
    // list.
    if (c.BiggestUseCompressedSize && (entry.Attributes & (faCompressed | faSparse)))
        size = entry.AllocatedSize;
    total += size;

    uint8_t flags = 0;
    TFindRecord record = entry;
    if (c.Oldest) {
        TFileTime date = 0;
        switch (c.DateToCheck) {
        case TFileSearchOptions::dtLastAccess:
            date = entry.LastAccessTime;
            break;
        case TFileSearchOptions::dtLastChange:
            date = entry.LastWriteTime;
            break;
        case TFileSearchOptions::dtCreation:
            date = entry.CreationTime;
            break;
        case TFileSearchOptions::dtLastSave:
            // The date the document itself keeps; it is also shown as its last change.
            date = GetDocumentLastSaved(FromLocalPath(folder.Path + std::string(entry.Name)));
            if (date != 0)
                record.LastWriteTime = date;
            break;
        }
        // Only the high 32 bits of the date are tracked, and a zero date never marks a file old.
        newest = std::max(newest, FileTimeHigh(date));
        // Bit 1 is the oldest list. In folders-only mode old files are not listed, only counted
        // toward the folder's newest date.
        if (FileTimeHigh(date) != 0 && FileTimeHigh(date) < c.OldCutoffHigh && !c.OldestFoldersOnly)
            flags |= 2;
    }
    if (entry.LastWriteTime > c.RecentChangeCutoff)
        return; // changed too recently for any list; counted above all the same
    if (c.Biggest && size >= c.BiggestMinSize)
        flags |= 1;
    const bool excluded = folder.Excluded || c.IsExcludedName(entry.Name);
    bool cookies = false;
    // A cookie store file goes to the internet list with its store type, and the cache flag below
    // then skips it.
    if (c.Internet && c.IncludeCookies) {
        if (const TCacheType type = CookieStoreType(folder.Path, entry.Name); type != ctNone) {
            cookies = true;
            if (!excluded)
                found.push_back(TFileData::FromFindRecord(record, folder.Path, type, TSearchList::Internet, mrNone));
        }
    }
    uint8_t reason = mrNone;
    if (c.Temp) {
        if (here.InTemporaryFolder)
            reason = mrParentFolder;
        else
            reason = TemporaryReason(entry, listerFd);
        if (reason != mrNone)
            flags |= 4;
    }
    if (here.CacheType > 0 && !cookies)
        flags |= 8;
    if (flags == 0 || excluded)
        return;
    // Bit n adds a record to list n, so flags 5 gives records for lists 0 and 2; only the
    // temporary record carries the reason.
    for (int list = 0; list < 4; ++list)
        if (flags & (1 << list))
            found.push_back(TFileData::FromFindRecord(record, folder.Path, here.CacheType, TSearchList(list),
                                                      list == int(TSearchList::Temporary) ? reason : uint8_t(mrNone)));
}

uint8_t TSearchThread::TemporaryReason(const TFindRecord& entry, int listerFd) const
{
    const TSearchCriteria& c = F->Criteria;
    // The first test that holds gives the reason, in this order: attribute, missing account,
    // broken link, then name pattern.
    if (entry.Attributes & c.TempAttributeMask)
        return mrTemporaryAttribute;
    if (c.TempInvalidAccounts && !TSID2Username::Instance().HasAccount(entry.Uid))
        return mrMissingAccount;
    if (c.TempObsoleteLinks && (entry.Mode & S_IFMT) == S_IFLNK) {
        const std::string name(entry.Name);
        struct stat target;
        // The link is followed relative to the open folder. Only a missing target, a non-folder in
        // its path or a link loop make it invalid; other errors, such as no permission, do not.
        if (::fstatat(listerFd, name.c_str(), &target, 0) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))
            return mrInvalidLink;
    }
    if (c.TempPatterns.Matches(entry.Name))
        return mrNamePattern;
    return mrNone;
}

void TSearchThread::ListingEnded(std::shared_ptr<TSearchFolder> folder)
{
    const TSearchCriteria& c = F->Criteria;
    // fetch_sub returns the count before the drop. A result of 1 means this was the last pending
    // part, so the folder ends and the loop moves on to its parent.
    for (std::shared_ptr<TSearchFolder> node = std::move(folder); node->Pending.fetch_sub(1, std::memory_order_acq_rel) == 1;) {
        const std::shared_ptr<TSearchFolder> parent = node->Parent;
        std::vector<std::unique_ptr<TFileData>> below;
        int64_t total = 0;
        uint32_t newest = 0;
        {
            std::lock_guard lock(node->Lock);
            // The old folders handed up are taken here; they are either replaced by this folder's
            // own record or released as results.
            below.swap(node->OldFolders);
            total = node->TotalSize;
            newest = node->NewestHigh;
        }
        // An old folder stands for the old folders below it; the search
        // path itself is never one.
        std::unique_ptr<TFileData> old;
        // Old only when the newest date is known and before the cutoff; an excluded folder
        // releases its old subfolders instead.
        if (c.Oldest && c.OldestFoldersOnly && parent && !node->Excluded && newest != 0 && newest < c.OldCutoffHigh) {
            TFindRecord entry = node->Entry;
            entry.Name = node->Name();
            old = TFileData::FromFindRecord(entry, parent->Path, -1, TSearchList::Oldest, mrNone);
            old->Size = total;
            // The high 32 bits are put back, with the low bits zero.
            const TFileTime date = TFileTime(newest) << 32;
            if (c.DateToCheck == TFileSearchOptions::dtLastAccess)
                old->LastAccessTime = date;
            else
                old->LastWriteTime = date;
        } else {
            F->AddResults(below);
        }
        // A search path hands nothing up; its old subfolders were just released as results.
        if (!parent)
            return;
        {
            std::lock_guard lock(parent->Lock);
            parent->TotalSize += total;
            parent->NewestHigh = std::max(parent->NewestHigh, newest);
            if (old)
                parent->OldFolders.push_back(std::move(old));
        }
        node = parent;
    }
}

} // namespace kelvane
