/*
 * Switches the compression attribute of files and folders on btrfs and f2fs through
 * FS_IOC_GETFLAGS and FS_IOC_SETFLAGS, and on btrfs also rewrites a regular file's existing data
 * compressed through defragmentation calls. SetCompressionOf does the work on an open descriptor;
 * SetCompressionAt checks and opens a name below a folder descriptor first; the path-based and
 * record-based forms wrap it and update the caller's attribute bits. SetFolderCompression applies
 * the same change to a folder and its entries through QDir.
 */
#include "FileCompression.h"

#include "DirectoryLister.h"
#include "Paths.h"

#include <QDir>
#include <cstring>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kelvane {

namespace {

constexpr uint32_t BtrfsCompressZstd = 3;

// Has btrfs store the file's data compressed now, a range at a time, so
// that a stop request is heard between ranges of a big file.
bool CompressBtrfsData(int fd, int64_t size, const TCancelled& cancelled)
{
    // 64 MiB per call: a 150 MiB file takes three calls, starting at 0, 64 and 128 MiB, with the
    // stop check before each.
    constexpr uint64_t Range = 64 << 20;
    for (uint64_t start = 0; start < uint64_t(size); start += Range) {
        if (cancelled && cancelled())
            return false;
        btrfs_ioctl_defrag_range_args range;
        std::memset(&range, 0, sizeof range);
        range.start = start;
        range.len = Range;
        range.flags = BTRFS_DEFRAG_RANGE_COMPRESS | BTRFS_DEFRAG_RANGE_START_IO;
        range.compress_type = BtrfsCompressZstd;
        // The largest threshold, so extents are rewritten whatever their size.
        range.extent_thresh = uint32_t(-1);
        if (::ioctl(fd, BTRFS_IOC_DEFRAG_RANGE, &range) != 0)
            return false;
    }
    return true;
}

} // namespace

bool SetCompressionOf(int fd, bool uncompress, const TCancelled& cancelled)
{
    struct stat st;
    struct statfs fs;
    int flags = 0;
    // A failing call, or an entry that is neither a file nor a folder, ends with false before
    // anything is changed.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || ::fstatfs(fd, &fs) != 0
        || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    const bool btrfs = fs.f_type == BTRFS_SUPER_MAGIC;
    if (!btrfs && fs.f_type != F2FS_SUPER_MAGIC)
        return false;
    // Compressing sets FS_COMPR_FL and clears FS_NOCOMP_FL, which would otherwise keep the data
    // plain; decompressing clears only FS_COMPR_FL.
    const int wanted = uncompress ? (flags & ~FS_COMPR_FL) : ((flags | FS_COMPR_FL) & ~FS_NOCOMP_FL);
    if (wanted != flags && ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0)
        return false;
    // Decompressing only clears the attribute: data already stored
    // compressed is stored plain when it is next written. Writing it again
    // here could undo what another program writes meanwhile.
    if (uncompress || !btrfs || !S_ISREG(st.st_mode) || st.st_size == 0)
        return true;
    if (CompressBtrfsData(fd, st.st_size, cancelled))
        return true;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags); // stopped or refused: the attribute as it was
    return false;
}

bool SetCompressionAt(int dirFd, const char* name, bool uncompress, const TCancelled& cancelled)
{
    struct stat st;
    // Only files and folders: opening a device or a pipe may act on it.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK and O_NOCTTY keep the open from waiting
    // or taking a controlling terminal.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool ok = SetCompressionOf(fd, uncompress, cancelled);
    ::close(fd);
    return ok;
}

bool SetCompressionOfEntry(int dirFd, TFindRecord& entry, bool uncompress, const TCancelled& cancelled)
{
    // Name is a string_view, copied so that the calls get a zero-terminated string.
    const std::string name(entry.Name);
    if (!SetCompressionAt(dirFd, name.c_str(), uncompress, cancelled))
        return false;
    SetCompressedBit(entry.Attributes, !uncompress);
    struct stat st;
    // Compression changes the blocks in use, so the allocated size is read again; if that fstatat
    // fails, the old value stays.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        entry.AllocatedSize = int64_t(st.st_blocks) * 512;
    return true;
}

bool SetCompression(const QString& path, bool uncompress)
{
    return SetCompressionAt(AT_FDCWD, ToLocalPath(path).c_str(), uncompress);
}

void SetCompressedBit(uint32_t& attributes, bool compressed)
{
    if (compressed)
        attributes |= faCompressed;
    else
        attributes &= ~uint32_t(faCompressed);
}

bool SetCompressionAndAttribute(const QString& path, bool uncompress, uint32_t& attributes)
{
    if (!SetCompression(path, uncompress))
        return false;
    SetCompressedBit(attributes, !uncompress);
    return true;
}

bool SetFolderCompression(const QString& path, bool uncompress, bool recurse)
{
    if (!SetCompression(path, uncompress))
        return false;
    const QDir dir(path);
    // Hidden and system entries are included; symbolic links are skipped, so the walk never leaves
    // the folder through one.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            // Without recurse, subfolders are passed over entirely, their own attribute included.
            // The first failure, such as a device or pipe entry that SetCompressionAt refuses,
            // ends the walk with false and leaves earlier entries changed.
            if (recurse && !SetFolderCompression(entry.filePath(), uncompress, true))
                return false;
        } else if (!SetCompression(entry.filePath(), uncompress)) {
            return false;
        }
    }
    return true;
}

} // namespace kelvane
