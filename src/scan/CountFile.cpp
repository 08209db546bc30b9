/*
 * Decides whether one directory entry counts as a file of the root and, if it does, fills target
 * with its size, its allocated bytes rounded up to the cluster, the slack, its CD sectors and a
 * file count of one. Folders, excluded names, names outside the include patterns, entries without
 * the archive bit when only those count, and files created before the threshold all yield false.
 * The root's excluded and seen tallies grow only when countSeen is set.
 */
#include "CountFile.h"

#include "Root.h"
#include "lib/platform/DirectoryLister.h"

namespace kelvane {

bool CountFile(TRoot& root, const TFindRecord& entry, TSizeData& target, bool countSeen)
{
    if (entry.Attributes & faDirectory)
        return false;
    if (!root.ExcludePatterns.IsEmpty() && root.ExcludePatterns.Matches(entry.Name)) {
        if (countSeen) // only scans count
            root.ExcludedObjects.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (countSeen)
        root.FilesSeen.fetch_add(1, std::memory_order_relaxed);
    if (!root.IncludePatterns.MatchesAll() && !root.IncludePatterns.Matches(entry.Name))
        return false;
    // Files rejected from here on return a cleared target; those rejected above leave target as it
    // was.
    target.Clear();
    if (root.ArchiveBitFilesOnly && !(entry.Attributes & faArchive))
        return false;
    if (root.CreatedPastDaysOnly > 0 && FileTimeHigh(entry.CreationTime) < FileTimeHigh(root.CreationThreshold))
        return false;

    const int64_t size = entry.Size;
    target.Size = size;
    const int64_t cluster = root.BytesPerCluster > 0 ? root.BytesPerCluster : 512;
    int64_t stored = size;
    if (root.UserDefinedClusterSize == 0 && (entry.Attributes & (faCompressed | faSparse))) {
        target.Compression |= cfCompressed;
        // the blocks in use, which statx already gave us
        stored = entry.AllocatedSize >= 0 ? entry.AllocatedSize : size;
    } else {
        target.Compression |= cfUncompressed;
    }
    const int64_t remainder = stored % cluster;
    // For example, with a 4096-byte cluster a file storing 10000 bytes has remainder 1808, so
    // Allocated is 12288 and Wasted is 2288.
    target.Allocated = remainder ? stored + (cluster - remainder) : stored;
    if (remainder)
        target.Wasted = cluster - remainder;
    // This counts 2048-byte sectors, rounded up: 5000 bytes take 3.
    target.CDRom = size / 2048 + (size % 2048 != 0);
    target.Files = 1;
    if (root.Settings.RegardHardLinks && entry.LinkCount > 1) {
        // Each hard link carries an equal share, so a file with several links is not counted in
        // full once per link.
        target.Size /= entry.LinkCount;
        target.Allocated /= entry.LinkCount;
        target.Wasted /= entry.LinkCount;
    }
    return true;
}

} // namespace kelvane
