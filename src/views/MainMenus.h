#pragma once
#include <QObject>

class QAction;
class QComboBox;
class QMenu;
class QPoint;
class QToolBar;

namespace kelvane {

class TFolderData;
class TGlobalOptions;
class TMainForm;
class TOutputCommands;
class TRoot;
struct TWindowValues;

// The main window's actions: the menu bar, the scanning toolbar with the
// path box, the data toolbar, and the context menus of the tree and of the
// details list's header.
class TMainMenus : public QObject {
    Q_OBJECT
public:
    TMainMenus(TMainForm& form, TGlobalOptions& options, TWindowValues& values);

    QComboBox* PathBox() const { return FPathBox; }
    QToolBar* ScanningToolBar() const { return FScanningToolBar; }
    QToolBar* DataToolBar() const { return FDataToolBar; }
    // Printing, spreadsheet and e-mail commands.
    TOutputCommands* Outputs() const { return FOutputs; }

    // Shared machines: only the allowed folders, no programs, no exports.
    void ApplyRestrictedMode();
    // Stop for a root being scanned, remove for one that is not.
    void ShowRootState(const TRoot* root);
    void ShowChartForm(bool pie);
    void ShowTreeMenu(TFolderData& folder, const QPoint& globalPos);
    // "Select Directory...": the folder browser, then a scan of the folder
    // chosen or of every drive.
    void SelectDirectoryAndScan();
    // Opens the file search window, searching only folder when one is given.
    void OpenFileSearch(const QString& folder);
    void ShowDetailsHeaderMenu(const QPoint& globalPos);

private:
    void CreateActions();
    void CreateMenus();
    void CreateViewMenu(QMenu& view);
    void CreateChartMenu(QMenu& chart);
    void CreateToolBars();
    void AskMinimumExpandSize();
    void UpdateSizeActionCaptions();

    TMainForm& FForm;
    TGlobalOptions& FOptions;
    TWindowValues& FValues;

    QComboBox* FPathBox = nullptr;
    QToolBar* FScanningToolBar = nullptr;
    QToolBar* FDataToolBar = nullptr;
    QAction* FStartScanAction = nullptr;
    QAction* FSelectFolderAction = nullptr;
    QAction* FOptionsAction = nullptr;
    QAction* FCustomizeAction = nullptr;
    QAction* FAdministratorAction = nullptr;
    QAction* FSchedulerAction = nullptr;
    QAction* FOpenReportAction = nullptr;
    QAction* FSaveReportAction = nullptr;
    QAction* FCompareReportAction = nullptr;
    QAction* FExportTextAction = nullptr;
    QAction* FExportHtmlAction = nullptr;
    QAction* FSaveListAction = nullptr;
    QAction* FExportExcelAction = nullptr;
    QAction* FEmailAction = nullptr;
    QList<QAction*> FPrintActions; // "File" menu's page setup, title and printing
    TOutputCommands* FOutputs = nullptr;
    QAction* FExitAction = nullptr;
    QAction* FStopScanAction = nullptr;
    QAction* FRemoveRootAction = nullptr;
    QAction* FExpandOverAction = nullptr;
    QAction* FRemoveSmallAction = nullptr;
    QList<QAction*> FExpandActions; // "View" menu's expanding, also the tree menus' "Expand"
    QAction* FPieAction = nullptr;
    QAction* FBarAction = nullptr;
};

} // namespace kelvane
