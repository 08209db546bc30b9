/*
 * Keeps the largest files seen by a scan in a vector sorted largest first and capped at the
 * capacity. Consider is the entry point for scan threads: it rejects a file against the atomic
 * threshold without locking, then filters system and trash paths, and passes the rest to Insert.
 * Insert checks again under the mutex because the threshold may be stale by then. Every change to
 * the vector (insert, removals, clear) ends with UpdateThreshold, so the lock-free check keeps
 * matching the list.
 */
#include "TopSizeFileList.h"

#include "lib/platform/DirectoryLister.h"
#include "lib/platform/Paths.h"

#include <algorithm>

namespace kelvane {

TTopSizeFileList::TTopSizeFileList(int capacity, bool skipSystem)
    : FCapacity(std::max(0, capacity))
    , FSkipSystem(skipSystem)
{
}

// A file flagged as a system file is skipped whatever its folder. Otherwise the folder path is
// upper-cased byte by byte, ASCII letters only, so the markers match in any case.
bool TTopSizeFileList::IsSkipped(const TFindRecord& record, std::string_view directoryPath)
{
    if (record.Attributes & faSystem)
        return true;
    // Recycle bins and trash folders hold nothing the user still has.
    std::string upper(directoryPath);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return upper.find("/RECYCLE") != std::string::npos || upper.find("/SYSTEM VOLUME INFORMATION") != std::string::npos
        || upper.find("/.TRASH") != std::string::npos || upper.find("/.LOCAL/SHARE/TRASH/") != std::string::npos;
}

void TTopSizeFileList::Consider(const TFindRecord& record, std::string_view directoryPath, bool available)
{
    if (FCapacity == 0)
        return; // a list without room ignores every file
    const int64_t threshold = FThreshold.load(std::memory_order_relaxed);
    // A threshold of -1 means the list is not full yet, so every file gets through. When it is
    // full, a file no larger than the smallest kept one could never enter: kept sizes 10, 8 and 5
    // with capacity 3 give threshold 5, so a 5-byte file stops here.
    if (threshold >= 0 && record.Size <= threshold)
        return;
    if (FSkipSystem && IsSkipped(record, directoryPath))
        return;
    Insert(TCustomFileData::FromFindRecord(record, directoryPath, available));
}

void TTopSizeFileList::Insert(TCustomFileData file)
{
    std::lock_guard lock(FLock);
    // Repeats the threshold test under the lock, since another thread may have filled the list
    // after Consider read the threshold.
    if (int(FFiles.size()) >= FCapacity && (FCapacity == 0 || FFiles.back().Size >= file.Size))
        return;
    // After every file at least as large: equal sizes keep their arrival order.
    const auto at = std::upper_bound(FFiles.begin(), FFiles.end(), file.Size,
                                     [](int64_t size, const TCustomFileData& f) { return size > f.Size; });
    FFiles.insert(at, std::move(file));
    // Inserting into a full list leaves one file too many, and the smallest, now last, is dropped.
    if (int(FFiles.size()) > FCapacity)
        FFiles.pop_back();
    UpdateThreshold();
}

void TTopSizeFileList::UpdateThreshold()
{
    FThreshold.store(int(FFiles.size()) >= FCapacity && !FFiles.empty() ? FFiles.back().Size : -1, std::memory_order_relaxed);
}

void TTopSizeFileList::RemovePath(const QString& path)
{
    std::lock_guard lock(FLock);
    const QString folder = IncludeTrailingPathDelimiter(path);
    std::erase_if(FFiles, [&](const TCustomFileData& f) {
        const QString full = f.GetFullPath();
        return full.startsWith(folder) || SamePath(full, path);
    });
    UpdateThreshold();
}

void TTopSizeFileList::RemoveFilesIn(std::string_view folderPath)
{
    std::lock_guard lock(FLock);
    std::erase_if(FFiles, [folderPath](const TCustomFileData& f) { return f.Path == folderPath; });
    UpdateThreshold();
}

void TTopSizeFileList::Clear()
{
    std::lock_guard lock(FLock);
    FFiles.clear();
    UpdateThreshold();
}

std::vector<TCustomFileData> TTopSizeFileList::Files() const
{
    std::lock_guard lock(FLock);
    return FFiles;
}

int TTopSizeFileList::Count() const
{
    std::lock_guard lock(FLock);
    return int(FFiles.size());
}

} // namespace kelvane
