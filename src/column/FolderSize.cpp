/*
 * Sums the sizes of all files below a folder in an iterative depth-first walk that stays on the
 * starting device and skips links. A stack of frames holds each folder on the current path with
 * its contents and the index of the next subfolder. Contents come from the shared cache when the
 * stamp matches, or from a listing; whole listings of folders not changed recently are stored.
 * Frames deeper than MaxOpenFolders give up their descriptors, and Reopen rebuilds them with
 * openat, checking device and inode. The walk stops at MaxEntries or on cancel and then reports
 * its partial totals as incomplete.
 */
#include "FolderSize.h"

#include "FileSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace pelmark {
namespace {

// O_NOFOLLOW keeps a link from being opened as a folder, and O_DIRECTORY makes opening anything
// but a folder fail.
constexpr int FolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One folder on the walk's path: its contents and the next subfolder to visit.
struct TFrame {
    // -1 while the frame's descriptor is closed to bound the number open.
    int Fd = -1;
    std::string Name;
    std::string Path;
    std::shared_ptr<const TFolderContents> Contents;
    // Index into Contents->Subfolders of the next folder to visit.
    std::size_t Next = 0;
};

class TFolderWalk {
public:
    TFolderWalk(TFolderContentsCache& cache, const TWalkLimits& limits, const std::atomic<bool>* cancel)
        : FCache(cache)
        , FLimits(limits)
        , FCancel(cancel)
    {
    }

    ~TFolderWalk()
    {
        for (TFrame& frame : FStack)
            CloseFrame(frame);
    }

    TFolderSize Run(const std::string& path)
    {
        TFolderSize result;
        const int fd = ::open(path.c_str(), FolderOpenFlags);
        if (fd < 0)
            return result;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return result;
        }
        // The starting folder's device bounds the walk, and its file system's block size is used
        // as the cluster for every file below it.
        FDevice = st.st_dev;
        FCluster = ClusterSize(fd);
        // Enter closes fd when it fails, so nothing is closed here and Readable stays false.
        if (!Enter(fd, std::string(), path, st))
            return result;
        result.Readable = true;
        while (!FStack.empty() && !Stopped()) {
            TFrame& top = FStack.back();
            if (top.Next == top.Contents->Subfolders.size()) {
                CloseFrame(top);
                FStack.pop_back();
                continue;
            }
            // name refers into the shared contents, not into the frame, so it stays valid when
            // Enter grows FStack.
            const std::string& name = top.Contents->Subfolders[top.Next++];
            // A closed frame is opened again before its subfolder is opened from it; when that
            // fails the walk ends, and Complete is false because frames remain.
            if (top.Fd < 0 && !Reopen(FStack.size() - 1))
                break;
            VisitSubfolder(FStack.back(), name);
        }
        result.Bytes = FBytes;
        result.Allocated = FAllocated;
        // Complete only when every frame was popped without the limit or cancel being reached.
        result.Complete = FStack.empty() && !Stopped();
        return result;
    }

private:
    bool Stopped() const
    {
        // FEntries counts each listed entry and each folder taken from the cache, so cached trees
        // count against MaxEntries too.
        return FEntries > FLimits.MaxEntries || (FCancel && FCancel->load(std::memory_order_relaxed));
    }

    static void CloseFrame(TFrame& frame)
    {
        if (frame.Fd >= 0)
            ::close(frame.Fd);
        frame.Fd = -1;
    }

    void VisitSubfolder(const TFrame& parent, const std::string& name)
    {
        // Opened relative to the parent's descriptor, which Run has made sure is open.
        const int fd = ::openat(parent.Fd, name.c_str(), FolderOpenFlags);
        if (fd < 0)
            return; // unreadable folders contribute nothing
        struct stat st {};
        // A folder that is a mount point belongs to another volume.
        if (::fstat(fd, &st) != 0 || st.st_dev != FDevice) {
            ::close(fd);
            return;
        }
        // The joined path is the cache key; a parent ending in "/", such as the root, gets no
        // second slash.
        Enter(fd, name, parent.Path + (parent.Path.ends_with('/') ? "" : "/") + name, st);
    }

    // Takes the folder's contents from the cache or lists it, and pushes it.
    bool Enter(int fd, const std::string& name, const std::string& path, const struct stat& st)
    {
        TFolderStamp stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, FCluster};
        // A cache hit counts as one entry, however many the folder holds.
        std::shared_ptr<const TFolderContents> contents = FCache.Find(path, stamp);
        if (contents) {
            ++FEntries;
        } else {
            bool whole = false;
            contents = List(fd, stamp, whole);
            if (!contents) {
                ::close(fd);
                return false;
            }
            // A listing cut short, or of a folder changed within RecentChange, is used for this
            // walk but not stored.
            if (whole && !IsRecent(stamp))
                FCache.Store(path, contents);
        }
        FBytes += contents->FileBytes;
        FAllocated += contents->FileAllocated;
        // The frame takes ownership of fd; CloseFrame or the destructor closes it.
        FStack.push_back(TFrame{fd, name, path, std::move(contents), 0});
        // Below the first MaxOpenFolders levels only the folder being listed stays open.
        const std::size_t depth = FStack.size() - 1;
        // With MaxOpenFolders at 32, pushing depth 33 closes frame 32, so frames 0 to 31 and the
        // newest frame stay open.
        if (depth > FLimits.MaxOpenFolders)
            CloseFrame(FStack[depth - 1]);
        return true;
    }

    bool IsRecent(const TFolderStamp& stamp) const
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Age is measured from the status change time: a folder changed 1.5 s ago is under the
        // default 2 s and counts as recent.
        const auto age = std::chrono::seconds(now.tv_sec - stamp.Changed.tv_sec)
            + std::chrono::nanoseconds(now.tv_nsec - stamp.Changed.tv_nsec);
        return age < FLimits.RecentChange;
    }

    // whole: the listing reached the folder's end (it was not stopped).
    std::shared_ptr<TFolderContents> List(int fd, const TFolderStamp& stamp, bool& whole)
    {
        // fdopendir takes over the descriptor and closedir closes it, so a duplicate is listed and
        // fd stays open for the frame.
        const int listFd = ::dup(fd);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return nullptr;
        }
        auto contents = std::make_shared<TFolderContents>();
        contents->Stamp = stamp;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            // Skips "." and "..".
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // Stopped is checked only every 256 entries, while FEntries still counts every one.
            if ((++FEntries & 255) == 0 && Stopped())
                break;
            if (entry->d_type == DT_DIR) {
                contents->Subfolders.emplace_back(name);
                continue;
            }
            // Links are skipped by their entry type; entries of unknown type fall through to
            // statx, which sorts them.
            if (entry->d_type == DT_LNK)
                continue;
            struct statx st {};
            // Status is taken relative to the folder's descriptor without following links; entries
            // it fails for are left out.
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_BLOCKS, &st) != 0)
                continue;
            if (S_ISLNK(st.stx_mode))
                continue;
            if (S_ISDIR(st.stx_mode)) {
                contents->Subfolders.emplace_back(name);
                continue;
            }
            const TFileSizes sizes = FileSizes(st, FCluster);
            contents->FileBytes += sizes.Bytes;
            contents->FileAllocated += sizes.Allocated;
        }
        // A listing that ends while the walk is stopped is not whole, so it is never cached.
        whole = !Stopped();
        ::closedir(dir);
        return contents;
    }

    // Opens the folder at depth again from its nearest open ancestor, making
    // sure every step leads to the folder that was listed there.
    bool Reopen(std::size_t depth)
    {
        std::size_t open = depth;
        // Walks up from the target to the nearest frame that still has a descriptor.
        while (FStack[open].Fd < 0)
            --open;
        for (std::size_t i = open + 1; i <= depth; ++i) {
            const int fd = ::openat(FStack[i - 1].Fd, FStack[i].Name.c_str(), FolderOpenFlags);
            // Each intermediate descriptor is closed once the next level is open, leaving only the
            // original open ancestor and the target open.
            if (i - 1 > open)
                CloseFrame(FStack[i - 1]);
            struct stat st {};
            // A folder whose device or inode differs from the one listed there was renamed or
            // replaced, so the walk ends instead of counting another tree.
            if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != FStack[i].Contents->Stamp.Device
                || st.st_ino != FStack[i].Contents->Stamp.Inode) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            FStack[i].Fd = fd;
        }
        return true;
    }

    TFolderContentsCache& FCache;
    // Held by reference: the limits must outlive the walk, as they do within FolderSize.
    const TWalkLimits& FLimits;
    const std::atomic<bool>* FCancel;
    std::vector<TFrame> FStack;
    dev_t FDevice = 0;
    std::int64_t FCluster = 512;
    std::int64_t FBytes = 0;
    std::int64_t FAllocated = 0;
    std::uint64_t FEntries = 0;
};

} // namespace

TFolderSize FolderSize(const std::string& path, TFolderContentsCache& cache, const TWalkLimits& limits,
    const std::atomic<bool>* cancel)
{
    // The walk is a temporary, and its destructor closes every descriptor still open when it
    // stopped early.
    return TFolderWalk(cache, limits, cancel).Run(path);
}

} // namespace pelmark
