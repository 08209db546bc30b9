/*
 * Compares folder stamps and keeps folder contents in two maps, newer and older, under one lock.
 * Find promotes a hit from the older map to the newer. Each time the newer map reaches its half of
 * the capacity, it replaces the older map, and the previous older entries are dropped.
 */
#include "FolderContents.h"

#include <utility>

namespace pelmark {

bool TFolderStamp::operator==(const TFolderStamp& o) const
{
    // The cluster size is part of the stamp, so contents summed with a different cluster size are
    // never reused.
    return Device == o.Device && Inode == o.Inode && Modified.tv_sec == o.Modified.tv_sec
        && Modified.tv_nsec == o.Modified.tv_nsec && Changed.tv_sec == o.Changed.tv_sec
        && Changed.tv_nsec == o.Changed.tv_nsec && ClusterSize == o.ClusterSize;
}

// The half is at least 1: a capacity of 0 or 1 still gives a cache that keeps one folder per half.
TFolderContentsCache::TFolderContentsCache(std::size_t capacity)
    : FHalf(capacity / 2 > 0 ? capacity / 2 : 1)
{
}

std::shared_ptr<const TFolderContents> TFolderContentsCache::Find(const std::string& path, const TFolderStamp& stamp)
{
    std::lock_guard lock(FLock);
    // A newer entry with another stamp returns nothing but stays, to be replaced by the next
    // Store.
    if (auto it = FNewer.find(path); it != FNewer.end())
        return it->second->Stamp == stamp ? it->second : nullptr;
    auto it = FOlder.find(path);
    if (it == FOlder.end() || !(it->second->Stamp == stamp))
        return nullptr;
    // Still in use: it moves to the newer half.
    std::shared_ptr<const TFolderContents> contents = std::move(it->second);
    FOlder.erase(it);
    // With a capacity of 4 the half is 2: promoting into a newer map of 2 makes those 2 the older
    // map, dropping the old older entries, and the promoted folder starts a fresh newer map.
    if (FNewer.size() >= FHalf)
        FOlder = std::exchange(FNewer, {});
    FNewer.emplace(path, contents);
    return contents;
}

void TFolderContentsCache::Store(const std::string& path, std::shared_ptr<const TFolderContents> contents)
{
    std::lock_guard lock(FLock);
    // Erasing from the older map first keeps a path from ever being in both maps.
    FOlder.erase(path);
    // Replacing a path already in a full newer map does not rotate, since the size does not grow.
    if (FNewer.size() >= FHalf && !FNewer.contains(path))
        FOlder = std::exchange(FNewer, {});
    FNewer[path] = std::move(contents);
}

std::size_t TFolderContentsCache::Count()
{
    std::lock_guard lock(FLock);
    return FNewer.size() + FOlder.size();
}

} // namespace pelmark
