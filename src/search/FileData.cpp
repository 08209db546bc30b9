/*
 * Builds the records the search shows, either from a listed entry or from a duplicate's name and
 * size checked again on disk, and gives them column texts, sort order and tooltips.
 * TFileData::GetColumnText handles the search's own columns and passes the rest to
 * TCustomFileData. CompareTo sorts the text columns by that text without regard to case.
 * TFileGroup is a header row whose texts depend on whether it is expanded. FolderContentSize
 * totals the file sizes below a folder with an explicit stack.
 */
#include "search/FileData.h"

#include "lib/XmlEscape.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/OwnerNames.h"
#include "scan/SizeData.h"

#include <QStringList>

namespace kelvane {

using namespace viewtypes;

namespace {

TFileTime FileTimeFromNanoseconds(int64_t ns)
{
    // Floor division, so times before 1970 still get a fraction from 0 to 999999999. For ns = -1:
    // ns / 1e9 is 0 and the remainder -1 is negative, so seconds is -1 and the fraction is -1 +
    // 1000000000 = 999999999.
    const int64_t seconds = ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0);
    return FileTimeFromUnix(seconds, uint32_t(ns - seconds * 1000000000));
}

// Folders of a path ("/a/TEMP/b/") from the top, without the separators.
std::vector<std::string_view> PathComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Empty parts, from leading, trailing or doubled separators, are skipped: "/a/TEMP/b/"
        // gives a, TEMP, b.
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::unique_ptr<TFileData> TFileData::FromFindRecord(const TFindRecord& record, std::string_view folder, int cacheType,
                                                     TSearchList list, uint8_t matchReason)
{
    auto data = std::make_unique<TFileData>();
    // Assigns only the TCustomFileData part; the search's own fields are filled below.
    static_cast<TCustomFileData&>(*data) = TCustomFileData::FromFindRecord(record, folder, true);
    data->ImageIndex = cacheType;
    data->ListIndex = list;
    data->MatchReason = matchReason;
    data->AllocatedSize = record.AllocatedSize;
    data->LastWriteNs = record.LastWriteNs;
    data->Uid = record.Uid;
    return data;
}

std::unique_ptr<TFileData> TFileData::FromNameAndSize(std::string_view name, int64_t lastWriteNs, int64_t size,
                                                      std::string_view folder)
{
    auto data = std::make_unique<TFileData>();
    data->Name = name;
    data->Path = folder;
    // The folder gets a trailing "/" so that the full path joins folder and name. An empty folder
    // stays empty and is not stat'ed.
    if (!data->Path.empty() && data->Path.back() != '/')
        data->Path += '/';
    data->Size = size;
    data->LastWriteNs = lastWriteNs;
    data->LastWriteTime = FileTimeFromNanoseconds(lastWriteNs);
    TFindRecord now;
    // When StatPath fails, Available stays false and only the values passed in are kept.
    if (!data->Path.empty() && StatPath(data->GetFullPathBytes(), now) == 0) {
        data->Available = true;
        data->Attributes = now.Attributes;
        data->LastAccessTime = now.LastAccessTime;
        data->CreationTime = now.CreationTime;
        data->AllocatedSize = now.AllocatedSize;
        data->Uid = now.Uid;
    }
    return data;
}

bool TFileData::IsFolder() const
{
    return Attributes & faDirectory;
}

int64_t TFileData::GetSize(bool useCompressedFileSize) const
{
    if (useCompressedFileSize && !IsFolder() && IsCompressed())
        return AllocatedSize;
    return Size;
}

QString TFileData::GetColumnText(int column, const TSearchDisplay& display) const
{
    switch (column) {
    case vt_Name:
        return ByteEscapedText(Name);
    case vt_fullpath:
        return ByteEscapedText(GetFullPathBytes());
    case vt_path_without_name:
        return ByteEscapedText(Path);
    case vt_size:
        // A folder whose total is 0 shows an empty size cell.
        if (IsFolder() && Size == 0)
            return {};
        // "None" is no unit for a size: shown in kilobytes.
        return KVPFormatSize(display.Format.Unit == None ? Kilo : display.Format.Unit, display.Format.Decimals,
                             double(GetSize(display.UseCompressedFileSize)));
    case vt_Owner:
        // The owner is looked up only for records marked Available, so a file that has vanished
        // shows no owner.
        return Available ? TSID2Username::Instance().Lookup(Uid) : QString();
    default:
        return TCustomFileData::GetColumnText(column, display.Format);
    }
}

bool TFileData::SortsByText(int column)
{
    return column == vt_Name || column == vt_fullpath || column == vt_path_without_name || column == vt_Owner;
}

int TFileData::CompareTo(const TFileData& other, int column) const
{
    // Compares texts built with the default display, so the chosen size unit or date format never
    // changes the order.
    if (SortsByText(column))
        return GetColumnText(column, {}).compare(other.GetColumnText(column, {}), Qt::CaseInsensitive);
    return TCustomFileData::CompareTo(other, column);
}

QString TFileData::GetHint(const TSearchDisplay& display) const
{
    QStringList lines;
    for (int column : HintColumns())
        lines << HintLine(HintLabel(column), GetColumnText(column, display));
    if (MatchReason != mrNone)
        lines << HintLine(QStringLiteral("Matching Criteria: "), MatchReasonToString(*this, display.TempPatterns));
    return lines.join(QStringLiteral("\r\n"));
}

QString MatchReasonToString(const TFileData& record, const TPatterns& tempPatterns)
{
    switch (record.MatchReason) {
    case mrNone:
        return {};
    case mrNamePattern:
        return QStringLiteral("The name matched \"%1\"").arg(tempPatterns.FindMatch(ByteEscapedText(record.Name)));
    case mrParentFolder:
        // Folders are tried from the top, so the first pattern found belongs to the topmost
        // matching folder; when none matches, an empty pattern is quoted.
        for (std::string_view folder : PathComponents(record.Path))
            if (const QString pattern = tempPatterns.FindMatch(ByteEscapedText(folder)); !pattern.isEmpty())
                return QStringLiteral("A parent object matched \"%1\"").arg(pattern);
        return QStringLiteral("A parent object matched \"\"");
    case mrTemporaryAttribute:
        return QStringLiteral("The temporary attribute was set");
    case mrMissingAccount:
        return QStringLiteral("Account does not exist");
    case mrInvalidLink:
        return QStringLiteral("Link with invalid target");
    case mrRecentDocument:
        return QStringLiteral("Shortcut in Recent Documents folder");
    case mrHotfixFolder:
        return QStringLiteral("Uninstall folder of Windows Hotfix");
    default:
        throw EKelvaneError(QStringLiteral("TFileData.MatchReasonToString: Unknown value with index %1").arg(record.MatchReason));
    }
}

TFileGroup::TFileGroup(std::string_view name, int64_t size)
{
    Name = name;
    Size = size;
}

QString TFileGroup::GetColumnText(int column, const TSearchDisplay& display) const
{
    // Path columns show the member count instead, for example "(3 Files)".
    if (column == vt_fullpath || column == vt_path_without_name)
        return QStringLiteral("(%1 %2)").arg(GetChildCount()).arg(QStringLiteral("Files"));
    if (!Expanded)
        return TFileData::GetColumnText(column, display);
    // Expanded, every column except the name is empty, leaving the facts to the member rows.
    return column == vt_Name ? TFileData::GetColumnText(column, display) : QString();
}

int TFileGroup::CompareTo(const TFileData& other, int column) const
{
    if (column != vt_LastChange)
        return TFileData::CompareTo(other, column);
    // Groups are ordered by last change through their first members; against a non-group or an
    // empty group, the result is 0 (equal).
    const auto* group = dynamic_cast<const TFileGroup*>(&other);
    if (!group || Members.empty() || group->Members.empty())
        return 0;
    return Members.front()->CompareTo(*group->Members.front(), column);
}

int64_t FolderContentSize(const std::string& folder, bool useCompressedFileSize)
{
    int64_t total = 0;
    // Every queued path ends with "/", so entry names are appended directly; the stack visits
    // folders depth-first.
    std::vector<std::string> pending{folder.ends_with('/') ? folder : folder + '/'};
    TDirectoryLister lister;
    TFindRecord entry;
    while (!pending.empty()) {
        const std::string path = std::move(pending.back());
        pending.pop_back();
        // A folder that cannot be opened is skipped and adds nothing.
        if (lister.Open(path) != 0)
            continue;
        while (lister.Next(entry)) {
            if (entry.IsDirectory()) {
                // Folders that are reparse points are counted neither as size nor descended into.
                if (!entry.IsReparsePoint())
                    pending.push_back(path + std::string(entry.Name) + '/');
            } else if (useCompressedFileSize && (entry.Attributes & (faCompressed | faSparse))) {
                total += entry.AllocatedSize;
            } else {
                total += entry.Size;
            }
        }
        lister.Close();
    }
    return total;
}

} // namespace kelvane
