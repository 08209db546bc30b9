#pragma once
// Values shared by the file search's engine, its unattended run and its window.
#include <QString>
#include <cstdint>

namespace kelvane {

// The result list a found record belongs to. Duplicate rows use lsBiggest.
enum class TSearchList : uint8_t { Biggest = 0, Oldest = 1, Temporary = 2, Internet = 3 };

// The five result pages in their order; the duplicates have no list index of
// their own (their rows are built from the duplicate groups).
inline constexpr int SearchPageCount = 5;
inline constexpr int DuplicatesPage = 4;

// How duplicates are told apart: by size, name and last write time (no file is
// read), or by size and whole content.
enum class TDuplicatesCompareType : uint8_t { NameSizeDate = 0, Content = 1 };

// What happens to checked files: the numbers are the values kept in the settings.
enum class TMoveAction : uint8_t { Trash = 0, Delete = 1, MoveToFolder = 2, MoveToZip = 3 };

// Why a file counts as temporary; the numbers are kept in the records.
enum TMatchReason : uint8_t {
    mrNone = 0,
    mrNamePattern = 1,     // the name matched a temporary pattern
    mrParentFolder = 2,    // a folder above it did
    mrTemporaryAttribute = 3,
    mrMissingAccount = 4,  // its owner has no account
    mrInvalidLink = 5,     // a symbolic link whose target is missing
    mrRecentDocument = 6,
    mrHotfixFolder = 7,
};

// The name of a result list as it appears in settings and saved results.
QString SearchListName(TSearchList list);

// The caption of a result page without its accelerator ("Biggest Files").
QString SearchPageCaption(int page);

} // namespace kelvane
