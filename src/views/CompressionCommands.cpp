/*
 * Owns the form's compress and decompress actions and runs them on the selection of the details
 * list or on the tree's current folder. UpdateStates enables both actions only while
 * SelectionCompressible holds. When the current root's volume lacks file-based compression, it
 * also gives them a tooltip naming the volumes that have it. AddToMenu and Apply call UpdateStates
 * first, so the state matches the moment of use. Apply changes each selected file's storage itself
 * and hands folders to their own ApplyCompression, then recounts the listed folder once and
 * reports how many entries failed.
 */
#include "CompressionCommands.h"

#include "DetailsModel.h"
#include "MainForm.h"
#include "StatusPanels.h"
#include "TreeCommands.h"
#include "lib/platform/FileCompression.h"
#include "lib/platform/Paths.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTreeView>

namespace kelvane {

namespace {

// Only marked for translation here; each use translates it with tr in this class's context.
const char* const NotCompressible = QT_TRANSLATE_NOOP("kelvane::TCompressionCommands",
                                                      "Only btrfs and f2fs volumes compress single files and folders");

} // namespace

TCompressionCommands::TCompressionCommands(TMainForm& form)
    : QObject(&form)
    , FForm(form)
{
    // Both actions are parented to the form, so they live as long as it; each lambda passes
    // whether to decompress.
    FCompress = new QAction(tr("Apply NTFS &Compression"), &form);
    connect(FCompress, &QAction::triggered, this, [this] { Apply(false); });
    FDecompress = new QAction(tr("&Decompress"), &form);
    connect(FDecompress, &QAction::triggered, this, [this] { Apply(true); });
}

bool TCompressionCommands::SelectionCompressible() const
{
    const TFolderData* current = FForm.CurrentFolder();
    const TRoot* root = current ? current->Root : nullptr;
    // Loaded reports, comparisons and roots still scanning have no disk state to change, so they
    // disable the commands just as volumes without file-based compression do.
    if (!root || !root->FileBasedCompression || root->IsLoadedReport || root->IsCompared || root->IsScanning())
        return false;
    TTreeCommands& commands = *FForm.TreeCommands();
    // The root folder is compressed by its files item or its subfolders;
    // a whole root is scanned anew, not updated as a branch.
    return commands.DetailsActive() ? !commands.SelectedEntries().empty() : current->Parent != nullptr;
}

void TCompressionCommands::UpdateStates()
{
    const bool possible = SelectionCompressible();
    const TFolderData* current = FForm.CurrentFolder();
    // Only the volume reason gets a tooltip; a root that is scanning or compared is disabled with
    // the tip cleared.
    const bool wrongVolume = current && current->Root && !current->Root->FileBasedCompression;
    for (QAction* action : {FCompress, FDecompress}) {
        action->setEnabled(possible);
        action->setToolTip(wrongVolume ? tr(NotCompressible) : QString());
        // The status tip copies the tooltip, so the status bar shows the same reason or nothing.
        action->setStatusTip(action->toolTip());
    }
}

void TCompressionCommands::AddToMenu(QMenu& menu)
{
    UpdateStates();
    menu.addAction(FCompress);
    menu.addAction(FDecompress);
    // Without this a menu shows no tooltips, and the reason on the disabled entries would stay
    // hidden.
    menu.setToolTipsVisible(true);
}

void TCompressionCommands::Apply(bool uncompress)
{
    // The selection may have changed since the actions were last enabled, so the states and the
    // check are made again here.
    UpdateStates();
    if (!SelectionCompressible()) {
        FForm.StatusPanels()->ShowMessage(tr(NotCompressible));
        return;
    }
    TTreeCommands& commands = *FForm.TreeCommands();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    int failed = 0;
    if (commands.DetailsActive()) {
        // The files of the listed folder first, then one recount of its own
        // files; subfolders are branches of the tree.
        TFolderData* folder = FForm.DetailsModel()->Folder();
        bool filesChanged = false;
        for (TFolderData* entry : commands.SelectedEntries()) {
            if (entry->IsFileItem()) {
                // A local copy of the attributes is handed over; the entry itself takes its new
                // state from the recount below.
                uint32_t attributes = entry->Attributes;
                const bool done = SetCompressionAndAttribute(ExcludeTrailingPathDelimiter(entry->GetFullPath()), uncompress, attributes);
                failed += done ? 0 : 1;
                filesChanged = filesChanged || done;
            } else if (!entry->ApplyCompression(uncompress)) {
                ++failed;
            }
        }
        // No recount when no file succeeded; when the listed folder is a files item, its parent is
        // refreshed instead.
        if (filesChanged && folder)
            (folder->IsFilesItem() && folder->Parent ? folder->Parent : folder)->Refresh(false, 0, true);
    } else if (!FForm.CurrentFolder()->ApplyCompression(uncompress)) {
        ++failed;
    }
    QApplication::restoreOverrideCursor();
    FForm.RepaintAll();
    // %n picks the plural form, e.g. failed 1 gives the singular text; full success shows no
    // message.
    if (failed > 0)
        FForm.StatusPanels()->ShowMessage(uncompress ? tr("%n entries could not be decompressed", nullptr, failed)
                                                     : tr("%n entries could not be compressed", nullptr, failed));
}

} // namespace kelvane
