#pragma once
#include "search/FileData.h"
#include "search/SearchResults.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <functional>

namespace kelvane {

// One result page of the file search over the rows the search results hold:
// plain rows, or on the duplicates page group rows with their members as
// children. Rows arrive in batches, carry check boxes whose count and size
// the model keeps, and sort by the view kind of their column.
class TSearchResultModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TSearchResultModel(TSearchResults& results, int page, const TSearchDisplay& display, QObject* parent = nullptr);

    int Page() const { return FPage; }
    // The record of a row; null for an invalid index.
    TFileData* Record(const QModelIndex& index) const;
    QModelIndex IndexOf(const TFileData* record, int column = 0) const;

    // Appends one batch of rows; with autoCheck every row that can be
    // checked arrives checked.
    void AddRows(std::vector<std::unique_ptr<TFileData>> rows, bool autoCheck);
    // The duplicates page: the groups replace what it held.
    void SetGroups(std::vector<TDuplicateGroup> groups, bool autoCheck);
    void Clear();
    // Removes every row the test picks (group rows are never picked; a group
    // whose members are all gone goes too). Returns the size of the removed
    // rows.
    int64_t RemoveRows(const std::function<bool(const TFileData&)>& picked);
    // A group row was opened or closed in the view.
    void SetExpanded(const QModelIndex& group, bool expanded);
    // Compares the group's members byte by byte with its first and removes
    // those that differ (and the group when one or none is left). Returns
    // how many went.
    int CompareGroupBytes(const QModelIndex& group);
    // The rows' texts changed (size unit, decimals, a rename).
    void Refresh();

    // Checks or unchecks the rows; rows without a check box are passed over.
    void SetChecked(const QModelIndexList& rows, bool checked);
    void SetAllChecked(bool checked);
    int CheckedCount() const { return FCheckedCount; }
    int64_t CheckedSize() const { return FCheckedSize; }
    // The top-level rows and the total of their sizes.
    int64_t TopLevelSize() const;

    // The order a click on the column's header gives: the current sort
    // column reverses; a new one starts descending for sizes, else ascending.
    Qt::SortOrder NextSortOrder(int column) const;
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }
    // Renames a record's file; without one names cannot be edited.
    using TRename = std::function<bool(TFileData& record, const QString& newName)>;
    void SetRename(TRename rename) { FRename = std::move(rename); }
    void SetLongTooltips(bool on) { FLongTooltips = on; }
    void SetColorForCompressed(bool on) { FColorForCompressed = on; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    void CheckedChanged();

private:
    TSearchResults::TRows& Rows() const { return FResults.Page(FPage); }
    TFileGroup* GroupAt(int row) const;
    bool Checkable(const TFileData& record) const { return !record.IsGroup() && record.Available; }
    void CountChecked(const TFileData& record, int sign);
    void Recount();
    QIcon IconFor(const TFileData& record) const;

    TSearchResults& FResults;
    const int FPage;
    const TSearchDisplay& FDisplay;
    int FCheckedCount = 0;
    int64_t FCheckedSize = 0;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::DescendingOrder;
    bool FLongTooltips = true;
    bool FColorForCompressed = false;
    TRename FRename;
    mutable QHash<QString, QIcon> FIcons; // by MIME type
};

} // namespace kelvane
