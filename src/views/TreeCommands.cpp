/*
 * Creates the QActions for the main window's tree commands, each owned by the form and connected
 * to a member of this object. UpdateStates keeps the actions enabled and checked; SetActiveView
 * and SetAutomaticUpdates both call it. Every command reads the current folder and root from the
 * form at the moment it runs. DetailsActive decides whether removal works on the details list's
 * selected rows or on the tree's current node. Removal goes through the roots object, and copying
 * writes text to the clipboard.
 */
#include "TreeCommands.h"

#include "AdditionalInformation.h"
#include "DetailsModel.h"
#include "FileCommands.h"
#include "MainForm.h"
#include "StatusPanels.h"
#include "app/GlobalOptions.h"
#include "reports/TextExport.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTreeView>
#include <algorithm>

namespace kelvane {

TTreeCommands::TTreeCommands(TMainForm& form, TGlobalOptions& options)
    : QObject(&form)
    , FForm(form)
    , FOptions(options)
{
    // Each MakeAction action is parented to the form and connected to the given member of this
    // object.
    FUpdate = MakeAction(tr("&Update"), &TTreeCommands::Update);
    FUpdate->setShortcut(Qt::Key_F5);
    FUpdateBranch = MakeAction(tr("&Update this Branch"), &TTreeCommands::UpdateBranch);
    FUpdateBranch->setShortcut(Qt::SHIFT | Qt::Key_F5);
    FRefreshNonRecursive = MakeAction(tr("Refresh (not recursive)"), &TTreeCommands::RefreshNonRecursive);
    FRefreshNonRecursive->setShortcut(Qt::ALT | Qt::Key_F5);
    FUpdateAll = MakeAction(tr("&Update All Scans"), &TTreeCommands::UpdateAll);
    // Built by hand rather than with MakeAction because its slot takes the checked state that
    // triggered carries.
    FAutomaticUpdates = new QAction(tr("Automatic Updates"), &form);
    FAutomaticUpdates->setCheckable(true);
    FAutomaticUpdates->setStatusTip(tr("Toggle on or off automatic updates based on shell change notifications"));
    FAutomaticUpdates->setToolTip(FAutomaticUpdates->statusTip());
    // Triggered, not toggled: showing the root's state must not change it.
    connect(FAutomaticUpdates, &QAction::triggered, this, &TTreeCommands::SetAutomaticUpdates);
    FRemoveTemporarily = MakeAction(tr("&Remove From Kelvane (temporarily)"), &TTreeCommands::RemoveTemporarily);
    FCopySelectedEntries = MakeAction(tr("Copy Selected Entries as Te&xt"), &TTreeCommands::CopySelectedEntries);
    FCopyListOfFiles = new QAction(tr("Copy &List of Files"), &form);
    connect(FCopyListOfFiles, &QAction::triggered, this, [this] {
        // Copies the file list of the whole root, whatever node is current.
        if (TRoot* root = FForm.CurrentRoot())
            FForm.FileCommands()->CopyFileList(*root->RootFolder);
    });
    FCopyFileListOfBranch = new QAction(tr("Copy &File List of Branch"), &form);
    connect(FCopyFileListOfBranch, &QAction::triggered, this, [this] {
        TFolderData* folder = FForm.CurrentFolder();
        // The files item lists its parent's files, so its branch is the parent folder.
        if (folder && folder->IsFilesItem())
            folder = folder->Parent;
        if (folder)
            FForm.FileCommands()->CopyFileList(*folder);
    });
}

QAction* TTreeCommands::MakeAction(const QString& caption, void (TTreeCommands::*command)())
{
    auto* action = new QAction(caption, &FForm);
    connect(action, &QAction::triggered, this, command);
    return action;
}

void TTreeCommands::SetActiveView(QTreeView* view)
{
    FActiveView = view;
    UpdateStates();
}

bool TTreeCommands::DetailsActive() const
{
    // False while no view has been set, and while the tree is the active view.
    return FActiveView && FActiveView == FForm.Details();
}

std::vector<TFolderData*> TTreeCommands::SelectedEntries() const
{
    std::vector<TFolderData*> entries;
    // Sorting by row number turns the selection into list order, e.g. rows picked as 5 and then 2
    // become 2, 5.
    QModelIndexList rows = FForm.Details()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows)
        entries.push_back(FForm.DetailsModel()->EntryAt(row.row()));
    return entries;
}

void TTreeCommands::UpdateStates()
{
    const TFolderData* current = FForm.CurrentFolder();
    const TRoot* root = current ? current->Root : nullptr;
    const bool roots = FForm.Roots() && !FForm.Roots()->Items().empty();
    const bool scanning = root && root->IsScanning();
    const bool hasEntries = FForm.Details()->selectionModel()->hasSelection(); // asked often: no list of rows
    FUpdate->setEnabled(root);
    FUpdateBranch->setEnabled(current && !current->IsFilesItem() && !scanning);
    // Needs at least one root and a current folder, because UpdateAll reads the current root's
    // path before scanning.
    FUpdateAll->setEnabled(roots && current);
    FAutomaticUpdates->setEnabled(roots && current);
    FAutomaticUpdates->setChecked(FAutomaticUpdates->isEnabled() && root->AutomaticUpdates);
    // The files item stands for files the details list reads from the disk
    // anew each time: they cannot stay out of it.
    FRemoveTemporarily->setEnabled(DetailsActive() ? hasEntries : current && !current->IsFilesItem());
    // Copying depends only on a selection in the details list, whichever view is active.
    FCopySelectedEntries->setEnabled(hasEntries);
    // A root's file list is offered only after its scan has ended.
    FCopyListOfFiles->setEnabled(root && !scanning);
    FCopyFileListOfBranch->setEnabled(current);
}

void TTreeCommands::Update()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    FForm.Tree()->setFocus();
    FForm.ScanPath(root->Path);
}

void TTreeCommands::UpdateAll()
{
    TRoots* roots = FForm.Roots();
    if (!roots || !FForm.CurrentFolder())
        return;
    // The path is kept rather than the root object, and the root is looked up again by that path
    // after all scans have started.
    const QString current = FForm.CurrentRoot()->Path;
    QStringList paths;
    // Prepending reverses the order: for roots A, B and C, the scans start with C, then B, then A.
    for (const auto& root : roots->Items())
        paths.prepend(root->Path); // the last root first
    for (const QString& path : paths)
        FForm.ScanPath(path);
    // If no root with the saved path is found, the current folder is not set here.
    if (TRoot* root = roots->Find(current))
        FForm.SetCurrentFolder(root->RootFolder.get());
}

void TTreeCommands::UpdateBranch()
{
    // Nothing happens without a current folder or on the files item, matching the action's enabled
    // state.
    TFolderData* folder = FForm.CurrentFolder();
    if (!folder || folder->IsFilesItem())
        return;
    // Asked for by the user: also a branch that changed a moment ago.
    if (!folder->Refresh(true, 0, true))
        FForm.StatusPanels()->ShowMessage(tr("\"%1\" is being scanned; update it when the scan has ended").arg(folder->GetFullPath()));
}

void TTreeCommands::RefreshNonRecursive()
{
    TFolderData* folder = FForm.CurrentFolder();
    if (!folder)
        return;
    if (!folder->Refresh(false, 0, true)) {
        FForm.StatusPanels()->ShowMessage(tr("\"%1\" is being scanned; refresh it when the scan has ended").arg(folder->GetFullPath()));
        return;
    }
    FForm.RepaintAll(); // the details list reads the files anew
}

void TTreeCommands::SetAutomaticUpdates(bool on)
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    root->SetAutomaticUpdates(on);
    FOptions.DefaultValueAutomaticUpdates = on; // roots added later start the same way
    UpdateStates();
}

void TTreeCommands::RemoveTemporarily()
{
    TRoots* roots = FForm.Roots();
    if (!roots)
        return;
    // A busy cursor covers the whole removal; no branch returns before it is restored.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (DetailsActive()) {
        TFolderData* folder = FForm.DetailsModel()->Folder();
        std::vector<TFolderData*> folders;
        // Files first: taking a folder out lists the details anew.
        for (TFolderData* entry : SelectedEntries()) {
            // A file entry is taken out of both the roots' data and the details model at once;
            // folders are only gathered here and removed after all files.
            if (entry->IsFileItem()) {
                roots->RemoveFileEntry(folder, *entry);
                FForm.DetailsModel()->RemoveEntry(entry);
            } else if (entry->IsFolder()) {
                folders.push_back(entry);
            }
        }
        for (TFolderData* node : folders)
            roots->RemoveNode(node, true);
    } else if (TFolderData* node = FForm.CurrentFolder(); node && !node->IsFilesItem()) {
        // A node with a parent is a branch taken out of its root; a root folder takes the whole
        // root out of the list.
        if (node->Parent)
            roots->RemoveNode(node, true);
        else
            roots->Remove(node->Root);
    }
    QApplication::restoreOverrideCursor();
    // One repaint of all views after every removal is done.
    FForm.RepaintAll();
}

void TTreeCommands::CopySelectedEntries()
{
    const std::vector<TFolderData*> entries = SelectedEntries();
    // An empty selection leaves the clipboard unchanged.
    if (entries.empty())
        return;
    QGuiApplication::clipboard()->setText(EntriesToText(entries, FOptions.ExportOptions(), emDetailsView));
}

void TTreeCommands::AddDetailsMenu(QMenu& menu)
{
    // The menu belongs to the details list, so the details list becomes the active view, and the
    // removal action follows its selection.
    SetActiveView(FForm.Details());
    QMenu* own = menu.addMenu(tr("K E L V A N E"));
    own->addAction(FCopySelectedEntries);
    own->addAction(FRemoveTemporarily);
    own->addSeparator();
    const std::vector<TFolderData*> entries = SelectedEntries();
    // The caption is shown for zero or one selected entry and hidden for several; the information
    // items themselves are added only for exactly one.
    own->addAction(tr("&Additional Information:"))->setVisible(entries.size() <= 1);
    // The callback lets an information item show or hide a details column through the form.
    if (entries.size() == 1)
        AddAdditionalInformation(*own, *entries.front(), FOptions,
                                 [this](int type, bool visible) { FForm.ShowDetailsColumn(type, visible); });
}

} // namespace kelvane
