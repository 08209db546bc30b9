#pragma once
// Values shared by the file search's engine, its unattended run and its window.
#include <QString>
#include <cstdint>

namespace kelvane {

// The result list a found record belongs to. Duplicate rows use lsBiggest.
enum class TSearchList : uint8_t { Biggest = 0, Oldest = 1, Temporary = 2, Internet = 3 };

// How duplicates are told apart: by size, name and last write time (no file is
// read), or by size and whole content.
enum class TDuplicatesCompareType : uint8_t { NameSizeDate = 0, Content = 1 };

// What happens to checked files: the numbers are the values kept in the settings.
enum class TMoveAction : uint8_t { Trash = 0, Delete = 1, MoveToFolder = 2, MoveToZip = 3 };

// The name of a result list as it appears in settings and saved results.
QString SearchListName(TSearchList list);

} // namespace kelvane
