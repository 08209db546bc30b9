// The search window's pages, controls, menus, and the way its controls and
// the search settings meet.
#include "SearchDriveList.h"
#include "SearchForm.h"
#include "TrashCommand.h"
#include "SearchListActions.h"
#include "SearchResultModel.h"
#include "app/GlobalOptions.h"
#include "search/FileSearchOptions.h"
#include "search/GlobalSearchOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvane {

namespace {

// Captions for the search-type boxes, indexed by page. The order must match the pages, because
// ControlsToValues reads box 0 as Biggest through box 4 as Duplicates.
const char* const TypeCaptions[] = {"Biggest Files", "Oldest Files", "Temporary Files", "Internet Files", "Duplicate Files"};

// Turns a day count from 1899-12-30 into a date and drops any fraction toward zero. For example,
// 2.0 gives 1900-01-01 and 1.7 gives 1899-12-31. ControlsToValues does the reverse with daysTo.
QDate DateOfDays(double days)
{
    return QDate(1899, 12, 30).addDays(qint64(days));
}

QSpinBox* Spin(int minimum, int maximum, int step, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    return spin;
}

// One of a group of choices in a menu, of which one is checked.
QAction* AddChoice(QMenu& menu, QActionGroup& group, const QString& caption, bool checked)
{
    QAction* action = menu.addAction(caption);
    action->setCheckable(true);
    action->setChecked(checked);
    // The group is exclusive by default in Qt, so triggering one choice unchecks the others in the
    // same group.
    group.addAction(action);
    return action;
}

// A label whose accelerator moves the focus to the control.
QLabel* BuddyLabel(const QString& text, QWidget* control)
{
    // The label gets the control's parent, so it sits beside the control in the same box. setBuddy
    // lets the label's & accelerator move the focus to the control.
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    return label;
}

} // namespace

// Builds one result page: the page's criteria row on top, then a tree view over a model that shows
// this page's part of FResults through FDisplay.
QWidget* TSearchForm::CreateResultPage(int page)
{
    auto* widget = new QWidget(this);
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(CreateCriteria(page));
    auto* model = new TSearchResultModel(FResults, page, FDisplay, this);
    model->SetColorForCompressed(FOptions.ColorForCompressed);
    model->SetLongTooltips(SearchSettings().ShowLongTooltips);
    auto* list = new QTreeView(widget);
    list->setModel(model);
    // Only the duplicates page shows expand arrows, because its rows are groups of matching files.
    list->setRootIsDecorated(page == DuplicatesPage);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setSectionsMovable(true);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    // Column -1 means no indicator at first. Sorting happens only through the sectionClicked
    // handler below, not through the header's built-in sorting.
    list->header()->setSortIndicator(-1, Qt::DescendingOrder);
    list->setColumnWidth(0, 220);
    list->setColumnWidth(1, 260);
    list->setColumnHidden(6, true); // the owner is slow to find
    // Each page's header layout is stored under its own key, FileSearch/Columns<page>. Restoring
    // it after the defaults above lets a saved layout override those widths and the hidden owner
    // column. An empty value means none was saved, so the defaults stay.
    const QByteArray columns = FormSettings().value(QStringLiteral("FileSearch/Columns%1").arg(page)).toByteArray();
    if (!columns.isEmpty())
        list->header()->restoreState(columns);
    layout->addWidget(list, 1);
    // The model and list are registered only after CreateCriteria has returned. Handlers in the
    // criteria row must therefore look them up when they run, not while they are being built.
    FModels[size_t(page)] = model;
    FLists[size_t(page)] = list;
    connect(model, &TSearchResultModel::CheckedChanged, this, &TSearchForm::UpdateCheckedStatus);
    // A collapsed group row reads like a file: its texts follow the view.
    connect(list, &QTreeView::expanded, model, [model](const QModelIndex& index) { model->SetExpanded(index, true); });
    connect(list, &QTreeView::collapsed, model, [model](const QModelIndex& index) { model->SetExpanded(index, false); });
    // The model picks the next order for the clicked column. The indicator is then set to match,
    // and only after that is the model sorted.
    connect(list->header(), &QHeaderView::sectionClicked, this, [model, list](int column) {
        const Qt::SortOrder order = model->NextSortOrder(column);
        list->header()->setSortIndicator(column, order);
        model->sort(column, order);
    });
    return widget;
}

// Builds the criteria row for one page. The fields made here are used without null checks by
// ValuesToControls and ControlsToValues, so each page must be built before those run. The default
// branch covers the duplicates page.
QWidget* TSearchForm::CreateCriteria(int page)
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    switch (TSearchList(page)) {
    case TSearchList::Biggest:
        row->addWidget(new QLabel(QStringLiteral("Files bigger than:"), box));
        // The value is in the unit chosen next to it: index 0 is Kb and index 1 is Mb, stored as
        // MinSizeKbMb.
        FSizeSpin = Spin(0, 99999, 1, box);
        FSizeUnit = new QComboBox(box);
        FSizeUnit->addItems({QStringLiteral("Kb"), QStringLiteral("Mb")});
        row->addWidget(FSizeSpin);
        row->addWidget(FSizeUnit);
        break;
    case TSearchList::Oldest:
        row->addWidget(new QLabel(QStringLiteral("Files"), box));
        FDateType = new QComboBox(box);
        // Index 0 is "not accessed" and index 1 is "not changed". ValuesToControls clamps a stored
        // index to this range.
        FDateType->addItems({QStringLiteral("not accessed"), QStringLiteral("not changed")});
        row->addWidget(FDateType);
        row->addWidget(new QLabel(QStringLiteral("since"), box));
        FDatePicker = new QDateEdit(box);
        FDatePicker->setCalendarPopup(true);
        row->addWidget(FDatePicker);
        FFoldersOnly = new QCheckBox(QStringLiteral("&Return complete folders only"), box);
        row->addWidget(FFoldersOnly);
        break;
    // A one-line summary of the checked patterns with a Configure button. The full pattern editor
    // sits in a group box that starts hidden. Configure and Close swap which of the two is shown.
    case TSearchList::Temporary: {
        auto* column = new QVBoxLayout;
        FTempSummary = new QLabel(box);
        FTempSummary->setWordWrap(true);
        FConfigure = new QPushButton(QStringLiteral("Co&nfigure"), box);
        auto* summary = new QHBoxLayout;
        summary->addWidget(FTempSummary, 1);
        summary->addWidget(FConfigure);
        column->addLayout(summary);
        FTempConfiguration = new QGroupBox(QStringLiteral("Temporary file patterns"), box);
        auto* config = new QHBoxLayout(FTempConfiguration);
        FTempPatterns = new QListWidget(FTempConfiguration);
        FTempPatterns->setMaximumHeight(110);
        config->addWidget(FTempPatterns, 1);
        auto* buttons = new QVBoxLayout;
        auto* edit = new QPushButton(QStringLiteral("&Edit"), FTempConfiguration);
        auto* add = new QPushButton(QStringLiteral("&Add"), FTempConfiguration);
        auto* remove = new QPushButton(QStringLiteral("&Delete"), FTempConfiguration);
        auto* close = new QPushButton(QStringLiteral("Close"), FTempConfiguration);
        for (QPushButton* button : {edit, add, remove, close})
            buttons->addWidget(button);
        config->addLayout(buttons);
        auto* checks = new QVBoxLayout;
        FTempAttribute = new QCheckBox(QStringLiteral("Include files with temporary attribute"), FTempConfiguration);
        FInvalidAccount = new QCheckBox(QStringLiteral("Include files that do not belong to a valid account (slow)"), FTempConfiguration);
        FObsoleteLinks = new QCheckBox(QStringLiteral("Include Links without a valid target path"), FTempConfiguration);
        FRecentDocuments = new QCheckBox(QStringLiteral("Include Recent Documents"), FTempConfiguration);
        // Starts checked. ValuesToControls and ControlsToValues do not touch this box.
        FRecentDocuments->setChecked(true);
        for (QCheckBox* check : {FTempAttribute, FInvalidAccount, FObsoleteLinks, FRecentDocuments})
            checks->addWidget(check);
        config->addLayout(checks);
        column->addWidget(FTempConfiguration);
        FTempConfiguration->setVisible(false);
        row->addLayout(column, 1);
        connect(FConfigure, &QPushButton::clicked, this, [this] {
            FTempConfiguration->setVisible(true);
            FConfigure->setVisible(false);
        });
        connect(close, &QPushButton::clicked, this, [this] {
            FTempConfiguration->setVisible(false);
            FConfigure->setVisible(true);
        });
        connect(edit, &QPushButton::clicked, this, [this] {
            if (QListWidgetItem* item = FTempPatterns->currentItem())
                FTempPatterns->editItem(item);
        });
        connect(add, &QPushButton::clicked, this, [this] {
            // A new row is checked and editable, and its editor opens at once. Finishing the edit
            // emits itemChanged, which upper-cases the text and refreshes the summary.
            auto* item = new QListWidgetItem(QStringLiteral("New Pattern"), FTempPatterns);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            item->setCheckState(Qt::Checked);
            FTempPatterns->setCurrentItem(item);
            FTempPatterns->editItem(item);
        });
        // With no current row, deleting a null pointer does nothing, so only the summary is
        // rebuilt. Deleting an item removes its row from the list.
        connect(remove, &QPushButton::clicked, this, [this] { delete FTempPatterns->currentItem(); RefreshTempSummary(); });
        // Calling setText inside this handler emits itemChanged again. The comparison ends that
        // second pass, because the text is already upper-case by then. Check-box clicks also
        // arrive here, so the summary follows both text edits and check changes.
        connect(FTempPatterns, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            // Patterns are matched against upper-cased names.
            if (item->text() != item->text().toUpper())
                item->setText(item->text().toUpper());
            RefreshTempSummary();
        });
        break;
    }
    case TSearchList::Internet: {
        FIncludeCookies = new QCheckBox(QStringLiteral("Include Coo&kies"), box);
        row->addWidget(FIncludeCookies);
        auto* checkAll = new QPushButton(QStringLiteral("Check &All"), box);
        row->addWidget(checkAll);
        // The model is looked up when the button is clicked, because FModels is filled only after
        // this row is built.
        connect(checkAll, &QPushButton::clicked, this, [this] { Model(int(TSearchList::Internet))->SetAllChecked(true); });
        break;
    }
    default: // the duplicates
        // The highest value, 2097151 KB, is 2,147,482,624 bytes, which still fits below the signed
        // 32-bit limit of 2,147,483,647.
        FDuplicatesMinSize = Spin(0, 2097151, 10, box); // a 32-bit byte count
        row->addWidget(BuddyLabel(QStringLiteral("&Minimum Size in KB:"), FDuplicatesMinSize));
        row->addWidget(FDuplicatesMinSize);
        FDuplicatesUseExclude = new QCheckBox(QStringLiteral("&Use Exclude Patterns"), box);
        row->addWidget(FDuplicatesUseExclude);
        FCompareType = new QComboBox(box);
        FCompareType->addItems({QStringLiteral("Compare Size, Name and Date (faster)"),
                                QStringLiteral("Compare using MD5-Checksum (more accurate)")});
        row->addWidget(FCompareType);
        break;
    }
    // The stretch keeps the criteria packed to the left.
    row->addStretch();
    return box;
}

// Builds the scan-options page in three groups: which search types to run, which places to search,
// and which files to exclude.
QWidget* TSearchForm::CreateOptionsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* types = new QGroupBox(QStringLiteral("Search for"), page);
    auto* typeRow = new QHBoxLayout(types);
    for (int i = 0; i < SearchPageCount; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(TypeCaptions[i]), types);
        typeRow->addWidget(box);
        FTypeBoxes[size_t(i)] = box;
        // Checking or unchecking a type shows or hides its result tab. The handler reads FPages
        // and FPageWidgets when it runs, so both must be set before any box changes state.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            FPages->setTabVisible(FPages->indexOf(FPageWidgets[size_t(i)]), on);
        });
    }
    typeRow->addStretch();
    layout->addWidget(types);

    auto* places = new QGroupBox(QStringLiteral("Search in"), page);
    auto* placesRow = new QHBoxLayout(places);
    FDriveList = new TSearchDriveList(SearchSettings().DriveListExcludes, places);
    FDriveList->setContextMenuPolicy(Qt::ActionsContextMenu);
    placesRow->addWidget(FDriveList, 1);
    auto* placeButtons = new QVBoxLayout;
    auto* addShare = new QPushButton(QStringLiteral("Add (&UNC) Path"), places);
    addShare->setObjectName(QStringLiteral("AddSharePath"));
    auto* browse = new QPushButton(QStringLiteral("Bro&wse and Add Path"), places);
    placeButtons->addWidget(addShare);
    placeButtons->addWidget(browse);
    placeButtons->addStretch();
    placesRow->addLayout(placeButtons);
    layout->addWidget(places, 1);
    // With Qt::ActionsContextMenu, the list's context menu shows its own actions, and this is the
    // only one added here.
    auto* removePlace = new QAction(QStringLiteral("Remove from List Permanently"), FDriveList);
    FDriveList->addAction(removePlace);
    connect(removePlace, &QAction::triggered, FDriveList, &TSearchDriveList::RemoveSelectedPermanently);
    connect(addShare, &QPushButton::clicked, FDriveList, &TSearchDriveList::AddSharePlaceholder);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The folder dialog starts at the selected entry's text, or with no start folder when
        // nothing is selected. A cancelled dialog returns an empty string, so nothing is added.
        const QString start = FDriveList->currentItem() ? FDriveList->currentItem()->text() : QString();
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select a path to add"), start);
        if (!folder.isEmpty())
            FDriveList->AddPath(folder, true);
    });

    auto* exclude = new QGroupBox(QStringLiteral("Exclude"), page);
    auto* excludeLayout = new QVBoxLayout(exclude);
    FExcludeList = new QListWidget(exclude);
    excludeLayout->addWidget(FExcludeList, 1);
    auto* editRow = new QHBoxLayout;
    FExcludeEdit = new QLineEdit(exclude);
    auto* addPattern = new QPushButton(QStringLiteral("&Add Pattern"), exclude);
    auto* removePattern = new QPushButton(QStringLiteral("&Remove Pattern"), exclude);
    editRow->addWidget(FExcludeEdit, 1);
    editRow->addWidget(addPattern);
    editRow->addWidget(removePattern);
    excludeLayout->addLayout(editRow);
    auto* hoursRow = new QHBoxLayout;
    FHoursSpin = Spin(0, 9999999, 1, exclude);
    hoursRow->addWidget(BuddyLabel(QStringLiteral("E&xclude Files that have   changed in the past"), FHoursSpin));
    hoursRow->addWidget(FHoursSpin);
    hoursRow->addWidget(new QLabel(QStringLiteral("hours"), exclude));
    hoursRow->addStretch();
    excludeLayout->addLayout(hoursRow);
    FInUseNote = new QLabel(QStringLiteral("Note: Files that are currently in use will not be displayed."), exclude);
    excludeLayout->addWidget(FInUseNote);
    layout->addWidget(exclude, 1);
    // The in-use note is shown only when recently changed files are excluded, that is, when hours
    // is above 0.
    connect(FHoursSpin, &QSpinBox::valueChanged, this, [this](int hours) { FInUseNote->setVisible(hours > 0); });
    // Shared by the button and the Enter key. Empty text is ignored. After adding, the edit is
    // cleared and keeps the focus for the next pattern.
    auto addExclude = [this] {
        if (FExcludeEdit->text().isEmpty())
            return;
        FExcludeList->addItem(FExcludeEdit->text());
        FExcludeEdit->clear();
        FExcludeEdit->setFocus();
    };
    connect(addPattern, &QPushButton::clicked, this, addExclude);
    connect(FExcludeEdit, &QLineEdit::returnPressed, this, addExclude);
    // After a removal, the row that moved into place is selected, or the new last row. For
    // example, removing row 2 of 3 gives min(2, 1) = 1. If the list becomes empty, min(0, -1) = -1
    // leaves no current row, which disables the button.
    connect(removePattern, &QPushButton::clicked, this, [this] {
        const int row = FExcludeList->currentRow();
        if (row < 0)
            return;
        delete FExcludeList->takeItem(row);
        FExcludeList->setCurrentRow(std::min(row, FExcludeList->count() - 1));
    });
    connect(FExcludeList, &QListWidget::currentRowChanged, removePattern, [removePattern](int row) { removePattern->setEnabled(row >= 0); });
    // The button stays disabled until a row becomes current.
    removePattern->setEnabled(false);
    return page;
}

// Creates the toolbar actions and connects them to the form's operations. StartSearch's bool
// result is dropped when the action triggers it. FActions must already exist, because it adds its
// thumbnail control to the toolbar.
void TSearchForm::CreateActions()
{
    FStartAction = new QAction(QIcon::fromTheme(QStringLiteral("system-search")), QStringLiteral("&Start Searching"), this);
    FStopAction = new QAction(QIcon::fromTheme(QStringLiteral("process-stop")), QStringLiteral("Sto&p Searching"), this);
    FMoveAction = new QAction(QIcon::fromTheme(QStringLiteral("edit-cut")), QStringLiteral("&Move Checked"), this);
    FSaveResultsAction = new QAction(QStringLiteral("Sa&ve Results..."), this);
    connect(FStartAction, &QAction::triggered, this, &TSearchForm::StartSearch);
    connect(FStopAction, &QAction::triggered, this, &TSearchForm::StopSearch);
    connect(FMoveAction, &QAction::triggered, this, &TSearchForm::RemoveCheckedFiles);
    connect(FSaveResultsAction, &QAction::triggered, this, &TSearchForm::SaveResultsAsked);
    auto* toolBar = addToolBar(QStringLiteral("Search"));
    // Qt identifies a toolbar by its object name when window state is saved and restored.
    toolBar->setObjectName(QStringLiteral("SearchToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(FStartAction);
    toolBar->addAction(FStopAction);
    toolBar->addAction(FMoveAction);
    FActions->AddThumbnailTo(*toolBar);
}

// Builds the File, Search, View and Tools menus. The View choices write to both the stored search
// settings and FDisplay, then redraw the lists.
void TSearchForm::CreateMenus()
{
    QMenuBar& bar = *menuBar();
    QMenu* file = bar.addMenu(QStringLiteral(" &File "));
    file->addAction(FSaveResultsAction);
    file->addSeparator();
    file->addAction(QStringLiteral("&Load Search Options..."), this, &TSearchForm::AskAndLoadOptions);
    file->addAction(QStringLiteral("&Save Search Options..."), this, &TSearchForm::AskAndSaveOptions);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* search = bar.addMenu(QStringLiteral(" &Search "));
    search->addAction(FStartAction);
    search->addAction(FStopAction);
    QAction* moveFiles = search->addAction(QStringLiteral("&Move Checked Files"), this, &TSearchForm::RemoveCheckedFiles);
    // This menu item is a separate action tied to the same slot. It copies FMoveAction's enabled
    // state each time that changes, so both are always enabled or disabled together.
    connect(FMoveAction, &QAction::changed, moveFiles, [this, moveFiles] { moveFiles->setEnabled(FMoveAction->isEnabled()); });

    QMenu* view = bar.addMenu(QStringLiteral("&View"));
    const char* const columnCaptions[] = {"&Path", "&Size", "Last &Change", "Last &Access", "&File Type / Matching Criteria",
                                          "F&ile Owner (slow)"};
    // Action i shows or hides view column i + 1 on every page. Column 0 has no action, so it
    // always stays shown. For example, "F&ile Owner" is i = 5, which is column 6, hidden by
    // default.
    for (int i = 0; i < 6; ++i) {
        QAction* action = view->addAction(QString::fromLatin1(columnCaptions[i]));
        action->setCheckable(true);
        FColumnActions[size_t(i)] = action;
        connect(action, &QAction::triggered, this, [this, i](bool shown) {
            // Every entry in FLists must be set before an action fires.
            for (QTreeView* list : FLists)
                list->setColumnHidden(i + 1, !shown);
        });
    }
    view->addSeparator();
    TGlobalSearchOptions& settings = SearchSettings();
    auto* units = new QActionGroup(this);
    // The choice matching the stored unit starts checked. If none matches, none is checked.
    const std::pair<const char*, TUnitType> unitChoices[] = {
        {"&KB", viewtypes::Kilo}, {"&MB", viewtypes::Mega}, {"&GB", viewtypes::Giga}, {"Mi&xed Units", viewtypes::Mixed}};
    for (const auto& [caption, unit] : unitChoices)
        connect(AddChoice(*view, *units, QString::fromLatin1(caption), settings.SizeUnit == unit), &QAction::triggered, this, [this, unit] {
            SearchSettings().SizeUnit = unit;
            FDisplay.Format.Unit = unit;
            RefreshLists();
        });
    view->addSeparator();
    auto* decimals = new QActionGroup(this);
    // Captions are "&0" to "&3", so each digit is its own accelerator. The initial check compares
    // against FDisplay's decimals, not the stored setting.
    for (int places = 0; places <= 3; ++places)
        connect(AddChoice(*view, *decimals, QStringLiteral("&%1").arg(places), FDisplay.Format.Decimals == places), &QAction::triggered,
                this, [this, places] {
                    SearchSettings().Decimals = places;
                    FDisplay.Format.Decimals = places;
                    RefreshLists();
                });
    view->addSeparator();
    auto* sizes = new QActionGroup(this);
    // Only the compressed choice is connected. Its toggled signal fires both when it is chosen and
    // when the group unchecks it because "Use File Size" was chosen, so one handler covers both
    // cases.
    AddChoice(*view, *sizes, QStringLiteral("Use &File Size"), !settings.UseCompressedFileSize);
    QAction* onDisk = AddChoice(*view, *sizes, QStringLiteral("Use &Compressed Size  (slower)"), settings.UseCompressedFileSize);
    connect(onDisk, &QAction::toggled, this, [this](bool on) {
        SearchSettings().UseCompressedFileSize = on;
        FDisplay.UseCompressedFileSize = on;
        RefreshLists();
    });
    view->addSeparator();
    QAction* tooltips = view->addAction(QStringLiteral("Show Long &Tooltips in Lists"));
    tooltips->setCheckable(true);
    tooltips->setChecked(settings.ShowLongTooltips);
    // The new setting is passed to every page's model, so all entries in FModels must be set by
    // then.
    connect(tooltips, &QAction::toggled, this, [this](bool on) {
        SearchSettings().ShowLongTooltips = on;
        for (TSearchResultModel* model : FModels)
            model->SetLongTooltips(on);
    });

    QMenu* tools = bar.addMenu(QStringLiteral("&Tools"));
    FActions->AddToMenu(*tools);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Empty &Recycle Bin"), this, [this] { EmptyTrashWithQuestion(*this); });
}

// Copies FValues and the global search settings into the controls. It needs every page and the
// options page built first.
void TSearchForm::ValuesToControls()
{
    const TGlobalSearchOptions& global = SearchSettings();
    FHoursSpin->setValue(FValues.HoursSpin);
    // Set directly because setValue emits valueChanged only when the value changes, so the handler
    // would not run for an unchanged value.
    FInUseNote->setVisible(FValues.HoursSpin > 0);
    FSizeSpin->setValue(FValues.MinSize);
    FSizeUnit->setCurrentIndex(FValues.MinSizeKbMb);
    // A stored index beyond the list falls back to the last entry. For example, 5 becomes 1.
    FDateType->setCurrentIndex(std::min(FValues.OldestType, FDateType->count() - 1));
    // The date comes from the global search settings, not from FValues.
    FDatePicker->setDate(DateOfDays(global.OldestSearchDate));
    FFoldersOnly->setChecked(FValues.FoldersOnly);
    FTempAttribute->setChecked(FValues.TempAttributeCheckbox);
    FInvalidAccount->setChecked(FValues.InvalidAccount);
    FObsoleteLinks->setChecked(FValues.ObsoleteLinks);
    FIncludeCookies->setChecked(FValues.IncludeCookies);
    FDuplicatesMinSize->setValue(FValues.DuplicatesMinSize);
    FDuplicatesUseExclude->setChecked(FValues.DuplicatesUseExcludeFilter);
    FCompareType->setCurrentIndex(FValues.DuplicatesCompareType);
    const bool types[] = {FValues.Biggest, FValues.Oldest, FValues.Temporary, FValues.Internet, FValues.Duplicates};
    for (int page = 0; page < SearchPageCount; ++page) {
        FTypeBoxes[size_t(page)]->setChecked(types[page]);
        // The tab is set directly as well, because toggled does not fire when a box already had
        // the requested state.
        FPages->setTabVisible(FPages->indexOf(FPageWidgets[size_t(page)]), types[page]);
    }
    FillTempPatterns(FValues.TempPatterns);
    FExcludeList->clear();
    // An empty stored pattern list falls back to the default patterns.
    FExcludeList->addItems(global.ExcludePatterns.isEmpty() ? DefaultExcludePatterns() : global.ExcludePatterns);
    FDriveList->AddMountPoints();
}

// The reverse of ValuesToControls: reads the controls back into FValues, and the date into the
// global settings.
void TSearchForm::ControlsToValues()
{
    // A spin box with empty text counts as 0 hours.
    FValues.HoursSpin = FHoursSpin->text().isEmpty() ? 0 : FHoursSpin->value();
    FValues.MinSize = FSizeSpin->value();
    FValues.MinSizeKbMb = FSizeUnit->currentIndex();
    // currentIndex is -1 when a combo box has no current item, and max turns that into 0.
    FValues.OldestType = std::max(FDateType->currentIndex(), 0);
    FValues.FoldersOnly = FFoldersOnly->isChecked();
    FValues.TempAttributeCheckbox = FTempAttribute->isChecked();
    FValues.InvalidAccount = FInvalidAccount->isChecked();
    FValues.ObsoleteLinks = FObsoleteLinks->isChecked();
    FValues.IncludeCookies = FIncludeCookies->isChecked();
    FValues.DuplicatesMinSize = FDuplicatesMinSize->value();
    FValues.DuplicatesUseExcludeFilter = FDuplicatesUseExclude->isChecked();
    FValues.DuplicatesCompareType = std::max(FCompareType->currentIndex(), 0);
    FValues.Biggest = FTypeBoxes[0]->isChecked();
    FValues.Oldest = FTypeBoxes[1]->isChecked();
    FValues.Temporary = FTypeBoxes[2]->isChecked();
    FValues.Internet = FTypeBoxes[3]->isChecked();
    FValues.Duplicates = FTypeBoxes[4]->isChecked();
    // The inverse of DateOfDays, counting days from 1899-12-30. For example, 1900-01-01 is stored
    // as 2.0.
    SearchSettings().OldestSearchDate = double(QDate(1899, 12, 30).daysTo(FDatePicker->date()));
    // The patterns are rebuilt in row order. A row is saved as checked only when it is fully
    // Qt::Checked.
    FValues.TempPatterns.Clear();
    for (int row = 0; row < FTempPatterns->count(); ++row)
        FValues.TempPatterns.Add(FTempPatterns->item(row)->text(), FTempPatterns->item(row)->checkState() == Qt::Checked);
}

void TSearchForm::FillTempPatterns(const TTempPatternRows& rows)
{
    // Blocking signals keeps each new row from triggering the itemChanged handler. Stored patterns
    // are therefore loaded as written, without upper-casing, and the summary is built once at the
    // end.
    const QSignalBlocker quiet(FTempPatterns);
    FTempPatterns->clear();
    for (int i = 0; i < rows.Count(); ++i) {
        auto* item = new QListWidgetItem(rows.Row(i)->Pattern, FTempPatterns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(rows.Row(i)->Checked ? Qt::Checked : Qt::Unchecked);
    }
    RefreshTempSummary();
}

void TSearchForm::RefreshTempSummary()
{
    // Joins the checked patterns, each followed by two spaces. For example, a checked "*.TMP" and
    // an unchecked "~*" give "*.TMP  ". With nothing checked, the summary is empty.
    QString summary;
    for (int row = 0; row < FTempPatterns->count(); ++row)
        if (FTempPatterns->item(row)->checkState() == Qt::Checked)
            summary += FTempPatterns->item(row)->text() + QStringLiteral("  ");
    FTempSummary->setText(summary);
}

} // namespace kelvane
