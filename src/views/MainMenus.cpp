/*
 * Builds the main window's menu bar, its two toolbars and the menus shown on demand for tree nodes
 * and the details header. The constructor makes the actions first, then the menus and toolbars
 * that place them, so the order of creation matters: the menus pick print actions by their index
 * and the size captions need their actions to exist. Actions are parented to the form and routed
 * to the form's methods, its file, tree and compression commands, or the output commands made
 * here. Checkable items write straight into the shared options and window values and then call the
 * form to redraw. The form calls back to bring item states in line: the root's scan state, the
 * chart form and restricted mode.
 */
#include "MainMenus.h"
#include "FolderCombo.h"

#include "ChartPage.h"
#include "TrashCommand.h"
#include "DetailsModel.h"
#include "EntryVerbs.h"
#include "FileCommands.h"
#include "FileManagerActions.h"
#include "GraphicsRunActions.h"
#include "MainForm.h"
#include "OptionDlg.h"
#include "OptionsCommand.h"
#include "OutputCommands.h"
#include "SearchForm.h"
#include "SelectDirectoryDialog.h"
#include "DriveList.h"
#include "DriveListModel.h"
#include "CompressionCommands.h"
#include "ScheduleDlg.h"
#include "StatusPanels.h"
#include "TreeCommands.h"
#include "WindowValues.h"
#include "app/AdministratorStart.h"
#include "app/GlobalOptions.h"
#include "lib/EventLog.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/Paths.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QAction>
#include <QActionGroup>
#include <QChartView>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <functional>

namespace kelvane {

// Parented to the form, so it is deleted with it; the form's file and tree commands must already
// exist, as they are used while building.
TMainMenus::TMainMenus(TMainForm& form, TGlobalOptions& options, TWindowValues& values)
    : QObject(&form)
    , FForm(form)
    , FOptions(options)
    , FValues(values)
{
    CreateActions();
    CreateMenus();
    CreateToolBars();
}

void TMainMenus::CreateActions()
{
    FStartScanAction = new QAction(tr("&Start Scanning"), &FForm);
    FSelectFolderAction = new QAction(tr("Select &Directory..."), &FForm);
    FOptionsAction = new QAction(tr("&Options..."), &FForm);
    // Options and Customize open the same dialog, at the view page or at the columns page.
    connect(FOptionsAction, &QAction::triggered, this, [this] { OpenOptionsDialog(FForm, FOptions, FValues, TOptionDlg::pgView); });
    FCustomizeAction = new QAction(tr("&Customize..."), &FForm);
    connect(FCustomizeAction, &QAction::triggered, this, [this] { OpenOptionsDialog(FForm, FOptions, FValues, TOptionDlg::pgColumns); });
    FSchedulerAction = new QAction(tr("&Schedule Kelvane Task"), &FForm);
    FSchedulerAction->setStatusTip(tr("Schedule and configure a Kelvane scan"));
    connect(FSchedulerAction, &QAction::triggered, this, [this] {
        TScheduleDlg dialog(&FForm);
        dialog.exec();
    });
    FAdministratorAction = new QAction(tr("Start Kelvane as &Administrator"), &FForm);
    // Hidden when already running as administrator; shown but disabled when no launcher is found.
    FAdministratorAction->setVisible(!TAdministratorStart::IsAdministrator());
    if (TAdministratorStart::Launcher().isEmpty()) {
        FAdministratorAction->setEnabled(false);
        FAdministratorAction->setToolTip(tr("Needs pkexec (package pkexec or policykit-1)"));
    }
    connect(FAdministratorAction, &QAction::triggered, this, [this] {
        // Start returns an error text; an empty one means the launch went ahead.
        if (const QString error = TAdministratorStart::Start(); !error.isEmpty())
            QMessageBox::warning(&FForm, FForm.windowTitle(), error);
    });
    FOpenReportAction = new QAction(tr("&Open XML Report..."), &FForm);
    FSaveReportAction = new QAction(tr("&Save XML Report..."), &FForm);
    FCompareReportAction = new QAction(tr("&Compare with XML Report..."), &FForm);
    FExportTextAction = new QAction(tr("Export as &Text..."), &FForm);
    FExportHtmlAction = new QAction(tr("Export as &HTML..."), &FForm);
    FExitAction = new QAction(tr("E&xit"), &FForm);
    FExitAction->setShortcut(QKeySequence::Quit);
    FStopScanAction = new QAction(tr("Stop Scan"), &FForm);
    FRemoveRootAction = new QAction(tr("&Remove from Kelvane"), &FForm);
    FSaveListAction = new QAction(tr("&Save List..."), &FForm);
    FSaveListAction->setToolTip(tr("Save the list content to a file"));
    connect(FExitAction, &QAction::triggered, &FForm, &QWidget::close);
    // The path box is read when triggered; FPathBox itself is made later, in CreateToolBars.
    connect(FStartScanAction, &QAction::triggered, this, [this] { FForm.ScanPath(FPathBox->currentText()); });
    connect(FSelectFolderAction, &QAction::triggered, this, &TMainMenus::SelectDirectoryAndScan);
    TFileCommands* files = FForm.FileCommands();
    connect(FOpenReportAction, &QAction::triggered, files, &TFileCommands::OpenReport);
    connect(FSaveReportAction, &QAction::triggered, files, &TFileCommands::SaveReport);
    connect(FCompareReportAction, &QAction::triggered, files, &TFileCommands::CompareReport);
    connect(FExportTextAction, &QAction::triggered, files, &TFileCommands::ExportText);
    connect(FExportHtmlAction, &QAction::triggered, files, &TFileCommands::ExportHtml);
    connect(FSaveListAction, &QAction::triggered, files, &TFileCommands::SaveDetailsList);
    connect(FStopScanAction, &QAction::triggered, this, [this] {
        // Stop and Remove act on the current folder's root and do nothing without one.
        if (TRoot* root = FForm.CurrentRoot())
            root->Stop();
    });
    connect(FRemoveRootAction, &QAction::triggered, this, [this] {
        if (TRoot* root = FForm.CurrentRoot(); root && FForm.Roots())
            FForm.Roots()->Remove(root);
    });

    auto* outputs = FOutputs = new TOutputCommands(FForm, FOptions, FValues);
    FExportExcelAction = new QAction(tr("&Export to Excel"), &FForm);
    connect(FExportExcelAction, &QAction::triggered, outputs, &TOutputCommands::ExportExcel);
    FEmailAction = new QAction(tr("Send by &Email ..."), &FForm);
    connect(FEmailAction, &QAction::triggered, outputs, &TOutputCommands::SendByEmail);
    // Each print action is appended to FPrintActions in creation order, giving indexes 0 Set Title
    // to 5 Print Chart and 6 Print List; CreateMenus and CreateChartMenu pick them by these
    // numbers, so reordering these lines moves items between menus.
    auto printAction = [this, outputs](const QString& caption, void (TOutputCommands::*command)()) {
        auto* action = new QAction(caption, &FForm);
        connect(action, &QAction::triggered, outputs, command);
        FPrintActions.append(action);
        return action;
    };
    printAction(tr("Set &Title..."), &TOutputCommands::SetTitle);
    printAction(tr("Pa&ge Setup ..."), &TOutputCommands::PageSetup);
    printAction(tr("&Print Report..."), &TOutputCommands::PrintReport)->setShortcut(QKeySequence::Print);
    printAction(tr("Print Report for &All..."), &TOutputCommands::PrintReportForAll);
    printAction(tr("Print &Folder Contents..."), &TOutputCommands::PrintFolderContents);
    printAction(tr("Pr&int Chart..."), &TOutputCommands::PrintChart);
    printAction(tr("&Print List"), &TOutputCommands::PrintShownList)->setToolTip(tr("Print the contents of this list"));
}

void TMainMenus::CreateMenus()
{
    QMenuBar& bar = *FForm.menuBar();
    QMenu* file = bar.addMenu(tr("&File"));
    file->addAction(FSelectFolderAction);
    file->addSeparator();
    file->addAction(FOpenReportAction);
    file->addAction(FSaveReportAction);
    file->addAction(FCompareReportAction);
    file->addSeparator();
    file->addAction(FExportTextAction);
    file->addAction(FExportHtmlAction);
    file->addAction(FExportExcelAction);
    file->addAction(FEmailAction);
    file->addAction(FSaveListAction);
    file->addAction(FForm.TreeCommands()->CopyListOfFilesAction());
    file->addSeparator();
    // mid(0, 5) takes the first five print actions, Set Title through Print Folder Contents; Print
    // Chart (5) goes to the Chart menu and Print List (6) is added next.
    file->addActions(FPrintActions.mid(0, 5));
    file->addAction(FPrintActions.at(6));
    file->addSeparator();
    file->addAction(FExitAction);
    CreateViewMenu(*bar.addMenu(tr("&View")));
    CreateChartMenu(*bar.addMenu(tr("&Chart")));
    QMenu* scan = bar.addMenu(tr("&Scan"));
    scan->addAction(FStartScanAction);
    scan->addAction(FStopScanAction);
    scan->addAction(FRemoveRootAction);
    scan->addSeparator();
    TTreeCommands& commands = *FForm.TreeCommands();
    // These are the tree commands' own actions, so enabling one there shows here as well.
    scan->addActions({commands.UpdateAction(), commands.UpdateBranchAction(), commands.RefreshNonRecursiveAction(), commands.UpdateAllAction()});
    scan->addAction(commands.AutomaticUpdatesAction());
    scan->addSeparator();
    scan->addAction(commands.RemoveTemporarilyAction());
    scan->setToolTipsVisible(true);
    // The tree commands' states are brought up to date just before the Scan menu opens.
    connect(scan, &QMenu::aboutToShow, &commands, &TTreeCommands::UpdateStates);
    QMenu* tools = bar.addMenu(tr("&Tools"));
    tools->addAction(FOptionsAction);
    tools->addAction(tr("File &Search..."), &FForm, [this] { OpenFileSearch({}); });
    tools->addAction(FSchedulerAction);
    tools->addAction(tr("Empty &Recycle Bin"), &FForm, [this] { EmptyTrashWithQuestion(FForm); });
    tools->addAction(FAdministratorAction);
    tools->setToolTipsVisible(true);
}

void TMainMenus::CreateViewMenu(QMenu& view)
{
    using namespace viewtypes;
    // Each group is a set of checkable items made exclusive by a QActionGroup; the item whose
    // value equals current starts checked, and triggering one calls the form setter with its
    // value.
    auto group = [this, &view](std::initializer_list<std::pair<const char*, int>> items, int current, void (TMainForm::*apply)(int)) {
        auto* choices = new QActionGroup(this);
        for (const auto& [caption, value] : items) {
            QAction* action = view.addAction(tr(caption));
            action->setCheckable(true);
            action->setChecked(value == current);
            choices->addAction(action);
            connect(action, &QAction::triggered, this, [this, apply, value = value] { (FForm.*apply)(value); });
        }
        view.addSeparator();
    };
    group({{"&Size", vt_size}, {"&Allocated Space", vt_alloc}, {"&Percent", vt_percent}, {"&Wasted Space", vt_wasted},
           {"&CD/DVD Size", vt_CDSize}, {"&File Count", vt_files}},
          qMax(int(vt_size), int(FOptions.ViewType)), &TMainForm::SetViewType);
    group({{"Values as &KB", Kilo}, {"Values as &MB", Mega}, {"Values as &GB", Giga}, {"Mi&xed Units", Mixed}}, int(FOptions.SizeUnit),
          &TMainForm::SetSizeUnit);
    group({{"Sort By &Name", stName}, {"Sort By &Size", stSize}, {"N&o Sorting", stNone}}, int(FOptions.SortType), &TMainForm::SetSortType);
    // The same items make the tree menus' "Expand".
    FExpandActions.append(view.addAction(tr("&Full Expand"), this, [this] { FForm.ExpandCurrent(260, 0); }));
    for (int level = 1; level <= 4; ++level)
        FExpandActions.append(view.addAction(tr("To Level &%1").arg(level), this, [this, level] { FForm.ExpandCurrent(level, 0); }));
    // Expand over and Remove small start with no caption; UpdateSizeActionCaptions writes in the
    // current minimum size.
    FExpandOverAction = view.addAction(QString(), this, [this] { FForm.ExpandCurrent(260, FValues.MinimumExpandSize); });
    QAction* collapse = view.addAction(tr("Full &Collapse"), this, [this] { FForm.ExpandCurrent(0, 0); });
    FRemoveSmallAction = view.addAction(QString(), &FForm, &TMainForm::RemoveSmallFolders);
    // FExpandActions ends as Full Expand, levels 1 to 4, Expand over, Full Collapse, Remove small
    // and Set Size; the same action objects also fill the tree menus' Expand submenu.
    FExpandActions.append({FExpandOverAction, collapse, FRemoveSmallAction, view.addAction(tr("&Set Size"), this, &TMainMenus::AskMinimumExpandSize)});
    // Must follow the creation of FExpandOverAction and FRemoveSmallAction, which it writes to.
    UpdateSizeActionCaptions();
    view.addSeparator();
    view.addAction(tr("&Find Deepest Nesting"), &FForm, &TMainForm::FindDeepestNesting);
    QAction* up = view.addAction(tr("Go Up"), &FForm, &TMainForm::GoUp);
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
}

void TMainMenus::CreateChartMenu(QMenu& chart)
{
    FPieAction = chart.addAction(tr("&Pie Chart"), this, [this] { FForm.SetChartForm(true); });
    FBarAction = chart.addAction(tr("&Bar Chart"), this, [this] { FForm.SetChartForm(false); });
    // Pie and Bar share no action group; ShowChartForm checks one and clears the other, here from
    // the stored form.
    for (QAction* action : {FPieAction, FBarAction})
        action->setCheckable(true);
    ShowChartForm(FValues.PieSeriesActive);
    chart.addSeparator();
    // A checked item keeps its state in stored (when given) and redraws.
    auto toggle = [this, &chart](const QString& caption, bool* stored, std::function<void(TChartPage&, bool)> apply) {
        QAction* action = chart.addAction(caption);
        action->setCheckable(true);
        action->setChecked(stored ? *stored : true);
        // Connected after setChecked, so setting the first state does not run apply.
        connect(action, &QAction::toggled, this, [this, stored, apply](bool checked) {
            if (stored)
                *stored = checked;
            apply(*FForm.ChartPage(), checked);
        });
    };
    const auto rebuild = [](TChartPage& page, bool) { page.Rebuild(); };
    // Turns a switch into an apply that sets that one switch on the chart page.
    const auto pageSwitch = [](TChartPage::ESwitch which) { return [which](TChartPage& page, bool on) { page.SetSwitch(which, on); }; };
    toggle(tr("Show Chart Legend"), &FValues.ChartLegend, pageSwitch(TChartPage::Legend));
    toggle(tr("Show Gradient"), &FOptions.ChartShowGradient, rebuild);
    toggle(tr("Show &Free Space"), &FOptions.ChartShowFreeSpace, rebuild);
    toggle(tr("Show Vertical Grid"), nullptr, pageSwitch(TChartPage::VerticalGrid));
    toggle(tr("Show Horizontal Grid"), nullptr, pageSwitch(TChartPage::HorizontalGrid));
    toggle(tr("Patterns / Colors"), &FValues.ChartPatterns, pageSwitch(TChartPage::Patterns));
    // The zero point touches the history charts on the other pages too, so those are refreshed
    // before the chart page is rebuilt.
    toggle(tr("Show Zero Point"), &FOptions.ShowZeroInHistory, [this](TChartPage& page, bool) {
        FForm.RefreshPageCharts();
        page.Rebuild();
    });
    chart.addAction(tr("Zoom In"), this, [this] { FForm.ChartPage()->Zoom(20); });
    chart.addAction(tr("Zoom Out"), this, [this] { FForm.ChartPage()->Zoom(-20); });
    chart.addAction(tr("Colo&r..."), this, [this] {
        // The next click on a slice or bar takes the colour.
        const QColor colour = QColorDialog::getColor(Qt::red, &FForm, tr("Chart Colour"));
        if (colour.isValid())
            FForm.ChartPage()->PaintNextClick(colour);
    });
    chart.addSeparator();
    chart.addAction(tr("&Copy Chart to Clipboard"), this, [this] {
        // The current tab may be a chart view itself or hold one; the first one found is copied
        // and nothing happens when there is none.
        QWidget* page = FForm.RightPane()->currentWidget();
        auto* view = qobject_cast<QChartView*>(page);
        if (!view && page)
            view = page->findChild<QChartView*>();
        if (view)
            QGuiApplication::clipboard()->setPixmap(view->grab());
    });
    chart.addAction(tr("&Save Chart..."), FForm.FileCommands(), &TFileCommands::SaveChart);
    chart.addAction(FPrintActions.at(5)); // "Print Chart"
}

void TMainMenus::CreateToolBars()
{
    FScanningToolBar = FForm.addToolBar(tr("Scanning"));
    // QMainWindow's saved state finds toolbars by their object names, so these names must stay
    // fixed.
    FScanningToolBar->setObjectName(QStringLiteral("ScanningToolbar"));
    // The box is kept as a plain combo in FPathBox; ApplyRestrictedMode casts it back to
    // TFolderCombo.
    auto* pathBox = new TFolderCombo(FOptions, FScanningToolBar);
    FPathBox = pathBox;
    FPathBox->setObjectName(QStringLiteral("PathComboBox"));
    FPathBox->setMinimumWidth(320);
    FScanningToolBar->addWidget(FPathBox);
    // Confirming in the box scans its path just as Start Scanning does.
    connect(pathBox, &TFolderCombo::StartRequested, &FForm, &TMainForm::ScanPath);
    FScanningToolBar->addAction(FStartScanAction);
    FScanningToolBar->addAction(FSelectFolderAction);

    FDataToolBar = FForm.addToolBar(tr("Data"));
    FDataToolBar->setObjectName(QStringLiteral("DataToolbar"));
    FDataToolBar->addAction(FOpenReportAction);
    FDataToolBar->addAction(FSaveReportAction);
    FDataToolBar->addAction(FExportHtmlAction);
    FDataToolBar->addAction(FStopScanAction);
}

void TMainMenus::ApplyRestrictedMode()
{
    // The KELVANE environment variable is split on ';' with empty parts dropped, so "a;;b" gives
    // the two paths a and b for the path box.
    static_cast<TFolderCombo*>(FPathBox)->SetRestricted(qEnvironmentVariable("KELVANE").split(QLatin1Char(';'), Qt::SkipEmptyParts));
    FPathBox->setEnabled(true);
    FStartScanAction->setVisible(false);
    FOptionsAction->setVisible(false);
    // Customize is disabled rather than hidden, as it also appears in the roots' export menu and
    // the header menu.
    FCustomizeAction->setEnabled(false);
    FSelectFolderAction->setVisible(false);
    FExportTextAction->setEnabled(false);
    FExportHtmlAction->setEnabled(false);
    FExportExcelAction->setEnabled(false);
    FEmailAction->setEnabled(false);
}

void TMainMenus::ShowRootState(const TRoot* root)
{
    // With a root exactly one of Stop and Remove is visible, by whether it is scanning; with none
    // both are hidden.
    FStopScanAction->setVisible(root && root->IsScanning());
    FRemoveRootAction->setVisible(root && !root->IsScanning());
}

void TMainMenus::ShowChartForm(bool pie)
{
    FPieAction->setChecked(pie);
    FBarAction->setChecked(!pie);
}

void TMainMenus::UpdateSizeActionCaptions()
{
    // With a minimum of 50 the items read "Expand Folder over: 50 MB" and "Remove Folder <50 MB".
    FExpandOverAction->setText(tr("Expand Folder &over: %1 MB").arg(FValues.MinimumExpandSize));
    FRemoveSmallAction->setText(tr("&Remove Folder <%1 MB").arg(FValues.MinimumExpandSize));
}

void TMainMenus::AskMinimumExpandSize()
{
    bool ok = false;
    const QString answer = QInputDialog::getText(&FForm, tr("Minimum Expand Size"), tr("Specify the minimum size for expanding and removing:"),
                                                 QLineEdit::Normal, QStringLiteral("%1 MB").arg(FValues.MinimumExpandSize), &ok);
    if (!ok)
        return;
    // Only a leading integer is taken: "120 MB" gives 120, "-30" gives 30 after qAbs, and "MB 5"
    // matches nothing and is refused.
    const QString digits = QRegularExpression(QStringLiteral("^\\s*-?\\d+")).match(answer).captured().trimmed();
    if (digits.isEmpty()) {
        ShowMessage(EEventType::Error, tr("Sorry, this was not a valid number."));
        return;
    }
    // toInt gives 0 for digits too long for an int, so such an answer sets the minimum to 0.
    FValues.MinimumExpandSize = qAbs(digits.toInt());
    UpdateSizeActionCaptions();
}

void TMainMenus::SelectDirectoryAndScan()
{
    const QStringList drives = FForm.DriveList()->Model()->Drives();
    TSelectDirectoryDialog dialog(&FForm, drives);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.IsComputerChosen()) {
        // Choosing the computer scans every listed drive, each as a root of its own.
        for (const QString& drive : drives)
            FForm.ScanPath(drive);
        return;
    }
    const QString folder = dialog.Folder();
    // A chosen place that is not an existing directory is refused before any scan starts.
    if (!DirectoryExists(folder)) {
        ShowMessage(EEventType::Error, tr("Sorry, only file system folders can be scanned."));
        return;
    }
    FForm.ScanPath(folder);
}

void TMainMenus::OpenFileSearch(const QString& folder)
{
    // The same arguments a search started from the command line gets, so
    // the window treats both alike (restricted mode, the folder alone checked).
    QStringList arguments{QStringLiteral("/SEARCH")};
    if (FForm.IsRestricted())
        arguments << QStringLiteral("/RESTRICTED");
    if (!folder.isEmpty())
        arguments << folder;
    auto* search = new TSearchForm(FOptions, arguments, &FForm);
    // The search window is modeless, child of the form, and deletes itself when closed.
    search->setAttribute(Qt::WA_DeleteOnClose);
    search->show();
}

void TMainMenus::ShowTreeMenu(TFolderData& folder, const QPoint& globalPos)
{
    // For a files item the parent folder's path is used, since the item is no folder on the disk.
    const QString path = ExcludeTrailingPathDelimiter(folder.IsFilesItem() ? folder.Parent->GetFullPath() : folder.GetFullPath());
    TTreeCommands& commands = *FForm.TreeCommands();
    // States are set before building, as some items below are the tree commands' shared actions.
    commands.UpdateStates();
    QMenu menu(&FForm);
    auto addExpand = [this](QMenu& to) { to.addMenu(tr("&Expand"))->addActions(FExpandActions); };
    auto copyBranch = [this, &folder](QMenu& to) {
        // The slot holds the folder by reference; the action lives only in the stack-held menu,
        // which is gone when this function returns.
        to.addAction(tr("Copy &Branch Data to Clipboard"), this, [&folder] {
            if (const QString error = CopyBranchToClipboard(folder); !error.isEmpty())
                ShowMessage(EEventType::Error, error);
        });
    };
    auto addFileSearch = [this, path](QMenu& to) {
        to.addAction(tr("File &Search in this Folder..."), this, [this, path] { OpenFileSearch(path); });
    };
    // Programs and the file manager are not offered on shared machines.
    const bool desktop = !FForm.IsRestricted() && !folder.Root->IsLoadedReport;
    // Only non-root nodes get the program's submenu; compression commands go to the main menu
    // itself.
    if (folder.Parent) {
        // The program's own commands first, then those of the desktop.
        QMenu* own = menu.addMenu(tr("&K E L V A N E"));
        addExpand(*own);
        own->addAction(commands.UpdateBranchAction());
        own->addAction(tr("&Find Deepest Nesting"), &FForm, &TMainForm::FindDeepestNesting);
        own->addAction(commands.RemoveTemporarilyAction());
        addFileSearch(*own);
        own->addSeparator();
        copyBranch(*own);
        own->addAction(commands.CopyFileListOfBranchAction());
        FForm.CompressionCommands()->AddToMenu(menu);
        menu.addSeparator();
    }
    // Real folders on the desktop get the full entry verbs; roots, files items, reports and
    // restricted mode fall back to Open, Containing Folder and Properties, disabled where desktop
    // is false.
    if (desktop && folder.Parent && !folder.IsFilesItem()) {
        FForm.EntryVerbs()->AddToMenu(menu, {path}, path);
    } else {
        menu.addAction(tr("&Open"), this, [path] { OpenWithDesktop(path); })->setEnabled(desktop);
        menu.addAction(tr("Open &Containing Folder"), this, [path] { ShowInFileManager(path); })->setEnabled(desktop);
        menu.addAction(tr("P&roperties"), this, [this, path] {
            if (!ShowFileManagerProperties(path))
                FForm.StatusPanels()->ShowMessage(tr("The file manager did not answer"));
        })->setEnabled(desktop);
    }
    // Copy Path is offered in every case, reports and restricted mode included.
    menu.addAction(tr("Copy &Path"), this, [path] { QGuiApplication::clipboard()->setText(path); });
    QAction* newFolder = menu.addAction(tr("New Folder"), this, [this, path] { FForm.EntryVerbs()->NewFolder(path); });
    newFolder->setShortcut(Qt::CTRL | Qt::Key_N);
    newFolder->setEnabled(desktop);
    // Roots get their own update, expand, export and find items, and Stop or Remove depending on
    // whether they are scanning.
    if (!folder.Parent) {
        menu.addSeparator();
        menu.addAction(commands.UpdateAction());
        addExpand(menu);
        QMenu* exports = menu.addMenu(tr("&Export Data"));
        exports->addActions({FExportTextAction, FExportHtmlAction, FExportExcelAction});
        copyBranch(*exports);
        exports->addSeparator();
        exports->addAction(FCustomizeAction);
        exports->addAction(commands.CopyListOfFilesAction());
        menu.addAction(tr("&Find Deepest Nesting"), &FForm, &TMainForm::FindDeepestNesting);
        menu.addSeparator();
        menu.addAction(folder.Root->IsScanning() ? FStopScanAction : FRemoveRootAction);
        addFileSearch(menu);
    }
    menu.setToolTipsVisible(true);
    menu.exec(globalPos);
}

void TMainMenus::ShowDetailsHeaderMenu(const QPoint& globalPos)
{
    QMenu menu(&FForm);
    // One checkable item per column type, checked from the options; toggling one goes through
    // ShowDetailsColumn, which stores it in the options.
    for (int type = 0; type < viewtypes::ViewTypeCount; ++type) {
        QAction* action = menu.addAction(FOptions.Columns.Header(type));
        action->setCheckable(true);
        action->setChecked(FOptions.Columns.IsVisible(emDetailsView, type));
        connect(action, &QAction::triggered, this, [this, type](bool on) { FForm.ShowDetailsColumn(type, on); });
    }
    menu.addSeparator();
    menu.addAction(FCustomizeAction);
    menu.exec(globalPos);
}

} // namespace kelvane
