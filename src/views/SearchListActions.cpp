/*
 * Turns user input on the search window's result lists into file operations on disk. The
 * constructor creates the shared actions and hooks every page's list for context menus, double
 * clicks, key presses (through eventFilter) and selection changes. It also gives each page's model
 * the Rename callback, which runs when an edited name is committed. Each handler works on the
 * current page only: it reads the selection through SelectedRecords and CurrentModel, changes
 * files, then has the model drop rows whose files are gone and has the form refresh its status
 * line.
 */
#include "SearchListActions.h"

#include "FileManagerActions.h"
#include "SearchForm.h"
#include "SearchResultModel.h"
#include "SearchThumbnail.h"
#include "lib/platform/FileCompression.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/LocalPath.h"
#include "lib/platform/MountTable.h"
#include "search/GlobalSearchOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QToolBar>
#include <QTreeView>

namespace kelvane {

namespace {

// Shown by RemoveGone when a row's file can no longer be found or opened, just before the row is
// dropped.
const QString GoneMessage = QStringLiteral("This object is no longer available and will be removed from Kelvane.");

// Copies the fields the delete and trash operations need out of a result record, so the operation
// does not hold pointers into model rows that are removed right after it.
TFoundFile FoundFileOf(const TFileData& record)
{
    return {record.GetFullPath(), record.Size, record.LastWriteNs, record.IsFolder()};
}

} // namespace

TSearchListActions::TSearchListActions(TSearchForm& form)
    : QObject(&form)
    , FForm(form)
    , FThumbnail(new TSearchThumbnail(&form))
{
    // Each action is parented to the form, so the form owns it. Its triggered signal is bound to a
    // member function or lambda of this object.
    auto make = [this](const QString& caption, auto slot) {
        auto* action = new QAction(caption, &FForm);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    FCheck = make(QStringLiteral("&Check"), [this] { CheckSelected(true); });
    FUncheck = make(QStringLiteral("&Uncheck"), [this] { CheckSelected(false); });
    FOpenFolder = make(QStringLiteral("&Open Containing Folder"), &TSearchListActions::OpenContainingFolder);
    FExclude = make(QStringLiteral("&Add To Exclude List"), &TSearchListActions::ExcludeSelected);
    FCompress = make(QStringLiteral("Apply NTFS &Compression"), &TSearchListActions::CompressSelected);
    FCopy = make(QStringLiteral("&Copy selected items to Clipboard"), &TSearchListActions::CopySelected);
    // Select All also moves focus to the list, so the selection is shown as active and later key
    // presses reach the list's event filter.
    FSelectAll = make(QStringLiteral("Select &All"), [this] {
        if (QTreeView* list = CurrentList()) {
            list->selectAll();
            list->setFocus();
        }
    });
    // With a window-wide context, Ctrl+A reaches the current list even when focus is elsewhere in
    // the search window.
    FSelectAll->setShortcut(QKeySequence::SelectAll);
    FSelectAll->setShortcutContext(Qt::WindowShortcut);
    FForm.addAction(FSelectAll);

    // Every page gets the same wiring. The lambdas capture that page's own list and model, while
    // the handlers they call act on whichever page is current.
    for (int page = 0; page < SearchPageCount; ++page) {
        QTreeView* list = FForm.List(page);
        TSearchResultModel* model = FForm.Model(page);
        list->installEventFilter(this);
        connect(list, &QTreeView::customContextMenuRequested, this, [this, list](const QPoint& at) { ShowRowMenu(list, at); });
        connect(list, &QTreeView::doubleClicked, this, &TSearchListActions::OpenSelected);
        // The thumbnail follows the first selected row. For an empty selection or a group row, an
        // empty path is passed, which clears the picture.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list, model] {
            const QModelIndexList rows = list->selectionModel()->selectedRows();
            const TFileData* record = rows.isEmpty() ? nullptr : model->Record(rows.front());
            ShowThumbnail(record && !record->IsGroup() ? record->GetFullPath() : QString());
        });
        // Committed edits of a name cell reach the model's setData, which calls back here to
        // rename the file on disk.
        model->SetRename([this](TFileData& record, const QString& name) { return Rename(record, name); });
    }
}

void TSearchListActions::AddThumbnailTo(QToolBar& bar)
{
    // The expanding spacer takes up the spare width, so the thumbnail sits at the right end of the
    // bar.
    auto* spacer = new QWidget(&bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar.addWidget(spacer);
    bar.addWidget(FThumbnail);
}

void TSearchListActions::AddToMenu(QMenu& menu)
{
    menu.addAction(FOpenFolder);
    menu.addAction(FExclude);
    menu.addSeparator();
    menu.addAction(FCheck);
    menu.addAction(FUncheck);
    menu.addAction(FCompress);
    menu.addSeparator();
    menu.addAction(FCopy);
    menu.addAction(FSelectAll);
}

void TSearchListActions::UpdateActions(bool rows)
{
    // Select All is left out on purpose: it stays enabled even when no rows are selected.
    for (QAction* action : {FCheck, FUncheck, FOpenFolder, FExclude, FCompress, FCopy})
        action->setEnabled(rows);
}

void TSearchListActions::ApplyRestrictedMode()
{
    // Without edit triggers neither double click nor typing can start a rename. F2 is refused
    // separately in eventFilter.
    for (int page = 0; page < SearchPageCount; ++page)
        FForm.List(page)->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (auto* share = FForm.findChild<QWidget*>(QStringLiteral("AddSharePath")))
        share->setVisible(false);
}

void TSearchListActions::ShowThumbnail(const QString& path)
{
    FThumbnail->ShowFile(path);
}

QTreeView* TSearchListActions::CurrentList() const
{
    const int page = FForm.CurrentPage();
    // A negative page from the form means no result page is current. Callers treat the null result
    // as "nothing to do".
    return page < 0 ? nullptr : FForm.List(page);
}

TSearchResultModel* TSearchListActions::CurrentModel() const
{
    const int page = FForm.CurrentPage();
    return page < 0 ? nullptr : FForm.Model(page);
}

// Returns records in the order the selection model reports its rows, which need not be display
// order. Handlers that act on one item use the first of them.
QList<TFileData*> TSearchListActions::SelectedRecords() const
{
    QList<TFileData*> records;
    if (QTreeView* list = CurrentList())
        for (const QModelIndex& row : list->selectionModel()->selectedRows())
            records.append(CurrentModel()->Record(row));
    return records;
}

// The model skips rows that cannot be checked or already have the wanted state, and keeps its
// checked totals in step.
void TSearchListActions::CheckSelected(bool checked)
{
    if (QTreeView* list = CurrentList())
        CurrentModel()->SetChecked(list->selectionModel()->selectedRows(), checked);
}

// Matches the row by pointer identity, so only this exact record is removed, even if another row
// has the same path.
void TSearchListActions::RemoveGone(TFileData* record)
{
    FForm.Ask(QMessageBox::Warning, GoneMessage);
    CurrentModel()->RemoveRows([record](const TFileData& row) { return &row == record; });
    FForm.UpdateListStatus();
}

// Only the first selected record is opened. Opening is refused for group rows and in restricted
// mode. A missing path, or a failed launch, is taken to mean the file is gone.
void TSearchListActions::OpenSelected()
{
    const QList<TFileData*> records = SelectedRecords();
    if (records.isEmpty() || records.front()->IsGroup() || FForm.IsRestricted())
        return;
    TFileData* record = records.front();
    if (!PathExists(record->GetFullPath()) || !OpenWithDesktop(record->GetFullPath()))
        RemoveGone(record);
}

void TSearchListActions::OpenContainingFolder()
{
    const QList<TFileData*> records = SelectedRecords();
    if (!records.isEmpty() && !records.front()->IsGroup())
        ShowInFileManager(records.front()->GetFullPath());
}

// Group rows are skipped, so selecting only groups does nothing. The set keeps the chosen records
// so that only they can be removed afterwards.
void TSearchListActions::DeleteSelected(bool permanently)
{
    TSearchResultModel* model = CurrentModel();
    std::vector<TFoundFile> files;
    QSet<const TFileData*> selected;
    for (TFileData* record : SelectedRecords())
        if (!record->IsGroup()) {
            files.push_back(FoundFileOf(*record));
            selected.insert(record);
        }
    if (files.empty())
        return;
    // A single selected file that is already missing is reported and dropped without any trash or
    // delete call. With several files the operation runs and reports its own failures.
    if (files.size() == 1 && !PathExists(files.front().Path)) {
        RemoveGone(const_cast<TFileData*>(*selected.begin()));
        return;
    }
    // Deleting for good is never a fallback: it needs its own yes.
    if (permanently
        && FForm.Ask(QMessageBox::Question, QStringLiteral("Delete the %1 selected item(s) for good? They do not go to the trash.").arg(files.size()),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Only selected rows whose paths no longer exist afterwards are removed. Files the operation
    // failed on therefore stay in the list, and their messages are shown together.
    const TFileOperationReport report = permanently ? DeleteFiles(files) : MoveToTrash(files);
    model->RemoveRows([&selected](const TFileData& row) { return selected.contains(&row) && !PathExists(row.GetFullPath()); });
    FForm.UpdateListStatus();
    if (!report.Ok())
        FForm.Ask(QMessageBox::Warning, report.Failures.join(QLatin1Char('\n')));
}

void TSearchListActions::ExcludeSelected()
{
    const QList<TFileData*> records = SelectedRecords();
    if (!records.isEmpty() && !records.front()->IsGroup())
        FForm.AddToExcludeList(records.front()->GetColumnText(viewtypes::vt_Name, FForm.Display()));
}

bool TSearchListActions::SupportsCompression(const TFileData& record) const
{
    // Compression is offered only on btrfs or f2fs mounts, judged by the file system type of the
    // mount that holds the path.
    const QString type = TMountTable::MountOf(record.GetFullPath()).FileSystem;
    return type == QLatin1String("btrfs") || type == QLatin1String("f2fs");
}

// Each non-group selected file either gets compression set or is listed as failed. This happens
// when its file system is unsupported or the call returns false. All rows are then redrawn so
// compressed-file colouring can update.
void TSearchListActions::CompressSelected()
{
    QStringList failed;
    for (TFileData* record : SelectedRecords()) {
        if (record->IsGroup())
            continue;
        if (!SupportsCompression(*record) || !SetCompressionAndAttribute(record->GetFullPath(), false, record->Attributes))
            failed.append(record->GetFullPath());
    }
    CurrentModel()->Refresh();
    if (!failed.isEmpty())
        FForm.Ask(QMessageBox::Warning,
                  QStringLiteral("These files could not be compressed (only btrfs and f2fs compress files):\n") + failed.join(QLatin1Char('\n')));
}

void TSearchListActions::CopySelected()
{
    QTreeView* list = CurrentList();
    if (!list)
        return;
    // The model's mime data already carries the files' URLs for file managers. The plain text
    // added below is for text editors and spreadsheets.
    auto* data = CurrentModel()->mimeData(list->selectionModel()->selectedRows());
    QStringList lines;
    // One line per record with its cells separated by tabs. Two rows of three columns give
    // "a\tb\tc\nd\te\tf".
    for (const TFileData* record : SelectedRecords()) {
        QStringList cells;
        for (int column = 0; column < CurrentModel()->columnCount(); ++column)
            cells.append(CurrentModel()->data(CurrentModel()->IndexOf(record, column)).toString());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    data->setText(lines.join(QLatin1Char('\n')));
    // The clipboard takes ownership of the mime data object.
    QApplication::clipboard()->setMimeData(data);
}

bool TSearchListActions::Rename(TFileData& record, const QString& newName)
{
    // A slash would move the file into another folder instead of renaming it in place, so such
    // names are refused without a message.
    if (FForm.IsRestricted() || newName.contains(QLatin1Char('/')))
        return false;
    const QString from = record.GetFullPath();
    const QString to = FromLocalPath(record.Path) + newName;
    // QFile::rename never replaces an existing file.
    QFile file(from);
    if (!file.rename(to)) {
        FForm.Ask(QMessageBox::Warning, QStringLiteral("\"%1\" could not be renamed to \"%2\": %3").arg(from, newName, file.errorString()));
        return false;
    }
    // The record is updated only after the file system accepted the rename. The icon index is
    // reset so it is worked out again for the new name.
    record.Name = ToLocalPath(newName);
    record.ImageIndex = -1;
    return true;
}

// The menu depends on the selection. Exactly one group row gives a menu with only the byte-compare
// entry. One file row also gets Open, Rename and Move to Trash unless restricted. Any other
// selection gets only the shared actions, with Open Containing Folder hidden unless exactly one
// row is selected.
void TSearchListActions::ShowRowMenu(QTreeView* list, const QPoint& at)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    const TFileData* record = rows.size() == 1 ? CurrentModel()->Record(rows.front()) : nullptr;
    FOpenFolder->setVisible(rows.size() == 1);
    FCompress->setVisible(record && SupportsCompression(*record));
    QMenu menu;
    if (record && record->IsGroup()) {
        // A persistent index stays valid if rows move or are removed before the entry is chosen.
        const QPersistentModelIndex group = rows.front();
        menu.addAction(QStringLiteral("&Compare Files Byte by Byte and Remove non equal"), this, [this, group] {
            // The byte comparison runs on the GUI thread and can take long, so a wait cursor is
            // shown until it returns.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            CurrentModel()->CompareGroupBytes(group);
            QApplication::restoreOverrideCursor();
            FForm.UpdateListStatus();
        });
        menu.exec(list->viewport()->mapToGlobal(at));
        return;
    }
    if (record && !record->IsGroup() && !FForm.IsRestricted()) {
        menu.addAction(QStringLiteral("&Open"), this, &TSearchListActions::OpenSelected);
        // Editing column 0 of the current row starts the rename. The commit then goes through the
        // model to Rename.
        menu.addAction(QStringLiteral("&Rename"), list, [list] { list->edit(list->currentIndex().siblingAtColumn(0)); });
        menu.addAction(QStringLiteral("Move to &Trash"), this, [this] { DeleteSelected(false); });
        menu.addSeparator();
    }
    AddToMenu(menu);
    menu.exec(list->viewport()->mapToGlobal(at));
}

// Handled keys return true so the list does not also act on them. Everything else, and every event
// on an empty selection, passes through unchanged.
bool TSearchListActions::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<QTreeView*>(watched);
    if (!list || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    const QModelIndex first = rows.front();
    switch (key->key()) {
    case Qt::Key_Space: {
        // Space checks the row and moves on to the next one at its level.
        const QModelIndex next = first.siblingAtRow(first.row() + 1);
        // When the first selected row is the last at its level there is no next row, so nothing is
        // toggled and the key goes on to the list.
        if (!next.isValid())
            return false;
        auto* model = static_cast<TSearchResultModel*>(list->model());
        const TFileData* record = model->Record(first);
        // Toggles only the first selected row, then selects the next one so that repeated presses
        // walk down the list.
        model->SetChecked({first}, !record->Checked);
        list->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    case Qt::Key_F2:
        // In restricted mode F2 is swallowed, so the list's own edit key handling cannot start a
        // rename either.
        if (FForm.IsRestricted())
            return true;
        list->edit(first.siblingAtColumn(0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt+Enter is left to the window.
        if (key->modifiers() & Qt::AltModifier)
            return false;
        OpenSelected();
        return true;
    case Qt::Key_Delete:
        // Shift+Delete deletes permanently after a confirmation. Plain Delete moves the files to
        // the trash.
        DeleteSelected(key->modifiers() & Qt::ShiftModifier);
        return true;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // The Menu key always opens the row menu. F10 opens it only with Shift.
        if (key->key() == Qt::Key_F10 && !(key->modifiers() & Qt::ShiftModifier))
            return false;
        // Places the menu just inside the bottom-right corner of the first selected row, as if it
        // had been right-clicked there.
        ShowRowMenu(list, list->visualRect(first).bottomRight() - QPoint(4, 4));
        return true;
    default:
        return false;
    }
}

} // namespace kelvane
