#include "FileSize.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace pelmark {
namespace {

std::int64_t RoundUp(std::int64_t size, std::int64_t cluster)
{
    return size > 0 ? ((size - 1) / cluster + 1) * cluster : size;
}

} // namespace

TFileSizes FileSizes(const struct statx& entry, std::int64_t clusterSize)
{
    const auto bytes = std::int64_t(entry.stx_size);
    const auto inUse = std::int64_t(entry.stx_blocks) * 512;
    const bool compressed = (entry.stx_attributes_mask & entry.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
    const bool sparse = inUse < bytes;
    return {bytes, RoundUp(sparse || compressed ? inUse : bytes, clusterSize)};
}

std::int64_t ClusterSize(int folderFd)
{
    struct statfs fs {};
    if (::fstatfs(folderFd, &fs) != 0 || fs.f_bsize <= 0)
        return 512;
    return std::int64_t(fs.f_bsize);
}

bool IsPseudoFileSystem(const std::string& path)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace pelmark
