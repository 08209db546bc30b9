#pragma once
#include <cstdint>
#include <string>

struct statx;

namespace pelmark {

// A file's size twice: the sum of its bytes and the space it takes on disk,
// rounded up to whole clusters. Both are -1 when the file cannot be read.
struct TFileSizes {
    std::int64_t Bytes = -1;
    std::int64_t Allocated = -1;
};

// Cluster used for a single file's own row: the size of a sector.
constexpr std::int64_t SingleFileCluster = 512;

// Only sparse and compressed files take a different amount of space than
// their size; for them the blocks in use count.
TFileSizes FileSizes(const struct statx& entry, std::int64_t clusterSize);

// The block size of the file system holding the open folder, or 512 when it
// cannot be told.
std::int64_t ClusterSize(int folderFd);

// Virtual file systems (proc, sysfs, cgroup, ...) whose sizes mean nothing.
bool IsPseudoFileSystem(const std::string& path);

} // namespace pelmark
