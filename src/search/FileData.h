#pragma once
#include "lib/Patterns.h"
#include "scan/CustomFileData.h"
#include "scan/ViewType.h"
#include "search/SearchTypes.h"

#include <memory>
#include <vector>

namespace kelvane {

// How the search shows its records: the display format (size unit and
// decimals, dates with or without the time), on-disk or plain sizes, and the
// temporary patterns a matching reason names.
struct TSearchDisplay {
    TDisplayFormat Format{viewtypes::Kilo};
    bool UseCompressedFileSize = false;
    TPatterns TempPatterns{QStringLiteral("TempPatterns")};
};

// A file or folder the search found. Names and paths are kept as the file
// system's bytes; their texts keep bytes that are not UTF-8 as "\xNN".
class TFileData : public TCustomFileData {
public:
    TFileData() = default;
    virtual ~TFileData() = default;

    // A found entry of folder (with a trailing "/"); cacheType is the browser
    // cache it lies in (or -1), kept as its icon.
    static std::unique_ptr<TFileData> FromFindRecord(const TFindRecord& record, std::string_view folder, int cacheType,
                                                     TSearchList list, uint8_t matchReason);
    // A duplicate: read again from the disk for its owner and on-disk size;
    // Available tells whether it still exists. lastWriteNs: nanoseconds since
    // the Unix epoch.
    static std::unique_ptr<TFileData> FromNameAndSize(std::string_view name, int64_t lastWriteNs, int64_t size,
                                                      std::string_view folder);

    bool IsFolder() const;
    // The on-disk size of compressed and sparse files when asked, else the
    // size (for a folder the total of its files, taken when it was found).
    int64_t GetSize(bool useCompressedFileSize) const;
    virtual QString GetColumnText(int column, const TSearchDisplay& display) const;
    // Negative when this record sorts first.
    virtual int CompareTo(const TFileData& other, int column) const;
    // Columns that sort by their text without regard to case; the text is
    // GetColumnText with the default display.
    static bool SortsByText(int column);
    // The long tooltip: the file's facts and, for a temporary file, why.
    virtual QString GetHint(const TSearchDisplay& display) const;
    virtual bool IsGroup() const { return false; }

    TSearchList ListIndex = TSearchList::Biggest;
    uint8_t MatchReason = mrNone;
    int64_t AllocatedSize = 0;
    int64_t LastWriteNs = 0; // as found: a file changed since is left alone
    uint32_t Uid = 0;
    bool Checked = false;
};

// Why a temporary file matched, in words. Reasons 1 and 2 name the first
// pattern that matches the name, or the topmost folder of the path that
// matches. An unknown reason raises EKelvaneError.
QString MatchReasonToString(const TFileData& record, const TPatterns& tempPatterns);

// The header row of a group of equal files and its member rows. Shown
// collapsed it reads like a file (name and size); expanded, only its name.
class TFileGroup : public TFileData {
public:
    TFileGroup(std::string_view name, int64_t size);

    int GetChildCount() const { return int(Members.size()); }
    QString GetColumnText(int column, const TSearchDisplay& display) const override;
    int CompareTo(const TFileData& other, int column) const override;
    QString GetHint(const TSearchDisplay&) const override { return {}; }
    bool IsGroup() const override { return true; }

    std::vector<std::unique_ptr<TFileData>> Members;
    bool Expanded = true;
    // A group with fewer members left is removed.
    int MinMembers = 1;
};

// The total size of every file below a folder (path with or without a
// trailing "/"), without following links; on-disk sizes of compressed and
// sparse files when asked. What cannot be read counts as nothing.
int64_t FolderContentSize(const std::string& folder, bool useCompressedFileSize);

} // namespace kelvane
