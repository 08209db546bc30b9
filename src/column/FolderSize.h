#pragma once
#include "FolderContents.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace pelmark {

// The total of a folder: every file below it, links and mount points left
// out. Readable is false when the folder itself cannot be listed; Complete
// is false when the walk stopped at its bound (the totals are then a lower
// bound) or was cancelled.
struct TFolderSize {
    std::int64_t Bytes = 0;
    std::int64_t Allocated = 0;
    bool Readable = false;
    bool Complete = false;
};

struct TWalkLimits {
    // Entries listed (or folders taken from the cache) before a walk stops,
    // so a huge tree never keeps a worker from the folders shown next.
    std::uint64_t MaxEntries = 500000;
    // Folders held open at once; deeper folders are opened again from the
    // nearest open ancestor when the walk comes back to them.
    std::size_t MaxOpenFolders = 32;
    // A folder changed this recently may change again within the same
    // time stamp, so its contents are not kept.
    std::chrono::nanoseconds RecentChange = std::chrono::seconds(2);
};

// Walks the folder at path (its own link is not followed) with the
// contents cache; cancel is looked at between entries.
TFolderSize FolderSize(const std::string& path, TFolderContentsCache& cache, const TWalkLimits& limits,
    const std::atomic<bool>* cancel = nullptr);

} // namespace pelmark
