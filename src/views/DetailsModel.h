#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <memory>
#include <vector>

namespace kelvane {

class TFolderData;
class TFolderListing;
class TGlobalOptions;

// The details list: the subfolders of the current folder from the tree and,
// for a live scan, its files read from the disk when the list is filled.
// The files are listed in the background: the subfolders show at once, the
// files follow when the listing ends; a newer folder discards an older
// listing. Columns are the details list's medium of the column layout.
class TDetailsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDetailsModel(TGlobalOptions& options, QObject* parent = nullptr);
    ~TDetailsModel() override;

    // Fills the list for a folder (null empties it). The same folder again
    // lists it anew, keeping the rows shown until the new ones are there.
    void SetFolder(TFolderData* folder);
    TFolderData* Folder() const { return FFolder; }
    // The folder's files are still being read.
    bool IsListing() const { return FListing != nullptr; }
    // The folder went away: forget it without touching it.
    void Forget();
    // The column layout changed.
    void ApplyColumns();
    const std::vector<int>& Columns() const { return FColumns; }
    TFolderData* EntryAt(int row) const { return FEntries[size_t(row)]; }
    // The entries' values changed: they take their order again.
    void Resort();
    // Takes a file entry's row out of the list (the entry is freed).
    void RemoveEntry(TFolderData* entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Entries are dragged out as the file managers' file lists.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    void ListingChanged(bool listing);

private:
    QIcon IconOf(const TFolderData& entry) const;
    void StartListing();
    void ListingDone(quint64 number, std::vector<std::unique_ptr<TFolderData>> files);
    void StopListing();
    // The rows anew: the folder's subfolders and the listed files.
    void Fill(std::vector<std::unique_ptr<TFolderData>> files, bool sorted);
    // The view type of the sort column; -1 for none.
    int SortViewType() const;
    bool LessInSortOrder(const TFolderData* a, const TFolderData* b) const;
    void SortByName();

    TGlobalOptions& FOptions;
    mutable QHash<QString, QIcon> FIcons; // by extension
    TFolderData* FFolder = nullptr;
    std::vector<int> FColumns;
    std::vector<TFolderData*> FEntries;                // subfolders, then files
    std::vector<std::unique_ptr<TFolderData>> FFiles; // the file entries, owned here
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::DescendingOrder;
    std::unique_ptr<TFolderListing> FListing;
    quint64 FListingNumber = 0;
};

} // namespace kelvane
