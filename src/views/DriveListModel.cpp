/*
 * Rows of the drive list: the mounted real file systems that are not excluded, then the user's
 * additional paths. Each row's disk space is asked lazily and cached for a while. The mount table,
 * the disk space query and the clock come through SetSources, which takes the system source for
 * each one given empty. AddPath, AddServerShares, RemovePermanently and ExcludeSmallDrives edit
 * the options' lists DriveListExcludes and AdditionalDrivesForDriveList. All but
 * ExcludeSmallDrives then rebuild the rows through Reload.
 */
#include "DriveListModel.h"

#include "PercentBarDelegate.h"
#include "app/GlobalOptions.h"
#include "lib/CallAwayFromEvents.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/LocalPath.h"
#include "lib/platform/Paths.h"
#include "lib/platform/SmbDirectoryListing.h"

#include <QColor>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kelvane {
namespace {

using namespace std::chrono_literals;

bool IsSharePath(const QString& path)
{
    // Share paths are written with a leading "//".
    return path.startsWith(QLatin1String("//"));
}

} // namespace

TDriveListModel::TDriveListModel(TGlobalOptions& options, QObject* parent)
    : QAbstractTableModel(parent)
    , FOptions(options)
{
    // Empty sources select the system's mount table, disk space query and steady clock.
    SetSources({}, {}, {});
}

void TDriveListModel::SetSources(TMounts mounts, TSpace space, TClock clock)
{
    // Each source is replaced on its own, so a caller may set just the clock.
    FMounts = mounts ? std::move(mounts) : TMounts(&TMountTable::Mounts);
    FSpace = space ? std::move(space) : TSpace(&GetDiskSpace);
    FClock = clock ? std::move(clock) : TClock(&std::chrono::steady_clock::now);
}

void TDriveListModel::ExcludeSmallDrives()
{
    // Runs only while the exclusion list is empty, so it never overrides exclusions already made.
    if (!FOptions.DriveListExcludes.isEmpty())
        return;
    for (const TMountEntry& mount : FMounts()) {
        if (TMountTable::IsPseudoFileSystem(mount.FileSystem))
            continue;
        const TDiskSpace space = FSpace(mount.MountPoint);
        if (space.Total < SmallDriveBytes && !FOptions.DriveListExcludes.contains(mount.MountPoint))
            FOptions.DriveListExcludes.append(mount.MountPoint);
    }
}

void TDriveListModel::Reload()
{
    beginResetModel();
    FRows.clear();
    for (const TMountEntry& mount : FMounts()) {
        // A mount point listed twice in the table gives one row, the first.
        const bool seen = std::any_of(FRows.begin(), FRows.end(), [&](const TRow& r) { return r.Path == mount.MountPoint; });
        if (seen || TMountTable::IsPseudoFileSystem(mount.FileSystem) || FOptions.DriveListExcludes.contains(mount.MountPoint))
            continue;
        // Asked starts false, so the space is fetched the first time the row is shown or sorted.
        FRows.push_back({mount.MountPoint, true, {}, {}, false});
    }
    for (const QString& path : FOptions.AdditionalDrivesForDriveList)
        if (std::none_of(FRows.begin(), FRows.end(), [&](const TRow& r) { return SamePath(r.Path, path); }))
            FRows.push_back({path, false, {}, {}, false});
    endResetModel();
}

void TDriveListModel::AddPath(const QString& given)
{
    // Trimmed, normalised and without a trailing delimiter, so "//srv/share/" and "//srv/share"
    // are one entry.
    const QString path = ExcludeTrailingPathDelimiter(NormalizeServerPath(given.trimmed()));
    if (path.isEmpty())
        return;
    // Adding a path lifts an earlier exclusion of it.
    FOptions.DriveListExcludes.removeAll(path);
    if (!FOptions.AdditionalDrivesForDriveList.contains(path))
        FOptions.AdditionalDrivesForDriveList.append(path);
    Reload();
}

QString TDriveListModel::AddServerShares(const QString& server)
{
    const QString name = ExcludeTrailingPathDelimiter(NormalizeServerPath(server.trimmed()));
    if (!IsServerName(name))
        return tr("\"%1\" is not a server name; write it as //server").arg(server);
    QStringList shares;
    int32_t error = 0;
    // The local form of the name is made before the call and captured by value; error and shares
    // are written back by reference.
    CallAwayFromEvents([&error, &shares, local = ToLocalPath(name)] { error = ListServerShares(local, shares); });
    if (error != 0)
        return GetErrorText(error);
    for (const QString& share : shares) {
        // E.g. server "//srv" with share "docs" adds "//srv/docs".
        const QString path = name + QLatin1Char('/') + share;
        if (!FOptions.AdditionalDrivesForDriveList.contains(path))
            FOptions.AdditionalDrivesForDriveList.append(path);
    }
    Reload();
    return {};
}

void TDriveListModel::RemovePermanently(const QList<int>& rows)
{
    for (const int row : rows) {
        if (row < 0 || row >= int(FRows.size()))
            continue;
        const QString& path = FRows[size_t(row)].Path;
        // Share paths are never excluded: they are only ever added by hand.
        if (!IsSharePath(path) && !FOptions.DriveListExcludes.contains(path))
            FOptions.DriveListExcludes.append(path);
        // E.g. "//srv/docs" is only dropped from the additions, while "/mnt/data" is also
        // excluded, so the mount stays out after reloads.
        FOptions.AdditionalDrivesForDriveList.removeAll(path);
    }
    Reload();
}

QStringList TDriveListModel::Drives() const
{
    QStringList drives;
    for (const TRow& row : FRows)
        if (row.IsDrive)
            drives.append(row.Path);
    return drives;
}

QString TDriveListModel::PathAt(int row) const
{
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)].Path : QString();
}

const TDiskSpace& TDriveListModel::SpaceOf(const TRow& row) const
{
    // The cache fields are written from const callers such as data(), so the row's space, time and
    // flag must be mutable.
    const auto now = FClock();
    // A zero total, from a failed or empty query, is asked again after ten minutes; a known size
    // after thirty seconds.
    const auto age = row.Space.Total == 0 ? 10min : 30s;
    if (!row.Asked || now - row.AskedAt >= age) {
        row.Space = FSpace(row.Path);
        row.AskedAt = now;
        row.Asked = true;
    }
    return row.Space;
}

QString TDriveListModel::SizeText(int64_t bytes) const
{
    // Negative byte counts show blank; one decimal in traditional 1024-based units.
    return bytes < 0 ? QString() : QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString TDriveListModel::CellText(const TRow& row, int column) const
{
    switch (column) {
    case cnName:
        return row.Path;
    case cnSize:
        // Only mounted drives show a size; additional paths show just their free space.
        return row.IsDrive ? SizeText(SpaceOf(row).Total) : QString();
    case cnFree:
        return SizeText(SpaceOf(row).Free);
    case cnFreeShare: {
        const TDiskSpace& s = SpaceOf(row);
        if (s.Total <= 0 || s.Free < 0)
            return {};
        // E.g. 25 free of 200 gives 12.5, which lround makes 13 %.
        return QString::number(std::lround(double(s.Free) / double(s.Total) * 100)) + QStringLiteral(" %");
    }
    default:
        return {};
    }
}

int TDriveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TDriveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDriveListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return {};
    const TRow& row = FRows[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return CellText(row, index.column());
    if (role == Qt::TextAlignmentRole)
        return index.column() == cnName ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                        : int((index.column() == cnFreeShare ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole)
        return row.Path;
    if (role == TPercentBarDelegate::BarColorRole && index.column() == cnFreeShare)
        return QColor(0x00, 0xE8, 0x00); // the free share in green
    if (role == TPercentBarDelegate::ShareRole && index.column() == cnFreeShare) {
        const TDiskSpace& s = SpaceOf(row);
        if (s.Total > 0 && s.Free >= 0)
            return double(s.Free) / double(s.Total);
    }
    return {};
}

QVariant TDriveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case cnName:
        return tr("Name");
    case cnSize:
        return tr("Size");
    case cnFree:
        return tr("Free");
    case cnFreeShare:
        return tr("% Free");
    default:
        return {};
    }
}

void TDriveListModel::sort(int column, Qt::SortOrder order)
{
    // An unknown column falls back to the name column instead of being ignored.
    if (column < 0 || column >= ColumnCount)
        column = cnName; // a stored column that no longer exists
    emit layoutAboutToBeChanged();
    auto key = [this, column](const TRow& r) -> int64_t {
        const TDiskSpace& s = SpaceOf(r);
        switch (column) {
        case cnSize:
            return r.IsDrive ? s.Total : -1;
        case cnFree:
            return s.Free;
        case cnFreeShare:
            // Scaled by a million, so shares that differ by less than a percent still sort apart;
            // -1 puts unknown totals first when ascending.
            return s.Total > 0 ? std::lround(double(s.Free) / double(s.Total) * 1e6) : -1;
        default:
            return 0;
        }
    };
    std::stable_sort(FRows.begin(), FRows.end(), [&](const TRow& a, const TRow& b) {
        // Descending uses the reversed comparison, not the negation of less, so equal keys stay
        // equal and the stable order holds.
        const bool less = column == cnName ? a.Path < b.Path : key(a) < key(b);
        const bool greater = column == cnName ? b.Path < a.Path : key(b) < key(a);
        return order == Qt::AscendingOrder ? less : greater;
    });
    emit layoutChanged();
}

QList<QStringList> TDriveListModel::RowsAsText() const
{
    // The first row holds the headers, then one text row per drive row as shown.
    QList<QStringList> rows;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c)
        header.append(headerData(c, Qt::Horizontal).toString());
    rows.append(header);
    for (const TRow& row : FRows) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells.append(CellText(row, c));
        rows.append(cells);
    }
    return rows;
}

} // namespace kelvane
