/*
 * Runs the file search window: a tab for each result list plus a scan options page. The
 * constructor loads the saved values, builds the pages, actions and menus, and fills the controls.
 * On the first show, the saved drives and the command line pick the paths and may start a search.
 * StartSearch turns the controls into options kept in FCurrentOptions and starts FSearch. While it
 * runs, a timer pulls the found records into the models every half second, and SearchFinished adds
 * the duplicate groups last. Checked rows can be trashed, deleted, moved or zipped, and closing
 * stops the search and then saves the settings, the placement and the column layouts.
 */
#include "SearchForm.h"

#include "MoveToDialog.h"
#include "PlainText.h"
#include "SearchDriveList.h"
#include "SearchListActions.h"
#include "SearchResultModel.h"
#include "app/CommandLine.h"
#include "app/GlobalOptions.h"
#include "app/SearchOptionsFile.h"
#include "lib/ApplicationInfo.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/Paths.h"
#include "scan/SizeData.h"
#include "search/FileSearch.h"
#include "search/FileSearchOptions.h"
#include "search/GlobalSearchOptions.h"
#include "search/SearchResultsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace kelvane {

namespace {

// Half a second between pulls of found records from the running search into the lists.
constexpr int TransferIntervalMs = 500;
const QString SearchFilter = QStringLiteral("Kelvane Search Options (*.xml);;All files (*)");
const QString ResultsFilter = QStringLiteral("Text Files (*.txt);;CSV Files (*.csv);;All files (*)");
// These are the result tab captions in page order. CreatePages indexes this array by page number
// up to SearchPageCount.
const char* const PageCaptions[] = {"&Biggest Files", "&Oldest Files", "&Temporary Files", "&Internet Files", "&Duplicate Files"};

// A date as the options keep it: days since 30 December 1899.
double DaysOf(const QDate& date)
{
    // For 1 January 1900, daysTo returns 2, so the stored value is 2.0.
    return double(QDate(1899, 12, 30).daysTo(date));
}

QDate DateOf(double days)
{
    // The cast drops any fraction, so 2.75 gives 1 January 1900, the same date DaysOf turned into
    // 2.
    return QDate(1899, 12, 30).addDays(qint64(days));
}

// Shows the busy cursor while one object lives. Copying is deleted so each override is restored
// exactly once.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

TSearchForm::TSearchForm(TGlobalOptions& options, const QStringList& arguments, QWidget* parent)
    : TBRASKForm(parent)
    , FOptions(options)
    , FArguments(arguments)
{
    // The placement is kept under its own name below; the controls' values
    // are the search settings.
    SetKeepsState(false);
    setObjectName(QStringLiteral("FileSearch"));
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - File Search"));
    // Load returns a text for each value it refused. These are only logged as warnings, so the
    // form still opens with the rest.
    for (const QString& refused : FValues.Load(FOptions))
        qWarning("%s", qPrintable(refused));
    TGlobalSearchOptions& global = SearchSettings();
    FDisplay.Format = FOptions.DisplayFormat();
    FDisplay.Format.Unit = global.SizeUnit;
    // A negative decimal count in the search settings means the global option's decimals are used
    // instead.
    FDisplay.Format.Decimals = global.Decimals < 0 ? FOptions.Decimals : global.Decimals;
    FDisplay.UseCompressedFileSize = global.UseCompressedFileSize;

    FSearch = std::make_unique<TFileSearch>();
    // Both signals reach this form. The destructor disconnects them before it destroys the search.
    connect(FSearch.get(), &TFileSearch::Finished, this, &TSearchForm::SearchFinished);
    connect(FSearch.get(), &TFileSearch::StatusChanged, this, &TSearchForm::ShowStatus);

    CreatePages();
    FActions = new TSearchListActions(*this);
    CreateActions();
    CreateMenus();
    // ValuesToControls runs after CreatePages because it writes into the controls the pages
    // create.
    ValuesToControls();

    FStatus0 = new QLabel(this);
    FStatus1 = new QLabel(this);
    FRunning = new QLabel(this);
    FProgress = new QProgressBar(this);
    FProgress->setVisible(false);
    FProgress->setMaximumWidth(160);
    statusBar()->addWidget(FStatus0, 1);
    statusBar()->addWidget(FStatus1, 3);
    statusBar()->addPermanentWidget(FProgress);
    statusBar()->addPermanentWidget(FRunning);

    FTransferTimer = new QTimer(this);
    FTransferTimer->setInterval(TransferIntervalMs);
    connect(FTransferTimer, &QTimer::timeout, this, &TSearchForm::TransferResults);
    FAnimation = new QTimer(this);
    FAnimation->setInterval(150);
    // The lambda keeps its own frame counter. frame++ % 4 cycles through the four glyphs as 0, 1,
    // 2, 3, 0, and so on.
    connect(FAnimation, &QTimer::timeout, this, [this, frame = 0]() mutable {
        static const QString frames[] = {QStringLiteral("◐"), QStringLiteral("◓"), QStringLiteral("◑"), QStringLiteral("◒")};
        FRunning->setText(frames[frame++ % 4] + QStringLiteral(" Searching"));
    });

    const QByteArray placement = FormSettings().value(QStringLiteral("FileSearch/WindowPosFileSearch")).toByteArray();
    // An empty or unrestorable stored placement falls back to a 900 by 640 window.
    if (placement.isEmpty() || !restoreGeometry(placement))
        resize(900, 640);
    // The form opens on the options page with the search idle. PageChanged then enables the drive
    // list and sets the status for that page.
    FPages->setCurrentWidget(FOptionsPage);
    SetRunning(false);
    PageChanged();
}

TSearchForm::~TSearchForm()
{
    if (FSearch) {
        // Disconnecting first keeps signals sent while the search shuts down from reaching a form
        // that is being destroyed.
        disconnect(FSearch.get(), nullptr, this, nullptr);
        FSearch.reset(); // stops the walks and waits for them
    }
}

TGlobalSearchOptions& TSearchForm::SearchSettings()
{
    return FOptions.SearchOptions();
}

QSettings& TSearchForm::FormSettings()
{
    return FOptions.Settings();
}

QMessageBox::StandardButton TSearchForm::Ask(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    // When FAsk is set, it answers instead of a message box, so no dialog is shown.
    if (FAsk)
        return FAsk(icon, text, buttons);
    QMessageBox box(icon, ApplicationTitle(), text, buttons, this);
    box.setTextFormat(Qt::PlainText); // texts name files
    return QMessageBox::StandardButton(box.exec());
}

QString TSearchForm::AskForFile(bool save, const QString& title, const QString& filter)
{
    // When FAskForFile is set, it supplies the file name, and an empty name means the user
    // cancelled.
    if (FAskForFile)
        return FAskForFile(save, title, filter);
    return save ? QFileDialog::getSaveFileName(this, title, OptionsFolder(), filter)
                : QFileDialog::getOpenFileName(this, title, OptionsFolder(), filter);
}

QString TSearchForm::OptionsFolder() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder is created if it is missing so the file dialogs can open in it. The mkpath result
    // is not checked.
    QDir().mkpath(folder);
    return folder;
}

void TSearchForm::CreatePages()
{
    FPages = new QTabWidget(this);
    for (int page = 0; page < SearchPageCount; ++page) {
        FPageWidgets[size_t(page)] = CreateResultPage(page);
        FPages->addTab(FPageWidgets[size_t(page)], QString::fromLatin1(PageCaptions[page]));
    }
    FOptionsPage = CreateOptionsPage();
    FPages->addTab(FOptionsPage, QStringLiteral("S&can Options"));
    connect(FPages, &QTabWidget::currentChanged, this, &TSearchForm::PageChanged);
    setCentralWidget(FPages);
}

int TSearchForm::CurrentPage() const
{
    // Returns -1 when the options page is current.
    for (int page = 0; page < SearchPageCount; ++page)
        if (FPages->currentWidget() == FPageWidgets[size_t(page)])
            return page;
    return -1;
}

void TSearchForm::ShowPage(int page)
{
    // A negative page selects the options page, which StartSearch uses when no path is checked.
    FPages->setCurrentWidget(page < 0 ? FOptionsPage : FPageWidgets[size_t(page)]);
}

bool TSearchForm::IsPageVisible(int page) const
{
    return FPages->isTabVisible(FPages->indexOf(FPageWidgets[size_t(page)]));
}

void TSearchForm::showEvent(QShowEvent* event)
{
    TBRASKForm::showEvent(event);
    // The command line is processed only at the first show. Every show still refreshes the page
    // state.
    const bool first = !FShownOnce;
    FShownOnce = true;
    if (first)
        ProcessCommandLine();
    PageChanged();
}

void TSearchForm::ProcessCommandLine()
{
    // Saved drives shorter than two characters, such as "/", are passed over here. The check below
    // adds "/" back only when nothing else got checked.
    for (const QString& path : SearchSettings().SearchDrives)
        if (path.size() > 1 && DirectoryExists(path))
            FDriveList->AddPath(path, true);
    // A first run searches the root file system.
    if (FDriveList->CheckedPaths().isEmpty())
        FDriveList->AddPath(QStringLiteral("/"), true);
    if (FArguments.isEmpty())
        return;
    // The interpreter is given a path-existence test so it can check the arguments against the
    // file system.
    const TSearchCommandLine line = InterpretSearchCommandLine(FArguments, [](const QString& p) { return PathExists(p); });
    FRestricted = line.Restricted;
    if (FRestricted)
        FActions->ApplyRestrictedMode();
    if (line.Filter) {
        // The controls are saved into FValues first, so replacing the temporary patterns keeps the
        // rest of the current settings.
        ControlsToValues();
        FValues.UseOnlyTempPatterns(line.FilterPatterns);
        FillTempPatterns(FValues.TempPatterns);
        FTypeBoxes[size_t(TSearchList::Temporary)]->setChecked(true);
    }
    if (!line.Paths.isEmpty()) {
        // Command-line paths replace the checked ones. Paths that are not existing directories are
        // skipped, and entries already listed stay, unchecked.
        FDriveList->UncheckAll();
        for (const QString& path : line.Paths)
            if (DirectoryExists(path))
                FDriveList->AddPath(path, true);
    }
    for (const QString& file : line.OptionsFiles)
        if (const QString error = LoadSearchOptions(file); !error.isEmpty())
            Ask(QMessageBox::Warning, error);
    // In start mode, rows are checked as they arrive. The search starts from the event loop, after
    // the show that called this has finished.
    FAutoCheck = line.Mode == TSearchCommandLine::Start;
    if (line.Mode == TSearchCommandLine::Start)
        QTimer::singleShot(0, this, &TSearchForm::StartSearch);
}

// Criteria ----------------------------------------------------------------

std::unique_ptr<TFileSearchOptions> TSearchForm::OptionsFromControls()
{
    // The controls are saved into FValues before options are derived from them. The date, exclude
    // list, recent documents and paths are then set straight from their controls.
    ControlsToValues();
    std::unique_ptr<TFileSearchOptions> options = FValues.SearchOptions(SearchSettings());
    options->OldestDate = DaysOf(FDatePicker->date());
    QStringList excludes;
    for (int row = 0; row < FExcludeList->count(); ++row)
        excludes.append(FExcludeList->item(row)->text().toUpper());
    options->ExcludePatternList.SetPatternArray(excludes);
    options->TempRecentDocuments = FRecentDocuments->isChecked();
    // An empty hours box means no exclusion by change time, whatever value the spin box holds.
    if (FHoursSpin->text().isEmpty())
        options->ExcludeChangedPastHours = 0;
    options->ScanPaths = FDriveList->CheckedPaths();
    return options;
}

void TSearchForm::OptionsToControls(const TFileSearchOptions& options)
{
    FTypeBoxes[0]->setChecked(options.BiggestActive);
    // Small thresholds in kilobytes, the others in megabytes, rounded.
    if (options.BiggestMinSize < 100000) {
        FSizeSpin->setValue(int(std::llround(double(options.BiggestMinSize) / 1024)));
        FSizeUnit->setCurrentIndex(0);
    } else {
        FSizeSpin->setValue(int(std::min<qint64>(std::llround(double(options.BiggestMinSize) / 1048576), FSizeSpin->maximum())));
        FSizeUnit->setCurrentIndex(1);
    }
    SearchSettings().UseCompressedFileSize = options.BiggestUseCompressedSize;
    FTypeBoxes[1]->setChecked(options.OldestActive);
    // A stored index beyond the combo's entries leaves no entry selected.
    FDateType->setCurrentIndex(int(options.OldestDateToCheck) < FDateType->count() ? int(options.OldestDateToCheck) : -1);
    FFoldersOnly->setChecked(options.OldestFoldersOnly);
    FDatePicker->setDate(DateOf(options.OldestDate));
    FTypeBoxes[2]->setChecked(options.TempActive);
    // An empty pattern list in the options keeps what the controls show. The exclude patterns and
    // scan paths below follow the same rule.
    if (!options.TempPatternList.Patterns().isEmpty()) {
        ControlsToValues();
        FValues.UseOnlyTempPatterns(options.TempPatternList.Patterns());
        FillTempPatterns(FValues.TempPatterns);
    }
    FTempAttribute->setChecked(options.TempByAttribute);
    FInvalidAccount->setChecked(options.TempInvalidAccounts);
    FObsoleteLinks->setChecked(options.TempObsoleteLinks);
    FRecentDocuments->setChecked(options.TempRecentDocuments);
    FTypeBoxes[3]->setChecked(options.InternetActive);
    FIncludeCookies->setChecked(options.InternetIncludeCookies);
    FTypeBoxes[4]->setChecked(options.DuplicatesActive);
    // The minimum size is shown in kilobytes.
    FDuplicatesMinSize->setValue(options.DuplicatesMinSize / 1024);
    FDuplicatesUseExclude->setChecked(options.DuplicatesUseExcludeFilter);
    FCompareType->setCurrentIndex(options.DuplicatesCompareType < FCompareType->count() ? options.DuplicatesCompareType : -1);
    if (!options.ExcludePatternList.Patterns().isEmpty()) {
        FExcludeList->clear();
        FExcludeList->addItems(options.ExcludePatternList.Patterns());
    }
    FHoursSpin->setValue(options.ExcludeChangedPastHours);
    if (!options.ScanPaths.isEmpty()) {
        FDriveList->UncheckAll();
        for (const QString& path : options.ScanPaths)
            FDriveList->AddPath(path, true);
    }
}

QString TSearchForm::SaveSearchOptions(const QString& fileName)
{
    return SaveSearchOptionsToFile(*OptionsFromControls(), fileName);
}

QString TSearchForm::LoadSearchOptions(const QString& fileName)
{
    // The file is read over the current control values, so settings the file lacks keep what the
    // controls hold. On an error, the controls are left untouched.
    std::unique_ptr<TFileSearchOptions> options = OptionsFromControls();
    if (const QString error = LoadSearchOptionsFromFile(*options, fileName); !error.isEmpty())
        return error;
    OptionsToControls(*options);
    return {};
}

void TSearchForm::AskAndLoadOptions()
{
    const QString file = AskForFile(false, QStringLiteral("Load Search Options"), SearchFilter);
    if (!file.isEmpty())
        if (const QString error = LoadSearchOptions(file); !error.isEmpty())
            Ask(QMessageBox::Warning, error);
}

void TSearchForm::AskAndSaveOptions()
{
    QString file = AskForFile(true, QStringLiteral("Save Search Options"), SearchFilter);
    if (file.isEmpty())
        return;
    // A name without an extension gets .xml, so "weekly" is saved as "weekly.xml".
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xml");
    if (const QString error = SaveSearchOptions(file); !error.isEmpty())
        Ask(QMessageBox::Critical, error);
}

// Searching ---------------------------------------------------------------

bool TSearchForm::IsSearching() const
{
    return FSearch && FSearch->IsRunning();
}

bool TSearchForm::StartSearch()
{
    // A second start while one runs is refused with false and no message.
    if (IsSearching())
        return false;
    // The wait cursor lasts until return, including while the warning boxes are shown.
    TWaitCursor wait;
    FCurrentOptions = OptionsFromControls();
    if (FCurrentOptions->EnabledSearchTypeCount() == 0) {
        Ask(QMessageBox::Warning, QStringLiteral("No search type selected!"));
        return false;
    }
    if (FCurrentOptions->ScanPaths.isEmpty()) {
        Ask(QMessageBox::Warning, QStringLiteral("No path for searching was checked!"));
        ShowPage(-1);
        return false;
    }
    // The temporary configuration control is swapped for a disabled Configure button until
    // SearchFinished enables it.
    FTempConfiguration->setVisible(false);
    FConfigure->setVisible(true);
    FConfigure->setEnabled(false);
    FDisplay.TempPatterns = FCurrentOptions->TempPatternList;
    // Each list is emptied, its sort indicator is cleared so no column shows as sorted, and its
    // selection mode follows the MultiSelect setting.
    for (TSearchResultModel* model : FModels) {
        model->Clear();
        List(model->Page())->header()->setSortIndicator(-1, Qt::DescendingOrder);
        List(model->Page())->setSelectionMode(SearchSettings().MultiSelect ? QAbstractItemView::ExtendedSelection
                                                                           : QAbstractItemView::SingleSelection);
    }
    TSearchSettings settings;
    settings.FollowReparsePoints = FOptions.FollowReparsePoints;
    settings.KeepLastAccessTime = SearchSettings().KeepLastAccessTime;
    settings.Priority = FOptions.ThreadPriority;
    // Start can still refuse the options, and that refusal is reported the same way as having no
    // checked path.
    if (!FSearch->Start(*FCurrentOptions, settings)) {
        Ask(QMessageBox::Warning, QStringLiteral("No path for searching was checked!"));
        ShowPage(-1);
        return false;
    }
    // Move stays disabled until UpdateCheckedStatus finds a checked row.
    FMoveEnabled = false;
    FStatus0->clear();
    SetRunning(true);
    // If the options page was showing, the first visible result tab is shown instead.
    if (CurrentPage() < 0)
        for (int page = 0; page < SearchPageCount; ++page)
            if (IsPageVisible(page)) {
                ShowPage(page);
                break;
            }
    UpdateActions();
    return true;
}

void TSearchForm::StopSearch()
{
    if (IsSearching())
        FSearch->Stop();
}

void TSearchForm::TransferResults()
{
    // Records arrive in one batch and are split by their ListIndex. Only the pages before
    // DuplicatesPage get rows here, because duplicates come as groups when the search finishes.
    std::vector<std::unique_ptr<TFileData>> found = FSearch->TakeResults();
    if (found.empty())
        return;
    std::array<std::vector<std::unique_ptr<TFileData>>, SearchPageCount> batches;
    for (auto& record : found)
        batches[size_t(record->ListIndex)].push_back(std::move(record));
    for (int page = 0; page < DuplicatesPage; ++page)
        FModels[size_t(page)]->AddRows(std::move(batches[size_t(page)]), FAutoCheck);
    UpdateListStatus();
}

void TSearchForm::SearchFinished()
{
    FConfigure->setEnabled(true);
    FStatus1->clear();
    // A last transfer picks up records found since the timer's final tick. SetRunning(false) below
    // stops the timer.
    TransferResults();
    // Duplicate groups are taken only when that search type was active.
    if (FCurrentOptions && FCurrentOptions->DuplicatesActive)
        FModels[DuplicatesPage]->SetGroups(FSearch->TakeDuplicateGroups(), FAutoCheck);
    for (QTreeView* list : FLists)
        list->expandAll();
    SetRunning(false);
    PageChanged();
    UpdateCheckedStatus();
    QApplication::beep();
    emit SearchEnded();
}

void TSearchForm::SetRunning(bool running)
{
    if (running) {
        FTransferTimer->start();
        FAnimation->start();
    } else {
        FTransferTimer->stop();
        FAnimation->stop();
        FRunning->clear();
    }
    // The duplicate controls are locked while a search runs.
    FDuplicatesMinSize->setEnabled(!running);
    FDuplicatesUseExclude->setEnabled(!running);
    FCompareType->setEnabled(!running);
    UpdateActions();
}

// Status ------------------------------------------------------------------

QString TSearchForm::SizeText(int64_t bytes) const
{
    return KVPFormatSize(viewtypes::Mixed, FDisplay.Format.Decimals, double(bytes));
}

QString TSearchForm::StatusText(int panel) const
{
    return panel == 0 ? FStatus0->text() : FStatus1->text();
}

void TSearchForm::ShowStatus(const QString& text)
{
    FStatus1->setText(text);
}

void TSearchForm::UpdateListStatus()
{
    const int page = CurrentPage();
    if (page < 0) {
        FStatus0->clear();
    } else {
        const TSearchResultModel* model = Model(page);
        FStatus0->setText(QStringLiteral("%1 Objects (%2)").arg(model->rowCount()).arg(SizeText(model->TopLevelSize())));
    }
    UpdateActions();
}

void TSearchForm::UpdateCheckedStatus()
{
    int count = 0;
    int64_t size = 0;
    for (const TSearchResultModel* model : FModels) {
        count += model->CheckedCount();
        size += model->CheckedSize();
    }
    // Once anything has been checked, Move stays enabled even if the count later falls to zero.
    // Only StartSearch clears it.
    if (count > 0)
        FMoveEnabled = true;
    FStatus1->setText(count == 0 ? QString() : QStringLiteral("%1 Objects checked (%2)").arg(count).arg(SizeText(size)));
    UpdateActions();
}

void TSearchForm::PageChanged()
{
    const int page = CurrentPage();
    FDriveList->setEnabled(page < 0);
    for (size_t column = 0; column < FColumnActions.size(); ++column)
        FColumnActions[column]->setChecked(!List(std::max(page, 0))->isColumnHidden(int(column) + 1));
    FActions->ShowThumbnail({});
    RefreshTempSummary();
    UpdateListStatus();
}

void TSearchForm::UpdateActions()
{
    const bool running = IsSearching();
    FStartAction->setEnabled(!running);
    FStopAction->setEnabled(running);
    FMoveAction->setEnabled(FMoveEnabled && !running);
    const int page = CurrentPage();
    // Saving results and the list actions need a result page with at least one row.
    const bool rows = page >= 0 && Model(page)->rowCount() > 0;
    FSaveResultsAction->setEnabled(rows);
    FActions->UpdateActions(rows);
}

void TSearchForm::RefreshLists()
{
    for (TSearchResultModel* model : FModels)
        model->Refresh();
    UpdateListStatus();
}

// Results -----------------------------------------------------------------

QString TSearchForm::SaveResults(const QString& fileName, bool allPages, bool append, bool checkedOnly)
{
    TWaitCursor wait;
    TVisiblePages visible{};
    for (int page = 0; page < SearchPageCount; ++page)
        visible[size_t(page)] = IsPageVisible(page);
    // -1 asks for all pages. Otherwise the current page is saved, or page 0 when the options page
    // is current.
    return SaveResultsToFile(fileName, FResults, allPages ? -1 : std::max(CurrentPage(), 0), append, checkedOnly, visible, FDisplay);
}

void TSearchForm::SaveResultsAsked()
{
    TGlobalSearchOptions& settings = SearchSettings();
    QString file;
    if (FAskForFile) {
        file = FAskForFile(true, QStringLiteral("Save Search Results"), ResultsFilter);
    } else {
        QFileDialog dialog(this, QStringLiteral("Save Search Results"), {}, ResultsFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the append question follows
        dialog.setOption(QFileDialog::DontUseNativeDialog);  // it holds the two check boxes
        auto* all = new QCheckBox(QStringLiteral("Save all Result Lists"), &dialog);
        auto* checked = new QCheckBox(QStringLiteral("Save only Checked Items"), &dialog);
        all->setChecked(settings.SaveAllResultLists);
        checked->setChecked(settings.SaveCheckedFilesOnly);
        // The check boxes are placed only if the dialog uses a grid layout. Otherwise they are not
        // shown, and the stored choices are written back unchanged.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            grid->addWidget(all, grid->rowCount(), 0, 1, -1);
            grid->addWidget(checked, grid->rowCount(), 0, 1, -1);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // These choices are stored only when the dialog is accepted. With FAskForFile, the stored
        // choices are used as they are.
        settings.SaveAllResultLists = all->isChecked();
        settings.SaveCheckedFilesOnly = checked->isChecked();
        file = dialog.selectedFiles().front();
    }
    if (file.isEmpty())
        return;
    bool append = false;
    // For an existing file, Yes appends, No replaces and Cancel abandons the save.
    if (QFileInfo::exists(file)) {
        const auto answer = Ask(QMessageBox::Question,
                                QStringLiteral("The file \"%1\" already exists. Would you like to append to this file?\n\n"
                                               "Press \"No\" to replace this file.\n"
                                               "Press \"Yes\" to append to this file.\n"
                                               "Press \"Cancel\" to abort this operation.")
                                    .arg(file),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        append = answer == QMessageBox::Yes;
    }
    if (const QString error = SaveResults(file, settings.SaveAllResultLists, append, settings.SaveCheckedFilesOnly); !error.isEmpty())
        Ask(QMessageBox::Critical, error);
}

TFileOperationReport TSearchForm::ApplyToChecked(TMoveAction action, const QString& target)
{
    const std::vector<TFoundFile> files = FResults.CheckedFiles();
    // With nothing checked, an empty report is returned and no file is touched.
    if (files.empty()) {
        Ask(QMessageBox::Information, QStringLiteral("No files have been checked."));
        return {};
    }
    TWaitCursor wait;
    TFileOperationReport report;
    switch (action) {
    case TMoveAction::Trash:
        report = MoveToTrash(files);
        break;
    case TMoveAction::Delete:
        report = DeleteFiles(files);
        break;
    case TMoveAction::MoveToFolder:
        // A target folder that can't be created is reported as a failure, and nothing is moved.
        if (!ForceDirectories(target)) {
            report.Failures.append(QStringLiteral("%1: Unable to create directory").arg(target));
            break;
        }
        report = MoveToFolder(files, target);
        break;
    case TMoveAction::MoveToZip:
        FProgress->setRange(0, 100);
        FProgress->setValue(0);
        FProgress->setVisible(true);
        // Each progress update processes pending events but not user input, so the bar repaints
        // while the form takes no clicks during the zip.
        report = MoveToZip(files, target, [this](int percent) {
            FProgress->setValue(percent);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        FProgress->setVisible(false);
        break;
    }
    // Rows go when their file is gone; what failed, or still exists as it
    // was, stays listed.
    for (TSearchResultModel* model : FModels)
        model->RemoveRows([](const TFileData& row) {
            if (!row.Checked)
                return false;
            const QString path = row.GetFullPath();
            // A checked file that no longer exists is dropped. A checked folder that still exists
            // is dropped only when it is empty.
            return !PathExists(path) || (row.IsFolder() && QDir(path).isEmpty());
        });
    UpdateListStatus();
    UpdateCheckedStatus();
    // The freed amount is shown even when some files failed. The failures follow, one per line.
    ShowStatus(QStringLiteral("%1 of disk space have just been recovered.").arg(SizeText(report.FreedBytes)));
    if (!report.Ok())
        Ask(QMessageBox::Warning, report.Failures.join(QLatin1Char('\n')));
    return report;
}

void TSearchForm::RemoveCheckedFiles()
{
    TMoveToDialog dialog(SearchSettings(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The form is brought back to the front after the dialog closes, before the work starts.
    raise();
    ApplyToChecked(dialog.Action(), dialog.Target());
}

void TSearchForm::AddToExcludeList(const QString& name)
{
    // Matching ignores case because both the pattern and each row's name column are upper-cased,
    // so readme.TXT matches README.txt.
    const QString pattern = name.toUpper();
    if (pattern.isEmpty())
        return;
    FExcludeList->addItem(pattern);
    ShowStatus(QStringLiteral("Removing all matching results from the result lists ..."));
    TWaitCursor wait;
    for (TSearchResultModel* model : FModels)
        model->RemoveRows([&](const TFileData& row) { return row.GetColumnText(viewtypes::vt_Name, FDisplay).toUpper() == pattern; });
    ShowStatus({});
    UpdateListStatus();
    UpdateCheckedStatus();
}

// Closing -----------------------------------------------------------------

void TSearchForm::closeEvent(QCloseEvent* event)
{
    if (FSearch) {
        FSearch->Stop();
        // Waits for the walks to end, handling events for at most 50 ms a round, so their last
        // signals are delivered before the state is saved.
        while (FSearch->IsRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    SaveState();
    TBRASKForm::closeEvent(event);
}

void TSearchForm::SaveState()
{
    ControlsToValues();
    TGlobalSearchOptions& global = SearchSettings();
    global.OldestSearchDate = DaysOf(FDatePicker->date());
    global.ExcludePatterns.clear();
    for (int row = 0; row < FExcludeList->count(); ++row)
        global.ExcludePatterns.append(FExcludeList->item(row)->text());
    // Only the checked paths are saved as search drives. ProcessCommandLine checks them again at
    // the next first show.
    global.SearchDrives = FDriveList->CheckedPaths();
    FValues.Save(FOptions);
    FOptions.SaveObject(&global, {});
    QSettings& settings = FormSettings();
    settings.setValue(QStringLiteral("FileSearch/WindowPosFileSearch"), saveGeometry());
    for (int page = 0; page < SearchPageCount; ++page)
        settings.setValue(QStringLiteral("FileSearch/Columns%1").arg(page), List(page)->header()->saveState());
    settings.sync();
}

} // namespace kelvane
