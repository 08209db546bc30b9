#pragma once
#include <QObject>
#include <vector>

class QAction;
class QMenu;
class QTreeView;

namespace kelvane {

class TFolderData;
class TGlobalOptions;
class TMainForm;

// The main window's commands on the live trees: scanning a root again,
// updating a branch or one folder's files, automatic updates, taking
// entries out of the views (never off the disk), and copying entries and
// file lists as text. The commands that act on "the selection" act on the
// view the user worked in last: the tree or the details list.
class TTreeCommands : public QObject {
    Q_OBJECT
public:
    TTreeCommands(TMainForm& form, TGlobalOptions& options);

    QAction* UpdateAction() const { return FUpdate; }
    QAction* UpdateBranchAction() const { return FUpdateBranch; }
    QAction* RefreshNonRecursiveAction() const { return FRefreshNonRecursive; }
    QAction* UpdateAllAction() const { return FUpdateAll; }
    QAction* AutomaticUpdatesAction() const { return FAutomaticUpdates; }
    QAction* RemoveTemporarilyAction() const { return FRemoveTemporarily; }
    QAction* CopySelectedEntriesAction() const { return FCopySelectedEntries; }
    QAction* CopyListOfFilesAction() const { return FCopyListOfFiles; }
    QAction* CopyFileListOfBranchAction() const { return FCopyFileListOfBranch; }

    // The tree or the details list, as the user last worked in it.
    void SetActiveView(QTreeView* view);
    // Enables and checks the actions for the current folder, its root and
    // the active view.
    void UpdateStates();

    // The program's own submenu of the details list's entry menu, the
    // selected entries' additional information included.
    void AddDetailsMenu(QMenu& menu);

    // The selected entries of the details list, in list order.
    std::vector<TFolderData*> SelectedEntries() const;
    // Whether the commands act on the details list's selection rather than
    // on the tree's current node.
    bool DetailsActive() const;

private:
    void Update();
    void UpdateBranch();
    void RefreshNonRecursive();
    void UpdateAll();
    void SetAutomaticUpdates(bool on);
    void RemoveTemporarily();
    void CopySelectedEntries();
    QAction* MakeAction(const QString& caption, void (TTreeCommands::*command)());

    TMainForm& FForm;
    TGlobalOptions& FOptions;
    QTreeView* FActiveView = nullptr;
    QAction* FUpdate;
    QAction* FUpdateBranch;
    QAction* FRefreshNonRecursive;
    QAction* FUpdateAll;
    QAction* FAutomaticUpdates;
    QAction* FRemoveTemporarily;
    QAction* FCopySelectedEntries;
    QAction* FCopyListOfFiles;
    QAction* FCopyFileListOfBranch;
};

} // namespace kelvane
