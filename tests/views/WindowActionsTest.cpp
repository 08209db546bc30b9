/*
 * Runs the main window's commands on a live scan in an offscreen window and checks the tree, the
 * details list, the clipboard and the disk afterwards. Before each test, init writes the fixture
 * into a new temporary directory, makes options with automatic updates off and sorting by size,
 * and builds, shows and scans a session. cleanup then releases the session, the options and the
 * directory in that order. Commands are found by caption through Trigger, which refreshes the
 * action states first. Menus and modal dialogs are handled by zero-delay timers queued before the
 * call that opens them, so the lambda runs inside that call's event loop.
 */
#include "ViewTestMain.h"
#include "WindowSession.h"
#include "scan/FileAggregates.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "views/AdditionalInformation.h"
#include "views/DetailsModel.h"
#include "views/EntryVerbs.h"
#include "views/FolderTreeModel.h"
#include "views/DriveList.h"
#include "views/DriveListModel.h"
#include "views/SearchDriveList.h"
#include "views/SelectDirectoryDialog.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/MountTable.h"
#include "lib/platform/Paths.h"
#include "views/SearchForm.h"
#include "views/TreeCommands.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QTreeView>

using namespace kelvane;

// The main window's commands on the live tree, run on a small tree of
// their own: a/f.bin (5,000 bytes), b/g.bin (3,000 bytes) and top.bin
// (1,000 bytes) directly in the root.
class WindowActionsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Settings live under the temporary XDG home that RunViewTests set up, so clearing them
        // keeps options stored by one test out of the next.
        QSettings().clear();
        // A new directory for each test, so files moved, copied or written by one test cannot
        // change the totals another expects.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(At("a")) && QDir().mkpath(At("b")));
        Write("a/f.bin", 5000);
        Write("b/g.bin", 3000);
        Write("top.bin", 1000);
        // The session writes into these options (the automatic updates test reads the default back
        // from them), so they are made before it and outlive it.
        FOptions = std::make_unique<TGlobalOptions>();
        // The commands alone bring the tree up to date here, not the
        // change notifications.
        FOptions->DefaultValueAutomaticUpdates = false;
        // With size order, the tree's order follows the totals: a (5,000) comes before b (3,000),
        // and the update and drop tests watch that order flip.
        FOptions->SortType = viewtypes::stSize;
        FSession = std::make_unique<TWindowSession>(*FOptions);
        Form().resize(900, 560);
        Form().show();
        // Waiting for exposure gives the views real geometry, so visualRect and the drops land on
        // laid-out rows.
        QVERIFY(QTest::qWaitForWindowExposed(&Form()));
        QVERIFY(FSession->Scan(FDir->path()));
    }
    void cleanup()
    {
        // The session goes first because it uses the options and the scanned files; the directory
        // goes last.
        FSession.reset();
        FOptions.reset();
        FDir.reset();
    }

    // Each update command takes in what changed on disk: the totals are
    // the new ones and the tree's order follows them.
    void updatesTakeInTheDisk_data()
    {
        QTest::addColumn<QString>("command");
        // The row names are only labels; Trigger matches the caption, '&' included.
        QTest::newRow("F5") << "&Update";
        QTest::newRow("Shift+F5") << "&Update this Branch";
        QTest::newRow("Alt+F5") << "Refresh (not recursive)";
        QTest::newRow("all") << "&Update All Scans";
    }
    void updatesTakeInTheDisk()
    {
        QFETCH(QString, command);
        QCOMPARE(Names(*Root()), QStringList({"a", "b", "[Files]"}));
        // Making b current gives the branch and non-recursive commands a target that holds the new
        // file.
        Form().ShowFolderInTree(Child(*Root(), "b"));
        Write("b/h.bin", 10000);
        Trigger(command);
        // 9,000 bytes before plus the 10,000 written gives 19,000; QTRY allows the update to
        // finish after the trigger returns.
        QTRY_COMPARE(Root()->SizeData().Size, int64_t(19000));
        // b grows to 3,000 + 10,000 = 13,000 and passes a's 5,000, so size order puts it first.
        QTRY_COMPARE(Names(*Root()), QStringList({"b", "a", "[Files]"}));
        QCOMPARE(Child(*Root(), "b")->SizeData().Size, int64_t(13000));
    }

    // Entries taken out of the views take their counters with them; the
    // disk keeps them, and counting the folder again brings a file back.
    void removingTemporarilySubtracts()
    {
        TFolderData* root = Root();
        Form().ShowFolderInTree(root);
        // Rows only reflects the folder once the details model has finished listing it.
        QTRY_VERIFY(!Form().DetailsModel()->IsListing());
        SelectRows({"a", "top.bin"});
        // The active view decides what Remove acts on: here the details selection, later the
        // tree's current folder.
        Form().TreeCommands()->SetActiveView(Form().Details());
        Trigger("&Remove From Kelvane (temporarily)");
        // 9,000 less a's 5,000 and top.bin's 1,000 leaves 3,000 and one file, g.bin, which is also
        // all that the .bin extension total still holds.
        QCOMPARE(root->SizeData().Size, int64_t(3000));
        QCOMPARE(root->SizeData().Files, int64_t(1));
        QCOMPARE(root->SubtreeAggregates().Extensions.Lookup(".bin").Size, int64_t(3000));
        QTRY_VERIFY(!Form().DetailsModel()->IsListing());
        QCOMPARE(Rows(), QStringList({"b"}));
        QVERIFY(QFile::exists(At("top.bin")) && QFile::exists(At("a/f.bin")));

        // Re-reading the root's own files brings top.bin back (3,000 + 1,000 = 4,000) but not the
        // removed folder a.
        Trigger("Refresh (not recursive)");
        QCOMPARE(root->SizeData().Size, int64_t(4000));
        QTRY_COMPARE(Rows(), QStringList({"b", "top.bin"}));

        Form().ShowFolderInTree(Child(*root, "b"));
        Form().TreeCommands()->SetActiveView(Form().Tree());
        Trigger("&Remove From Kelvane (temporarily)");
        // Removing b from the tree leaves only top.bin's 1,000 bytes, shown as the root's [Files]
        // entry.
        QCOMPARE(root->SizeData().Size, int64_t(1000));
        QCOMPARE(Names(*root), QStringList({"[Files]"}));
    }

    // "Automatic Updates" switches the current root and the start of roots
    // added later.
    void automaticUpdatesSetTheRootAndTheDefault()
    {
        QAction* automatic = Form().TreeCommands()->AutomaticUpdatesAction();
        Form().ShowFolderInTree(Root());
        QVERIFY(automatic->isEnabled());
        QVERIFY(!automatic->isChecked());
        // The first trigger switches on both the current root and the default for new roots.
        automatic->trigger();
        QVERIFY(Root()->Root->AutomaticUpdates);
        QVERIFY(FOptions->DefaultValueAutomaticUpdates);
        // A root added now starts from the default, which is on.
        QVERIFY(FSession->Scan(At("b")));
        TRoot* later = FSession->Roots.Items().back().get();
        QVERIFY(later->AutomaticUpdates);
        QVERIFY(automatic->isChecked());
        // Scanning made the new root current, so this trigger switches off that root and the
        // default but leaves the first root on.
        automatic->trigger();
        QVERIFY(!later->AutomaticUpdates);
        QVERIFY(!FOptions->DefaultValueAutomaticUpdates);
        QVERIFY(Root()->Root->AutomaticUpdates); // only the current root
    }

    // With automatic updates the tree follows the disk by itself: a file
    // written and a folder made show in the captions without a command.
    void treeFollowsTheDiskLive()
    {
        Form().ShowFolderInTree(Root());
        Form().TreeCommands()->AutomaticUpdatesAction()->trigger();
        QVERIFY(Root()->Root->AutomaticUpdates);
        // Expanding everything puts the children's captions in the view.
        Form().Tree()->expandAll();
        const int64_t before = Root()->SizeData().Size;
        Write("a/new.bin", 200000);
        QVERIFY(QDir().mkpath(At("c")));
        Write("c/grown.bin", 50000);
        // 200,000 + 50,000 bytes written; the 5 s timeout leaves time for change notifications to
        // arrive.
        QTRY_COMPARE_WITH_TIMEOUT(Root()->SizeData().Size, before + 250000, 5000);
        QTRY_VERIFY(Child(*Root(), "c"));
        Form().SetSizeUnit(viewtypes::Kilo);
        const QModelIndex a = Form().TreeModel()->IndexOf(Child(*Root(), "a"));
        // a now holds 5,000 + 200,000 = 205,000 bytes; 205,000 / 1,024 = 200.19..., which shows as
        // 200.2 KB.
        QVERIFY2(a.data().toString().contains("200.2 KB"), qPrintable(a.data().toString()));
        // Largest first: the grown folder leads.
        QTRY_COMPARE(Names(*Root()).first(), QString("a"));
        if (const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
            Form().Tree()->expandAll();
            Form().grab().save(shots + "/tree-live.png");
        }
    }

    // An entry's additional information: every column with its value, a
    // long value cut short; a click shows or hides the column; with
    // several entries selected there is none.
    void additionalInformationListsTheColumns_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        QTest::newRow("60") << 60 << QString(60, 'v');
        // At 60 characters the value is shown whole; at 61 it keeps 59 and ends with "...", so the
        // shown text stays 62 long.
        QTest::newRow("61") << 61 << QString(59, 'v') + "...";
    }
    void additionalInformationListsTheColumns()
    {
        QFETCH(int, length);
        QFETCH(QString, shown);
        // The item's text is the column's header, a colon, three spaces and the value.
        QCOMPARE(AdditionalInformationText("Name", QString(length, 'v')), "Name:   " + shown);

        Form().ShowFolderInTree(Root());
        QTRY_VERIFY(!Form().DetailsModel()->IsListing());
        SelectRows({"top.bin"});
        QMenu one;
        QList<QAction*> items = OwnMenuItems(one);
        const int nameType = viewtypes::vt_Name;
        const int hiddenType = FirstHiddenColumn();
        QVERIFY(hiddenType >= 0);
        // Four leading items, then one per column type, so column type t is at index 4 + t.
        QCOMPARE(items.size(), 4 + viewtypes::ViewTypeCount);
        QAction* name = items.at(4 + nameType);
        QCOMPARE(name->text(), FOptions->Columns.Header(nameType) + ":   top.bin");
        QVERIFY(name->isChecked());
        QCOMPARE(name->statusTip(), QString("Click to deactivate column in Details view."));
        QAction* hidden = items.at(4 + hiddenType);
        QVERIFY(!hidden->isChecked());
        QCOMPARE(hidden->statusTip(), QString("Click to activate column in Details view."));
        // Checking a hidden column's item makes it visible in the details view, and the details
        // model takes the new column order at once.
        hidden->trigger();
        QVERIFY(FOptions->Columns.IsVisible(emDetailsView, hiddenType));
        QVERIFY(Form().DetailsModel()->Columns() == FOptions->Columns.ColumnOrder(emDetailsView));

        SelectRows({"a", "top.bin"});
        QMenu several;
        items = OwnMenuItems(several);
        // With two entries selected, only the four leading items are made and the fourth is
        // hidden.
        QCOMPARE(items.size(), 4);
        QVERIFY(!items.at(3)->isVisible());
    }

    // The copy commands put the selected entries, or the files below a
    // folder read from the disk, on the clipboard as text.
    void copyCommandsPutTextOnTheClipboard()
    {
        Form().ShowFolderInTree(Root());
        QTRY_VERIFY(!Form().DetailsModel()->IsListing());
        SelectRows({"b", "top.bin"});
        Trigger("Copy Selected Entries as Te&xt");
        QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        // Each line ends with CRLF, so splitting leaves an empty string after the last row.
        QCOMPARE(lines.size(), 4); // the header, two rows, the end of the last line
        QVERIFY2(lines.at(0).startsWith(FOptions->Columns.Header(FOptions->Columns.ColumnOrder(emDetailsView).front())), qPrintable(lines.at(0)));
        QVERIFY(lines.at(1).contains("b") && lines.at(2).contains("top.bin"));

        Form().ShowFolderInTree(Child(*Root(), "a"));
        // The branch list of a reads only a's part of the disk, so b's file is not in it.
        Trigger("Copy &File List of Branch");
        QVERIFY2(QGuiApplication::clipboard()->text().contains("f.bin"), qPrintable(QGuiApplication::clipboard()->text()));
        QVERIFY(!QGuiApplication::clipboard()->text().contains("g.bin"));
        // The full list holds the files of every folder of the fixture.
        Trigger("Copy &List of Files");
        for (const char* file : {"f.bin", "g.bin", "top.bin"})
            QVERIFY2(QGuiApplication::clipboard()->text().contains(file), file);
    }

    // Files dropped on a folder of the tree or the details list are moved
    // there, or copied with Ctrl; the totals follow the disk.
    void dropMovesOrCopies_data()
    {
        QTest::addColumn<bool>("onTree");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<qint64>("rootSize");
        // A move leaves the root at 9,000; a copy adds f.bin's 5,000 again, giving 14,000. Either
        // way b grows to 3,000 + 5,000 = 8,000.
        QTest::newRow("tree, move") << true << false << qint64(9000);
        QTest::newRow("tree, copy") << true << true << qint64(14000);
        QTest::newRow("list, move") << false << false << qint64(9000);
    }
    void dropMovesOrCopies()
    {
        QFETCH(bool, onTree);
        QFETCH(bool, copy);
        QFETCH(qint64, rootSize);
        Form().ShowFolderInTree(Root());
        QTRY_VERIFY(!Form().DetailsModel()->IsListing());
        QTreeView* view = onTree ? Form().Tree() : Form().Details();
        const QModelIndex target = onTree ? Form().TreeModel()->IndexOf(Child(*Root(), "b")) : Form().DetailsModel()->index(Rows().indexOf("b"), 0);
        std::unique_ptr<QMimeData> data(TEntryVerbs::MimeDataFor({At("a/f.bin")}, false));
        // On the dragged entry itself nothing is taken.
        const QModelIndex self = onTree ? Form().TreeModel()->IndexOf(Child(*Root(), "a")) : Form().DetailsModel()->index(Rows().indexOf("a"), 0);
        std::unique_ptr<QMimeData> folder(TEntryVerbs::MimeDataFor({At("a")}, false));
        // Dropping a onto its own row must be refused before the real drop is tried.
        QVERIFY(!Drop(*view, view->visualRect(self).center(), *folder, Qt::NoModifier));
        QVERIFY(Drop(*view, view->visualRect(target).center(), *data, copy ? Qt::ControlModifier : Qt::NoModifier));
        // f.bin stays in a only when Ctrl made the drop a copy.
        QCOMPARE(QFile::exists(At("a/f.bin")), copy);
        QVERIFY(QFile::exists(At("b/f.bin")));
        QTRY_COMPARE(Root()->SizeData().Size, int64_t(rootSize));
        QTRY_COMPARE(Child(*Root(), "b")->SizeData().Size, int64_t(8000));
        // b's 8,000 now leads a, which holds 5,000 after a copy and nothing after a move.
        QTRY_COMPARE(Names(*Root()).first(), QString("b"));
    }

    // The tree's menu of a folder holds the program's own commands in a
    // submenu of their own.
    void treeMenuHoldsTheUpdateCommands()
    {
        Form().ShowFolderInTree(Root());
        const QModelIndex index = Form().TreeModel()->IndexOf(Child(*Root(), "a"));
        QStringList own;
        // Queued before the menu opens; it runs in the menu's event loop and reads the program's
        // submenu, the first action of the popup.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QMenu* kelvane = menu->actions().front()->menu();
            if (kelvane) {
                for (QAction* action : kelvane->actions())
                    if (!action->isSeparator())
                        own.append(action->text());
                ScreenshotOf(*menu, *kelvane);
            }
            // Closing the popup ends its loop, so the emit below returns with own filled.
            menu->close();
        });
        // Emitting the signal stands for a right click on a's row without sending mouse events.
        emit Form().Tree()->customContextMenuRequested(Form().Tree()->visualRect(index).center());
        QCOMPARE(own, QStringList({"&Expand", "&Update this Branch", "&Find Deepest Nesting", "&Remove From Kelvane (temporarily)",
                                   "File &Search in this Folder...", "Copy &Branch Data to Clipboard", "Copy &File List of Branch"}));
    }

    // "Select Directory..." scans the folder chosen, or with the computer's
    // button every drive of the drive list.
    void selectDirectoryScansAFolderOrEveryDrive()
    {
        TDriveListModel& drives = *Form().DriveList()->Model();
        // The drive list gets two mount entries, at the fixture's a and b, instead of the
        // machine's mount table.
        drives.SetSources([this] { return std::vector<TMountEntry>{{At("a"), "ext4", "/dev/x1", 1}, {At("b"), "ext4", "/dev/x2", 2}}; },
                          [](const QString&) { return TDiskSpace{1 << 30, 1 << 29}; });
        drives.Reload();
        // Only roots made by the dialog below are counted.
        FSession->Roots.Clear();
        for (const bool computer : {false, true}) {
            QTimer::singleShot(0, this, [&] {
                auto* dialog = qobject_cast<TSelectDirectoryDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), QString("Please select a drive or folder that should be scanned"));
                if (const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR"); !shots.isEmpty() && computer)
                    dialog->grab().save(shots + "/select-directory.png");
                if (computer) {
                    for (QPushButton* button : dialog->findChildren<QPushButton*>())
                        if (button->text() == "&Computer")
                            button->click();
                } else {
                    dialog->selectFile(At("b"));
                    static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
                }
            });
            Trigger("Select &Directory...");
            QStringList paths;
            for (const auto& root : FSession->Roots.Items())
                paths.append(ExcludeTrailingPathDelimiter(root->Path));
            paths.sort();
            QCOMPARE(paths, computer ? QStringList({At("a"), At("b")}) : QStringList{At("b")});
            // Each round's scans must finish before the next round clears nothing and scans again,
            // and before cleanup.
            QTRY_VERIFY(!FSession->Roots.IsAnyScanning());
        }
    }

    // The file search started from a folder's menu searches that folder only.
    void fileSearchOfAFolderSearchesItAlone()
    {
        Form().ShowFolderInTree(Root());
        const QModelIndex index = Form().TreeModel()->IndexOf(Child(*Root(), "a"));
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions().front()->menu()->actions())
                if (action->text() == "File &Search in this Folder...")
                    action->trigger();
            menu->close();
        });
        emit Form().Tree()->customContextMenuRequested(Form().Tree()->visualRect(index).center());
        // The search form is a child of the main window; exactly one was made by the menu command.
        const QList<TSearchForm*> searches = Form().findChildren<TSearchForm*>();
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.front()->DriveList()->CheckedPaths(), QStringList{At("a")});
        QVERIFY(!searches.front()->IsSearching());
        // Deleting the form here closes it before cleanup releases the session.
        delete searches.front();
    }

private:
    TMainForm& Form() { return *FSession->Form; }
    // The first root is the one init scanned; it exists only while the roots list holds at least
    // one root.
    TFolderData* Root() { return FSession->Roots.Items().front()->RootFolder.get(); }
    QString At(const QString& name) const { return FDir->filePath(name); }

    void Write(const QString& name, int size)
    {
        QFile file(At(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    // A drag entering the view and dropped at the position; whether the
    // drop was taken.
    static bool Drop(QTreeView& view, const QPoint& at, const QMimeData& data, Qt::KeyboardModifiers modifiers)
    {
        // A drag enter goes first, so the view has accepted the drag before it sees the drop.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view.viewport(), &enter);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view.viewport(), &drop);
        // Whether the view took the drop, as read from the drop event after it was handled.
        return drop.isAccepted();
    }

    // Only folders match, by name; a missing name gives nullptr, which lets QTRY_VERIFY poll until
    // a new folder appears.
    static TFolderData* Child(TFolderData& parent, const QString& name)
    {
        for (TFolderData* child : parent.Children())
            if (child->IsFolder() && child->NameText() == name)
                return child;
        return nullptr;
    }

    // The children as the tree shows them ("<==" marks a folder being listed).
    static QStringList Names(const TFolderData& folder)
    {
        QStringList names;
        for (const TFolderData* child : folder.Children())
            names.append(child->GetDisplayName());
        return names;
    }

    // The details list's names, as sorted.
    QStringList Rows()
    {
        QStringList names;
        for (int row = 0; row < Form().DetailsModel()->rowCount(); ++row)
            names.append(Form().DetailsModel()->EntryAt(row)->NameText());
        return names;
    }

    void SelectRows(const QStringList& names)
    {
        QItemSelectionModel& selection = *Form().Details()->selectionModel();
        selection.clearSelection();
        // The rows are read once, so each name's index is its row in the current sort.
        const QStringList rows = Rows();
        for (const QString& name : names) {
            QVERIFY2(rows.contains(name), qPrintable(name + " in " + rows.join(',')));
            // Selecting with Rows marks the whole row, as a click in the list does.
            selection.select(Form().DetailsModel()->index(int(rows.indexOf(name)), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // The first column type hidden in the details view, or -1 when every type is visible.
    int FirstHiddenColumn() const
    {
        for (int type = 0; type < viewtypes::ViewTypeCount; ++type)
            if (!FOptions->Columns.IsVisible(emDetailsView, type))
                return type;
        return -1;
    }

    // The items of the details list's own submenu, made in menu for the
    // selection.
    QList<QAction*> OwnMenuItems(QMenu& menu)
    {
        // The program's own items sit in the submenu of the menu's first action.
        Form().TreeCommands()->AddDetailsMenu(menu);
        return menu.actions().front()->menu()->actions();
    }

    void Trigger(const QString& caption)
    {
        for (QAction* action : Form().findChildren<QAction*>())
            if (action->text() == caption) {
                // Action states follow the current folder and the selection, so they are refreshed
                // before the enabled check.
                Form().TreeCommands()->UpdateStates();
                QVERIFY2(action->isEnabled(), qPrintable(caption));
                action->trigger();
                return;
            }
        // No action carries the caption at all.
        QFAIL(qPrintable("no action " + caption));
    }

    // With KELVANE_SCREENSHOT_DIR set: the window with the menu and its
    // submenu open over it.
    void ScreenshotOf(QMenu& menu, QMenu& submenu)
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        // With kilobytes the small fixture sizes read as more than zero in the picture.
        Form().SetSizeUnit(viewtypes::Kilo); // the fixture's files are small
        QPixmap shot = Form().grab();
        QPainter painter(&shot);
        // The popup's global position, mapped into the window's picture.
        const QPoint at = Form().mapFromGlobal(menu.pos());
        painter.drawPixmap(at, menu.grab());
        const QRect item = menu.actionGeometry(menu.actions().front());
        submenu.ensurePolished();
        submenu.resize(submenu.sizeHint());
        // The submenu is drawn where it opens: at the menu's right edge less 4 pixels, level with
        // the first item.
        painter.drawPixmap(at + QPoint(menu.width() - 4, item.top()), submenu.grab());
        painter.end();
        shot.save(shots + "/tree-context-menu.png");
    }

    // Declared in the order they are made, so even without cleanup the session is destroyed before
    // the options and the directory.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TGlobalOptions> FOptions;
    std::unique_ptr<TWindowSession> FSession;
};

int main(int argc, char** argv)
{
    // Runs this class's tests with the offscreen home, locale and time zone that RunViewTests sets
    // up.
    return RunViewTests<WindowActionsTest>(argc, argv);
}

#include "WindowActionsTest.moc"
