/*
 * Walks a folder tree depth-first with an explicit stack of levels. Each level holds the folder's
 * own entry, its listed children and the index of the next child to visit. Descend opens a folder
 * relative to its parent's descriptor, checks it against the listed entry and pushes its level.
 * Walk pops a level when its children run out and climbs back with ClimbToParent. Between steps
 * only the current folder's descriptor is open, besides the caller's. Failures go to FolderFailed
 * and clear a level's Complete flag, which LeaveFolder then receives.
 */
#include "search/FolderTreeWalk.h"

#include "lib/platform/DirectoryLister.h"
#include "lib/platform/ErrorCodes.h"
#include "search/WriteTime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {
namespace {

// Nanoseconds in one tick of a find record's write time; EntryFromRecord scales ticks by this to
// get the nanoseconds TTreeEntry holds.
constexpr int64_t FileTimeStepNs = 100;

TTreeEntry EntryFromRecord(const TFindRecord& record)
{
    // Both values are cast to signed first, so a time before the Unix epoch gives negative ticks
    // instead of wrapping around.
    const int64_t ticks = int64_t(record.LastWriteTime) - int64_t(FileTimeUnixEpoch);
    return TTreeEntry{std::string(record.Name), record.Mode, record.Size, ticks * FileTimeStepNs, record.Device,
                      record.Inode};
}

} // namespace

std::string ChildPath(const std::string& folder, const std::string& name)
{
    // Adds a "/" only when folder lacks one: "/a" and "b" give "/a/b", "/" and "b" give "/b", and
    // an empty folder also gives "/b".
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

bool StatEntry(int folderFd, const std::string& name, TTreeEntry& entry)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW describes a link itself, so a link to a folder has no directory mode and
    // is never descended into.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry = TTreeEntry{name, st.st_mode, st.st_size, WriteTimeOf(st), st.st_dev, st.st_ino};
    return true;
}

int ClimbToParent(int fd, uint64_t device, uint64_t inode)
{
    const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    struct stat st;
    // A folder moved elsewhere has a different "..", so its device and inode no longer match the
    // expected parent's.
    if (parent >= 0 && ::fstat(parent, &st) == 0 && uint64_t(st.st_dev) == device && uint64_t(st.st_ino) == inode)
        return parent;
    if (parent >= 0)
        ::close(parent);
    errno = ESTALE; // the folder was moved away meanwhile
    return -1;
}

std::string TFolderTreeWalk::CurrentPath() const
{
    // The stack's first level is the walked folder itself, so at that level this yields
    // parentPath/name.
    std::string path = FParentPath;
    for (const TLevel& level : FStack)
        path = ChildPath(path, level.Self.Name);
    return path;
}

std::string TFolderTreeWalk::PathOf(const std::string& name) const
{
    return ChildPath(CurrentPath(), name);
}

// Opens and lists the folder, pushes its level and returns its descriptor.
int TFolderTreeWalk::Descend(int parentFd, const TTreeEntry& folder)
{
    TDirectoryLister lister;
    if (lister.OpenAt(parentFd, folder.Name) != 0) {
        FolderFailed(PathOf(folder.Name), ErrnoOfErrorCode(lister.Error()));
        return -1;
    }
    // The folder listed in the parent must be the one opened.
    if (lister.Self().Device != folder.Device || lister.Self().Inode != folder.Inode) {
        FolderFailed(PathOf(folder.Name), ESTALE);
        return -1;
    }
    TLevel level{folder, {}, 0, true};
    TFindRecord record;
    while (lister.Next(record))
        level.Children.push_back(EntryFromRecord(record));
    // A listing error keeps the entries read so far; the folder is still walked but counts as
    // incomplete.
    if (lister.Error() != 0) {
        FolderFailed(PathOf(folder.Name), ErrnoOfErrorCode(lister.Error()));
        level.Complete = false;
    }
    const int fd = ::fcntl(lister.Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        FolderFailed(PathOf(folder.Name), errno);
        return -1;
    }
    // Pushed before EnterFolder, so CurrentPath already names this folder inside that call.
    FStack.push_back(std::move(level));
    if (!EnterFolder(parentFd, fd, folder)) {
        FStack.pop_back();
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TFolderTreeWalk::Walk(int parentFd, const std::string& parentPath, const std::string& name)
{
    FParentPath = parentPath;
    // With the stack empty, PathOf(name) gives the walked folder's own path for the messages
    // below.
    FStack.clear();
    TTreeEntry root;
    if (!StatEntry(parentFd, name, root)) {
        FolderFailed(PathOf(name), errno);
        return false;
    }
    if (!S_ISDIR(root.Mode)) {
        FolderFailed(PathOf(name), ENOTDIR);
        return false;
    }
    // Children on any other device are treated as mount points.
    FDevice = root.Device;
    int fd = Descend(parentFd, root);
    if (fd < 0)
        return false;
    bool handled = false;
    while (!FStack.empty()) {
        TLevel& level = FStack.back();
        if (level.Next < level.Children.size()) {
            // Copied because Descend pushes onto FStack, which can reallocate it and leave the
            // level reference dangling; the loop fetches back() afresh after continue.
            const TTreeEntry child = level.Children[level.Next++];
            if (!S_ISDIR(child.Mode)) {
                if (!Entry(fd, child))
                    level.Complete = false;
            } else if (child.Device != FDevice) {
                FolderFailed(PathOf(child.Name), 0);
                level.Complete = false;
            } else if (const int sub = Descend(fd, child); sub >= 0) {
                ::close(fd);
                fd = sub;
            } else {
                level.Complete = false;
            }
            continue;
        }
        const bool finished = FinishFolder(fd, level.Self);
        TLevel done = std::move(FStack.back());
        FStack.pop_back();
        if (FStack.empty()) {
            ::close(fd);
            // At the root, LeaveFolder gets the caller's parentFd, and its result is the walk's
            // result.
            handled = LeaveFolder(parentFd, done.Self, done.Complete && finished);
            break;
        }
        fd = ClimbToParent(fd, FStack.back().Self.Device, FStack.back().Self.Inode);
        if (fd < 0) {
            // CurrentPath now names the parent that could not be reached; the remaining levels get
            // no LeaveFolder call.
            FolderFailed(CurrentPath(), errno);
            FStack.clear();
            return false;
        }
        // A failed LeaveFolder marks the parent incomplete, so a failure propagates upward to the
        // root.
        if (!LeaveFolder(fd, done.Self, done.Complete && finished))
            FStack.back().Complete = false;
    }
    return handled;
}

} // namespace kelvane
