/*
 * A flat table over a copy of the current root's top-files list. Its seven columns map to view
 * types through Columns, with captions from Captions at the same positions. SetRoot resets the
 * rows and then applies the stored sort again, so a new root keeps the column and order last
 * chosen. The table starts sorted by size, descending.
 */
#include "TopFilesModel.h"

#include "PlainText.h"
#include "scan/Root.h"
#include "scan/TopSizeFileList.h"

#include <algorithm>

namespace kelvane {

using namespace viewtypes;

namespace {

constexpr int Columns[] = {vt_Name, vt_path_without_name, vt_size, vt_LastChange, vt_LastAccess, vt_filetype, vt_Owner};
// Must stay in step with Columns: headerData indexes it by section, while columnCount uses the
// length of Columns.
const char* const Captions[] = {"Name", "Path", "Size", "Last Change", "Last Access", "File Type", "Owner"};

} // namespace

void TTopFilesModel::SetRoot(TRoot* root, const TDisplayFormat& format)
{
    beginResetModel();
    FFormat = format;
    FFiles.clear();
    // Without a root, while the root is still scanning, or when it has no top list, the table
    // stays empty.
    if (root && !root->IsScanning() && root->TopFiles)
        FFiles = root->TopFiles->Files();
    endResetModel();
    // Sorts by the stored column and order; sort itself returns at once for a column outside
    // Columns.
    sort(FSortColumn, FSortOrder);
}

int TTopFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FFiles.size());
}

int TTopFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(std::size(Columns));
}

QVariant TTopFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FFiles.size()))
        return {};
    const TCustomFileData& file = FFiles[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return file.GetColumnText(Columns[index.column()], FFormat);
    case Qt::ToolTipRole:
        return PlainToolTip(file.GetHint(FFormat));
    case Qt::TextAlignmentRole:
        // Only the size column is right-aligned; the other columns use the view's default
        // alignment.
        return Columns[index.column()] == vt_size ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant TTopFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(std::size(Captions)))
        return {};
    return QString::fromLatin1(Captions[section]);
}

void TTopFilesModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(std::size(Columns)))
        return;
    FSortColumn = column;
    FSortOrder = order;
    beginResetModel();
    // A stable sort keeps files that compare equal in their previous order, so an earlier sort by
    // another column acts as the tie-break.
    std::stable_sort(FFiles.begin(), FFiles.end(), [&](const TCustomFileData& a, const TCustomFileData& b) {
        const int c = a.CompareTo(b, Columns[column]);
        // Descending tests c > 0 rather than negating the ascending test, so two equal files
        // compare false both ways, as std::stable_sort requires.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    endResetModel();
}

} // namespace kelvane
