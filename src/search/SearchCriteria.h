#pragma once
#include "lib/Patterns.h"
#include "lib/ThreadPriority.h"
#include "lib/platform/FileTime.h"
#include "search/FileSearchOptions.h"
#include "search/SearchTypes.h"

#include <QDateTime>
#include <string>
#include <string_view>

namespace kelvane {

// What a search takes from outside its criteria: the main options it honours
// and the moment it starts.
struct TSearchSettings {
    bool FollowReparsePoints = false;
    bool KeepLastAccessTime = true;
    TThreadPriority Priority = threadpriority::tpLower;
    QDateTime Now = QDateTime::currentDateTime();
    // Empty: $XDG_CACHE_HOME, else ~/.cache.
    QString CacheHome;
};

// The criteria of one search as its threads read them: copied once from the
// options when the search starts and never changed while it runs.
struct TSearchCriteria {
    TSearchCriteria(const TFileSearchOptions& options, const TSearchSettings& settings);

    // Excluded by name (a bare name) or by path (a folder with a trailing "/").
    bool IsExcludedName(std::string_view name) const;
    bool IsExcludedFolder(std::string_view path) const;

    bool Biggest;
    int64_t BiggestMinSize;
    bool BiggestUseCompressedSize;

    bool Oldest;
    bool OldestFoldersOnly;
    TFileSearchOptions::TDateType DateToCheck;
    // Dates are compared by their upper 32 bits (steps of about 7 minutes).
    uint32_t OldCutoffHigh;

    bool Temp;
    TPatterns TempPatterns;
    uint32_t TempAttributeMask;
    bool TempInvalidAccounts;
    bool TempObsoleteLinks;

    bool Internet;
    bool IncludeCookies;
    std::string CacheHome;

    bool Duplicates;
    int64_t DuplicatesMinSize;
    bool DuplicatesUseExcludeFilter;
    TDuplicatesCompareType CompareType;
    bool KeepLastAccessTime;

    TPatterns ExcludePatterns;
    // Files written after this are left out of every result.
    TFileTime RecentChangeCutoff;

    bool FollowReparsePoints;
    TThreadPriority Priority;
};

} // namespace kelvane
