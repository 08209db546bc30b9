#include "ScanJob.h"

#include "FolderTally.h"
#include "FolderData.h"
#include "KeptFiles.h"
#include "Root.h"
#include "Roots.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/FileCompression.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/MountTable.h"
#include "lib/platform/Paths.h"

#include <QDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/statfs.h>

namespace kelvane {
namespace {

// A link or mount point that leads back to a folder of its own branch
// would be listed again and again.
bool LeadsIntoOwnBranch(const TFolderData* folder, uint64_t device, uint64_t inode)
{
    for (const TFolderData* p = folder->Parent; p; p = p->Parent)
        if (p->Device() == device && p->Inode == inode)
            return true;
    return false;
}

// Where a symbolic link points, as an absolute clean path; a mount point
// gives its source.
QString LinkTarget(const std::string& path)
{
    const QString link = ExcludeTrailingPathDelimiter(FromLocalPath(path));
    QString target = GetReparseTarget(link);
    if (!target.isEmpty() && !target.startsWith(QLatin1Char('/')) && !target.startsWith(QLatin1String("//")))
        target = ExtractFilePath(link) + target;
    return QDir::cleanPath(target);
}

} // namespace

TScanJob::TScanJob(TFolderData* folder, int compressionAction, bool isRescan, std::string path, int parentFd,
                   std::shared_ptr<TKeptFiles> kept)
    : Folder(folder)
    , Root(folder->Root)
    , IsRescan(isRescan)
    , CompressionAction(compressionAction)
    , Generation(folder->Root->Generation.load())
    , Path(std::move(path))
    , FParentFd(parentFd)
    , FKept(std::move(kept))
{
    folder->SetScanning(true);
    if (isRescan) {
        OldTotals = folder->SizeData();
        folder->ResetCounters();
    }
}

TScanJob::~TScanJob()
{
    if (FParentFd >= 0)
        ::close(FParentFd);
}

void TScanJob::Execute()
{
    if (IsJobTop(Folder)) {
        std::lock_guard lock(Root->Lock);
        Folder->PendingListings = 1; // folders found below count their own from the start
    }
    ScanFolder(Path.empty() ? Folder->GetFullPathBytes() : Path, Folder, FParentFd);
    if (IsRescan && !IsCancelled()) {
        // Taken now: a refresh that changes the branch after this moment
        // moves the ancestors by itself. The root applies it on the
        // user-interface thread.
        std::lock_guard lock(Root->Lock);
        OldTotals.Subtract(Folder->SizeData());
    }
}

bool TScanJob::IsJobTop(const TFolderData* node) const
{
    return node == Root->ScanTop || (IsRescan && node == Folder);
}

void TScanJob::ScanFolder(const std::string& path, TFolderData* folder, int parentFd)
{
    TRoot& root = *Root;
    const TScanSettings& settings = root.Settings;
    bool merge = true;

    bool list = true;
    if (folder->Attributes & faReparsePoint) {
        folder->SetFlag(TFolderData::fdLink, true);
        if (!settings.FollowReparsePoints && folder->Parent && !folder->Parent->IsLink())
            list = false;
        else if (folder->Parent && IsPathInside(root.Path, LinkTarget(path)))
            list = false; // counted already where it points to
    }

    TDirectoryLister lister(settings.FollowReparsePoints ? TDirectoryLister::loResolveLinkTargets : TDirectoryLister::loNone);
    TKeptFiles::TListing kept;
    if (list) {
        // A plain subfolder's device and inode came with its parent's listing.
        TFindRecord known;
        known.Device = folder->Device();
        known.Inode = folder->Inode;
        const TFindRecord* self = folder->Parent && !(folder->Attributes & faReparsePoint) ? &known : nullptr;
        const int32_t error = parentFd >= 0 ? lister.OpenAt(parentFd, folder->Name, self) : lister.Open(path, self);
        const bool mayLoop = (folder->Attributes & faReparsePoint) || folder->IsBelowReparsePoint();
        if (error == 0 && folder->Parent && mayLoop && LeadsIntoOwnBranch(folder, lister.Self().Device, lister.Self().Inode)) {
            list = false;
        } else if (error == 0 && folder->Parent && (folder->Attributes & faReparsePoint)) {
            struct statfs fs;
            if (::fstatfs(lister.Fd(), &fs) == 0 && TMountTable::IsPseudoFileSystemType(long(fs.f_type)))
                list = false; // /proc, /sys and the like below the root
        }
        if (list && error != 0) {
            folder->Error = error;
            root.LastErrorFolder.store(folder);
            merge = false;
            list = false;
        }
        if (list) {
            folder->SetDevice(lister.Self().Device);
            folder->Inode = lister.Self().Inode;
            if (FKept && !folder->Parent)
                kept.SetOwnEntry(folder, lister.Self());
        }
    }

    TFolderTally tally(root, (folder->Parent && (folder->Attributes & (faCompressed | faSparse))) ? cfCompressed : cfUncompressed);

    if (list) {
        TFindRecord entry;
        while (lister.Next(entry)) {
            if (folder->IsAbortRequested() || IsCancelled())
                break;
            if (entry.IsDirectory()) {
                if (!root.ExcludePatterns.IsEmpty() && root.ExcludePatterns.Matches(entry.Name)) {
                    if (FKept)
                        kept.Add(TKeptFiles::ekExcludedFolder, entry);
                    continue;
                }
                tally.AddSubfolder();
                auto* child = new TFolderData(folder, false, std::string(entry.Name), &root);
                child->PendingListings.store(1, std::memory_order_relaxed);
                folder->PendingListings.fetch_add(1, std::memory_order_relaxed);
                // A subfolder's own compression is changed here, before
                // the window may show its node.
                if (CompressionAction != caNone)
                    ApplyCompression(lister.Fd(), entry);
                child->Attributes = entry.Attributes;
                child->CreationDate = entry.CreationTime;
                child->SetDevice(entry.Device);
                child->Inode = entry.Inode;
                if ((folder->Attributes & faReparsePoint) || folder->IsBelowReparsePoint())
                    child->MarkBelowReparsePoint();
                child->SetScanning(true);
                if (FKept)
                    kept.SetOwnEntry(child, entry);
                root.Roots.AddNewNode(child, Generation);
                if (IsCancelled())
                    continue;
                // Subfolders go to the queue while it is short, so that every
                // worker the pool may start finds work, and are listed in
                // place (depth first, on warm metadata, without a job) when
                // enough wait.
                std::string childPath;
                childPath.reserve(path.size() + entry.Name.size() + 1);
                childPath.append(path).append(entry.Name).append(1, '/');
                // Symbolic links are opened by path: opening below a folder never follows them.
                const bool symlink = (entry.Mode & S_IFMT) == S_IFLNK;
                if (!IsRescan && root.WantsJobs()) {
                    // The queue is short, so few descriptors wait with it.
                    const int parentFd = symlink ? -1 : ::fcntl(lister.Fd(), F_DUPFD_CLOEXEC, 0);
                    root.QueueJob(child, false, 0, std::move(childPath), parentFd, FKept);
                    continue;
                }
                ScanFolder(childPath, child, symlink ? -1 : lister.Fd());
                continue;
            }
            if (CompressionAction != caNone)
                ApplyCompression(lister.Fd(), entry);
            const bool counted = tally.AddFile(entry, path, true);
            if (FKept)
                kept.Add(counted ? TKeptFiles::ekFile : TKeptFiles::ekExcludedFile, entry);
        }
        if (lister.Error() != 0 && folder->Error == 0) {
            // A listing that broke off (the folder was deleted meanwhile, or
            // the volume went away) counts no files, like one that never
            // began; subfolders found so far stay and pass their totals up.
            folder->Error = lister.Error();
            root.LastErrorFolder.store(folder);
            tally.DropFiles();
        }
    }

    if (IsCancelled())
        merge = false;
    if (FKept)
        FKept->Take(folder, std::move(kept));
    std::lock_guard lock(root.Lock);
    // Counters of a disk stay far inside the 64-bit range.
    if (merge && tally.MoveInto(*folder) && TFolderTally::WantsFilesItem(*folder)) {
        auto* item = new TFolderData(folder, true, std::string(), &root);
        root.Roots.AddNewNode(item, Generation);
    }
    Release(folder, merge);
}

void TScanJob::ApplyCompression(int folderFd, TFindRecord& entry) const
{
    SetCompressionOfEntry(folderFd, entry, CompressionAction == caUncompress,
                          [this] { return IsCancelled() || Folder->IsAbortRequested(); });
}

void TScanJob::Release(TFolderData* folder, bool passUp)
{
    // A folder hands its totals to its parent once, when its listing and
    // every branch below it have ended: totals climb one level at a time,
    // never all the way to the root, so a deep tree costs no more per folder
    // than a flat one. Until then the folder counts as scanning.
    for (TFolderData* node = folder; node->PendingListings.fetch_sub(1, std::memory_order_acq_rel) == 1;) {
        TFolderData* parent = node->Parent;
        // The top of a branch update stays marked until the root has moved
        // its ancestors by the difference.
        if (!(IsRescan && node == Folder))
            node->SetScanning(false);
        if (IsJobTop(node)) {
            if (parent && passUp && !IsRescan)
                parent->AddChildTotals(node, !parent->IsScanning());
            return;
        }
        if (!parent)
            return;
        if (passUp)
            parent->AddChildTotals(node, false);
        passUp = true; // a folder that could not be listed still passes on what its branches found
        node = parent;
    }
}

} // namespace kelvane
