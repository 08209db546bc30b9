/*
 * Presents one page of search results as a two-level Qt item model. Top-level rows are found files
 * or duplicate groups, and a group's members are its children. Rows live in FResults and are
 * reached through Rows(). Each index's internal id encodes its parent: 0 for a top-level row, or
 * the group's row plus one for a member. A running count and size of checked files is kept in step
 * through CountChecked, and CheckedChanged is emitted after each batch. Sorting, removal and byte
 * comparison announce every change to views so selections and persistent indexes follow the
 * records.
 */
#include "SearchResultModel.h"

#include "lib/platform/LocalPath.h"
#include "search/SearchResultsFile.h"

#include <QBrush>
#include <QFont>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <set>
#include <unordered_map>

namespace kelvane {

using namespace viewtypes;

namespace {

// The size column is right-aligned, and on a first click it sorts largest first.
constexpr int SizeColumn = 2;
const QColor GroupBackground(0xD0, 0xD0, 0xFF);
const QColor CompressedText(0x20, 0x20, 0xFF);

// Removes the entries the test picks, one contiguous run at a time from the
// back, announcing each run to the model first.
template <typename Picked, typename Announce>
void RemoveRuns(std::vector<std::unique_ptr<TFileData>>& rows, Picked picked, Announce announce)
{
    // Scanning from the back keeps the indexes of runs not yet removed valid. Each picked entry is
    // tested exactly once, so the test may count what it removes. With entries 1, 2 and 4 of 5
    // picked, the runs 4..4 and then 1..2 are announced.
    int end = int(rows.size());
    while (end > 0) {
        if (!picked(*rows[size_t(end - 1)])) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && picked(*rows[size_t(first - 1)]))
            --first;
        // The announce callback gets the erase step so that it can wrap it in the model's begin
        // and end removal calls.
        announce(first, end - 1, [&] { rows.erase(rows.begin() + first, rows.begin() + end); });
        end = first;
    }
}

// Sorts stably by the records' own comparison. Text columns compare their
// case-folded texts, made once per row rather than once per comparison.
void SortRows(std::vector<std::unique_ptr<TFileData>>& rows, int kind, Qt::SortOrder order)
{
    // Stable sorting keeps equal rows in their current order in both directions, because
    // descending swaps the comparison instead of reversing the result.
    const bool ascending = order == Qt::AscendingOrder;
    if (!TFileData::SortsByText(kind)) {
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            const int compared = a->CompareTo(*b, kind);
            return ascending ? compared < 0 : compared > 0;
        });
        return;
    }
    std::vector<std::pair<QString, std::unique_ptr<TFileData>>> keyed;
    keyed.reserve(rows.size());
    // Rows are moved into the keyed pairs and back, so no record is copied or reallocated and
    // pointers to records stay valid.
    for (auto& row : rows)
        keyed.emplace_back(row->GetColumnText(kind, {}).toCaseFolded(), std::move(row));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
}

} // namespace

TSearchResultModel::TSearchResultModel(TSearchResults& results, int page, const TSearchDisplay& display, QObject* parent)
    : QAbstractItemModel(parent)
    , FResults(results)
    , FPage(page)
    , FDisplay(display)
{
    // The checked totals start from what the shared results already hold, since rows may be
    // checked before this model exists.
    Recount();
}

TFileGroup* TSearchResultModel::GroupAt(int row) const
{
    // Returns null both for rows out of range and for plain file rows, so callers can use it as
    // the "is a group" test.
    if (row < 0 || row >= int(Rows().size()))
        return nullptr;
    TFileData* record = Rows()[size_t(row)].get();
    return record->IsGroup() ? static_cast<TFileGroup*>(record) : nullptr;
}

TFileData* TSearchResultModel::Record(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.internalId() == 0)
        return Rows()[size_t(index.row())].get();
    // For a member, the internal id minus one is the group's row. A member at row 3 of the group
    // at row 5 has id 6, so it is member 3 of GroupAt(5).
    return GroupAt(int(index.internalId()) - 1)->Members[size_t(index.row())].get();
}

// Searches linearly through top-level rows and then each group's members, so the cost grows with
// the number of rows for each call.
QModelIndex TSearchResultModel::IndexOf(const TFileData* record, int column) const
{
    const auto& rows = Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].get() == record)
            return index(int(row), column);
        if (const TFileGroup* group = GroupAt(int(row)))
            for (size_t member = 0; member < group->Members.size(); ++member)
                if (group->Members[member].get() == record)
                    return createIndex(int(member), column, quintptr(row + 1));
    }
    return {};
}

// New rows are appended after the existing ones. With autoCheck each row is checked exactly when
// it is available, and checked rows are added to the totals before the view hears of them.
void TSearchResultModel::AddRows(std::vector<std::unique_ptr<TFileData>> rows, bool autoCheck)
{
    if (rows.empty())
        return;
    const int first = int(Rows().size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (auto& row : rows) {
        if (autoCheck)
            row->Checked = row->Available;
        if (row->Checked)
            CountChecked(*row, 1);
        Rows().push_back(std::move(row));
    }
    endInsertRows();
    emit CheckedChanged();
}

// Replacing the groups changes the whole page, so the view is reset and the checked totals are
// counted again from scratch.
void TSearchResultModel::SetGroups(std::vector<TDuplicateGroup> groups, bool autoCheck)
{
    beginResetModel();
    FResults.SetDuplicateGroups(std::move(groups), autoCheck);
    Recount();
    endResetModel();
    emit CheckedChanged();
}

void TSearchResultModel::Clear()
{
    beginResetModel();
    Rows().clear();
    // Clearing also forgets the sort, so the next click on any column starts with that column's
    // default order.
    FSortColumn = -1;
    FSortOrder = Qt::DescendingOrder;
    Recount();
    endResetModel();
    emit CheckedChanged();
}

// Returns the total size of the removed file rows. Group rows are never picked directly. A group
// goes when fewer members remain than its MinMembers, and at least when it has none left.
int64_t TSearchResultModel::RemoveRows(const std::function<bool(const TFileData&)>& picked)
{
    int64_t removed = 0;
    auto pickAndCount = [&](const TFileData& record) {
        if (record.IsGroup() || !picked(record))
            return false;
        // Sizes and checked counts are taken inside the test, which RemoveRuns calls once per
        // picked row, just before that row is erased.
        removed += record.GetSize(FDisplay.UseCompressedFileSize);
        if (record.Checked)
            CountChecked(record, -1);
        return true;
    };
    // Members first, while the groups' rows still stand where they were.
    for (int row = int(Rows().size()) - 1; row >= 0; --row)
        if (TFileGroup* group = GroupAt(row))
            RemoveRuns(group->Members, pickAndCount, [&](int first, int last, const auto& erase) {
                // Member removals are announced under the group's own index, which still matches
                // its row because top-level rows are removed only afterwards.
                beginRemoveRows(index(row, 0), first, last);
                erase();
                endRemoveRows();
            });
    RemoveRuns(
        Rows(),
        [&](const TFileData& record) {
            if (record.IsGroup())
                return int(static_cast<const TFileGroup&>(record).Members.size()) < std::max(1, static_cast<const TFileGroup&>(record).MinMembers);
            return pickAndCount(record);
        },
        [&](int first, int last, const auto& erase) {
            beginRemoveRows({}, first, last);
            erase();
            endRemoveRows();
        });
    emit CheckedChanged();
    return removed;
}

void TSearchResultModel::SetExpanded(const QModelIndex& group, bool expanded)
{
    if (TFileData* record = Record(group); record && record->IsGroup()) {
        static_cast<TFileGroup*>(record)->Expanded = expanded;
        // The whole group row is reported changed so views redraw every cell that shows the
        // expansion state.
        emit dataChanged(group.siblingAtColumn(0), group.siblingAtColumn(ResultColumnCount - 1));
    }
}

// Returns how many members the comparison reported as removed, or 0 for anything that is not a
// group.
int TSearchResultModel::CompareGroupBytes(const QModelIndex& index)
{
    TFileData* record = Record(index);
    if (!record || !record->IsGroup())
        return 0;
    const auto* group = static_cast<const TFileGroup*>(record);
    TDuplicateGroup equal;
    equal.Size = group->Size;
    for (const auto& member : group->Members)
        equal.Members.push_back({FromLocalPath(member->Path), QByteArray::fromStdString(member->Name), member->Size,
                                 member->LastWriteNs});
    // The members left in equal after this call are treated as kept. Others are matched by folder
    // and name and removed from the group, which may then drop below its minimum and be removed as
    // well.
    const int removed = kelvane::CompareGroupBytes(equal);
    if (removed == 0)
        return 0;
    std::set<std::pair<std::string, std::string>> kept;
    for (const TDuplicateEntry& member : equal.Members)
        kept.emplace(ToLocalPath(member.Folder), member.Name.toStdString());
    RemoveRows([group, &kept](const TFileData& row) {
        const auto& members = group->Members;
        const bool inGroup = std::any_of(members.begin(), members.end(), [&row](const auto& m) { return m.get() == &row; });
        return inGroup && !kept.count({row.Path, row.Name});
    });
    return removed;
}

void TSearchResultModel::Refresh()
{
    if (Rows().empty())
        return;
    // One dataChanged covers only indexes under a single parent, so each group's members need
    // their own signal after the top-level range.
    emit dataChanged(index(0, 0), index(int(Rows().size()) - 1, ResultColumnCount - 1));
    for (int row = 0; row < int(Rows().size()); ++row)
        if (const TFileGroup* group = GroupAt(row); group && !group->Members.empty())
            emit dataChanged(index(0, 0, index(row, 0)), index(int(group->Members.size()) - 1, ResultColumnCount - 1, index(row, 0)));
}

void TSearchResultModel::CountChecked(const TFileData& record, int sign)
{
    FCheckedCount += sign;
    // A sign of -1 undoes a +1 for the same record, as long as the compressed-size setting has not
    // changed between the two calls.
    FCheckedSize += sign * record.GetSize(FDisplay.UseCompressedFileSize);
}

void TSearchResultModel::Recount()
{
    FCheckedCount = 0;
    FCheckedSize = 0;
    // Group rows are skipped so only files add to the count. A group's size is not counted on top
    // of its members.
    FResults.ForEachRow(FPage, [this](const TFileData& row, bool) {
        if (row.Checked && !row.IsGroup())
            CountChecked(row, 1);
    });
}

void TSearchResultModel::SetChecked(const QModelIndexList& rows, bool checked)
{
    int changed = 0;
    for (const QModelIndex& index : rows) {
        TFileData* record = Record(index);
        // Rows that cannot be checked, or are already in the wanted state, are skipped, so totals
        // move only for real changes.
        if (!record || !Checkable(*record) || record->Checked == checked)
            continue;
        record->Checked = checked;
        CountChecked(*record, checked ? 1 : -1);
        ++changed;
    }
    if (changed == 0)
        return;
    // One signal for the whole page: cheaper than one per row for large selections.
    Refresh();
    emit CheckedChanged();
}

void TSearchResultModel::SetAllChecked(bool checked)
{
    for (const auto& row : Rows()) {
        // Groups themselves are not checked, only their members. Rows that cannot be checked are
        // set to unchecked even when checking all.
        if (TFileGroup* group = row->IsGroup() ? static_cast<TFileGroup*>(row.get()) : nullptr)
            for (const auto& member : group->Members)
                member->Checked = checked && Checkable(*member);
        else
            row->Checked = checked && Checkable(*row);
    }
    // The totals are counted again from scratch instead of adjusted, because every row may have
    // changed.
    Recount();
    Refresh();
    emit CheckedChanged();
}

// Adds the size of every top-level row, so a group contributes its own size rather than its
// members' sizes.
int64_t TSearchResultModel::TopLevelSize() const
{
    int64_t total = 0;
    for (const auto& row : Rows())
        total += row->GetSize(FDisplay.UseCompressedFileSize);
    return total;
}

Qt::SortOrder TSearchResultModel::NextSortOrder(int column) const
{
    // Clicking the sorted column again flips its order. Any other column starts descending for
    // sizes and ascending for the rest.
    if (column == FSortColumn)
        return FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    return column == SizeColumn ? Qt::DescendingOrder : Qt::AscendingOrder;
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(Rows().size());
    // Only column 0 of a top-level row has children. Members and other columns never do.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const TFileGroup* group = GroupAt(parent.row());
    return group ? int(group->Members.size()) : 0;
}

int TSearchResultModel::columnCount(const QModelIndex&) const
{
    return ResultColumnCount;
}

QModelIndex TSearchResultModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // Children of a valid parent carry the parent's row plus one, matching how Record and parent
    // decode the id.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex TSearchResultModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // A member's parent is always column 0 of its group's row, the only column that rowCount gives
    // children.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

QIcon TSearchResultModel::IconFor(const TFileData& record) const
{
    // Browser caches hold files of any type: they show the browser.
    static const QMimeDatabase mimeTypes;
    // The internet page uses an invalid type, so every row there gets the same web-browser icon.
    // Other pages look up the type from the folder flag or the file name's extension.
    const QMimeType type = FPage == int(TSearchList::Internet) ? QMimeType()
                         : record.IsFolder()                   ? mimeTypes.mimeTypeForName(QStringLiteral("inode/directory"))
                                             : mimeTypes.mimeTypeForFile(record.GetFileName(), QMimeDatabase::MatchExtension);
    auto found = FIcons.find(type.name());
    // Icons are cached per type name, so each type's theme lookup runs once. The type's own icon
    // falls back to its generic icon.
    if (found == FIcons.end())
        found = FIcons.insert(type.name(), type.isValid() ? QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()))
                                                          : QIcon::fromTheme(QStringLiteral("web-browser")));
    return *found;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const
{
    const TFileData* record = Record(index);
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ResultColumnText(*record, FPage, index.column(), FDisplay);
    case Qt::EditRole:
        return record->GetColumnText(vt_Name, FDisplay);
    case Qt::CheckStateRole:
        // Only column 0 shows a check box, and only for rows that can be checked.
        if (index.column() == 0 && Checkable(*record))
            return record->Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        return index.column() == 0 && !record->IsGroup() ? IconFor(*record) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::FontRole:
        if (record->IsGroup()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        return record->IsGroup() ? QBrush(GroupBackground) : QVariant();
    case Qt::ForegroundRole:
        return FColorForCompressed && record->IsCompressed() ? QBrush(CompressedText) : QVariant();
    case Qt::ToolTipRole:
        // Without the long hint, the cell's own text (useful when cut off).
        return FLongTooltips && !record->IsGroup() ? record->GetHint(FDisplay) : ResultColumnText(*record, FPage, index.column(), FDisplay);
    default:
        return {};
    }
}

bool TSearchResultModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TFileData* record = Record(index);
    if (!record)
        return false;
    if (role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        // Clicking a box that cannot change, or already has the state, is refused so the totals
        // are not adjusted twice.
        if (!Checkable(*record) || record->Checked == checked)
            return false;
        record->Checked = checked;
        CountChecked(*record, checked ? 1 : -1);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit CheckedChanged();
        return true;
    }
    if (role == Qt::EditRole && index.column() == 0) {
        const QString name = value.toString();
        // Empty or unchanged names are refused without touching the file. Otherwise the rename
        // callback does the work and decides success.
        if (name.isEmpty() || name == record->GetColumnText(vt_Name, FDisplay) || !FRename || !FRename(*record, name))
            return false;
        // The whole row is redrawn, since other columns can show text taken from the name.
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ResultColumnCount - 1));
        return true;
    }
    return false;
}

Qt::ItemFlags TSearchResultModel::flags(const QModelIndex& index) const
{
    const TFileData* record = Record(index);
    if (!record)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (record->IsGroup())
        return flags;
    flags |= Qt::ItemIsDragEnabled;
    if (index.column() == 0 && Checkable(*record))
        flags |= FRename ? Qt::ItemIsUserCheckable | Qt::ItemIsEditable : Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ResultColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return ResultColumnCaptions(FPage).at(section);
    if (role == Qt::TextAlignmentRole && section == SizeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void TSearchResultModel::sort(int column, Qt::SortOrder order)
{
    // Columns out of range are ignored, leaving the sort order and the rows as they were.
    if (column < 0 || column >= ResultColumnCount)
        return;
    FSortColumn = column;
    FSortOrder = order;
    const int kind = ResultColumnKind(column);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are mapped to their records before sorting, so each can be moved to
    // wherever its record ends up.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<const TFileData*> persistentRecords;
    persistentRecords.reserve(size_t(persistent.size()));
    for (const QModelIndex& index : persistent)
        persistentRecords.push_back(Record(index));

    SortRows(Rows(), kind, order);
    for (int row = 0; row < int(Rows().size()); ++row)
        if (TFileGroup* group = GroupAt(row))
            SortRows(group->Members, kind, order);
    QModelIndexList moved;
    if (!persistent.isEmpty()) {
        // The map covers every row and member after sorting. Every record held by a persistent
        // index is still present and is found by at().
        std::unordered_map<const TFileData*, std::pair<int, int>> places; // record -> (group row + 1 or 0, row)
        for (int row = 0; row < int(Rows().size()); ++row) {
            places[Rows()[size_t(row)].get()] = {0, row};
            if (const TFileGroup* group = GroupAt(row))
                for (int member = 0; member < int(group->Members.size()); ++member)
                    places[group->Members[size_t(member)].get()] = {row + 1, member};
        }
        moved.reserve(persistent.size());
        for (size_t i = 0; i < persistentRecords.size(); ++i) {
            const auto [parent, row] = places.at(persistentRecords[i]);
            // Each moved index keeps its column and gets the new row under its parent, encoded the
            // same way as in index().
            moved.append(createIndex(row, persistent[qsizetype(i)].column(), quintptr(parent)));
        }
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList TSearchResultModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TSearchResultModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    // Only column-0 indexes of file rows add a URL, so a row selected across several columns is
    // listed once. Group rows are left out.
    for (const QModelIndex& index : indexes)
        if (const TFileData* record = Record(index); record && index.column() == 0 && !record->IsGroup())
            urls.append(QUrl::fromLocalFile(record->GetFullPath()));
    // The caller owns the returned object. CopySelected hands it to the clipboard after adding
    // plain text.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace kelvane
