// The main window's part in acting on files: the entry menus of its lists,
// their keys, and bringing the views in line after a change.
#include "DetailsModel.h"
#include "EntryDropTarget.h"
#include "EntryVerbs.h"
#include "FolderTreeModel.h"
#include "MainForm.h"

#include "CompressionCommands.h"
#include "StatusPanels.h"
#include "TopFilesModel.h"
#include "TreeCommands.h"
#include "app/GlobalOptions.h"
#include "lib/platform/Paths.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

namespace kelvane {

// Wires the verbs to restricted mode and to AfterDiskChange, gives the details and top-files lists
// their entry menu, adds the verbs' keys to all three lists and then sets up drag and drop;
// FEntryVerbs, FTree, FDetails and FTopFiles are dereferenced, so they must exist before this
// runs.
void TMainForm::ConnectEntryVerbs()
{
    FEntryVerbs->SetRestricted(FRestricted);
    // Whatever the verbs change on the disk comes back here, so the details list is relisted and
    // the touched branches are refreshed.
    FEntryVerbs->SetDiskChanged([this](const QStringList& folders) { AfterDiskChange(folders); });
    // Only these two lists get ShowEntryMenu; the tree is not in this loop.
    for (QTreeView* list : {FDetails, FTopFiles}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) { ShowEntryMenu(list, at); });
    }
    // The verbs' keys act on the focused list's selection.
    struct TKey {
        QKeySequence Key;
        // Act gets the selected paths and the current folder's path, which is empty when there is
        // no current folder or it is a files item.
        std::function<void(const QStringList& paths, const QString& folder)> Act;
    };
    const TKey keys[] = {
        {QKeySequence::Copy, [this](const QStringList& paths, const QString&) { FEntryVerbs->CopyToClipboard(paths, false); }},
        {QKeySequence::Cut, [this](const QStringList& paths, const QString&) { FEntryVerbs->CopyToClipboard(paths, true); }},
        {QKeySequence::Paste, [this](const QStringList&, const QString& folder) { FEntryVerbs->Paste(folder); }},
        {QKeySequence(Qt::Key_F2), [this](const QStringList& paths, const QString&) {
             // Renaming takes exactly one entry; none or several selected do nothing.
             if (paths.size() == 1)
                 FEntryVerbs->AskAndRename(paths.front());
         }},
        {QKeySequence::Delete, [this](const QStringList& paths, const QString&) { FEntryVerbs->Trash(paths); }},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this](const QStringList& paths, const QString&) { FEntryVerbs->Delete(paths); }},
        {QKeySequence(Qt::CTRL | Qt::Key_N), [this](const QStringList&, const QString& folder) { FEntryVerbs->NewFolder(folder); }},
    };
    // Each list gets its own copy of all seven actions, so 21 in all, each parented to its list.
    for (QTreeView* list : {FTree, FDetails, FTopFiles}) {
        for (const TKey& key : keys) {
            auto* action = new QAction(list);
            action->setShortcut(key.Key);
            // WidgetShortcut makes a key fire only in the focused list, so the same key on three
            // lists never clashes.
            action->setShortcutContext(Qt::WidgetShortcut);
            connect(action, &QAction::triggered, this, [this, list, act = key.Act] {
                // The folder is worked out when the key is pressed, not when connected, so it
                // follows FCurrent as it changes.
                const QString folder = FCurrent && !FCurrent->IsFilesItem() ? ExcludeTrailingPathDelimiter(FCurrent->GetFullPath()) : QString();
                const QStringList paths = SelectedEntryPaths(list);
                // An action runs if either side has something; with a root current in the tree the
                // paths are empty (roots are left out) but the folder is the root's path, so Paste
                // and New Folder still work while Copy gets an empty list.
                if (!paths.isEmpty() || !folder.isEmpty())
                    act(paths, folder);
            });
            list->addAction(action);
        }
    }
    // Runs after the verbs are set, since the drop targets take FEntryVerbs.
    ConnectDragAndDrop();
}

void TMainForm::ConnectDragAndDrop()
{
    // Restricted mode gets neither dragging nor dropping; without a tree model there are no
    // folders to resolve drops to.
    if (FRestricted || !FTreeModel)
        return;
    // DragOnly lets the views start drags but not take drops themselves; dropping is handled by
    // the TEntryDropTarget objects made below.
    for (QTreeView* view : {FTree, FDetails}) {
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setDefaultDropAction(Qt::MoveAction);
    }
    // Only folders of live trees take files: a report's may be anywhere.
    auto live = [](const TFolderData* folder) {
        // Gives the folder's path without its trailing delimiter, or an empty string for no entry,
        // a non-folder, or a folder of a loaded or compared report.
        return folder && folder->IsFolder() && !folder->Root->IsLoadedReport && !folder->Root->IsCompared
            ? ExcludeTrailingPathDelimiter(folder->GetFullPath())
            : QString();
    };
    // The same scan callback goes to both targets, so dropped folders become roots through
    // ScanDropped.
    auto scan = [this](const QMimeData* data) { ScanDropped(data); };
    new TEntryDropTarget(
        *FTree, *FEntryVerbs,
        [live](const QModelIndex& index) {
            const TFolderData* folder = TFolderTreeModel::FolderOf(index);
            // A files item stands for its parent's own files, so a drop on it is aimed at the
            // parent folder.
            return live(folder && folder->IsFilesItem() ? folder->Parent : folder);
        },
        scan);
    new TEntryDropTarget(
        *FDetails, *FEntryVerbs, [this, live](const QModelIndex& index) { return live(FDetailsModel->EntryAt(index.row())); }, scan);
}

void TMainForm::ConnectUpdates()
{
    // With no roots there are no signals to follow.
    if (!FRoots)
        return;
    // The node is the current folder, lies above it or below it.
    auto onCurrentLine = [this](const TFolderData* node) {
        // Two walks up the parents: the first finds the node at or above FCurrent, the second
        // finds FCurrent above the node; with /a/b current, /a and /a/b/c count, a sibling /a/x
        // does not.
        for (const TFolderData* f = FCurrent; f; f = f->Parent)
            if (f == node)
                return true;
        for (const TFolderData* f = node; f; f = f->Parent)
            if (f == FCurrent)
                return true;
        return false;
    };
    connect(FRoots, &TRoots::BranchUpdated, this, [this, onCurrentLine](TRoot*, TFolderData* folder) {
        // The tree is repainted for any branch, since its values are drawn from the nodes
        // directly.
        FTree->viewport()->update();
        if (FCurrent && onCurrentLine(folder))
            RefreshAllViews(); // subfolders and files may have come or gone
        else
            RefreshStatusBar();
    });
    connect(FRoots, &TRoots::CountersChanged, this, [this, onCurrentLine](TFolderData* folder) {
        // Counters changing off the current line only need the tree repainted.
        FTree->viewport()->update();
        if (!FCurrent || !onCurrentLine(folder))
            return;
        // The rows stay; their values, and so their order, changed.
        FDetailsModel->Resort();
        FDetails->viewport()->update();
        RefreshStatusBar();
        RefreshOverview();
    });
}

void TMainForm::ShowDetailsColumn(int type, bool visible)
{
    // The visibility is stored in the global options for the details medium and the model then
    // rebuilds its columns from them.
    FOptions.Columns.Column(type).Media[emDetailsView].Visible = visible;
    FDetailsModel->ApplyColumns();
}

QStringList TMainForm::SelectedEntryPaths(const QTreeView* list) const
{
    QStringList paths;
    // For the tree the selection is ignored: at most one path, the current folder's, and never for
    // a root or a files item.
    if (list == FTree) {
        // Roots and the files item stand for more than one entry on the disk.
        if (FCurrent && FCurrent->Parent && !FCurrent->IsFilesItem())
            paths.append(ExcludeTrailingPathDelimiter(FCurrent->GetFullPath()));
        return paths;
    }
    // selectedRows gives one index per selected row; a list other than details or top files yields
    // an empty list.
    for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
        if (list == FDetails) {
            const TFolderData* entry = FDetailsModel->EntryAt(row.row());
            // Files items in the details list are skipped, as they are no single entry on the
            // disk.
            if (!entry->IsFilesItem())
                paths.append(ExcludeTrailingPathDelimiter(entry->GetFullPath()));
        } else if (list == FTopFiles) {
            // Top files paths are taken as given, without stripping a trailing delimiter.
            paths.append(FTopFilesModel->FileAt(row.row()).GetFullPath());
        }
    }
    return paths;
}

void TMainForm::ShowEntryMenu(QTreeView* list, const QPoint& at)
{
    const QModelIndex index = list->indexAt(at);
    // A right click outside the selection makes the clicked row current so the menu acts on it; a
    // click inside keeps a multiple selection whole.
    if (index.isValid() && !list->selectionModel()->isRowSelected(index.row(), index.parent()))
        list->setCurrentIndex(index);
    const QStringList paths = SelectedEntryPaths(list);
    // Pasting goes into the one folder chosen, else into the current folder.
    QString pasteFolder;
    // Only the details list gets a paste folder: the one selected entry if it is not a file, or
    // the current folder when nothing is selected; the top files list never gets one.
    if (list == FDetails && paths.size() == 1 && !FDetailsModel->EntryAt(index.row())->IsFileItem())
        pasteFolder = paths.front();
    else if (list == FDetails && paths.isEmpty() && FCurrent)
        pasteFolder = ExcludeTrailingPathDelimiter(FCurrent->GetFullPath());
    QMenu menu(this);
    // The details list also carries the tree and compression commands, ahead of the verbs.
    if (list == FDetails) {
        FTreeCommands->AddDetailsMenu(menu);
        FCompressionCommands->AddToMenu(menu);
        menu.addSeparator();
    }
    FEntryVerbs->AddToMenu(menu, paths, pasteFolder);
    // exec blocks until the menu closes, so the stack-held menu and its actions live exactly that
    // long.
    menu.exec(list->viewport()->mapToGlobal(at));
}

void TMainForm::AfterDiskChange(const QStringList& folders)
{
    // Roots with automatic updates follow the disk by its notifications; the
    // others list the changed folders' branches again.
    for (const QString& folder : folders) {
        // With no roots nothing is refreshed, but the details list below is still listed anew.
        if (!FRoots)
            break;
        // Every root is searched, so a folder lying in two roots is refreshed in each.
        for (const auto& root : FRoots->Items())
            if (!root->AutomaticUpdates)
                if (TFolderData* node = root->FindFolder(folder))
                    node->Refresh(true, 0, true);
    }
    if (FDetailsModel->Folder()) {
        TFolderData* shown = FDetailsModel->Folder();
        // Forgetting and setting the same folder again makes the model build its rows anew from
        // the changed data.
        FDetailsModel->Forget();
        FDetailsModel->SetFolder(shown);
    }
    RefreshStatusBar();
}

} // namespace kelvane
