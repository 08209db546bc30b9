#pragma once
#include "scan/ViewType.h"

#include <QAbstractItemModel>
#include <functional>
#include <unordered_map>

namespace kelvane {

class TFolderData;
class TGlobalOptions;
class TRoot;
class TRoots;

// The scanned trees for the tree view, straight on the engine's folder
// nodes: no copy, no proxy. Child order and the expanded marks live in the
// nodes, so exports and windowless runs see the tree the window shows.
class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TRole {
        ShareRole = Qt::UserRole + 1, // the node's value over its root's, 0..1
        FolderRole,                   // the node itself
    };

    TFolderTreeModel(TRoots& roots, const TGlobalOptions& options, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // Folders below a root are dragged out as the file managers' file lists.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    static TFolderData* FolderOf(const QModelIndex& index);
    QModelIndex IndexOf(const TFolderData* folder) const;

    // Orders one folder's children, or every tree, by the sort type.
    void SortChildren(TFolderData* folder);
    void SortAll();
    // After the totals of folder moved: its branch (with branch) and the
    // children of each of its ancestors take their order again.
    void SortAround(TFolderData* folder, bool branch);

private:
    int RowOf(const TFolderData* folder) const;
    int RootRow(const TRoot* root) const;
    void ReorderPersistentIndexes();
    // Runs sort between the layout signals (nothing without a sort type).
    void Reorder(const std::function<void(TSortType sortType, int viewType)>& sort);

    TRoots& FRoots;
    const TGlobalOptions& FOptions;
    // Where a node was last found among its siblings: parent() is asked
    // often, and folders may hold many thousands of children.
    mutable std::unordered_map<const TFolderData*, int> FRowHints;
    bool FPendingRemoval = false;
};

} // namespace kelvane
