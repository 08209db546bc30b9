/*
 * Table model listing a folder subtree's extension or owner totals, with a name column, four value
 * columns and, for extensions, a description column. SetFolder copies the aggregates and the
 * root's state, and then reapplies the last sort. data maps the columns onto value types. The
 * percent column is drawn as a bar through ShareRole and left blank on a compared root. The row
 * matching the root's current limit is shown in bold.
 */
#include "AggregateListModel.h"

#include "PercentBarDelegate.h"
#include "app/GlobalOptions.h"
#include "reports/AggregateList.h"
#include "scan/AggregateKeys.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QFont>
#include <algorithm>

namespace kelvane {

using namespace viewtypes;

namespace {

// Value types of the columns after the name; the extension list adds a
// description.
constexpr int ValueColumns[] = {vt_size, vt_alloc, vt_percent, vt_files};

} // namespace

TAggregateListModel::TAggregateListModel(bool extensions, const TGlobalOptions& options, QObject* parent)
    : QAbstractTableModel(parent)
    , FExtensions(extensions)
    , FOptions(options)
{
}

const TAssocSizeArray& TAggregateListModel::Array() const
{
    // The cast gives the conditional operator a common type, so both branches yield the shared
    // TAssocSizeArray.
    return FExtensions ? static_cast<const TAssocSizeArray&>(FAggregates.Extensions) : FAggregates.Users;
}

void TAggregateListModel::SetFolder(const TFolderData* folder)
{
    beginResetModel();
    FFolder = folder;
    // Copied, so a scan that is still running does not change rows under the view. Without a
    // folder the model is empty.
    FAggregates = folder ? folder->SubtreeAggregates() : TFileAggregates();
    FRows.assign(Array().Entries().begin(), Array().Entries().end());
    // The folder's size is the base for every share. For example, an entry of 250 under a folder
    // of 1000 gets 0.25.
    FReference = folder ? folder->SizeData().Size : 0;
    FCompared = folder && folder->Root && folder->Root->IsCompared;
    FLimit = folder && folder->Root ? (FExtensions ? folder->Root->ExtensionFilter : folder->Root->UserFilter) : QString();
    endResetModel();
    // sort runs its own reset, and it keeps the column and order the user last chose.
    sort(FSortColumn, FSortOrder);
}

QString TAggregateListModel::KeyAt(int row) const
{
    if (row < 0 || row >= int(FRows.size()))
        return {};
    const QString key = TAggregateKeys::KeyText(FRows[size_t(row)].Key);
    // The extension list shows files without an extension under ".", which is also the key the
    // limit takes for them.
    return FExtensions && key.isEmpty() ? QStringLiteral(".") : key;
}

QString TAggregateListModel::NameAt(int row) const
{
    // Unlike KeyAt, this does not check row; it must be a valid row.
    return Array().GetColumnText(FRows[size_t(row)], vt_Name, FOptions.DisplayFormat(), FReference);
}

int TAggregateListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TAggregateListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (FExtensions ? 6 : 5);
}

QVariant TAggregateListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const extensionCaptions[] = {"Extension", "Size", "Allocated", "Percent", "Files", "Description"};
    static const char* const ownerCaptions[] = {"Name", "Size", "Allocated", "Percent", "Files"};
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromLatin1(FExtensions ? extensionCaptions[section] : ownerCaptions[section]);
}

QVariant TAggregateListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return {};
    const TAssocSizeArray::TEntry& entry = FRows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return Array().GetColumnText(entry, vt_Name, FOptions.DisplayFormat(), FReference);
        if (column == 5)
            return ExtensionDescription(Array().GetColumnText(entry, vt_Name, FOptions.DisplayFormat(), FReference));
        // Columns 1 to 4 map to size, allocated, percent and files. column - 1 indexes
        // ValueColumns.
        if (ValueColumns[column - 1] == vt_percent && FCompared)
            return QString();
        return Array().GetColumnText(entry, ValueColumns[column - 1], FOptions.DisplayFormat(), FReference);
    case Qt::TextAlignmentRole:
        if (column >= 1 && column <= 4)
            return QVariant::fromValue(Qt::Alignment(column == 3 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
        return {};
    case Qt::FontRole: {
        // The root's current limit is bold.
        if (FLimit.isEmpty() || KeyAt(index.row()).compare(FLimit, Qt::CaseInsensitive) != 0)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case TPercentBarDelegate::ShareRole:
        if (column != 3 || FCompared || FReference <= 0)
            return {};
        // No share is given for a compared root or a reference of 0 or less, which also avoids
        // dividing by zero.
        return double(entry.Size) / double(FReference);
    default:
        return {};
    }
}

void TAggregateListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    FSortColumn = column;
    FSortOrder = order;
    beginResetModel(); // rows move: a reset keeps no stale selection
    auto texts = [this, column](const TAssocSizeArray::TEntry& e) {
        const QString name = Array().GetColumnText(e, vt_Name, FOptions.DisplayFormat(), FReference);
        return column == 5 ? ExtensionDescription(name) : name;
    };
    std::stable_sort(FRows.begin(), FRows.end(), [&](const auto& a, const auto& b) {
        int c = 0;
        if (column == 0 || column == 5)
            c = texts(a).compare(texts(b), Qt::CaseInsensitive);
        else
            c = a.Data().Compare(b.Data(), ValueColumns[column - 1] == vt_percent ? vt_size : ValueColumns[column - 1]);
        // The stable sort keeps rows that compare equal in their previous order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    endResetModel();
}

} // namespace kelvane
