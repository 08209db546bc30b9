#pragma once
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QToolBar;
class QTreeView;

namespace kelvane {

class TFileData;
class TSearchForm;
class TSearchResultModel;
class TSearchThumbnail;

// What the user does with single rows of the search window's result lists:
// the row menu, keys and double clicks, opening, renaming, deleting and
// excluding found files, and the thumbnail of the selected one.
class TSearchListActions : public QObject {
    Q_OBJECT
public:
    explicit TSearchListActions(TSearchForm& form);

    // The thumbnail's place: the right end of the bar.
    void AddThumbnailTo(QToolBar& bar);
    // The row actions, for a menu of the window.
    void AddToMenu(QMenu& menu);
    void UpdateActions(bool rows);
    // No opening, renaming or shell menus on shared machines.
    void ApplyRestrictedMode();
    // The picture of the file, or none for an empty path.
    void ShowThumbnail(const QString& path);

    void CheckSelected(bool checked);
    void OpenSelected();
    void OpenContainingFolder();
    // Into the trash, or with permanently (after the user agreed) for good.
    void DeleteSelected(bool permanently);
    void ExcludeSelected();
    void CompressSelected();
    void CopySelected();
    // Renames the record's file in its folder; an existing name is never
    // replaced. False (after a message) when the file system refused.
    bool Rename(TFileData& record, const QString& newName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView* CurrentList() const;
    TSearchResultModel* CurrentModel() const;
    QList<TFileData*> SelectedRecords() const;
    // The row's file is gone: says so and removes the row.
    void RemoveGone(TFileData* record);
    void ShowRowMenu(QTreeView* list, const QPoint& at);
    bool SupportsCompression(const TFileData& record) const;

    TSearchForm& FForm;
    TSearchThumbnail* FThumbnail;
    QAction* FCheck;
    QAction* FUncheck;
    QAction* FOpenFolder;
    QAction* FExclude;
    QAction* FCompress;
    QAction* FCopy;
    QAction* FSelectAll;
};

} // namespace kelvane
