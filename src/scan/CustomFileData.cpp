/*
 * Builds the file records of the largest-files list, either from a directory listing or from a
 * name and size, and turns a record into column texts, a sort order and a multi-line tooltip. The
 * folder path is kept with a trailing slash, so the full path is Path followed by Name. Times,
 * owners, MIME comments and permissions come from platform helpers. Sizes and times compare by
 * value; everything else compares as case-insensitive text.
 */
#include "CustomFileData.h"

#include "SizeData.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/OwnerNames.h"
#include "lib/platform/Paths.h"
#include "lib/platform/Permissions.h"

#include <QMimeDatabase>

namespace kelvane {

using namespace viewtypes;

TCustomFileData TCustomFileData::FromFindRecord(const TFindRecord& r, std::string_view directoryPath, bool available)
{
    TCustomFileData f;
    f.Path = directoryPath;
    // An empty directory path becomes "/".
    if (f.Path.empty() || f.Path.back() != '/')
        f.Path += '/';
    f.Name = r.Name;
    f.Attributes = r.Attributes;
    f.CreationTime = r.CreationTime;
    f.LastAccessTime = r.LastAccessTime;
    f.LastWriteTime = r.LastWriteTime;
    f.Size = r.Size;
    f.Available = available;
    return f;
}

TCustomFileData TCustomFileData::FromNameAndSize(std::string_view name, TFileTime lastWrite, int64_t size, std::string_view directoryPath)
{
    TCustomFileData f;
    f.Name = name;
    f.LastWriteTime = lastWrite;
    f.Size = size;
    // Without a folder, Path stays empty and the record stays unavailable; with one, availability
    // is checked on disk.
    if (!directoryPath.empty()) {
        f.Path = directoryPath;
        if (f.Path.back() != '/')
            f.Path += '/';
        f.Available = PathExists(f.GetFullPath());
    }
    return f;
}

QString TCustomFileData::GetFullPath() const
{
    return FromLocalPath(GetFullPathBytes());
}

QString TCustomFileData::GetFileName() const
{
    return FromLocalPath(Name);
}

bool TCustomFileData::IsCompressed() const
{
    return Attributes & (faCompressed | faSparse);
}

QString TCustomFileData::GetColumnText(int column, const TDisplayFormat& format) const
{
    const bool withTime = format.ShowDateAndTime;
    switch (column) {
    case vt_Name:
        return GetFileName();
    case vt_fullpath:
        return GetFullPath();
    case vt_size: {
        // A TSizeData that holds only the size formats it with the same unit and decimals as the
        // tree's counters.
        TSizeData one;
        one.Size = Size;
        return one.GetText(vt_size, format.Unit, format.Decimals, false);
    }
    case vt_LastChange:
        return FormatFileTime(LastWriteTime, withTime);
    case vt_LastAccess:
        return FormatFileTime(LastAccessTime, withTime);
    case vt_creationdate:
        return FormatFileTime(CreationTime, withTime);
    case vt_Owner:
        // The owner is looked up only for files known to exist; unavailable ones show an empty
        // text.
        return Available ? GetOwnerText(GetFullPath()) : QString();
    case vt_filetype: {
        const QString ext = ExtractFileExt(GetFileName());
        // The MIME type is matched on the name's extension alone, so the file itself is not
        // opened.
        return ext + QStringLiteral(" (") + QMimeDatabase().mimeTypeForFile(GetFileName(), QMimeDatabase::MatchExtension).comment()
            + QLatin1Char(')');
    }
    case vt_path_without_name:
        return FromLocalPath(Path);
    case vt_permissions: {
        QString error;
        // When the permissions cannot be read, the error text the helper filled in is shown
        // instead.
        return GetPermissionsText(GetFullPath(), QStringLiteral("   "), &error).value_or(error);
    }
    default:
        // Any column outside the ones handled above is a programming error and throws.
        throw EKelvaneError(QStringLiteral("Cannot get text for unknown column %1").arg(column));
    }
}

int TCustomFileData::CompareTo(const TCustomFileData& other, int column) const
{
    switch (column) {
    case vt_size:
        return Size < other.Size ? -1 : (Size > other.Size ? 1 : 0);
    case vt_LastChange:
        return LastWriteTime < other.LastWriteTime ? -1 : (LastWriteTime > other.LastWriteTime ? 1 : 0);
    case vt_LastAccess:
        return LastAccessTime < other.LastAccessTime ? -1 : (LastAccessTime > other.LastAccessTime ? 1 : 0);
    case vt_filetype:
        return ExtractFileExt(GetFileName()).compare(ExtractFileExt(other.GetFileName()), Qt::CaseInsensitive);
    default:
        // Names, paths, owners, permissions and creation dates compare here as texts in the
        // default format, ignoring case; creation dates therefore sort by their text, not by their
        // time.
        return GetColumnText(column, {}).compare(other.GetColumnText(column, {}), Qt::CaseInsensitive);
    }
}

const std::vector<int>& TCustomFileData::HintColumns()
{
    static const std::vector<int> columns{vt_fullpath, vt_size,         vt_LastChange, vt_LastAccess,
                                          vt_Owner,    vt_filetype,     vt_creationdate, vt_permissions};
    return columns;
}

QString TCustomFileData::HintLine(const QString& label, const QString& text)
{
    // Labels longer than 29 characters are not cut, so their text simply starts later.
    return label.leftJustified(29, QLatin1Char(' ')) + text;
}

QString TCustomFileData::GetHint(const TDisplayFormat& format) const
{
    QStringList lines;
    for (int column : HintColumns())
        lines << HintLine(HintLabel(column), GetColumnText(column, format));
    // Lines are joined with CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace kelvane
