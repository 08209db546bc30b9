/*
 * Presents the roots and their folder nodes as a one-column item model whose internal pointers are
 * the nodes themselves. The constructor forwards each TRoots change signal to the matching
 * begin/end call, so those signals must come in pairs. Sorting goes through Reorder, which wraps
 * the engine's sort in layout signals and moves persistent indexes to the nodes' new rows. Rows
 * are found by scanning siblings and cached in FRowHints, which every removal and reorder clears.
 * data derives texts, colours, icons and the bar share from the options' view type.
 */
#include "FolderTreeModel.h"

#include "BgrColor.h"
#include "EntryVerbs.h"
#include "PlainText.h"
#include "app/GlobalOptions.h"
#include "lib/platform/Paths.h"
#include "scan/NodeTexts.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "scan/TreeOrder.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kelvane {

using namespace viewtypes;

namespace {

// The state picture of a root being scanned: a disc filled in 16 steps.
QIcon ProgressIcon(int step)
{
    // Each of the 16 pictures is drawn once on first use and kept; steps outside 0..15 are
    // clamped.
    static std::array<QIcon, 16> icons;
    QIcon& icon = icons[size_t(std::clamp(step, 0, 15))];
    if (icon.isNull()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(40, 90, 160));
        painter.setBrush(QColor(230, 238, 250));
        painter.drawEllipse(1, 1, 14, 14);
        painter.setBrush(QColor(60, 130, 220));
        // Qt counts angles in sixteenths of a degree: the pie starts at the top and a negative
        // span turns clockwise. Step 15 fills the disc; step 5 spans -1920, a third.
        painter.drawPie(QRect(1, 1, 14, 14), 90 * 16, -int(std::lround(360.0 * 16 * step / 15)));
        icon = QIcon(pixmap);
    }
    return icon;
}

// A folder with a mark in its corner: work under way below it.
QIcon BusyFolderIcon()
{
    static QIcon icon;
    if (icon.isNull()) {
        // The mark is drawn over the style's folder icon once, then the icon is kept.
        QPixmap pixmap = QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 140, 0));
        painter.drawEllipse(9, 9, 6, 6);
        icon = QIcon(pixmap);
    }
    return icon;
}

} // namespace

TFolderTreeModel::TFolderTreeModel(TRoots& roots, const TGlobalOptions& options, QObject* parent)
    : QAbstractItemModel(parent)
    , FRoots(roots)
    , FOptions(options)
{
    connect(&roots, &TRoots::RootAboutToBeAdded, this, [this] {
        // A new root is appended, so its row is the current count, read before TRoots adds it.
        const int row = int(FRoots.Items().size());
        beginInsertRows({}, row, row);
    });
    connect(&roots, &TRoots::RootAdded, this, [this] { endInsertRows(); });
    connect(&roots, &TRoots::RootAboutToBeRemoved, this, [this](TRoot* root) {
        const int row = RootRow(root);
        // Cached rows go stale when rows vanish, so the cache is emptied before any removal.
        FRowHints.clear();
        beginRemoveRows({}, row, row);
    });
    connect(&roots, &TRoots::RootRemoved, this, [this] { endRemoveRows(); });
    connect(&roots, &TRoots::ChildrenAboutToBeInserted, this,
            [this](TFolderData* parent, int first, int last) { beginInsertRows(IndexOf(parent), first, last); });
    connect(&roots, &TRoots::ChildrenInserted, this, [this] { endInsertRows(); });
    connect(&roots, &TRoots::ChildrenAboutToBeRemoved, this, [this](TFolderData* parent) {
        FRowHints.clear();
        const int count = int(parent->Children().size());
        if (count > 0)
            beginRemoveRows(IndexOf(parent), 0, count - 1);
        // A folder without children gets no beginRemoveRows, and this flag makes the following
        // ChildrenRemoved skip endRemoveRows, so the calls stay balanced.
        FPendingRemoval = count > 0;
    });
    connect(&roots, &TRoots::ChildrenRemoved, this, [this] {
        if (std::exchange(FPendingRemoval, false))
            endRemoveRows();
    });
    connect(&roots, &TRoots::NodeAboutToBeRemoved, this, [this](TFolderData* node) {
        const int row = RowOf(node);
        FRowHints.clear();
        // The row is looked up before the node leaves its parent's list.
        beginRemoveRows(IndexOf(node->Parent), row, row);
    });
    connect(&roots, &TRoots::NodeRemoved, this, [this] { endRemoveRows(); });
    connect(&roots, &TRoots::NodeRenamed, this, [this](TFolderData* node) {
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
    });
    // Sizes settle when a scan ends: the tree takes its final order.
    connect(&roots, &TRoots::ScanEnded, this, [this] { SortAll(); });
    // Updates of one branch move its ancestors' totals too.
    connect(&roots, &TRoots::BranchUpdated, this, [this](TRoot*, TFolderData* folder) { SortAround(folder, true); });
    // Only this folder's children and its ancestors are reordered, not the whole branch.
    connect(&roots, &TRoots::CountersChanged, this, [this](TFolderData* folder) { SortAround(folder, false); });
}

TFolderData* TFolderTreeModel::FolderOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<TFolderData*>(index.internalPointer()) : nullptr;
}

int TFolderTreeModel::RootRow(const TRoot* root) const
{
    const auto& items = FRoots.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == root)
            return int(i);
    return -1;
}

int TFolderTreeModel::RowOf(const TFolderData* folder) const
{
    // A node without a parent is a root's folder: its row is the root's place in TRoots.
    if (!folder->Parent)
        return RootRow(folder->Root);
    const auto& siblings = folder->Parent->Children();
    const auto hint = FRowHints.find(folder);
    // A hint is used only if the sibling at that row is still this folder, so a stale entry can't
    // give a wrong row.
    if (hint != FRowHints.end() && hint->second < int(siblings.size()) && siblings[size_t(hint->second)] == folder)
        return hint->second;
    // A miss learns the rows of all siblings at once: the next look-ups
    // among many thousands of them cost nothing.
    int row = -1;
    for (size_t i = 0; i < siblings.size(); ++i) {
        FRowHints[siblings[i]] = int(i);
        if (siblings[i] == folder)
            row = int(i);
    }
    // -1 when the folder isn't among its parent's children; IndexOf then yields an invalid index.
    return row;
}

QModelIndex TFolderTreeModel::IndexOf(const TFolderData* folder) const
{
    if (!folder)
        return {};
    const int row = RowOf(folder);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TFolderData*>(folder));
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        const auto& items = FRoots.Items();
        // Top rows carry the root's folder node, so FolderOf works alike at every level.
        return row < int(items.size()) ? createIndex(row, 0, items[size_t(row)]->RootFolder.get()) : QModelIndex();
    }
    const TFolderData* folder = FolderOf(parent);
    if (row >= int(folder->Children().size()))
        return {};
    return createIndex(row, 0, folder->Children()[size_t(row)]);
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const
{
    const TFolderData* folder = FolderOf(child);
    return folder ? IndexOf(folder->Parent) : QModelIndex();
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FRoots.Items().size());
    return int(FolderOf(parent)->Children().size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    // Only nodes with a parent that are folders can be dragged; roots can't.
    if (const TFolderData* folder = FolderOf(index); folder && folder->Parent && folder->IsFolder())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TFolderTreeModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TFolderTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList paths;
    for (const QModelIndex& index : indexes)
        if (const TFolderData* folder = FolderOf(index))
            paths.append(ExcludeTrailingPathDelimiter(folder->GetFullPath()));
    return TEntryVerbs::MimeDataFor(paths, false);
}

Qt::DropActions TFolderTreeModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const
{
    const TFolderData* folder = FolderOf(index);
    if (!folder)
        return {};
    // View types below vt_size are raised to it; Reorder applies the same floor when sorting.
    const int viewType = qMax(int(vt_size), int(FOptions.ViewType));
    switch (role) {
    case Qt::DisplayRole:
        // The column text is put in front of the name, in one string.
        return TNodeTexts(FOptions.DisplayFormat()).ColumnText(*folder, viewType, false, true) + folder->GetDisplayName();
    case Qt::EditRole:
        return folder->GetDisplayName();
    case Qt::ToolTipRole:
        return FOptions.ShowLongTooltips ? QVariant(PlainToolTip(TNodeTexts(FOptions.DisplayFormat()).Hint(*folder))) : QVariant();
    case Qt::FontRole:
        if (TNodeTexts(FOptions.DisplayFormat()).IsEmphasized(*folder)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole: {
        if (folder->Root && folder->Root->IsCompared) {
            // Compared roots are coloured by the sign of the difference in megabytes; zero keeps
            // the default colour.
            const double mb = folder->GetValue(viewType, Mega).first;
            return mb > 0 ? QVariant(BgrColor(0x0000BB)) : mb < 0 ? QVariant(BgrColor(0x009900)) : QVariant();
        }
        const uint32_t compression = folder->SizeData().Compression;
        if (!FOptions.ColorForCompressed || !(compression & cfCompressed))
            return {};
        // With both flags set the first colour is used, with cfCompressed alone the second.
        return compression & cfUncompressed ? BgrColor(0xA00000) : BgrColor(0xFF2020);
    }
    case Qt::DecorationRole: {
        QStyle* style = QApplication::style();
        if (folder->IsFilesItem())
            return style->standardIcon(QStyle::SP_FileIcon);
        if (!folder->Parent && folder->Root && folder->Root->IsScanning())
            return ProgressIcon(int(std::lround(folder->Root->GetProgressPercent() / 100.0 * 15)));
        if (folder->Error != 0)
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        if (!folder->Parent)
            return style->standardIcon(QStyle::SP_DriveHDIcon);
        if (folder->IsLink())
            return style->standardIcon(QStyle::SP_DirLinkIcon);
        if (folder->Root && folder->Root->IsScanning() && const_cast<TFolderData*>(folder)->IsBranchBusy())
            return BusyFolderIcon();
        return style->standardIcon(QStyle::SP_DirIcon);
    }
    case ShareRole: {
        const TFolderData* top = folder->Root ? folder->Root->RootFolder.get() : nullptr;
        const double whole = top ? top->GetValue(viewType, Byte).first : 0.0;
        // A root total of zero or NaN gives share 0 instead of a division by it.
        if (!(whole > 0.0))
            return 0.0;
        // Example: 30 GB under a root of 120 GB gives 0.25; the clamp keeps negative or oversized
        // values in the bar's range.
        return std::clamp(folder->GetValue(viewType, Byte).first / whole, 0.0, 1.0);
    }
    case FolderRole:
        return QVariant::fromValue(static_cast<void*>(const_cast<TFolderData*>(folder)));
    default:
        return {};
    }
}

void TFolderTreeModel::ReorderPersistentIndexes()
{
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    now.reserve(old.size());
    // Each persistent index is rebuilt from its node, so selection and expansion follow the node
    // to its new row.
    for (const QModelIndex& index : old)
        now.append(IndexOf(FolderOf(index)));
    changePersistentIndexList(old, now);
}

void TFolderTreeModel::Reorder(const std::function<void(TSortType sortType, int viewType)>& sort)
{
    // With stNone nothing is sorted and no layout signals go out.
    if (FOptions.SortType == stNone)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorting moves children, so the cached rows are dropped first.
    FRowHints.clear();
    sort(FOptions.SortType, qMax(int(vt_size), int(FOptions.ViewType)));
    ReorderPersistentIndexes();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFolderTreeModel::SortChildren(TFolderData* folder)
{
    Reorder([this, folder](TSortType sortType, int viewType) {
        if (folder)
            SortChildrenOf(folder, sortType, viewType);
        else
            for (const auto& root : FRoots.Items())
                SortBranch(root->RootFolder.get(), sortType, viewType);
    });
}

void TFolderTreeModel::SortAll()
{
    SortChildren(nullptr);
}

void TFolderTreeModel::SortAround(TFolderData* folder, bool branch)
{
    if (!folder)
        return;
    Reorder([folder, branch](TSortType sortType, int viewType) {
        if (branch)
            SortBranch(folder, sortType, viewType);
        else
            SortChildrenOf(folder, sortType, viewType);
        // Ancestors are re-sorted bottom up: the folder's new total can move it among its
        // siblings, which changes its parent's total, and so on up to the root.
        for (TFolderData* above = folder->Parent; above; above = above->Parent)
            SortChildrenOf(above, sortType, viewType);
    });
}

} // namespace kelvane
