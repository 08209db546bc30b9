/*
 * Table model of the details list. Its rows are the current folder's subfolders, taken from the
 * tree, followed by file entries that a background TFolderListing reads for a live root and that
 * FFiles owns. SetFolder shows the subfolders at once through Fill, then StartListing numbers a
 * new listing. ListingDone ignores any result whose number is not the latest and drops taken-out
 * files. It then calls Fill again, merging the folders in when the files already came in the
 * current sort order. Sorting keeps persistent indexes on the same entries. Cells come from the
 * details medium's column layout and the options' display format.
 */
#include "DetailsModel.h"

#include "EntryVerbs.h"
#include "FolderListing.h"
#include "PercentBarDelegate.h"
#include "PlainText.h"
#include "app/GlobalOptions.h"
#include "scan/NodeTexts.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/Paths.h"
#include "scan/AssocSizeArray.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QApplication>
#include <QFont>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>

namespace kelvane {

using namespace viewtypes;

TDetailsModel::TDetailsModel(TGlobalOptions& options, QObject* parent)
    : QAbstractTableModel(parent)
    , FOptions(options)
{
    // View-type ids of the details medium, in display order; ApplyColumns reloads them inside a
    // model reset.
    FColumns = options.Columns.ColumnOrder(emDetailsView);
}

TDetailsModel::~TDetailsModel() = default;

QIcon TDetailsModel::IconOf(const TFolderData& entry) const
{
    // Folders share one standard icon and never touch the cache.
    if (!entry.IsFileItem())
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // One look-up per extension: the type database is slow for long lists.
    const QString key = FromLocalPath(TExtensionSizeArray::KeyOf(entry.Name));
    // The cache is mutable because data(), a const method, fills it; the key is the extension, so
    // "a.txt" and "b.txt" share one entry.
    auto it = FIcons.find(key);
    if (it == FIcons.end()) {
        // MatchExtension decides by the name alone, without opening the file.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(entry.NameText(), QMimeDatabase::MatchExtension);
        // Theme icon of the type, else of its generic type, else the style's plain file icon.
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        it = FIcons.insert(key, icon);
    }
    return *it;
}

void TDetailsModel::Forget()
{
    // Dropping the listing first means its callback finds no FListing and cannot fill rows for the
    // forgotten folder.
    StopListing();
    beginResetModel();
    FFolder = nullptr;
    FEntries.clear();
    FFiles.clear();
    endResetModel();
}

void TDetailsModel::SetFolder(TFolderData* folder)
{
    if (!folder) {
        Forget();
        return;
    }
    TRoot* root = folder->Root;
    // Only live scans list files; loaded reports, comparisons and files items show the tree's
    // children alone.
    const bool listsFiles = root && !root->IsLoadedReport && !root->IsCompared && !folder->IsFilesItem();
    // A refresh while the folder is being listed with the same limits waits for that listing.
    if (folder == FFolder && FListing && root && FListing->UserFilter() == root->UserFilter
        && FListing->ExtensionFilter() == root->ExtensionFilter)
        return;
    StopListing();
    // For the same live folder the old rows stay until the new listing's Fill replaces them;
    // otherwise the subfolders show at once with no files.
    if (folder != FFolder || !listsFiles) {
        FFolder = folder;
        Fill({}, false);
    }
    if (listsFiles)
        StartListing();
}

void TDetailsModel::StartListing()
{
    // The number tags the callback, so a listing that was started earlier but ends later is
    // recognised as stale in ListingDone.
    const quint64 number = ++FListingNumber;
    // The listing gets the current sort view type and direction, so it can hand over its files
    // already in order.
    FListing = std::make_unique<TFolderListing>(*FFolder, TFolderListing::TOrder{SortViewType(), FSortOrder == Qt::AscendingOrder}, *this,
                                                [this, number](TFolderListing::TFiles files) { ListingDone(number, std::move(files)); });
    emit ListingChanged(true);
}

void TDetailsModel::ListingDone(quint64 number, std::vector<std::unique_ptr<TFolderData>> files)
{
    // An older listing's result comes too late.
    if (!FListing || number != FListingNumber)
        return;
    // Copied before the reset because the listing owns the order.
    const TFolderListing::TOrder order = FListing->Order();
    // Reset before Fill, so IsListing is already false when the rows and the ListingChanged signal
    // come.
    FListing.reset();
    // Files the user took out of the views stay out until they are counted again.
    if (TRoot* root = FFolder->Root) {
        const std::string folder = FFolder->GetFullPathBytes();
        // Taken-out entries are matched by the folder's path bytes joined with the file's name.
        std::erase_if(files, [root, &folder](const auto& file) { return root->IsTakenOut(folder + file->Name); });
    }
    // The merge is used only if the files came sorted by the column and direction still in force.
    // For example, if the user clicked another column during the listing, the view types differ,
    // Fill gets false, and it sorts afterwards. A view type of -1 means the files came unsorted.
    Fill(std::move(files), order.ViewType >= 0 && order.ViewType == SortViewType() && order.Ascending == (FSortOrder == Qt::AscendingOrder));
    emit ListingChanged(false);
}

void TDetailsModel::StopListing()
{
    if (!FListing)
        return;
    FListing.reset();
    emit ListingChanged(false);
}

int TDetailsModel::SortViewType() const
{
    // The column layout may have changed since the list was sorted.
    return FSortColumn >= 0 && FSortColumn < int(FColumns.size()) ? FColumns[size_t(FSortColumn)] : -1;
}

bool TDetailsModel::LessInSortOrder(const TFolderData* a, const TFolderData* b) const
{
    // Needs FSortColumn in range: sort sets it only when valid, and Fill merges only when
    // SortViewType found it valid.
    const int c = a->Compare(*b, FColumns[size_t(FSortColumn)]);
    return FSortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

void TDetailsModel::Fill(std::vector<std::unique_ptr<TFolderData>> files, bool sorted)
{
    beginResetModel();
    FFiles = std::move(files);
    std::vector<TFolderData*> folders;
    // The files item among the children is left out; the files come from FFiles instead.
    for (TFolderData* child : FFolder->Children())
        if (!child->IsFilesItem())
            folders.push_back(child);
    FEntries.clear();
    FEntries.reserve(folders.size() + FFiles.size());
    if (sorted) {
        // The files come sorted: the few folders are sorted here and merged in,
        // ahead of equal files as a sort of the whole list would place them.
        const auto less = [this](const TFolderData* a, const TFolderData* b) { return LessInSortOrder(a, b); };
        std::stable_sort(folders.begin(), folders.end(), less);
        auto folder = folders.begin();
        for (const auto& file : FFiles) {
            // Each folder that is not greater than the next file goes before it, so on equal keys
            // folders lead, as a stable sort of folders-then-files would place them.
            while (folder != folders.end() && !less(file.get(), *folder))
                FEntries.push_back(*folder++);
            FEntries.push_back(file.get());
        }
        // The folders left are greater than every file.
        FEntries.insert(FEntries.end(), folder, folders.end());
    } else {
        FEntries = std::move(folders);
        for (const auto& file : FFiles)
            FEntries.push_back(file.get());
    }
    endResetModel();
    // An unsorted fill with a sort column in force is ordered through sort, which also keeps
    // persistent indexes.
    if (!sorted && FSortColumn >= 0)
        sort(FSortColumn, FSortOrder);
}

void TDetailsModel::ApplyColumns()
{
    beginResetModel();
    FColumns = FOptions.Columns.ColumnOrder(emDetailsView);
    endResetModel();
}

int TDetailsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FEntries.size());
}

int TDetailsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDetailsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FEntries.size()) || index.column() >= int(FColumns.size()))
        return {};
    const TFolderData* entry = FEntries[size_t(index.row())];
    const int type = FColumns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Percent texts are blank for compared roots, matching the absent bar.
        if (type == vt_percent && entry->Root && entry->Root->IsCompared)
            return QString();
        return TNodeTexts(FOptions.DisplayFormat()).ColumnText(*entry, type, false, false);
    case Qt::TextAlignmentRole: {
        const auto alignment = FOptions.Columns.Column(type).Alignment;
        const Qt::Alignment horizontal = alignment == TColumnLayout::alRight ? Qt::AlignRight
            : alignment == TColumnLayout::alCenter                            ? Qt::AlignHCenter
                                                                              : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case Qt::FontRole:
        if (entry->IsFolder() && TNodeTexts(FOptions.DisplayFormat()).IsEmphasized(*entry)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        return type == vt_Name ? QVariant(PlainToolTip(TNodeTexts(FOptions.DisplayFormat()).Hint(*entry))) : QVariant();
    case Qt::DecorationRole:
        return type == vt_Name ? QVariant(IconOf(*entry)) : QVariant();
    case TPercentBarDelegate::ShareRole: {
        // The entry's share of its folder; no bar for comparisons or while the folder fills.
        if (type != vt_percent || !FFolder || FFolder->IsScanning() || (entry->Root && entry->Root->IsCompared))
            return {};
        const double whole = double(FFolder->SizeData().Size);
        // E.g. folder 200 MB, entry 50 MB gives 0.25; an empty folder gives 0 instead of dividing
        // by zero.
        return whole > 0 ? QVariant(double(entry->ShownCounters().Size) / whole) : QVariant(0.0);
    }
    default:
        return {};
    }
}

QVariant TDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(FColumns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return FOptions.Columns.Header(FColumns[size_t(section)]);
    return {};
}

void TDetailsModel::SortByName()
{
    // As the name comparison of the entries orders them, with each name decoded
    // once instead of twice per comparison: a hundred thousand files in a fifth
    // of the time.
    struct TKeyed {
        QString Name;
        bool Folder;
        TFolderData* Entry;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(FEntries.size());
    for (TFolderData* entry : FEntries)
        keyed.push_back({entry->NameText(), entry->IsFolder(), entry});
    const bool ascending = FSortOrder == Qt::AscendingOrder;
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const TKeyed& a, const TKeyed& b) {
        // Folders come before files and names compare case-insensitively; the descending flip also
        // moves the folders after the files.
        const int c = a.Folder != b.Folder ? (a.Folder ? -1 : 1) : a.Name.compare(b.Name, Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    // keyed holds exactly the FEntries pointers, now in their new order.
    for (size_t i = 0; i < keyed.size(); ++i)
        FEntries[i] = keyed[i].Entry;
}

void TDetailsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(FColumns.size()))
        return;
    FSortColumn = column;
    FSortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The entries under the persistent indexes are noted by row before the reorder, so each index
    // can follow its entry.
    const QModelIndexList old = persistentIndexList();
    std::vector<TFolderData*> before;
    for (const QModelIndex& index : old)
        before.push_back(FEntries[size_t(index.row())]);
    if (FColumns[size_t(column)] == vt_Name)
        SortByName();
    else
        std::stable_sort(FEntries.begin(), FEntries.end(), [this](const TFolderData* a, const TFolderData* b) { return LessInSortOrder(a, b); });
    QModelIndexList now;
    for (size_t i = 0; i < before.size(); ++i) {
        // A linear search for each persistent index: cost grows with rows times persistent
        // indexes.
        const auto it = std::find(FEntries.begin(), FEntries.end(), before[i]);
        // Row moves, column kept.
        now.append(index(int(it - FEntries.begin()), old[int(i)].column()));
    }
    changePersistentIndexList(old, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TDetailsModel::Resort()
{
    if (FSortColumn >= 0)
        sort(FSortColumn, FSortOrder);
}

void TDetailsModel::RemoveEntry(TFolderData* entry)
{
    const auto it = std::find(FEntries.begin(), FEntries.end(), entry);
    // Folders belong to the tree and are never removed here; only file rows are.
    if (it == FEntries.end() || !entry->IsFileItem())
        return;
    const int row = int(it - FEntries.begin());
    beginRemoveRows({}, row, row);
    FEntries.erase(it);
    // Erasing from FFiles frees the entry, inside the removal so views see no dangling row.
    std::erase_if(FFiles, [entry](const auto& file) { return file.get() == entry; });
    endRemoveRows();
}

Qt::ItemFlags TDetailsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Files items are not dragged, as they have no single path of their own.
    if (index.isValid() && index.row() < int(FEntries.size()) && !FEntries[size_t(index.row())]->IsFilesItem())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TDetailsModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TDetailsModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList paths;
    // Only column-0 indexes count, since a row selection yields one index per column; this gives
    // one path per row.
    for (const QModelIndex& index : indexes)
        if (index.column() == 0 && index.row() < int(FEntries.size()))
            paths.append(ExcludeTrailingPathDelimiter(FEntries[size_t(index.row())]->GetFullPath()));
    return TEntryVerbs::MimeDataFor(paths, false);
}

Qt::DropActions TDetailsModel::supportedDragActions() const
{
    // Both moving and copying are offered to the drop target.
    return Qt::MoveAction | Qt::CopyAction;
}

} // namespace kelvane
