/*
 * Turns a statx record into byte and on-disk sizes, finds the block size of a folder's file system
 * and tells whether a path is on a virtual file system.
 */
#include "FileSize.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>

namespace pelmark {
namespace {

std::int64_t RoundUp(std::int64_t size, std::int64_t cluster)
{
    // With 1000 bytes and a 4096 cluster, (999 / 4096 + 1) * 4096 gives 4096; zero and negative
    // sizes are returned unchanged.
    return size > 0 ? ((size - 1) / cluster + 1) * cluster : size;
}

} // namespace

TFileSizes FileSizes(const struct statx& entry, std::int64_t clusterSize)
{
    const auto bytes = std::int64_t(entry.stx_size);
    // stx_blocks counts 512-byte units regardless of the file system's block size.
    const auto inUse = std::int64_t(entry.stx_blocks) * 512;
    // The compressed flag counts only when the file system reports the attribute (mask) and the
    // file has it set.
    const bool compressed = (entry.stx_attributes_mask & entry.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
    const bool sparse = inUse < bytes;
    return {bytes, RoundUp(sparse || compressed ? inUse : bytes, clusterSize)};
}

std::int64_t ClusterSize(int folderFd)
{
    struct statfs fs {};
    // A failed call or a non-positive block size gives 512.
    if (::fstatfs(folderFd, &fs) != 0 || fs.f_bsize <= 0)
        return 512;
    return std::int64_t(fs.f_bsize);
}

bool IsPseudoFileSystem(const std::string& path)
{
    static constexpr std::array<unsigned long, 10> Pseudo{PROC_SUPER_MAGIC, SYSFS_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC,
        AUTOFS_SUPER_MAGIC};
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0
        && std::find(Pseudo.begin(), Pseudo.end(), static_cast<unsigned long>(fs.f_type)) != Pseudo.end();
}

} // namespace pelmark
