#pragma once
#include "WindowValues.h"
#include "views/BraskForm.h"

class QComboBox;
class QChartView;
class QLabel;
class QMimeData;
class QModelIndex;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeView;

namespace kelvane {

class TAggregateListModel;
class TAggregatePage;
class TChartPage;
class TDetailsModel;
class TEntryVerbs;
class TFileCommands;
class TFolderData;
class TFolderTreeModel;
class TGlobalOptions;
class TMainMenus;
class TProgramRun;
class TRoot;
class TRoots;
class TStatusPanels;
class TTopFilesModel;
class TTreeCommands;
class TDriveList;
class TCompressionCommands;
class TTreemapPage;

// The caption: the application title, and for a current folder the header of
// the tree's value column and the root's report caption.
QString MainCaption(const QString& title, const QString& valueHeader, const QString& reportCaption);

// The main window: the scanned trees on the left, the pages of the current
// folder on the right, the menus and toolbars and the status bar. It keeps
// the current folder and brings every part in line when it changes.
class TMainForm : public TBRASKForm {
    Q_OBJECT
public:
    TMainForm(TGlobalOptions& options, TProgramRun& run, TRoots* roots = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Called once, after construction: applies the command line.
    void ProcessCommandLine();

    const TWindowValues& WindowValues() const { return FValues; }
    bool IsRestricted() const { return FRestricted; }
    TRoots* Roots() const { return FRoots; }
    QComboBox* PathBox() const;
    QTabWidget* RightPane() const { return FRightPane; }
    QTreeView* Tree() const { return FTree; }
    QTreeView* Details() const { return FDetails; }
    TFolderTreeModel* TreeModel() const { return FTreeModel; }
    TDetailsModel* DetailsModel() const { return FDetailsModel; }
    TAggregateListModel* ExtensionModel() const;
    TTopFilesModel* TopFilesModel() const { return FTopFilesModel; }
    TChartPage* ChartPage() const { return FChartPage; }
    TTreemapPage* TreemapPage() const { return FTreemapPage; }
    TFileCommands* FileCommands() const { return FFileCommands; }
    TEntryVerbs* EntryVerbs() const { return FEntryVerbs; }
    TTreeCommands* TreeCommands() const { return FTreeCommands; }
    TDriveList* DriveList() const { return FDriveList; }
    TCompressionCommands* CompressionCommands() const { return FCompressionCommands; }
    TStatusPanels* StatusPanels() const { return FStatus; }

    // The list of the page shown (details, extensions, owners, top files)
    // and the title it prints with; null on the other pages.
    QTreeView* ShownList(QString& printTitle) const;

    // The folder the right pane shows; null for none.
    TFolderData* CurrentFolder() const { return FCurrent; }
    TRoot* CurrentRoot() const;
    void SetCurrentFolder(TFolderData* folder);
    // Scans the path as a new root (the path box, dropped folders).
    void ScanPath(const QString& path);
    // The values changed: the tree and every page are drawn anew.
    void RepaintAll();
    // The right pane follows running scans when the window values say so.
    void UpdateDisplayTimer();
    void RefreshPageCharts();
    // The tree opens what the nodes' expanded marks say.
    void SyncExpansion();
    void SetViewType(int viewType);
    void SetSizeUnit(int unit);
    void SetSortType(int sortType);
    void SetChartForm(bool pie);
    // Opens or closes the current folder's branch to the levels, folders
    // below minimumMB staying closed.
    void ExpandCurrent(int levels, int minimumMB);
    // The deepest folder below the current one becomes current.
    void FindDeepestNesting();
    // The folder becomes current, its branch opened in the tree down to it.
    void ShowFolderInTree(TFolderData* folder);
    // The parent becomes current; at a root, its parent folder may be scanned.
    void GoUp();
    // Takes folders below the minimum expand size out of the current branch
    // (the totals and the disk stay).
    void RemoveSmallFolders();
    // The disk changed in these folders: the details page is listed anew and
    // the folders' branches are marked for a refresh.
    void AfterDiskChange(const QStringList& folders);
    // The full paths of the entries selected in the list, or of the current
    // folder in the tree.
    QStringList SelectedEntryPaths(const QTreeView* list) const;
    // Shows or hides a column of the details list.
    void ShowDetailsColumn(int type, bool visible);

protected:
    QSettings& FormSettings() override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadWindowValues();
    void CreatePanes();
    QWidget* CreateTree(QWidget* parent);
    QWidget* CreateDetails(QWidget* parent);
    QTreeView* CreateTopFiles(QWidget* parent);
    void ApplyWindowValues();
    void CollectWindowValues();
    void ConnectModels();
    void ConnectRoots();
    void RefreshAllViews();
    void RefreshStatusBar();
    void RefreshOverview();
    void UpdateCaption(const QString& reportCaption = {});
    void SetLimit(const TAggregatePage& page, const QString& key);
    void AskForGrouping();
    // Whether the right pane shows the page holding this widget.
    bool IsPageShown(const QWidget* content) const;
    void ShowTreeMenu(const QPoint& at);
    void ShowEntryMenu(QTreeView* list, const QPoint& at);
    void ConnectEntryVerbs();
    // Entries are dragged out of the tree and the details list, and files
    // dropped on their folders go there.
    void ConnectDragAndDrop();
    // The dropped folders are scanned as roots.
    void ScanDropped(const QMimeData* data);
    // The views follow the totals when a branch or a folder was counted again.
    void ConnectUpdates();
    void ShowSelectionSummary();
    void SortDetailsByViewType();
    void SyncExpansion(const QModelIndex& parent);
    // The current folder is going away.
    void ForgetCurrent();

    TGlobalOptions& FOptions;
    TProgramRun& FRun;
    TRoots* FRoots;
    TWindowValues FValues;
    const bool FRestricted;

    TFileCommands* FFileCommands = nullptr;
    TEntryVerbs* FEntryVerbs = nullptr;
    TTreeCommands* FTreeCommands = nullptr;
    TCompressionCommands* FCompressionCommands = nullptr;
    TMainMenus* FMenus = nullptr;
    TStatusPanels* FStatus = nullptr;
    QSplitter* FSplitter = nullptr;
    QTreeView* FTree = nullptr;
    TFolderTreeModel* FTreeModel = nullptr;
    TDriveList* FDriveList = nullptr;
    QLabel* FOverview = nullptr;
    QTabWidget* FRightPane = nullptr;
    QWidget* FDetailsPage = nullptr;
    QTreeView* FDetails = nullptr;
    QLabel* FListingNotice = nullptr;
    TDetailsModel* FDetailsModel = nullptr;
    int FDetailsSortSection = -1;
    TChartPage* FChartPage = nullptr;
    TTreemapPage* FTreemapPage = nullptr;
    // The pages by the number the settings keep for them; the tabs may be
    // in another order.
    std::vector<QWidget*> FPages;
    TAggregatePage* FExtensionPage = nullptr;
    TAggregatePage* FOwnerPage = nullptr;
    QTreeView* FTopFiles = nullptr;
    TTopFilesModel* FTopFilesModel = nullptr;
    QChartView* FFileAgeView = nullptr;
    QChartView* FHistoryView = nullptr;
    TFolderData* FCurrent = nullptr;
    QTimer* FDisplayTimer = nullptr;
    bool FAskingForGrouping = false;
};

} // namespace kelvane
