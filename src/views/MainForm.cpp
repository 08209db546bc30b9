/*
 * The main window: a splitter with the folder tree and the drive list on the left, and on the
 * right an overview label above a tab widget holding the details list, the chart, the treemap, the
 * extension and user pages, the top files, the file ages and the history. The current folder
 * FCurrent drives the views: RefreshAllViews hands it to the page being shown and nullptr to the
 * others. Handlers on the roots' signals drop FCurrent, the details model's rows and treemap
 * branches before the nodes they point at are removed. FValues is loaded before the menus and
 * panes are built, applied to them afterwards, and collected and saved again on close.
 */
#include "MainForm.h"
#include "DriveList.h"
#include "DriveListModel.h"
#include "ShareCredentialsDialog.h"

#include "AggregateListModel.h"
#include "AggregatePage.h"
#include "ChartPage.h"
#include "DetailsModel.h"
#include "EntryVerbs.h"
#include "FileCommands.h"
#include "FileManagerActions.h"
#include "FolderTreeDelegate.h"
#include "FolderTreeModel.h"
#include "GraphicsRunActions.h"
#include "MainMenus.h"
#include "OutputCommands.h"
#include "PageCharts.h"
#include "PlainText.h"
#include "PercentBarDelegate.h"
#include "StatusPanels.h"
#include "TopFilesModel.h"
#include "TreemapPage.h"
#include "TreeCommands.h"
#include "CompressionCommands.h"
#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "lib/ApplicationInfo.h"
#include "lib/CallAwayFromEvents.h"
#include "lib/EventLog.h"
#include "lib/platform/Paths.h"
#include "scan/Root.h"
#include "scan/NodeTexts.h"
#include "scan/Roots.h"
#include "scan/TreeWalks.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvane {

// With no report caption the window shows the bare title; otherwise the three parts are joined by
// " - ", e.g. "Title - Size - caption of the report".
QString MainCaption(const QString& title, const QString& valueHeader, const QString& reportCaption)
{
    if (reportCaption.isEmpty())
        return title;
    return title + QStringLiteral(" - ") + valueHeader + QStringLiteral(" - ") + reportCaption;
}

// The order of steps matters: FValues is loaded before TMainMenus receives it and before
// ApplyWindowValues reads it, FMenus must exist before PathBox() is used, and the panes must exist
// before the Connect calls wire up their widgets.
TMainForm::TMainForm(TGlobalOptions& options, TProgramRun& run, TRoots* roots, QWidget* parent)
    : TBRASKForm(parent)
    , FOptions(options)
    , FRun(run)
    , FRoots(roots)
    , FRestricted(run.Run().Restricted)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ApplicationTitle());
    resize(1100, 720);
    SetKeepsState(run.SavesSettings());
    LoadWindowValues();

    FFileCommands = new TFileCommands(*this, FOptions);
    FEntryVerbs = new TEntryVerbs(this);
    FTreeCommands = new TTreeCommands(*this, FOptions);
    FCompressionCommands = new TCompressionCommands(*this);
    FMenus = new TMainMenus(*this, FOptions, FValues);
    CreatePanes();
    FStatus = new TStatusPanels(*statusBar(), FOptions);
    ApplyWindowValues();

    // Restricted mode is applied through the menus; otherwise the path box is usable only when the
    // run shows a window.
    if (FRestricted)
        FMenus->ApplyRestrictedMode();
    else
        PathBox()->setEnabled(!run.NoWindow());

    FOptions.SetSpaceWidth(fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // Tree captions line their numbers up in the tree's font.
    const QFontMetrics metrics = FTree->fontMetrics();
    // The lambda holds its own copy of the tree's font metrics, so it does not reach into the tree
    // when it is called.
    SetTextWidthMeasure([metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    setAcceptDrops(!FRestricted);
    ConnectModels();
    ConnectEntryVerbs();
    ConnectRoots();
    ConnectUpdates();
    UpdateCaption();
}

TMainForm::~TMainForm()
{
    // Clears the measure set in the constructor, so nothing calls the lambda once the form is
    // gone.
    SetTextWidthMeasure({});
}

QSettings& TMainForm::FormSettings()
{
    return FOptions.Settings();
}

QComboBox* TMainForm::PathBox() const
{
    return FMenus->PathBox();
}

TAggregateListModel* TMainForm::ExtensionModel() const
{
    return FExtensionPage->Model();
}

void TMainForm::LoadWindowValues()
{
    // The screen-width default for the toolbar break is set before Load runs, so a stored value
    // read by Load can replace it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        FValues.ToolBarBreak = screen->availableGeometry().width() <= 1600;
    // A settings error is reported but does not stop start-up; FValues keeps whatever it holds.
    if (const QString error = FValues.Load(FOptions.Settings()); !error.isEmpty())
        ShowMessage(EEventType::Error, QStringLiteral("An error occurred while reading application settings: ") + error);
}

void TMainForm::CreatePanes()
{
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("MainSplitter"));
    CreateTree(FSplitter);

    auto* right = new QWidget(FSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    FOverview = new QLabel(right);
    FOverview->setObjectName(QStringLiteral("OverviewPanel"));
    FOverview->setWordWrap(true);
    FOverview->setTextFormat(Qt::RichText);
    rightLayout->addWidget(FOverview);
    FRightPane = new QTabWidget(right);
    rightLayout->addWidget(FRightPane, 1);
    FRightPane->setObjectName(QStringLiteral("RightPane"));
    FRightPane->addTab(CreateDetails(FRightPane), tr("Details"));
    // The chart page receives a function rather than the folder itself, so each call reads
    // FCurrent as it stands at that moment.
    FChartPage = new TChartPage(
        FOptions, [this] { return FCurrent; }, FRestricted, FRightPane);
    FRightPane->addTab(FChartPage, tr("Chart"));
    FTreemapPage = new TTreemapPage(FOptions, FRightPane);
    FRightPane->addTab(FTreemapPage, tr("Treemap"));
    FExtensionPage = new TAggregatePage(true, FOptions, FRightPane);
    FRightPane->addTab(FExtensionPage, tr("Extensions"));
    FOwnerPage = new TAggregatePage(false, FOptions, FRightPane);
    FRightPane->addTab(FOwnerPage, tr("Users"));
    FRightPane->addTab(CreateTopFiles(FRightPane), tr("Top 100 Files"));
    FFileAgeView = new QChartView(FRightPane);
    FFileAgeView->setRenderHint(QPainter::Antialiasing);
    FRightPane->addTab(FFileAgeView, tr("File Ages"));
    FHistoryView = new QChartView(FRightPane);
    FHistoryView->setRenderHint(QPainter::Antialiasing);
    FRightPane->addTab(FHistoryView, tr("History"));
    // The treemap came last: settings written before it keep their pages.
    FPages = {FDetailsPage, FChartPage, FExtensionPage, FOwnerPage, FTopFiles, FFileAgeView, FHistoryView, FTreemapPage};
    // FPages order differs from the tab order: ActivePage is saved and restored as an index into
    // FPages, not as a tab index.
    setCentralWidget(FSplitter);
}

QWidget* TMainForm::CreateTree(QWidget* parent)
{
    auto* left = new QSplitter(Qt::Vertical, parent);
    FTree = new QTreeView(left);
    FTree->setObjectName(QStringLiteral("DirectoryTree"));
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    FTree->setTextElideMode(Qt::ElideNone);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without roots the tree gets no model and FTreeModel stays null.
    if (FRoots) {
        FTreeModel = new TFolderTreeModel(*FRoots, FOptions, this);
        FTree->setModel(FTreeModel);
        FTree->setItemDelegate(new TFolderTreeDelegate(FOptions, FTree));
    }
    auto* drives = new TDriveList(FOptions, left);
    FDriveList = drives;
    connect(drives, &TDriveList::ScanRequested, this, &TMainForm::ScanPath);
    connect(drives, &TDriveList::PrintRequested, this, [this, drives] { FMenus->Outputs()->PrintList(*drives, ApplicationTitle(), false); });
    // An application settings store with no keys at all counts as a first start; Activate receives
    // this flag.
    const bool firstStart = QSettings().allKeys().isEmpty();
    // Applies the drives option; the list is filled only when it is shown and still empty, so
    // toggling the panel again does not reload it.
    auto showDrives = [this, drives, firstStart] {
        drives->setVisible(FOptions.ShowDrivesPanel);
        drives->setEnabled(FOptions.ShowDrivesPanel);
        if (FOptions.ShowDrivesPanel && drives->Model()->rowCount() == 0)
            drives->Activate(firstStart);
    };
    connect(&FOptions, &TGlobalOptions::ShowDrivesPanelChanged, drives, showDrives);
    QTimer::singleShot(0, drives, showDrives); // on the first idle moment
    // The prompt is stored by the session singleton; the QPointer becomes null when the form is
    // destroyed, and the prompt then answers with no credentials.
    TSmbSession::Instance().SetPrompt(
        [form = QPointer<TMainForm>(this)](const QString& server, const QString& share) -> std::optional<TSmbCredentials> {
            if (!form)
                return std::nullopt;
            return TShareCredentialsDialog::Ask(form, server, share);
        });
    return left;
}

QWidget* TMainForm::CreateDetails(QWidget* parent)
{
    FDetailsPage = new QWidget(parent);
    auto* layout = new QVBoxLayout(FDetailsPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDetails = new QTreeView(FDetailsPage);
    layout->addWidget(FDetails, 1);
    FDetails->setObjectName(QStringLiteral("DetailsList"));
    FDetails->setRootIsDecorated(false);
    FDetails->setUniformRowHeights(true);
    FDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FDetailsModel = new TDetailsModel(FOptions, this);
    FDetails->setModel(FDetailsModel);
    FDetails->setItemDelegate(new TPercentBarDelegate(FDetails));
    FDetails->setSortingEnabled(true);
    FDetails->header()->setSortIndicatorShown(true);
    FDetails->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Needs FDetailsModel in place, since the wanted sort column is looked up in its columns.
    SortDetailsByViewType();
    // The subfolders show at once; the files follow when they are read.
    FListingNotice = new QLabel(tr("Listing files ..."), FDetailsPage);
    FListingNotice->setObjectName(QStringLiteral("ListingNotice"));
    FListingNotice->setContentsMargins(4, 2, 4, 2);
    FListingNotice->hide();
    layout->addWidget(FListingNotice);
    // While the model is still reading files, the notice is shown and the list's viewport has a
    // busy cursor; both go when listing ends.
    connect(FDetailsModel, &TDetailsModel::ListingChanged, this, [this](bool listing) {
        FListingNotice->setVisible(listing);
        if (listing)
            FDetails->viewport()->setCursor(Qt::BusyCursor);
        else
            FDetails->viewport()->unsetCursor();
    });
    return FDetailsPage;
}

QTreeView* TMainForm::CreateTopFiles(QWidget* parent)
{
    FTopFiles = new QTreeView(parent);
    FTopFiles->setObjectName(QStringLiteral("TopFilesList"));
    FTopFiles->setRootIsDecorated(false);
    FTopFiles->setUniformRowHeights(true);
    FTopFilesModel = new TTopFilesModel(this);
    FTopFiles->setModel(FTopFilesModel);
    FTopFiles->setSortingEnabled(true);
    // Column 2 descending is the initial sort of the top files.
    FTopFiles->sortByColumn(2, Qt::DescendingOrder);
    return FTopFiles;
}

// A stored splitter width of zero or less means none was kept: the left pane then takes a third of
// the window, e.g. 1100 wide gives 366 left and 734 right; the right side never gets less than
// 100.
void TMainForm::ApplyWindowValues()
{
    const int left = FValues.SplitterV4 > 0 ? FValues.SplitterV4 : width() / 3;
    FSplitter->setSizes({left, qMax(100, width() - left)});
    // Clears any minimum height so the vertical splitter can give the drive list exactly the
    // stored height.
    FDriveList->setMinimumHeight(0);
    if (auto* leftSplitter = qobject_cast<QSplitter*>(FDriveList->parentWidget()))
        leftSplitter->setSizes({qMax(100, height() - FValues.DriveListHeight), FValues.DriveListHeight});
    FMenus->ScanningToolBar()->setVisible(FValues.ScanningToolbarVisible);
    FMenus->DataToolBar()->setVisible(FValues.DataToolbarVisible);
    // The stored page index is clamped to FPages, e.g. a stored 12 opens FPages[7], the treemap,
    // and a negative one opens the details page.
    FRightPane->setCurrentWidget(FPages[size_t(qBound(0, FValues.ActivePage, int(FPages.size()) - 1))]);
    if (FValues.ToolBarBreak)
        insertToolBarBreak(FMenus->DataToolBar());
    FChartPage->SetPie(FValues.PieSeriesActive);
    FChartPage->SetSwitch(TChartPage::Legend, FValues.ChartLegend);
    FChartPage->SetSwitch(TChartPage::Patterns, FValues.ChartPatterns);
}

void TMainForm::CollectWindowValues()
{
    // value(0, ...) keeps the previous width if the splitter reports no sizes.
    FValues.SplitterV4 = FSplitter->sizes().value(0, FValues.SplitterV4);
    FValues.DriveListHeight = FDriveList->height();
    FValues.ScanningToolbarVisible = FMenus->ScanningToolBar()->isVisible();
    FValues.DataToolbarVisible = FMenus->DataToolBar()->isVisible();
    // A current widget not in FPages gives FPages.size(), which ApplyWindowValues clamps to the
    // last page on the next start.
    FValues.ActivePage = int(std::find(FPages.begin(), FPages.end(), FRightPane->currentWidget()) - FPages.begin());
    FValues.UsePlainNumbers = FOptions.UsePlainNumbers;
    FValues.UnitType2 = int(FOptions.SizeUnit);
    FValues.PieSeriesActive = FChartPage->IsPie();
}

void TMainForm::ProcessCommandLine()
{
    TRunActions actions = GraphicsRunActions();
    // The form "bar" selects bars; any other text selects the pie.
    actions.ChartForm = [this](const QString& form) { SetChartForm(form != QLatin1String("bar")); };
    actions.SaveChart = [this](TRoot& root, const QString& file, bool bars) {
        // The saved image is sized from the chart view as it is shown, and the bars flag is
        // inverted into the pie flag SaveRootChart takes.
        return SaveRootChart(root, file, !bars, FChartPage->View()->size());
    };
    actions.AskForFolder = [this] { return QFileDialog::getExistingDirectory(this, tr("Select Directory")); };
    FRun.Execute(actions);
}

void TMainForm::UpdateCaption(const QString& reportCaption)
{
    setWindowTitle(MainCaption(ApplicationTitle(), DefaultColumnCaption(FOptions.ViewType), reportCaption));
}

void TMainForm::ConnectModels()
{
    connect(FTree, &QWidget::customContextMenuRequested, this, &TMainForm::ShowTreeMenu);
    connect(FDetails->header(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) { FMenus->ShowDetailsHeaderMenu(FDetails->header()->mapToGlobal(at)); });
    // A new sort column starts largest first for the counter columns.
    connect(FDetails->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // std::exchange stores the clicked section and returns the previous one. Clicking the same
        // section again returns early, leaving the header's own toggling of the order; a new
        // section is sorted explicitly, descending for the view types from vt_size to vt_Folders
        // and ascending otherwise.
        if (section == std::exchange(FDetailsSortSection, section))
            return;
        const int type = FDetailsModel->Columns().at(size_t(section));
        const bool counters = type >= viewtypes::vt_size && type <= viewtypes::vt_Folders;
        FDetails->sortByColumn(section, counters ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // Restricted mode ignores the double-click instead of opening the file.
    connect(FTopFiles, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!FRestricted)
            OpenWithDesktop(FTopFilesModel->FileAt(index.row()).GetFullPath());
    });
    // The parent is expanded first so the chosen child has a visible row to select.
    connect(FChartPage, &TChartPage::ChildChosen, this, [this](TFolderData* child) {
        FTree->expand(FTreeModel->IndexOf(child->Parent));
        SetCurrentFolder(child);
    });
    connect(FChartPage, &TChartPage::Message, FStatus, &TStatusPanels::ShowMessage);
    connect(FTreemapPage, &TTreemapPage::FolderChosen, this, &TMainForm::ShowFolderInTree);
    connect(FTreemapPage, &TTreemapPage::Message, FStatus, &TStatusPanels::ShowMessage);
    for (TAggregatePage* page : {FExtensionPage, FOwnerPage}) {
        connect(page, &TAggregatePage::LimitChosen, this, [this, page](const QString& key) { SetLimit(*page, key); });
        connect(page, &TAggregatePage::SaveListRequested, this, [this, page] { FFileCommands->SaveAggregateList(page->IsExtensions()); });
    }
    // The pages are filled only while shown, so switching tabs must refresh them.
    connect(FRightPane, &QTabWidget::currentChanged, this, [this] { RefreshAllViews(); });
    connect(FDetails->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMainForm::ShowSelectionSummary);
    // The filter tracks which of the two lists has focus and handles Backspace and Ctrl+Enter in
    // both.
    FTree->installEventFilter(this);
    FDetails->installEventFilter(this);
}

void TMainForm::ConnectRoots()
{
    // Without roots there is no tree model and nothing to follow.
    if (!FRoots)
        return;
    // A current index without a folder makes FCurrent null and clears the views.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SetCurrentFolder(TFolderTreeModel::FolderOf(current)); });
    // The fdExpanded flag mirrors the view so that SyncExpansion can restore the tree from the
    // data after a scan.
    connect(FTree, &QTreeView::expanded, this, [](const QModelIndex& index) {
        if (TFolderData* folder = TFolderTreeModel::FolderOf(index))
            folder->SetFlag(TFolderData::fdExpanded, true);
    });
    connect(FTree, &QTreeView::collapsed, this, [](const QModelIndex& index) {
        if (TFolderData* folder = TFolderTreeModel::FolderOf(index))
            folder->SetFlag(TFolderData::fdExpanded, false);
    });
    // Only folder rows react: the parent is expanded so the row exists, and setting the tree's
    // current index leads to SetCurrentFolder through currentChanged.
    connect(FDetails, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        TFolderData* entry = FDetailsModel->EntryAt(index.row());
        if (entry && entry->IsFolder()) {
            FTree->expand(FTreeModel->IndexOf(entry->Parent));
            FTree->setCurrentIndex(FTreeModel->IndexOf(entry));
        }
    });
    // A root going away takes its nodes, and the details list's file entries
    // must go while their root still exists.
    connect(FRoots, &TRoots::RootAboutToBeRemoved, this, [this](TRoot* root) {
        FTreemapPage->ForgetBranch(root->RootFolder.get(), false);
        if (FCurrent && FCurrent->Root == root) {
            ForgetCurrent();
            RefreshStatusBar();
        }
    });
    // The loop walks from FCurrent up to the root and forgets it when any node on the way has
    // parent as its parent, that is when FCurrent lies in a branch being removed. E.g. removing
    // P's children with FCurrent at P/A/B: B's parent is A, A's parent is P, so it is forgotten;
    // with FCurrent at P itself nothing on the way has P as parent and it stays.
    connect(FRoots, &TRoots::ChildrenAboutToBeRemoved, this, [this](TFolderData* parent) {
        FTreemapPage->ForgetBranch(parent, true);
        for (const TFolderData* f = FCurrent; f; f = f->Parent)
            if (f->Parent == parent) {
                ForgetCurrent();
                break;
            }
        if (FDetailsModel->Folder() == parent)
            FDetailsModel->Forget(); // its rows are those children
    });
    // A new root shows its first level while it is being scanned.
    connect(FRoots, &TRoots::RootAdded, this, [this](TRoot* root) {
        // A person watches the tree: it follows the disk unless told not to.
        if (!root->IsLoadedReport && !FRun.Unattended() && !FRun.NoWindow())
            root->SetAutomaticUpdates(FOptions.DefaultValueAutomaticUpdates);
        // The root is marked expanded as well as expanded in the view, so SyncExpansion keeps it
        // open; it becomes current only if nothing else is.
        const QModelIndex index = FTreeModel->IndexOf(root->RootFolder.get());
        root->RootFolder->SetFlag(TFolderData::fdExpanded, true);
        FTree->expand(index);
        if (!FCurrent)
            FTree->setCurrentIndex(index);
    });
    // This fires after the node is gone, so a details list emptied beforehand is refilled from its
    // parent.
    connect(FRoots, &TRoots::NodeRemoved, this, [this](TFolderData* parent) {
        if (FCurrent == parent)
            RefreshAllViews();
    });
    // FCurrent is forgotten when it is the node itself or lies anywhere below it.
    connect(FRoots, &TRoots::NodeAboutToBeRemoved, this, [this](TFolderData* node) {
        FTreemapPage->ForgetBranch(node, false);
        for (const TFolderData* f = FCurrent; f; f = f->Parent)
            if (f == node) {
                ForgetCurrent();
                break;
            }
        if (FDetailsModel->Folder() == node->Parent)
            FDetailsModel->Forget(); // refilled when the node is gone
    });
    // Qt emits entered only while mouse tracking is on; the hovered folder's path goes to the
    // status bar.
    FTree->setMouseTracking(true);
    connect(FTree, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (const TFolderData* folder = TFolderTreeModel::FolderOf(index))
            FStatus->ShowMessage(folder->GetFullPath());
    });
    // The treemap drops what it holds for the root whose scan starts again.
    connect(FRoots, &TRoots::ScanStarted, this, [this](TRoot* root) {
        FTreemapPage->ForgetRoot(root);
        RefreshStatusBar();
    });
    // The right pane follows a running scan only when asked to.
    auto* display = FDisplayTimer = new QTimer(this);
    connect(display, &QTimer::timeout, this, [this] {
        // Refreshes only for a visible, attended window whose current folder's root is being
        // scanned, and never while the details list has keyboard focus.
        if (!isVisible() || FRun.Unattended() || FRun.NoWindow() || !FCurrent || !CurrentRoot()->IsScanning() || FDetails->hasFocus())
            return;
        RefreshAllViews();
    });
    // Sets the interval and starts or stops the timer from the options.
    UpdateDisplayTimer();
    // Counters grow between the hand-overs of new nodes too.
    auto* ticker = new QTimer(this);
    // This timer always runs but repaints only while some root is scanning, every 400 ms.
    ticker->setInterval(400);
    connect(ticker, &QTimer::timeout, this, [this] {
        if (FRoots->IsAnyScanning()) {
            FTree->viewport()->update();
            RefreshStatusBar();
            RefreshOverview();
        }
    });
    ticker->start();
    connect(FRoots, &TRoots::ScanEnded, this, [this](TRoot* root) {
        // After a scan the tree view is brought back in line with the folders' expanded flags.
        SyncExpansion();
        if (FCurrent && FCurrent->Root == root)
            RefreshAllViews();
    });
}

void TMainForm::UpdateDisplayTimer()
{
    // Twice the refresh interval, with the interval taken as at least 100 ms: 50 gives 200 ms,
    // 1000 gives 2000 ms.
    FDisplayTimer->setInterval(2 * qMax(100, FOptions.RefreshInterval));
    if (FValues.UpdateRightPane && !FRun.Unattended())
        FDisplayTimer->start();
    else
        FDisplayTimer->stop();
}

// Only the pointer and the details rows are dropped; callers refresh the other views.
void TMainForm::ForgetCurrent()
{
    FCurrent = nullptr;
    FDetailsModel->Forget();
}

TRoot* TMainForm::CurrentRoot() const
{
    return FCurrent ? FCurrent->Root : nullptr;
}

void TMainForm::SetCurrentFolder(TFolderData* folder)
{
    // FCurrent is set before the tree is touched, because setCurrentIndex emits currentChanged,
    // which calls this again; that nested call finds the index already current and goes no
    // further.
    FCurrent = folder;
    const QModelIndex index = FTreeModel ? FTreeModel->IndexOf(folder) : QModelIndex();
    if (index.isValid() && FTree->currentIndex() != index) {
        FTree->setCurrentIndex(index);
        FTree->scrollTo(index);
    }
    // A null folder leaves the tree and the path box unchanged and clears the views.
    if (folder && folder->Root)
        PathBox()->setEditText(folder->Root->Path);
    RefreshAllViews();
}

void TMainForm::ScanPath(const QString& path)
{
    if (!FRoots || path.trimmed().isEmpty())
        return;
    QString wanted = path.trimmed();
    // Only "~" and a leading "~/" are expanded, e.g. "~/Music" becomes the home folder plus
    // "/Music"; "~name" is passed on unchanged.
    if (wanted == QLatin1String("~") || wanted.startsWith(QLatin1String("~/")))
        wanted = QDir::homePath() + wanted.mid(1); // as a shell would
    // A rescan changes its root's counting rules, which a listing of the details list or the treemap may be reading.
    FDetailsModel->Forget();
    FTreemapPage->CancelJob();
    const auto made = FRoots->ScanPath(wanted, FOptions.ScanSettings());
    // When the scan creates no root the current folder stays; otherwise the first new root becomes
    // current.
    SetCurrentFolder(made.empty() ? FCurrent : made.front()->RootFolder.get());
}

void TMainForm::RepaintAll()
{
    FTree->viewport()->update();
    RefreshAllViews();
}

void TMainForm::RefreshAllViews()
{
    // Each page receives FCurrent only while it is shown and nullptr otherwise; the extension and
    // user pages also receive nullptr while the current root is scanning.
    FDetailsModel->SetFolder(FRightPane->currentWidget() == FDetailsPage ? FCurrent : nullptr);
    // The statistics pages are filled while they are shown.
    TRoot* root = CurrentRoot();
    const bool scanning = root && root->IsScanning();
    FExtensionPage->SetFolder(IsPageShown(FExtensionPage) && !scanning ? FCurrent : nullptr);
    FOwnerPage->SetFolder(IsPageShown(FOwnerPage) && !scanning ? FCurrent : nullptr);
    // Runs after the aggregate pages got their folder, so its check of their row counts sees the
    // new contents.
    AskForGrouping();
    FTopFilesModel->SetRoot(FRightPane->currentWidget() == FTopFiles ? root : nullptr, FOptions.DisplayFormat());
    RefreshPageCharts();
    // The treemap receives FCurrent whether or not it is shown.
    FTreemapPage->SetFolder(FCurrent);
    UpdateCaption(root ? root->ReportCaption() : QString());
    RefreshStatusBar();
    RefreshOverview();
    FChartPage->Rebuild();
}

void TMainForm::RefreshPageCharts()
{
    // The new chart is set before the old one is deleted, and a null chart is replaced by an empty
    // QChart so the view always holds one.
    auto replace = [](QChartView* view, QChart* chart) {
        QChart* old = view->chart();
        view->setChart(chart ? chart : new QChart);
        delete old;
    };
    TRoot* root = CurrentRoot();
    // File ages need a finished scan of a root that collected them; the history needs a finished
    // root.
    if (FRightPane->currentWidget() == FFileAgeView)
        replace(FFileAgeView, FCurrent && root && root->CollectFileAges && !root->IsScanning()
                                  ? CreateFileAgeChart(*FCurrent, FOptions.ViewType, FOptions.SizeUnit)
                                  : nullptr);
    if (FRightPane->currentWidget() == FHistoryView)
        replace(FHistoryView, root && !root->IsScanning() ? CreateHistoryChart(*root, FOptions.SizeUnit, FOptions.ShowZeroInHistory) : nullptr);
}

void TMainForm::RefreshOverview()
{
    TRoot* root = CurrentRoot();
    // The panel shows only with the option on and a current root; it always shows the root
    // folder's values, not those of the current folder.
    FOverview->setVisible(FValues.OverviewPanelVisible && root);
    if (!FOverview->isVisible())
        return;
    using namespace viewtypes;
    static const std::vector<int> left = {vt_fullpath, vt_percent, vt_Attributes, vt_filetype, vt_dirlevel,
                                          vt_version, vt_OfficeAuthor, vt_OfficeLastSaveDate};
    // A caption stays on one line with its value; the lines break between them.
    auto unbroken = [](const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")); };
    const TFolderData& top = *root->RootFolder;
    const TNodeTexts texts(FOptions.DisplayFormat());
    QString text;
    bool first = true;
    // The overview follows the details list's column order, skipping the columns named in left.
    for (int type : FOptions.Columns.ColumnOrder(emDetailsView)) {
        if (std::find(left.begin(), left.end(), type) != left.end())
            continue;
        text += QStringLiteral("<b>") + unbroken(FOptions.Columns.Header(type) + QLatin1Char(':')) + QStringLiteral("&nbsp;</b>")
            + unbroken(texts.ColumnText(top, type, false, false)) + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; ");
        // An empty root shows its name only.
        if (std::exchange(first, false) && top.GetValue(vt_size, Byte).first == 0)
            break;
    }
    FOverview->setText(text);
}

void TMainForm::RefreshStatusBar()
{
    FMenus->ShowRootState(CurrentRoot());
    FTreeCommands->UpdateStates();
    FStatus->ShowFolder(FCurrent);
}

void TMainForm::ShowSelectionSummary()
{
    FTreeCommands->UpdateStates();
    const QModelIndexList rows = FDetails->selectionModel()->selectedRows();
    // With one row or none selected, or no current folder, the status bar shows the folder itself.
    if (rows.size() <= 1 || !FCurrent) {
        RefreshStatusBar();
        return;
    }
    std::vector<const TFolderData*> selected;
    for (const QModelIndex& row : rows)
        selected.push_back(FDetailsModel->EntryAt(row.row()));
    FStatus->ShowSelection(*FCurrent, selected);
}

void TMainForm::SyncExpansion()
{
    if (FTreeModel)
        SyncExpansion(QModelIndex());
}

// Expands each flagged folder and descends into it; an expanded row without the flag is collapsed
// and its children are not visited.
void TMainForm::SyncExpansion(const QModelIndex& parent)
{
    const int rows = FTreeModel->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = FTreeModel->index(row, 0, parent);
        const TFolderData* folder = TFolderTreeModel::FolderOf(index);
        if (folder->IsExpanded()) {
            FTree->expand(index);
            SyncExpansion(index);
        } else if (FTree->isExpanded(index)) {
            FTree->collapse(index);
        }
    }
}

void TMainForm::SortDetailsByViewType()
{
    // stNone leaves the current sort alone.
    if (FOptions.SortType == viewtypes::stNone)
        return;
    const auto& columns = FDetailsModel->Columns();
    // By name the list sorts ascending; otherwise by the column of the view type, taken as at
    // least vt_size, descending. A column the details list lacks leaves the sort as it is.
    const int wanted = FOptions.SortType == viewtypes::stName ? int(viewtypes::vt_Name) : qMax(int(viewtypes::vt_size), int(FOptions.ViewType));
    const auto it = std::find(columns.begin(), columns.end(), wanted);
    if (it == columns.end())
        return;
    // Stores the section so a later click on that header only toggles the order.
    FDetailsSortSection = int(it - columns.begin());
    FDetails->sortByColumn(FDetailsSortSection, wanted == viewtypes::vt_Name ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TMainForm::SetViewType(int viewType)
{
    // A compared root shows allocated space instead of percent.
    if (viewType == viewtypes::vt_percent && CurrentRoot() && CurrentRoot()->IsCompared)
        viewType = viewtypes::vt_alloc; // a comparison has no meaningful share
    FOptions.ViewType = TViewType(viewType);
    if (FTreeModel)
        FTreeModel->SortAll();
    SortDetailsByViewType();
    RepaintAll();
}

void TMainForm::SetSizeUnit(int unit)
{
    FOptions.SizeUnit = TUnitType(unit);
    RepaintAll();
}

// Only the sort changes, so no repaint follows.
void TMainForm::SetSortType(int sortType)
{
    FOptions.SortType = TSortType(sortType);
    if (FTreeModel)
        FTreeModel->SortAll();
    SortDetailsByViewType();
}

void TMainForm::SetChartForm(bool pie)
{
    FValues.PieSeriesActive = pie;
    FMenus->ShowChartForm(pie);
    // Switching to the chart tab refreshes the views through currentChanged when the tab changes.
    FRightPane->setCurrentWidget(FChartPage);
    FChartPage->SetPie(pie);
}

void TMainForm::ExpandCurrent(int levels, int minimumMB)
{
    // Expansion is not changed while the current root scans.
    if (!FCurrent || (CurrentRoot() && CurrentRoot()->IsScanning()))
        return;
    // ExpandToLevel sets the folders' flags; the view is then synced from the current folder
    // downward.
    FCurrent->ExpandToLevel(levels, minimumMB, FOptions.ViewType);
    const QModelIndex index = FTreeModel->IndexOf(FCurrent);
    if (FCurrent->IsExpanded())
        FTree->expand(index);
    else
        FTree->collapse(index);
    SyncExpansion(index);
}

void TMainForm::FindDeepestNesting()
{
    if (!FCurrent)
        return;
    ShowFolderInTree(FindDeepestFolder(*FCurrent));
}

void TMainForm::ShowFolderInTree(TFolderData* folder)
{
    // Every ancestor is expanded so the folder's row is visible before it is selected.
    for (const TFolderData* p = folder->Parent; p; p = p->Parent)
        FTree->expand(FTreeModel->IndexOf(p));
    SetCurrentFolder(folder);
}

void TMainForm::GoUp()
{
    if (!FCurrent)
        return;
    // Inside a root, Backspace moves to the parent folder.
    if (FCurrent->Parent) {
        SetCurrentFolder(FCurrent->Parent);
        return;
    }
    TRoot* root = FCurrent->Root;
    // At a root's top folder the containing folder can be scanned instead, except at a drive root
    // or when no person can answer.
    if (!root || IsDriveRoot(root->Path) || FRun.Unattended() || FRun.NoWindow())
        return;
    const QString parent = ExtractFilePath(ExcludeTrailingPathDelimiter(root->Path));
    if (AskPlainQuestion(this, ApplicationTitle(), tr("Do you want to scan \"%1\"?").arg(parent)) != QMessageBox::Yes)
        return;
    // The old root is removed before its containing folder is scanned.
    FRoots->Remove(root);
    ScanPath(parent);
}

void TMainForm::RemoveSmallFolders()
{
    if (!FCurrent || !FRoots)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The threshold is MinimumExpandSize, measured by the view type taken as at least vt_size.
    RemoveFoldersBelow(*FRoots, *FCurrent, qMax(int(viewtypes::vt_size), int(FOptions.ViewType)), FValues.MinimumExpandSize);
    QApplication::restoreOverrideCursor();
    RefreshAllViews();
}

// Returns the list on the shown page, or null when that page has no list; printTitle receives a
// CRLF-separated heading with the root's path for the top files and the current folder's path
// otherwise.
QTreeView* TMainForm::ShownList(QString& printTitle) const
{
    const QString lineBreak = QStringLiteral("\r\n");
    if (IsPageShown(FTopFiles)) {
        const TRoot* root = CurrentRoot();
        printTitle = ApplicationTitle() + QStringLiteral(" - Top 100 Files") + lineBreak + (root ? root->RootFolder->GetFullPath() : QString()) + lineBreak;
        return FTopFiles;
    }
    printTitle = ApplicationTitle() + QStringLiteral(" - ") + (FCurrent ? FCurrent->GetFullPath() : QString()) + lineBreak;
    for (TAggregatePage* page : {FExtensionPage, FOwnerPage})
        if (IsPageShown(page))
            return page->List();
    return IsPageShown(FDetails) ? FDetails : nullptr;
}

bool TMainForm::IsPageShown(const QWidget* content) const
{
    const QWidget* page = FRightPane->currentWidget();
    // True when content is the current page or sits inside it, e.g. FDetails inside FDetailsPage.
    return page && (page == content || page->isAncestorOf(content));
}

void TMainForm::AskForGrouping()
{
    const bool users = IsPageShown(FOwnerPage);
    const bool extensions = IsPageShown(FExtensionPage);
    TRoot* root = CurrentRoot();
    // Asked once at a time, and never without a person to answer.
    if ((!users && !extensions) || !root || root->IsScanning() || FAskingForGrouping || FRun.Unattended() || FRun.NoWindow() || !isVisible())
        return;
    const TAggregatePage& page = users ? *FOwnerPage : *FExtensionPage;
    // The question comes only while the page's grouping is off and its list is empty.
    if ((users ? FOptions.GroupUsers : FOptions.GroupExtensions) || page.Model()->rowCount() > 0)
        return;
    FAskingForGrouping = true;
    const QString text = users ? tr("Currently Grouping by Users is not activated. Would you \nlike to activate this feature for future scans? "
                                    "Getting the owner \nfor each file will slow down the scanning process. A rescan must be performed to "
                                    "gather this information.")
                               : tr("Currently Grouping by Extension is not activated. Would you \nlike to activate this feature for future "
                                    "scans? This will slightly slow down the scanning process.\n A rescan must be performed to gather this "
                                    "information.");
    const auto answer = AskPlainQuestion(this, users ? tr("Users") : tr("Extensions"), text);
    FAskingForGrouping = false;
    // Yes turns the grouping on for later scans; No returns to the details page.
    if (answer == QMessageBox::Yes)
        (users ? FOptions.GroupUsers : FOptions.GroupExtensions) = true;
    else
        FRightPane->setCurrentWidget(FDetailsPage);
}

void TMainForm::SetLimit(const TAggregatePage& page, const QString& key)
{
    TRoot* root = CurrentRoot();
    if (!root)
        return;
    // One limit at a time: an owner or an extension.
    root->SetUserFilter(page.IsExtensions() ? QString() : key);
    root->SetExtensionFilter(page.IsExtensions() ? key : QString());
    if (FTreeModel)
        FTreeModel->SortAll();
    RepaintAll();
}

void TMainForm::ShowTreeMenu(const QPoint& at)
{
    TFolderData* folder = TFolderTreeModel::FolderOf(FTree->indexAt(at));
    if (!folder)
        return;
    // A right-click makes the folder current before its menu opens.
    SetCurrentFolder(folder);
    FTreeCommands->SetActiveView(FTree);
    FMenus->ShowTreeMenu(*folder, FTree->viewport()->mapToGlobal(at));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Tree commands act on whichever of the two lists last got focus.
    if (event->type() == QEvent::FocusIn && (watched == FTree || watched == FDetails))
        FTreeCommands->SetActiveView(static_cast<QTreeView*>(watched));
    if (event->type() == QEvent::KeyPress && (watched == FTree || watched == FDetails)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) {
            GoUp();
            return true;
        }
        // Ctrl+Enter shows the file manager's properties of the current folder, but not for a
        // root's top folder and not in restricted mode.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier) && FCurrent
            && FCurrent->Parent && !FRestricted) {
            ShowFileManagerProperties(ExcludeTrailingPathDelimiter(FCurrent->GetFullPath()));
            return true;
        }
    }
    // All other events go to the base class.
    return TBRASKForm::eventFilter(watched, event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted; drops are enabled only outside restricted mode.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    ScanDropped(event->mimeData());
}

void TMainForm::ScanDropped(const QMimeData* data)
{
    // Each dropped local folder is scanned; files and remote URLs are ignored.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
            ScanPath(url.toLocalFile());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A root waiting for a server's answer is still in use: the window
    // closes once the answer (or the timeout) is there.
    if (IsCallingAwayFromEvents()) {
        // The close is retried every 100 ms until the pending call has returned.
        event->ignore();
        QTimer::singleShot(100, this, &QWidget::close);
        return;
    }
    // The start-up scan reads the list from its end: keep the roots' order.
    if (FRoots && FOptions.StartupBehaviour == TGlobalOptions::sbLastPaths && FRun.Run().NoPathsGiven) {
        FOptions.StartupPaths.clear();
        // The roots are stored last to first.
        for (auto it = FRoots->Items().crbegin(); it != FRoots->Items().crend(); ++it)
            FOptions.StartupPaths.append((*it)->Path);
    }
    // The current folder is dropped before the roots are cleared, then the window values are
    // collected and saved.
    ForgetCurrent();
    if (FRoots)
        FRoots->Clear();
    if (FRun.SavesSettings()) {
        CollectWindowValues();
        FValues.Save(FOptions.Settings());
        FOptions.Save();
    }
    TBRASKForm::closeEvent(event);
}

} // namespace kelvane
