/*
 * Builds a search's fixed criteria from its options and settings. Dates are converted into the
 * file-time forms the search compares with. Exclusion questions are answered against the exclude
 * patterns.
 */
#include "search/SearchCriteria.h"

#include "lib/platform/DirectoryLister.h"
#include "search/CacheFolders.h"

namespace kelvane {

// The hours are widened to qint64 before multiplying, so 24 hours means 86400 seconds back from
// Now. A compare type of 1 selects Content and any other value NameSizeDate. The temporary
// attribute mask is zero when attributes are not used.
TSearchCriteria::TSearchCriteria(const TFileSearchOptions& o, const TSearchSettings& s)
    : Biggest(o.BiggestActive)
    , BiggestMinSize(o.BiggestMinSize)
    , BiggestUseCompressedSize(o.BiggestUseCompressedSize)
    , Oldest(o.OldestActive)
    , OldestFoldersOnly(o.OldestFoldersOnly)
    , DateToCheck(o.OldestDateToCheck)
    , OldCutoffHigh(FileTimeHigh(DateTimeToFileTime(DaysToDateTime(o.OldestDate))))
    , Temp(o.TempActive)
    , TempPatterns(o.TempPatternList)
    , TempAttributeMask(o.TempByAttribute ? uint32_t(faTemporary) : 0u)
    , TempInvalidAccounts(o.TempInvalidAccounts)
    , TempObsoleteLinks(o.TempObsoleteLinks)
    , Internet(o.InternetActive)
    , IncludeCookies(o.InternetIncludeCookies)
    , CacheHome(ToLocalPath(s.CacheHome.isEmpty() ? UserCacheHome() : s.CacheHome))
    , Duplicates(o.DuplicatesActive)
    , DuplicatesMinSize(o.DuplicatesMinSize)
    , DuplicatesUseExcludeFilter(o.DuplicatesUseExcludeFilter)
    , CompareType(o.DuplicatesCompareType == 1 ? TDuplicatesCompareType::Content : TDuplicatesCompareType::NameSizeDate)
    , KeepLastAccessTime(s.KeepLastAccessTime)
    , ExcludePatterns(o.ExcludePatternList)
    , RecentChangeCutoff(DateTimeToFileTime(s.Now.addSecs(-qint64(o.ExcludeChangedPastHours) * 3600)))
    , FollowReparsePoints(s.FollowReparsePoints)
    , Priority(s.Priority)
{
}

bool TSearchCriteria::IsExcludedName(std::string_view name) const
{
    // An empty pattern list excludes nothing and skips matching.
    return !ExcludePatterns.IsEmpty() && ExcludePatterns.Matches(name);
}

bool TSearchCriteria::IsExcludedFolder(std::string_view path) const
{
    // Folders match against the same pattern list as names; only the form of the argument differs.
    return !ExcludePatterns.IsEmpty() && ExcludePatterns.Matches(path);
}

} // namespace kelvane
