#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmark {

// What identifies one state of a folder: a folder whose entries are added,
// removed or renamed gets a new modification time.
struct TFolderStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    timespec Modified{};
    timespec Changed{};
    std::int64_t ClusterSize = 0;
    bool operator==(const TFolderStamp& o) const;
};

// What a folder holds directly, as read once: the sums of its files and the
// names of its subfolders.
struct TFolderContents {
    TFolderStamp Stamp;
    std::int64_t FileBytes = 0;
    std::int64_t FileAllocated = 0;
    std::vector<std::string> Subfolders;
};

// The contents of folders already read, by path, valid while the folder's
// stamp is unchanged, so a folder seen before costs one status call instead
// of a listing. Shared by the workers. Holds at most about Capacity folders:
// when the newer half fills up, the older half is dropped.
class TFolderContentsCache {
public:
    explicit TFolderContentsCache(std::size_t capacity = 200000);

    std::shared_ptr<const TFolderContents> Find(const std::string& path, const TFolderStamp& stamp);
    void Store(const std::string& path, std::shared_ptr<const TFolderContents> contents);
    std::size_t Count();

private:
    using TMap = std::unordered_map<std::string, std::shared_ptr<const TFolderContents>>;
    std::mutex FLock;
    const std::size_t FHalf;
    TMap FNewer;
    TMap FOlder;
};

} // namespace pelmark
