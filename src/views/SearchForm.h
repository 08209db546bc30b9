#pragma once
#include "app/SearchFormValues.h"
#include "search/FileData.h"
#include "search/FileOperations.h"
#include "search/SearchResults.h"
#include "search/SearchTypes.h"
#include "views/BraskForm.h"

#include <QMessageBox>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeView;

namespace kelvane {

class TFileSearch;
class TFileSearchOptions;
class TGlobalOptions;
class TGlobalSearchOptions;
class TSearchDriveList;
class TSearchListActions;
class TSearchResultModel;

// The file search window: the criteria, the places to search, the five
// result pages filled while the search runs, and what can be done with the
// files found (check, open, rename, delete, exclude, save, move).
class TSearchForm : public TBRASKForm {
    Q_OBJECT
public:
    // Asks a question or shows a message; returns the button chosen. A
    // message box unless replaced (tests answer themselves).
    using TAsk = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                                           QMessageBox::StandardButtons buttons)>;
    // Asks for a file: save or open, the title and filter; empty: cancelled.
    using TAskForFile = std::function<QString(bool save, const QString& title, const QString& filter)>;

    // arguments: the command line of a search process (switches and paths);
    // none when opened from the main window.
    TSearchForm(TGlobalOptions& options, const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TSearchForm() override;

    void SetAsk(TAsk ask) { FAsk = std::move(ask); }
    void SetAskForFile(TAskForFile ask) { FAskForFile = std::move(ask); }
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    QString AskForFile(bool save, const QString& title, const QString& filter);

    // Starts a search with the criteria shown; false (after a warning) when
    // no search type or no path is checked.
    bool StartSearch();
    void StopSearch();
    bool IsSearching() const;
    // Moves what the search found so far into the lists.
    void TransferResults();

    std::unique_ptr<TFileSearchOptions> OptionsFromControls();
    void OptionsToControls(const TFileSearchOptions& options);
    // Empty text or the error.
    QString SaveSearchOptions(const QString& fileName);
    QString LoadSearchOptions(const QString& fileName);

    // Writes the current page (or every shown page) to the file.
    QString SaveResults(const QString& fileName, bool allPages, bool append, bool checkedOnly);
    // "Save Results...": asks for the file and whether to append.
    void SaveResultsAsked();
    // Runs the action on the checked rows of every page and removes the rows
    // whose files are gone. Returns what the operation reported.
    TFileOperationReport ApplyToChecked(TMoveAction action, const QString& target);
    // "Move Checked": the dialog, then ApplyToChecked.
    void RemoveCheckedFiles();

    // The pages, lists and controls, for the row actions and for tests.
    TSearchResults& Results() { return FResults; }
    const TSearchDisplay& Display() const { return FDisplay; }
    TGlobalSearchOptions& SearchSettings();
    TSearchResultModel* Model(int page) const { return FModels[size_t(page)]; }
    QTreeView* List(int page) const { return FLists[size_t(page)]; }
    // The page shown, or -1 on the scan-options page.
    int CurrentPage() const;
    void ShowPage(int page);
    QTabWidget* Pages() const { return FPages; }
    QCheckBox* SearchTypeBox(int page) const { return FTypeBoxes[size_t(page)]; }
    TSearchDriveList* DriveList() const { return FDriveList; }
    QListWidget* ExcludeList() const { return FExcludeList; }
    QString StatusText(int panel) const;
    void ShowStatus(const QString& text);
    bool IsRestricted() const { return FRestricted; }
    bool IsPageVisible(int page) const;

    // Adds the pattern to the exclude list and removes every row it matches
    // from all pages.
    void AddToExcludeList(const QString& name);
    // The lists' texts changed (unit, decimals, a rename).
    void RefreshLists();
    void UpdateListStatus();

signals:
    void SearchEnded();

protected:
    QSettings& FormSettings() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePages();
    QWidget* CreateResultPage(int page);
    QWidget* CreateCriteria(int page);
    QWidget* CreateOptionsPage();
    void CreateActions();
    void CreateMenus();
    void ValuesToControls();
    void ControlsToValues();
    void FillTempPatterns(const TTempPatternRows& rows);
    void RefreshTempSummary();
    void ProcessCommandLine();
    void SearchFinished();
    void PageChanged();
    void UpdateActions();
    void UpdateCheckedStatus();
    void SetRunning(bool running);
    void SaveState();
    QString SizeText(int64_t bytes) const;
    QString OptionsFolder() const;
    void AskAndLoadOptions();
    void AskAndSaveOptions();

    TGlobalOptions& FOptions;
    const QStringList FArguments;
    TSearchFormValues FValues;
    TSearchResults FResults;
    TSearchDisplay FDisplay;
    std::unique_ptr<TFileSearchOptions> FCurrentOptions;
    std::unique_ptr<TFileSearch> FSearch;
    TSearchListActions* FActions = nullptr;
    TAsk FAsk;
    TAskForFile FAskForFile;
    bool FRestricted = false;
    bool FShownOnce = false;
    bool FAutoCheck = false;
    bool FMoveEnabled = false;

    QTabWidget* FPages = nullptr;
    std::array<QWidget*, SearchPageCount> FPageWidgets{};
    std::array<TSearchResultModel*, SearchPageCount> FModels{};
    std::array<QTreeView*, SearchPageCount> FLists{};
    std::array<QCheckBox*, SearchPageCount> FTypeBoxes{};
    QWidget* FOptionsPage = nullptr;
    TSearchDriveList* FDriveList = nullptr;
    QListWidget* FExcludeList = nullptr;
    QLineEdit* FExcludeEdit = nullptr;
    QSpinBox* FHoursSpin = nullptr;
    QLabel* FInUseNote = nullptr;
    QSpinBox* FSizeSpin = nullptr;
    QComboBox* FSizeUnit = nullptr;
    QComboBox* FDateType = nullptr;
    QDateEdit* FDatePicker = nullptr;
    QCheckBox* FFoldersOnly = nullptr;
    QListWidget* FTempPatterns = nullptr;
    QLabel* FTempSummary = nullptr;
    QWidget* FTempConfiguration = nullptr;
    QPushButton* FConfigure = nullptr;
    QCheckBox* FTempAttribute = nullptr;
    QCheckBox* FInvalidAccount = nullptr;
    QCheckBox* FObsoleteLinks = nullptr;
    QCheckBox* FRecentDocuments = nullptr;
    QCheckBox* FIncludeCookies = nullptr;
    QSpinBox* FDuplicatesMinSize = nullptr;
    QCheckBox* FDuplicatesUseExclude = nullptr;
    QComboBox* FCompareType = nullptr;
    QLabel* FStatus0 = nullptr;
    QLabel* FStatus1 = nullptr;
    QLabel* FRunning = nullptr;
    QProgressBar* FProgress = nullptr;
    QTimer* FTransferTimer = nullptr;
    QTimer* FAnimation = nullptr;

    QAction* FStartAction = nullptr;
    QAction* FStopAction = nullptr;
    QAction* FMoveAction = nullptr;
    QAction* FSaveResultsAction = nullptr;
    std::array<QAction*, 6> FColumnActions{};
};

} // namespace kelvane
