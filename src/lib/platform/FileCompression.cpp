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
#include <vector>

namespace kelvane {

namespace {

constexpr uint32_t BtrfsCompressZstd = 3;

// Rewrites the file's data in place, so that btrfs stores it again by the
// file's current attributes. The same bytes go back where they were: a
// rewrite cut short leaves the content as it was. The times stay.
bool RewriteInPlace(int fd, const struct stat& before)
{
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(fd, buffer.data() + done, size_t(got - done), offset + done);
            if (put <= 0)
                return false;
            done += put;
        }
        offset += got;
    }
    if (::fsync(fd) != 0)
        return false;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
    return offset == before.st_size;
}

bool CompressBtrfsData(int fd)
{
    btrfs_ioctl_defrag_range_args range;
    std::memset(&range, 0, sizeof range);
    range.len = uint64_t(-1);
    range.flags = BTRFS_DEFRAG_RANGE_COMPRESS | BTRFS_DEFRAG_RANGE_START_IO;
    range.compress_type = BtrfsCompressZstd;
    range.extent_thresh = uint32_t(-1);
    return ::ioctl(fd, BTRFS_IOC_DEFRAG_RANGE, &range) == 0;
}

} // namespace

bool SetCompressionOf(int fd, bool uncompress)
{
    struct stat st;
    struct statfs fs;
    int flags = 0;
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    const bool btrfs = fs.f_type == BTRFS_SUPER_MAGIC;
    if (!btrfs && fs.f_type != F2FS_SUPER_MAGIC)
        return false;
    const int wanted = uncompress ? (flags & ~FS_COMPR_FL) : ((flags | FS_COMPR_FL) & ~FS_NOCOMP_FL);
    if (wanted != flags && ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0)
        return false;
    if (!btrfs || !S_ISREG(st.st_mode) || st.st_size == 0)
        return true;
    if (!uncompress)
        return CompressBtrfsData(fd);
    // While the data is written again the file refuses compression, even
    // where the volume is mounted to compress everything; afterwards it
    // follows the volume again.
    const int plain = wanted | FS_NOCOMP_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &plain) != 0)
        return false;
    const bool rewritten = RewriteInPlace(fd, st);
    ::ioctl(fd, FS_IOC_SETFLAGS, &wanted);
    return rewritten;
}

bool SetCompressionAt(int dirFd, const char* name, bool uncompress)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
        return false;
    // Writing the data again needs a descriptor open for writing.
    const int mode = S_ISREG(st.st_mode) && uncompress ? O_RDWR : O_RDONLY;
    const int fd = ::openat(dirFd, name, mode | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool ok = SetCompressionOf(fd, uncompress);
    ::close(fd);
    return ok;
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
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (recurse && !SetFolderCompression(entry.filePath(), uncompress, true))
                return false;
        } else if (!SetCompression(entry.filePath(), uncompress)) {
            return false;
        }
    }
    return true;
}

} // namespace kelvane
