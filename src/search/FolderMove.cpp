/*
 * Moves or copies found items below a target folder, either under a mirror of their own parent
 * path or directly under their names. PlaceInFolder opens or makes the target and then handles
 * each item in turn. A move first tries a rename that replaces nothing, using
 * RenameWithoutReplacing. Across file systems, or for any copy, a file goes through CopyAcross and
 * a folder through TTreeMove. Both copy first, sync the target folder, and only then remove an
 * original that has not changed. When a step fails after the copy was made, the copy is removed,
 * so only the original remains.
 */
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/Paths.h"
#include "search/FileCopy.h"
#include "search/FileOperations.h"
#include "search/FoundFileList.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {
namespace {

// Where below the target a folder's items go: /data/old becomes data/old and
// //server/share/x becomes _UNC_/server/share/x.
std::string MirroredFolder(const std::string& folder)
{
    // "///x" is not taken as a server path; it falls through and loses all its leading slashes.
    if (folder.starts_with("//") && !folder.starts_with("///"))
        return "_UNC_" + folder.substr(1);
    // The root "/" has nothing left, so its items go straight into the target folder.
    const size_t first = folder.find_first_not_of('/');
    return first == std::string::npos ? std::string() : folder.substr(first);
}

// Copies a folder's tree to another place. Each folder is made at the
// target, each entry copied and verified. For a move the originals of a
// folder go once the copies' folder is synced, and a source folder once it is
// empty; a copy leaves them.
class TTreeMove : public TReportingTreeWalk {
public:
    TTreeMove(int targetParent, bool keepOriginals, TFileOperationReport& report)
        : TReportingTreeWalk(report), FTargetParent(targetParent), FKeepOriginals(keepOriginals) {}

protected:
    bool EnterFolder(int, int, const TTreeEntry& folder) override
    {
        // The walk's top folder is made in the target parent; deeper folders go into the current
        // target folder.
        const int parent = FLevels.empty() ? FTargetParent : FTarget;
        // Once the target chain is lost, every later folder fails with ESTALE. A folder that
        // already exists is reported and is never reused or replaced.
        if (FLost || ::mkdirat(parent, folder.Name.c_str(), 0700) != 0) {
            AddFailure(FReport, CurrentPath(),
                       FLost ? ErrorText(ESTALE)
                             : errno == EEXIST ? QStringLiteral("already exists at the destination") : ErrorText(errno));
            return false;
        }
        ::fsync(parent);
        // O_NOFOLLOW refuses a symbolic link found where the new folder should be.
        const int fd = ::openat(parent, folder.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            AddFailure(FReport, CurrentPath(), ErrorText(errno));
            ::unlinkat(parent, folder.Name.c_str(), AT_REMOVEDIR);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // Only one target descriptor is held at a time; LeaveFolder finds the parent again through
        // ClimbToParent.
        if (!FLevels.empty())
            ::close(FTarget);
        FTarget = fd;
        // Device and inode are recorded so that climbing back can confirm it reached this same
        // folder.
        FLevels.push_back({uint64_t(st.st_dev), uint64_t(st.st_ino), {}});
        return true;
    }

    bool Entry(int folderFd, const TTreeEntry& entry) override
    {
        QString reason;
        if (FLost || !CopyEntry(folderFd, FTarget, entry, FBuffer, reason)) {
            AddFailure(FReport, PathOf(entry.Name), FLost ? ErrorText(ESTALE) : reason);
            return false;
        }
        // The original stays until FinishFolder has synced the target folder.
        FLevels.back().Copied.push_back(entry);
        return true;
    }

    bool FinishFolder(int folderFd, const TTreeEntry&) override
    {
        std::vector<TTreeEntry> copied = std::move(FLevels.back().Copied);
        // Without a durable target folder the copies cannot be relied on, so each one is removed
        // and reported, and every original stays.
        if (::fsync(FTarget) != 0) {
            const QString reason = ErrorText(errno);
            for (const TTreeEntry& entry : copied) {
                AddFailure(FReport, PathOf(entry.Name), reason);
                ::unlinkat(FTarget, entry.Name.c_str(), 0);
            }
            return false;
        }
        if (FKeepOriginals)
            return true;
        bool all = true;
        for (const TTreeEntry& entry : copied) {
            // An original that changed since the walk saw it, or cannot be removed, keeps its
            // place; its copy is removed so that no second version remains.
            if (!Unchanged(folderFd, entry) || ::unlinkat(folderFd, entry.Name.c_str(), 0) != 0) {
                AddFailure(FReport, PathOf(entry.Name), QStringLiteral("changed while it was moved; the original stays"));
                ::unlinkat(FTarget, entry.Name.c_str(), 0);
                all = false;
            } else if (S_ISREG(entry.Mode)) {
                FReport.FreedBytes += entry.Size;
            }
        }
        return all;
    }

    bool LeaveFolder(int parentFd, const TTreeEntry& folder, bool complete) override
    {
        // Attributes are applied after all content is written, so the 0700 mode and any times
        // changed by those writes are replaced by the source folder's values.
        CopyFolderAttributes(folder, parentFd, FTarget);
        ::fsync(FTarget);
        FLevels.pop_back();
        if (FLevels.empty()) {
            ::close(FTarget);
            FTarget = -1;
        } else {
            // If the parent cannot be found again with the recorded identity, FLost makes every
            // later folder and entry of this walk fail with ESTALE.
            FTarget = ClimbToParent(FTarget, FLevels.back().Device, FLevels.back().Inode);
            FLost = FLost || FTarget < 0;
        }
        // A move removes the source folder through RemoveFolder, which receives whether the whole
        // level succeeded; a copy just passes that on.
        return FKeepOriginals ? complete : RemoveFolder(parentFd, folder, complete);
    }

private:
    struct TLevel {
        uint64_t Device;
        uint64_t Inode;
        std::vector<TTreeEntry> Copied; // waiting for their folder to be synced
    };

    int FTargetParent;
    const bool FKeepOriginals;
    // -1 while no target folder is open, before the walk and after the top level is left.
    int FTarget = -1;
    bool FLost = false;
    std::vector<TLevel> FLevels;
    TContentBuffer FBuffer;
};

// Copies one file or link elsewhere: copied, verified and synced with its
// folder; for a move the original goes after that.
bool CopyAcross(TFoundPlace& place, int targetFolder, bool keepOriginal, QString& reason)
{
    TContentBuffer buffer;
    if (!CopyEntry(place.ParentFd, targetFolder, place.Entry, buffer, reason))
        return false;
    // The target folder is synced so the copy's entry is durable before the original is touched.
    if (::fsync(targetFolder) != 0) {
        reason = ErrorText(errno);
    } else if (keepOriginal) {
        return true;
    } else if (!Unchanged(place.ParentFd, place.Entry)) {
        reason = QStringLiteral("changed while it was moved; the original stays");
    } else if (::unlinkat(place.ParentFd, place.Entry.Name.c_str(), 0) != 0) {
        reason = ErrorText(errno);
    } else {
        return true;
    }
    ::unlinkat(targetFolder, place.Entry.Name.c_str(), 0);
    return false;
}

// A rename that replaces nothing, where the file system cannot promise that
// itself: a link for files, a look first for folders.
int RenameWithoutReplacing(int fromFolder, const std::string& name, int toFolder)
{
    // Where the file system cannot do RENAME_NOREPLACE, the call fails with EINVAL and the
    // fallbacks below are used.
    if (::renameat2(fromFolder, name.c_str(), toFolder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return -1;
    struct stat st;
    if (::fstatat(fromFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        // linkat fails with EEXIST when the name is taken, so nothing is replaced; the original
        // name is removed only after the link exists.
        if (::linkat(fromFolder, name.c_str(), toFolder, name.c_str(), 0) != 0)
            return -1;
        return ::unlinkat(fromFolder, name.c_str(), 0);
    }
    // A folder has no link fallback, so an existing name of any kind is refused before the plain
    // rename.
    if (::fstatat(toFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    errno = EINVAL;
    return ::renameat(fromFolder, name.c_str(), toFolder, name.c_str());
}

enum class EPlacement { Mirrored, Flat };
enum class ETransfer { Move, Copy };

// Takes each item below the target: mirrored under its own path, or flat
// under its name.
TFileOperationReport PlaceInFolder(const std::vector<TFoundFile>& items, const QString& target, EPlacement placement,
                                   ETransfer transfer)
{
    const bool keep = transfer == ETransfer::Copy;
    TFileOperationReport report;
    const std::vector<TFoundFile> list = FoundFileList(items);
    if (list.empty())
        return report;
    // A trailing delimiter is removed, except on the root "/", which would otherwise become empty.
    const QString targetPath = target == QLatin1String("/") ? target : ExcludeTrailingPathDelimiter(target);
    const std::string targetLocal = ToLocalPath(targetPath);
    // A relative target gets no descriptor and every item fails with the second reason below.
    const int targetFd = targetLocal.starts_with('/') ? OpenOrMakeFolders(AT_FDCWD, targetLocal, true) : -1;
    if (targetFd < 0) {
        const QString reason = targetLocal.starts_with('/') ? QStringLiteral("the target folder %1 cannot be made: %2")
                                                                  .arg(targetPath, ErrorText(errno))
                                                            : QStringLiteral("the target is not an absolute path");
        // Every item is reported with the same reason, and nothing is moved.
        for (const TFoundFile& item : list)
            AddFailure(report, item.Path, reason);
        return report;
    }
    ForEachFoundPlace(list, report, [&](size_t i, TFoundPlace& place) {
        const TFoundFile& item = list[i];
        // Placing /data into the target /data/backup would put a folder inside itself, so the item
        // is refused.
        if (item.IsFolder && (SamePath(item.Path, targetPath) || IsPathInside(item.Path, targetPath))) {
            AddFailure(report, item.Path, QStringLiteral("the target folder lies inside it"));
            return;
        }
        // Mirrored: for /data/old/a.log this is <target>/data/old. Flat: the empty path, meaning
        // the target folder itself.
        const int folder = OpenOrMakeFolders(
            targetFd, placement == EPlacement::Mirrored ? MirroredFolder(place.ParentPath) : std::string(), false);
        if (folder < 0) {
            AddFailure(report, item.Path, ErrorText(errno));
            return;
        }
        const std::string& name = place.Entry.Name;
        const int64_t bytes = place.ContentBytes();
        // A copy always copies; a move renames where it can and copies
        // across file systems.
        const int renamed = keep ? -1 : RenameWithoutReplacing(place.ParentFd, name, folder);
        // A copy never tries a rename and takes EXDEV, which routes it to the copy branches. For a
        // move, errno is read before any other call can change it.
        const int error = keep ? EXDEV : errno;
        if (renamed == 0) {
            ::fsync(folder);
            ::fsync(place.ParentFd);
            report.FreedBytes += bytes;
            ++report.Done;
        } else if (error == EEXIST || error == ENOTEMPTY
                   || (keep && ::faccessat(folder, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)) {
            AddFailure(report, item.Path, QStringLiteral("already exists at the destination"));
        } else if (error != EXDEV) {
            AddFailure(report, item.Path, ErrorText(error));
        } else if (item.IsFolder) {
            // The walk reports its own failures; Done counts the folder only when the whole tree
            // succeeded.
            TTreeMove move(folder, keep, report);
            if (move.Walk(place.ParentFd, place.ParentPath, name))
                ++report.Done;
        } else if (QString reason; CopyAcross(place, folder, keep, reason)) {
            // A copy leaves the original, so it frees nothing.
            report.FreedBytes += keep ? 0 : bytes;
            ++report.Done;
        } else {
            AddFailure(report, item.Path, reason);
        }
        ::close(folder);
    });
    ::close(targetFd);
    return report;
}

} // namespace

TFileOperationReport MoveToFolder(const std::vector<TFoundFile>& items, const QString& target)
{
    return PlaceInFolder(items, target, EPlacement::Mirrored, ETransfer::Move);
}

TFileOperationReport MoveIntoFolder(const std::vector<TFoundFile>& items, const QString& target)
{
    return PlaceInFolder(items, target, EPlacement::Flat, ETransfer::Move);
}

TFileOperationReport CopyIntoFolder(const std::vector<TFoundFile>& items, const QString& target)
{
    return PlaceInFolder(items, target, EPlacement::Flat, ETransfer::Copy);
}

} // namespace kelvane
