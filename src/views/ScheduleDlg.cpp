/*
 * Builds the dialog that schedules and manages program runs. The add page's checkboxes and edits
 * are registered by object name in FBoxes and FEdits by AddChoice, and each change calls
 * BuildCommandLine. That method refreshes the read-only preview from Choices().ParameterText().
 * AddTask validates the same choices and passes Trigger() and choices.Arguments() to FTasks. The
 * edit page fills a list from FTasks.Load() and lets selected tasks be edited or deleted,
 * reloading the list afterwards. Ask and Tell wrap the message boxes.
 */
#include "ScheduleDlg.h"

#include "lib/ApplicationInfo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvane {
namespace {

// The file choices of the exports, in the order their rows are shown.
struct TExportRow {
    // Untranslated text; it goes through tr() only where the row is built, so it stays a plain
    // literal here.
    const char* Caption;
    // Object name of the row's checkbox, also the key under which AddChoice stores it in FBoxes
    // and under which Choices and SearchToggled look it up.
    const char* Box;
    // Object name and FEdits key of the path edit beside the checkbox.
    const char* Edit;
    // Save-dialog filter of the row's browse button, to which "All files (*)" is appended.
    const char* Filter;
};
// The position in this array becomes the grid row, and the print row is placed right after the
// last entry.
const TExportRow ExportRows[] = {
    {"Bar chart:", "CheckBoxBarchart", "EditBarchart", "JPEG image (*.jpg)"},
    {"Pie chart:", "CheckBoxPiechart", "EditPiechart", "JPEG image (*.jpg)"},
    {"Excel file:", "CheckBoxExcel", "EditExcel", "Spreadsheet (*.xlsx *.xls)"},
    {"Statistics on file types:", "CheckBoxExtList", "EditExtList", "CSV file (*.csv)"},
    {"HTML file:", "CheckBoxHTML", "EditHTML", "HTML file (*.html)"},
    {"TXT file:", "CheckBoxTXT", "EditTXT", "Text file (*.txt)"},
    {"Statistics on usernames:", "CheckBoxUserslist", "EditUserslist", "CSV file (*.csv)"},
    {"XML file:", "CheckBoxXML", "EditXML", "XML report (*.xml)"},
};
// Choices that a search task leaves out.
const char* const ScanBoxes[] = {"CheckBoxArchive", "CheckBoxCompare", "CheckBoxDate", "CheckBoxExclude", "CheckBoxExpand",
                                 "CheckBoxTitle", "CheckBoxPrint"};

// Text put into the move-to edit when the Recycler kind is chosen.
QString TrashName()
{
    return QStringLiteral("Trash"); // the freedesktop trash, as the move of found files names it
}

} // namespace

// FTasks is built from FProgram, so FProgram must be declared before FTasks in the class for the
// initializer list to see a value. An empty program falls back to this executable's own path.
TScheduleDlg::TScheduleDlg(QWidget* parent, QString program)
    : QDialog(parent)
    , FProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program)
    , FTasks(FProgram)
{
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") + tr("Schedule Kelvane Tasks"));
    // Held as members so that every question and notice goes through one place.
    Ask = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, windowTitle(), text, buttons);
    };
    Tell = [this](QMessageBox::Icon icon, const QString& text) {
        // Plain text format, so error messages holding "<" or "&" are shown literally rather than
        // as rich text.
        QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->addTab(CreateAddPage(), tr("&Add Scheduled Tasks"));
    FPages->addTab(CreateEditPage(), tr("&Edit Scheduled Tasks"));
    layout->addWidget(FPages, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Index 1 is the edit page, so the task list is reloaded from FTasks each time that tab is
    // opened.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            UpdateTaskList();
    });
    // Runs after both pages exist because it reads the trigger radios and pickers built in
    // CreateAddPage. BuildCommandLine then shows the command for the initial choices.
    UpdateTriggerControls();
    BuildCommandLine();
}

// Adds one checkbox row to grid and registers the box, and an optional edit, under their object
// names. The edit starts disabled and follows the box. With browse set, a "..." button sits in
// column 2 and opens a save dialog. Every change of the box or edit rebuilds the command preview.
QCheckBox* TScheduleDlg::AddChoice(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name,
                                   const char* editName, bool browse, const QString& filter)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    FBoxes[QLatin1String(name)] = box;
    grid->addWidget(box, row, 0);
    connect(box, &QCheckBox::toggled, this, &TScheduleDlg::BuildCommandLine);
    // Rows without an edit consist of the checkbox alone.
    if (!editName)
        return box;
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(editName));
    edit->setEnabled(false);
    FEdits[QLatin1String(editName)] = edit;
    grid->addWidget(edit, row, 1);
    connect(edit, &QLineEdit::textChanged, this, &TScheduleDlg::BuildCommandLine);
    // Unchecking clears the edit, so a value left in a turned-off row never reaches the command
    // line.
    connect(box, &QCheckBox::toggled, edit, [edit](bool on) {
        edit->setEnabled(on);
        if (!on)
            edit->clear();
    });
    if (browse) {
        auto* button = new QToolButton(parent);
        button->setText(QStringLiteral("..."));
        button->setEnabled(false);
        connect(box, &QCheckBox::toggled, button, &QWidget::setEnabled);
        connect(button, &QToolButton::clicked, this, [this, edit, filter, caption] {
            // The chosen file is only written later by the scheduled run, so overwriting is not
            // asked about. The edit's current text is the start location.
            const QString file = QFileDialog::getSaveFileName(this, caption, edit->text(), filter + tr(";;All files (*)"), nullptr,
                                                              QFileDialog::DontConfirmOverwrite);
            if (!file.isEmpty())
                edit->setText(file);
        });
        grid->addWidget(button, row, 2);
    }
    return box;
}

// Builds the add page. The left column holds the path, the scan options and the file search; the
// right column holds the reports, the schedule, the command preview and the Add button. The enable
// rules tie the search choice against the scan and report choices, and the move and filter choices
// to the search choice. The last call applies the initial search-off state after all widgets
// exist.
QWidget* TScheduleDlg::CreateAddPage()
{
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto* pathRow = new QHBoxLayout;
    FPath = new QLineEdit(page);
    FPath->setObjectName(QStringLiteral("BraskPathEditDir"));
    auto* pathLabel = new QLabel(tr("&Path to scan:"), page);
    pathLabel->setBuddy(FPath);
    auto* pathBrowse = new QToolButton(page);
    pathBrowse->setText(QStringLiteral("..."));
    connect(pathBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Path to scan"), FPath->text());
        if (!folder.isEmpty())
            FPath->setText(folder);
    });
    connect(FPath, &QLineEdit::textChanged, this, &TScheduleDlg::BuildCommandLine);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(FPath, 1);
    pathRow->addWidget(pathBrowse);
    left->addLayout(pathRow);

    auto* scan = new QGroupBox(tr("Scan options"), page);
    auto* scanGrid = new QGridLayout(scan);
    AddChoice(scan, scanGrid, 0, tr("Include only files in the scan, which have the archive bit set"), "CheckBoxArchive", nullptr, false);
    // The box is given a span of three grid columns, as its row has no edit or button.
    scanGrid->addWidget(FBoxes["CheckBoxArchive"], 0, 0, 1, 3);
    AddChoice(scan, scanGrid, 1, tr("Compare with a saved report:"), "CheckBoxCompare", "BraskPathEditCompare", true, tr("XML report (*.xml)"));
    AddChoice(scan, scanGrid, 2, tr("Add the date and time to all filenames above"), "CheckBoxDate", nullptr, false);
    scanGrid->addWidget(FBoxes["CheckBoxDate"], 2, 0, 1, 3);
    AddChoice(scan, scanGrid, 3, tr("Exclude following file types:"), "CheckBoxExclude", "TntEditExclude", false);
    QCheckBox* expand = AddChoice(scan, scanGrid, 4, tr("Expand directory tree:"), "CheckBoxExpand", nullptr, false);
    auto* expandRow = new QHBoxLayout;
    // Allows only zero to nine decimal digits, so both edits accept empty text but no sign or
    // fraction. One validator object is shared by the two edits.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this);
    FExpandLevels = new QLineEdit(scan);
    FExpandLevels->setObjectName(QStringLiteral("EditExpandEbenen"));
    FExpandMB = new QLineEdit(scan);
    FExpandMB->setObjectName(QStringLiteral("EditExpandMB"));
    auto* levelsLabel = new QLabel(tr("Levels"), scan);
    auto* mbLabel = new QLabel(tr("MB"), scan);
    for (QLineEdit* e : {FExpandLevels, FExpandMB}) {
        e->setValidator(digits);
        e->setMaximumWidth(70);
        e->setEnabled(false);
        connect(e, &QLineEdit::textChanged, this, &TScheduleDlg::BuildCommandLine);
    }
    levelsLabel->setEnabled(false);
    mbLabel->setEnabled(false);
    expandRow->addWidget(FExpandLevels);
    expandRow->addWidget(levelsLabel);
    expandRow->addWidget(FExpandMB);
    expandRow->addWidget(mbLabel);
    expandRow->addStretch();
    scanGrid->addLayout(expandRow, 4, 1);
    // The two number edits and their labels follow the Expand box, and turning it off clears both
    // numbers.
    connect(expand, &QCheckBox::toggled, this, [=, this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{FExpandLevels, FExpandMB, levelsLabel, mbLabel})
            w->setEnabled(on);
        if (!on) {
            FExpandLevels->clear();
            FExpandMB->clear();
        }
    });
    AddChoice(scan, scanGrid, 5, tr("Title for this report:"), "CheckBoxTitle", "TntEditTitle", false);
    left->addWidget(scan);

    auto* search = new QGroupBox(tr("File search"), page);
    auto* searchGrid = new QGridLayout(search);
    QCheckBox* searchBox = AddChoice(search, searchGrid, 0, tr("Start Kelvane File Search:"), "CheckBoxSearch", nullptr, false);
    FSearchStart = new QRadioButton(tr("Start with last settings and display results"), search);
    FSearchStart->setObjectName(QStringLiteral("RadioButtonSearchStart"));
    FSearchInternet = new QRadioButton(tr("Search for temporary internet files and delete them"), search);
    FSearchInternet->setObjectName(QStringLiteral("RadioButtonSearchInternet"));
    FSearchStart->setChecked(true);
    searchGrid->addWidget(FSearchStart, 1, 0, 1, 3);
    searchGrid->addWidget(FSearchInternet, 2, 0, 1, 3);
    // The move row gets its edit from AddChoice but no browse button; the kind combo box takes
    // grid column 2 instead.
    QCheckBox* move = AddChoice(search, searchGrid, 3, tr("Move Search results to:"), "MoveToZipCheckBox", "BraskMoveToZipPathEdit", false);
    FMoveKind = new QComboBox(search);
    FMoveKind->setObjectName(QStringLiteral("MoveToComboBox"));
    // Choices casts the index to TMoveKind and MoveKindChanged compares it with mkTrash, so this
    // item order must match that enum's order.
    FMoveKind->addItems({tr("Zip file"), tr("Folder"), tr("Recycler")});
    searchGrid->addWidget(FMoveKind, 3, 2);
    QCheckBox* filter = AddChoice(search, searchGrid, 4, tr("Only search for following file types:"), "CheckBoxFilter", "TntEditFilter", false);
    left->addWidget(search);
    left->addStretch();
    connect(searchBox, &QCheckBox::toggled, this, &TScheduleDlg::SearchToggled);
    // This handler is connected after AddChoice's own, which has already enabled or cleared the
    // edit. When the box is turned on, MoveKindChanged re-applies the current kind, so a chosen
    // Recycler fills in and locks the edit again.
    connect(move, &QCheckBox::toggled, this, [this](bool on) {
        FMoveKind->setEnabled(on && FBoxes["CheckBoxSearch"]->isChecked());
        if (on)
            MoveKindChanged(FMoveKind->currentIndex());
    });
    connect(FMoveKind, &QComboBox::currentIndexChanged, this, &TScheduleDlg::MoveKindChanged);
    // The internet-file search cannot be combined with a type filter, so that radio is disabled
    // while the filter is on.
    connect(filter, &QCheckBox::toggled, this, [this](bool on) { FSearchInternet->setEnabled(!on && FBoxes["CheckBoxSearch"]->isChecked()); });
    // This is the other half of that exclusion: choosing the internet search unchecks and disables
    // the filter. Leaving it re-enables the filter only while the search itself is on.
    connect(FSearchInternet, &QRadioButton::toggled, this, [this, filter](bool on) {
        if (on) {
            filter->setChecked(false);
            filter->setEnabled(false);
        } else {
            filter->setEnabled(FBoxes["CheckBoxSearch"]->isChecked());
        }
        BuildCommandLine();
    });

    auto* exports = new QGroupBox(tr("Reports"), page);
    auto* exportGrid = new QGridLayout(exports);
    int row = 0;
    for (const TExportRow& r : ExportRows)
        AddChoice(exports, exportGrid, row++, tr(r.Caption), r.Box, r.Edit, true, tr(r.Filter));
    for (const char* name : {"CheckBoxBarchart", "CheckBoxPiechart"})
        connect(FBoxes[QLatin1String(name)], &QCheckBox::toggled, this, [this, name](bool on) {
            if (on && FBoxes["CheckBoxBarchart"]->isChecked() && FBoxes["CheckBoxPiechart"]->isChecked()) {
                Tell(QMessageBox::Warning, tr("Please choose either bar chart or pie chart!"));
                FBoxes[QLatin1String(name)]->setChecked(false);
            }
        });
    QCheckBox* print = AddChoice(exports, exportGrid, row, tr("Print report:"), "CheckBoxPrint", nullptr, false);
    FPrintComplete = new QRadioButton(tr("All pages"), exports);
    FPrintComplete->setObjectName(QStringLiteral("RadioButtonPrintComplete"));
    FPrintFirstPage = new QRadioButton(tr("First page only"), exports);
    FPrintFirstPage->setObjectName(QStringLiteral("RadioButtonPrintFirstPage"));
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(FPrintComplete);
    printRow->addWidget(FPrintFirstPage);
    exportGrid->addLayout(printRow, row, 1);
    // Neither print radio is checked at first. Checking the Print box selects All pages, and
    // PrintChoiceMade in Choices reports whether either radio is set.
    FPrintComplete->setEnabled(false);
    FPrintFirstPage->setEnabled(false);
    connect(print, &QCheckBox::toggled, this, [this](bool on) {
        FPrintComplete->setEnabled(on);
        FPrintFirstPage->setEnabled(on);
        if (on)
            FPrintComplete->setChecked(true);
    });
    // Both radios share a parent and are exclusive, so switching between them always toggles this
    // one, and one connection is enough to rebuild the command.
    connect(FPrintFirstPage, &QRadioButton::toggled, this, &TScheduleDlg::BuildCommandLine);
    right->addWidget(exports);

    auto* when = new QGroupBox(tr("Schedule"), page);
    auto* whenGrid = new QGridLayout(when);
    FOnce = new QRadioButton(tr("Once:"), when);
    FOnce->setObjectName(QStringLiteral("RadioButtonTriggerOnce"));
    FDaily = new QRadioButton(tr("Daily:"), when);
    FDaily->setObjectName(QStringLiteral("RadioButtonTriggerDaily"));
    FWeekly = new QRadioButton(tr("Weekly:"), when);
    FWeekly->setObjectName(QStringLiteral("RadioButtonTriggerWeekly"));
    FLogOn = new QRadioButton(tr("At log-on"), when);
    FLogOn->setObjectName(QStringLiteral("RadioButtonTriggerLogOn"));
    FDateOnce = new QDateEdit(QDate::currentDate(), when);
    FDateOnce->setObjectName(QStringLiteral("DateTimePickerDateOnce"));
    FDateOnce->setCalendarPopup(true);
    const QTime now = QTime::currentTime();
    FTimeOnce = new QTimeEdit(now, when);
    FTimeOnce->setObjectName(QStringLiteral("DateTimePickerTimeOnce"));
    FTimeDaily = new QTimeEdit(now, when);
    FTimeDaily->setObjectName(QStringLiteral("DateTimePickerTimeDaily"));
    FEveryDays = new QSpinBox(when);
    FEveryDays->setObjectName(QStringLiteral("SpinEditTriggerDaily"));
    // At least one day between daily runs; the spin box keeps the value within 1 to 999.
    FEveryDays->setRange(1, 999);
    FEveryDays->setPrefix(tr("Every "));
    FEveryDays->setSuffix(tr(" day(s)"));
    FTimeWeekly = new QTimeEdit(now, when);
    FTimeWeekly->setObjectName(QStringLiteral("DateTimePickerTimeWeekly"));
    FWeekday = new QComboBox(when);
    FWeekday->setObjectName(QStringLiteral("TntComboBoxTriggerWeekly"));
    // Monday is index 0; Trigger adds 1, so the weekday sent is 1 for Monday to 7 for Sunday.
    FWeekday->addItems({tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"), tr("Friday"), tr("Saturday"), tr("Sunday")});
    whenGrid->addWidget(FOnce, 0, 0);
    whenGrid->addWidget(FDateOnce, 0, 1);
    whenGrid->addWidget(FTimeOnce, 0, 2);
    whenGrid->addWidget(FDaily, 1, 0);
    whenGrid->addWidget(FTimeDaily, 1, 1);
    whenGrid->addWidget(FEveryDays, 1, 2);
    whenGrid->addWidget(FWeekly, 2, 0);
    whenGrid->addWidget(FTimeWeekly, 2, 1);
    whenGrid->addWidget(FWeekday, 2, 2);
    whenGrid->addWidget(FLogOn, 3, 0);
    FOnce->setChecked(true);
    // Each switch toggles two radios, so UpdateTriggerControls runs twice. It only derives enable
    // states from the current check states, so repeating it changes nothing.
    for (QRadioButton* r : {FOnce, FDaily, FWeekly, FLogOn})
        connect(r, &QRadioButton::toggled, this, &TScheduleDlg::UpdateTriggerControls);
    right->addWidget(when);

    FCommand = new QPlainTextEdit(page);
    FCommand->setObjectName(QStringLiteral("TntMemoCommand"));
    FCommand->setReadOnly(true);
    FCommand->setMaximumHeight(70);
    right->addWidget(FCommand);
    auto* add = new QPushButton(tr("Add Task"), page);
    add->setObjectName(QStringLiteral("AddTask"));
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, &TScheduleDlg::AddTask);
    right->addWidget(add, 0, Qt::AlignRight);
    right->addStretch();
    // Applies the search-off state: search controls disabled, scan and report controls enabled,
    // and the first command preview built now that FCommand exists.
    SearchToggled(false);
    return page;
}

// Builds the edit page: a list of tasks with edit, delete and reload actions that work from its
// context menu, from keys (Delete, F5) and, for edit and delete, from buttons that trigger the
// same actions.
QWidget* TScheduleDlg::CreateEditPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    FTasksList = new QTreeWidget(page);
    FTasksList->setObjectName(QStringLiteral("TasksList"));
    FTasksList->setHeaderLabels({tr("Name"), tr("Command line options"), tr("Schedule"), tr("Run as")});
    FTasksList->setRootIsDecorated(false);
    FTasksList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTasksList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FTasksList->header()->resizeSection(0, 230);
    FTasksList->header()->resizeSection(1, 330);
    FTasksList->header()->resizeSection(2, 190);
    layout->addWidget(FTasksList, 1);
    auto* deleteAction = new QAction(tr("&Delete Task"), this);
    deleteAction->setObjectName(QStringLiteral("DeleteTaskAction"));
    deleteAction->setShortcut(QKeySequence::Delete);
    auto* editAction = new QAction(tr("Edit &Task"), this);
    editAction->setObjectName(QStringLiteral("EditTaskAction"));
    auto* updateAction = new QAction(tr("&Update List"), this);
    updateAction->setObjectName(QStringLiteral("UpdateTasksAction"));
    updateAction->setShortcut(QKeySequence(Qt::Key_F5));
    FTasksList->addActions({editAction, deleteAction, updateAction});
    connect(deleteAction, &QAction::triggered, this, &TScheduleDlg::DeleteTasks);
    connect(editAction, &QAction::triggered, this, &TScheduleDlg::EditTasks);
    connect(updateAction, &QAction::triggered, this, &TScheduleDlg::UpdateTaskList);
    connect(FTasksList, &QTreeWidget::itemDoubleClicked, this, &TScheduleDlg::EditTasks);
    auto* buttons = new QHBoxLayout;
    auto* deleteButton = new QPushButton(deleteAction->text(), page);
    auto* editButton = new QPushButton(editAction->text(), page);
    connect(deleteButton, &QPushButton::clicked, deleteAction, &QAction::trigger);
    connect(editButton, &QPushButton::clicked, editAction, &QAction::trigger);
    buttons->addStretch();
    buttons->addWidget(editButton);
    buttons->addWidget(deleteButton);
    layout->addLayout(buttons);
    return page;
}

// Looks up an edit that AddChoice registered under this object name; only registered names may be
// passed.
QLineEdit* TScheduleDlg::Edit(const char* name) const
{
    return FEdits.at(QLatin1String(name));
}

QCheckBox* TScheduleDlg::Box(const char* name) const
{
    return FBoxes.at(QLatin1String(name));
}

// Collects the current state of every add-page control into one value. BuildCommandLine, for the
// preview, and AddTask, for validation and arguments, both work from it.
TScheduleChoices TScheduleDlg::Choices() const
{
    // Pairs a box's check state with its edit's text; rows without an edit get an empty string.
    auto choice = [this](const char* box, const char* edit) {
        return TScheduleChoices::TFileChoice{Box(box)->isChecked(), edit ? Edit(edit)->text() : QString()};
    };
    TScheduleChoices c;
    c.Archive = choice("CheckBoxArchive", nullptr);
    c.Compare = choice("CheckBoxCompare", "BraskPathEditCompare");
    c.Date = choice("CheckBoxDate", nullptr);
    c.Exclude = choice("CheckBoxExclude", "TntEditExclude");
    c.Expand = Box("CheckBoxExpand")->isChecked();
    c.ExpandLevels = FExpandLevels->text();
    c.ExpandMB = FExpandMB->text();
    c.Search = Box("CheckBoxSearch")->isChecked();
    c.SearchKind = FSearchInternet->isChecked() ? TScheduleChoices::skInternet : TScheduleChoices::skStart;
    c.MoveTo = choice("MoveToZipCheckBox", "BraskMoveToZipPathEdit");
    c.MoveKind = TScheduleChoices::TMoveKind(FMoveKind->currentIndex());
    c.Filter = choice("CheckBoxFilter", "TntEditFilter");
    c.BarChart = choice("CheckBoxBarchart", "EditBarchart");
    c.PieChart = choice("CheckBoxPiechart", "EditPiechart");
    c.Excel = choice("CheckBoxExcel", "EditExcel");
    c.ExtensionList = choice("CheckBoxExtList", "EditExtList");
    c.Html = choice("CheckBoxHTML", "EditHTML");
    c.Print = Box("CheckBoxPrint")->isChecked();
    // All pages unless First page only is checked, so with neither radio set this still reads as
    // all pages; PrintChoiceMade records that case.
    c.PrintAllPages = !FPrintFirstPage->isChecked();
    c.PrintChoiceMade = FPrintComplete->isChecked() || FPrintFirstPage->isChecked();
    c.Text = choice("CheckBoxTXT", "EditTXT");
    c.Title = choice("CheckBoxTitle", "TntEditTitle");
    c.UsersList = choice("CheckBoxUserslist", "EditUserslist");
    c.Xml = choice("CheckBoxXML", "EditXML");
    c.Path = FPath->text();
    return c;
}

// Turns the schedule radios into a trigger. The date defaults to today and only Once replaces it;
// At log-on has no time picker and takes the current time. Example: Weekly with Wednesday selected
// gives index 2, so Weekday is 3.
TTaskTrigger TScheduleDlg::Trigger() const
{
    TTaskTrigger t;
    t.Date = QDate::currentDate();
    if (FOnce->isChecked()) {
        t.Kind = TTaskTrigger::tkOnce;
        t.Date = FDateOnce->date();
        t.Time = FTimeOnce->time();
    } else if (FDaily->isChecked()) {
        t.Kind = TTaskTrigger::tkDaily;
        t.Time = FTimeDaily->time();
        t.EveryDays = FEveryDays->value();
    } else if (FWeekly->isChecked()) {
        t.Kind = TTaskTrigger::tkWeekly;
        t.Time = FTimeWeekly->time();
        t.Weekday = FWeekday->currentIndex() + 1;
    } else {
        t.Kind = TTaskTrigger::tkLogOn;
        t.Time = QTime::currentTime();
    }
    return t;
}

QString TScheduleDlg::CommandText() const
{
    return FCommand->toPlainText();
}

// Called from signals that can fire while the add page is still being built. The check skips the
// update while the preview box does not exist yet.
void TScheduleDlg::BuildCommandLine()
{
    if (FCommand)
        FCommand->setPlainText(Choices().ParameterText());
}

// Enables or disables the scan option boxes, the report boxes and the scan path together. A search
// task and a scan task are never set up at once.
void TScheduleDlg::SetScanControlsEnabled(bool enabled)
{
    for (const char* name : ScanBoxes)
        Box(name)->setEnabled(enabled);
    for (const TExportRow& r : ExportRows)
        Box(r.Box)->setEnabled(enabled);
    FPath->setEnabled(enabled);
}

// Switches between a search task and a scan task. Turning search on first checks whether any scan
// or report edit, or an expand number, holds text, and if so asks before resetting them. The scan
// path is not part of that check.
void TScheduleDlg::SearchToggled(bool on)
{
    if (on) {
        bool filled = !FExpandLevels->text().isEmpty() || !FExpandMB->text().isEmpty();
        for (const char* edit : {"BraskPathEditCompare", "TntEditExclude", "TntEditTitle"})
            filled = filled || !Edit(edit)->text().isEmpty();
        for (const TExportRow& r : ExportRows)
            filled = filled || !Edit(r.Edit)->text().isEmpty();
        if (filled
            && Ask(tr("If you choose this option values of other fields will be reset.") + QStringLiteral("\r\n") + tr("Do you want to continue?"),
                   QMessageBox::Yes | QMessageBox::No)
                != QMessageBox::Yes) {
            // Unchecks the box with its signals blocked, so this method is not entered again with
            // false and the rest of the dialog keeps its state. The early return leaves all enable
            // states as they were.
            const QSignalBlocker block(Box("CheckBoxSearch"));
            Box("CheckBoxSearch")->setChecked(false);
            return;
        }
        // Unchecking each box lets AddChoice's toggle handlers clear the matching edits.
        for (const char* name : ScanBoxes)
            Box(name)->setChecked(false);
        for (const TExportRow& r : ExportRows)
            Box(r.Box)->setChecked(false);
        FPath->clear();
    }
    SetScanControlsEnabled(!on);
    FSearchStart->setEnabled(on);
    // The internet search and the filter each stay disabled while the other is chosen, even with
    // search on.
    FSearchInternet->setEnabled(on && !Box("CheckBoxFilter")->isChecked());
    Box("MoveToZipCheckBox")->setEnabled(on);
    Box("CheckBoxFilter")->setEnabled(on && !FSearchInternet->isChecked());
    FMoveKind->setEnabled(on && Box("MoveToZipCheckBox")->isChecked());
    // Leaving search mode drops the move and filter choices, whose edits are then cleared by their
    // toggle handlers.
    if (!on) {
        Box("MoveToZipCheckBox")->setChecked(false);
        Box("CheckBoxFilter")->setChecked(false);
    }
    BuildCommandLine();
}

// Fixes the move-to edit to the trash name and locks it for the Recycler kind. For the other kinds
// it clears the edit and enables it only while the move box is checked. A kind change therefore
// always discards a typed path.
void TScheduleDlg::MoveKindChanged(int kind)
{
    QLineEdit* path = Edit("BraskMoveToZipPathEdit");
    if (kind == TScheduleChoices::mkTrash) {
        path->setText(TrashName());
        path->setEnabled(false);
    } else {
        path->clear();
        path->setEnabled(Box("MoveToZipCheckBox")->isChecked());
    }
}

void TScheduleDlg::UpdateTriggerControls()
{
    FDateOnce->setEnabled(FOnce->isChecked());
    FTimeOnce->setEnabled(FOnce->isChecked());
    FTimeDaily->setEnabled(FDaily->isChecked());
    FEveryDays->setEnabled(FDaily->isChecked());
    FTimeWeekly->setEnabled(FWeekly->isChecked());
    FWeekday->setEnabled(FWeekly->isChecked());
}

// Validates the choices and stops with a warning on the first message. Otherwise it asks FTasks to
// add the task and reports the error text, or a success message when that text is empty.
void TScheduleDlg::AddTask()
{
    const TScheduleChoices choices = Choices();
    // FOnce starts checked, so this is false only if no trigger radio is checked at all.
    const bool triggerChosen = FOnce->isChecked() || FDaily->isChecked() || FWeekly->isChecked() || FLogOn->isChecked();
    if (const QString message = choices.ValidationMessage(triggerChosen); !message.isEmpty()) {
        Tell(QMessageBox::Warning, message);
        return;
    }
    // The task runs as the user whose crontab or session holds it: no account to ask for.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString name;
    const QString error = FTasks.Add(Trigger(), choices.Arguments(), &name);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        Tell(QMessageBox::Critical, error);
    else
        Tell(QMessageBox::Information, tr("Scheduled Kelvane task added!"));
}

// Reloads the tasks and refills the list even when Load returned an error; whatever tasks it holds
// are shown before the error is reported.
void TScheduleDlg::UpdateTaskList()
{
    const QString error = FTasks.Load();
    FTasksList->clear();
    for (const TScheduledTask& task : FTasks.Tasks()) {
        const QString options = ParameterTextOf(task.Arguments);
        auto* item = new QTreeWidgetItem(FTasksList, {task.Name, options.trimmed(), task.Schedule, task.RunAs});
        // A task with an empty program gets the critical icon, marking it apart from the ordinary
        // tasks.
        item->setIcon(0, style()->standardIcon(task.Program.isEmpty() ? QStyle::SP_MessageBoxCritical : QStyle::SP_FileIcon));
    }
    if (!error.isEmpty())
        Tell(QMessageBox::Critical, error);
}

// Opens one modal dialog for each selected task in turn. The dialog shows the schedule fields only
// when FTasks has cron fields for that name, and always shows the command options prefilled from
// the list. Cancel skips just that task. Accepted changes go to FTasks.Change with the options
// split back into arguments, and the list is reloaded once at the end.
void TScheduleDlg::EditTasks()
{
    for (QTreeWidgetItem* item : FTasksList->selectedItems()) {
        const QString name = item->text(0);
        QDialog edit(this);
        edit.setWindowTitle(name);
        auto* form = new QFormLayout(&edit);
        auto* fields = new QLineEdit(FTasks.CronFields(name), &edit);
        fields->setObjectName(QStringLiteral("CronFields"));
        auto* options = new QLineEdit(item->text(1).trimmed(), &edit);
        options->setObjectName(QStringLiteral("CommandLineOptions"));
        options->setMinimumWidth(420);
        if (!fields->text().isEmpty())
            form->addRow(tr("Schedule (minute hour day month weekday):"), fields);
        form->addRow(tr("Command line options:"), options);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &edit);
        connect(buttons, &QDialogButtonBox::accepted, &edit, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &edit, &QDialog::reject);
        form->addRow(buttons);
        if (edit.exec() != QDialog::Accepted)
            continue;
        if (const QString error = FTasks.Change(name, fields->text(), SplitParameterText(options->text())); !error.isEmpty())
            Tell(QMessageBox::Critical, error);
    }
    UpdateTaskList();
}

// Asks about each selected task until Yes to All is given, then deletes the rest without asking.
// No to All stops at once and No skips one task. Example: three tasks answered No, then Yes to All
// keeps the first and deletes the second and third. The list is reloaded afterwards.
void TScheduleDlg::DeleteTasks()
{
    bool all = false;
    for (QTreeWidgetItem* item : FTasksList->selectedItems()) {
        const QString name = item->text(0);
        if (!all) {
            const auto answer = Ask(tr("Do you really want to delete the task '%1'?").arg(name),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll);
            if (answer == QMessageBox::NoToAll)
                break;
            if (answer == QMessageBox::No)
                continue;
            all = answer == QMessageBox::YesToAll;
        }
        if (const QString error = FTasks.Delete(name); !error.isEmpty())
            Tell(QMessageBox::Critical, error);
    }
    UpdateTaskList();
}

} // namespace kelvane
