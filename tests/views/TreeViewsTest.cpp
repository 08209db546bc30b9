/*
 * Tests for the main window's folder tree, details list, overview panel, extension page and saved
 * column layout, run against a small folder tree written into a temporary directory before each
 * test. Each test builds a Session, scans the directory and then drives the form through its
 * setters and through its actions, which are found by caption. Session puts a
 * QAbstractItemModelTester on the tree model and the details model, so any change they announce
 * inconsistently fails the running test. The details list fills in the background, so tests wait
 * for IsListing to turn false before reading its rows.
 */
#include "ViewTestMain.h"
#include "WindowSession.h"
#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "reports/XMLReportComparer.h"
#include "reports/XMLReportWriter.h"
#include "views/AggregateListModel.h"
#include "views/DetailsModel.h"
#include "views/FolderTreeModel.h"
#include "views/MainForm.h"
#include "views/TopFilesModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <QtTest>

using namespace kelvane;
using namespace kelvane::viewtypes;

// The tree and the details list on a scanned fixture:
//   big/ (3000 + deep/500), small/ (100), top files 700 + 50.
class TreeViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function. Clearing QSettings first keeps what an
    // earlier test saved, such as the column layout, from reaching the next one. The sizes give
    // big 3,500 bytes, small 100 and the root's own files 750.
    void init()
    {
        QSettings().clear();
        QVERIFY(QDir().mkpath(FTree.filePath("big/deep")));
        QVERIFY(QDir().mkpath(FTree.filePath("small")));
        Write("big/a.bin", 3000);
        Write("big/deep/b.bin", 500);
        Write("small/c.txt", 100);
        Write("top.log", 700);
        Write("zz.txt", 50);
    }

    void treeOrderCaptionsAndFilesItem()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TFolderTreeModel& model = *session.Form->TreeModel();
        const QModelIndex top = model.IndexOf(root);
        // Three rows under the root, ordered by size: big with 3,000 + 500 = 3,500 bytes, the
        // [Files] item for top.log and zz.txt with 700 + 50 = 750, and small with 100.
        QCOMPARE(model.rowCount(top), 3);
        QCOMPARE(Names(model, top), QStringList({"big", "[Files]", "small"})); // largest first
        // Row 0 is big, whose caption carries its size with the unit before the name.
        const QString caption = model.index(0, 0, top).data().toString();
        QVERIFY2(caption.endsWith("big") && caption.contains(" MB"), qPrintable(caption));
        QVERIFY2(caption.startsWith(' '), "the value is padded to line the numbers up");

        // The test calls SortAll by hand after setting SortType, so the tree is sorted again by
        // the new key.
        options.SortType = stName;
        session.Form->TreeModel()->SortAll();
        QCOMPARE(Names(model, top), QStringList({"big", "small", "[Files]"})); // by name the files item comes last
        QCOMPARE(TFolderTreeModel::FolderOf(model.index(0, 0, top)), root->Children()[0]); // the order lives in the nodes
    }

    void expansionFollowsTheNodes()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        form.SetCurrentFolder(root);
        QTreeView* tree = form.Tree();
        const QModelIndex top = form.TreeModel()->IndexOf(root);
        const QModelIndex big = form.TreeModel()->index(0, 0, top);
        // Full Expand opens every level; big is the root's first child because it is the largest.
        Trigger(form, "&Full Expand");
        QVERIFY(tree->isExpanded(top));
        QVERIFY(tree->isExpanded(big));
        QVERIFY(root->Children()[0]->IsExpanded());
        // To Level 1 leaves only the root open, and both the view and big's node flag agree on
        // that.
        Trigger(form, "To Level &1");
        QVERIFY(tree->isExpanded(top));
        QVERIFY(!tree->isExpanded(big));
        QVERIFY(!root->Children()[0]->IsExpanded());
        tree->expand(big);
        QVERIFY2(root->Children()[0]->IsExpanded(), "expanding in the view marks the node");
        // Full Collapse closes even the root row.
        Trigger(form, "Full &Collapse");
        QVERIFY(!tree->isExpanded(top));
    }

    void detailsListFoldersFilesAndSorting()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        form.SetCurrentFolder(root);
        // A folder's files come from a listing that ends later, so the rows are read only after
        // WaitForListing.
        WaitForListing(form);
        TDetailsModel& details = *form.DetailsModel();
        QCOMPARE(details.rowCount(), 4); // two subfolders and the two files read from the disk
        const int nameColumn = 0;
        QCOMPARE(details.Columns().front(), int(vt_Name));
        QCOMPARE(details.index(0, nameColumn).data().toString(), QString("big")); // sorted by size, largest first
        // By size the order is big 3,500, top.log 700, small 100, zz.txt 50, so the smallest file
        // is last.
        QCOMPARE(details.index(3, nameColumn).data().toString(), QString("zz.txt"));
        // Sorting is asked of the view, which passes it on to the model; by name, folders still
        // come before files.
        form.Details()->sortByColumn(nameColumn, Qt::AscendingOrder);
        QStringList names;
        for (int row = 0; row < details.rowCount(); ++row)
            names.append(details.index(row, nameColumn).data().toString());
        QCOMPARE(names, QStringList({"big", "small", "top.log", "zz.txt"})); // folders before files, then by name
    }

    void detailsListFillsWhenTheListingEndsAndKeepsTheNewestFolder()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        TDetailsModel& details = *form.DetailsModel();
        const QLabel* notice = form.findChild<QLabel*>("ListingNotice");
        // Children are looked up by name because their order in the root depends on the sort.
        TFolderData* big = ChildNamed(*root, "big");
        TFolderData* small = ChildNamed(*root, "small");
        form.SetCurrentFolder(big);
        WaitForListing(form);
        form.SetCurrentFolder(root);
        // Right after the switch the root's listing is still running, and the ListingNotice label
        // shows while it does.
        QVERIFY(details.IsListing());
        QVERIFY(notice->isVisibleTo(&form));
        QCOMPARE(details.rowCount(), 2); // the subfolders at once, the files later
        WaitForListing(form);
        QCOMPARE(details.rowCount(), 4);
        QVERIFY(!notice->isVisibleTo(&form));

        form.SetCurrentFolder(big);
        // qSleep does not process events, so big's listing can end in the background while its
        // result stays undelivered.
        QTest::qSleep(300); // big's files are read and on their way, not yet shown
        int foreignRows = 0;
        // Every reset from here on counts rows whose parent is not small; a late reset carrying
        // big's files would make the count nonzero.
        connect(&details, &QAbstractItemModel::modelReset, this, [&] {
            for (int row = 0; row < details.rowCount(); ++row)
                foreignRows += details.EntryAt(row)->Parent != small;
        });
        form.SetCurrentFolder(small);
        WaitForListing(form);
        // The short qWait lets any result still queued be delivered before the count is checked.
        QTest::qWait(50);
        QCOMPARE(foreignRows, 0);
        // small holds only c.txt and no subfolders, so there is one row.
        QCOMPARE(details.rowCount(), 1);
        QCOMPARE(details.EntryAt(0)->GetDisplayName(), QString("c.txt"));

        // A rescan (here as the command line starts one) takes the listed
        // subfolders away: the list lets go of them at once.
        form.SetCurrentFolder(root);
        WaitForListing(form);
        // The old children are kept to tell rows of the previous scan from rows of the current
        // one.
        const std::vector<TFolderData*> before = root->Children();
        QSignalSpy ended(&session.Roots, &TRoots::ScanEnded);
        // The spy exists before ScanPath, so ScanEnded is caught however soon the scan ends; the
        // test waits up to 20 seconds for it at the end.
        session.Roots.ScanPath(FTree.path(), options.ScanSettings());
        const std::vector<TFolderData*>& now = root->Children();
        for (int row = 0; row < details.rowCount(); ++row) {
            const TFolderData* entry = details.EntryAt(row);
            // Each row must be either new or still a current child of the root; a row pointing at
            // a child that the rescan replaced fails here.
            QVERIFY(std::find(before.begin(), before.end(), entry) == before.end() || std::find(now.begin(), now.end(), entry) != now.end());
        }
        QVERIFY(ended.wait(20000));
    }

    void overviewKeepsEachCaptionWithItsValue()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SetCurrentFolder(root);
        const QString text = form.findChild<QLabel*>("OverviewPanel")->text();
        // The panel text is HTML: within each caption and value spaces are written as &nbsp;, and
        // the items are separated by five of them and one plain space, which the loop below splits
        // on.
        QVERIFY2(text.contains("Last&nbsp;Change:&nbsp;</b>"), qPrintable(text));
        // Lines may break only between the values.
        for (const QString& item : text.split("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; ", Qt::SkipEmptyParts))
            QVERIFY2(!item.contains(' '), qPrintable(item));
    }

    void deepestNestingGoUpAndSelectionSummary()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        form.SetCurrentFolder(root);
        // FindDeepestNesting makes deep, two levels down at big/deep, the current folder and opens
        // the tree to it, so its parent row is expanded.
        form.FindDeepestNesting();
        QCOMPARE(form.CurrentFolder()->GetDisplayName(), QString("deep"));
        QVERIFY(form.Tree()->isExpanded(form.TreeModel()->IndexOf(form.CurrentFolder()->Parent)));
        // GoUp makes deep's parent the current folder.
        form.GoUp();
        QCOMPARE(form.CurrentFolder()->GetDisplayName(), QString("big"));

        form.SetCurrentFolder(root);
        WaitForListing(form);
        // Selecting all four rows sums 3,500 + 100 + 700 + 50 = 4,350 bytes, about 0.004 MB, which
        // shows as 0.0 MB with one decimal.
        form.Details()->selectAll();
        const QStringList panels = StatusTexts(form);
        QVERIFY2(panels.contains("4 Objects"), qPrintable(panels.join('|')));
        QVERIFY2(panels.contains("0.0 MB"), qPrintable(panels.join('|'))); // 4,350 bytes in MB
    }

    void removingSmallFoldersKeepsTheTotals()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        form.SetCurrentFolder(root->Children()[0]); // big: the details list shows its entries
        form.SetCurrentFolder(root);
        // The totals are taken before the removal and must come out the same, since only the
        // folder nodes go, not their bytes.
        const TSizeData before = root->SizeData();
        form.RemoveSmallFolders(); // every folder here is below the default 10 MB
        QCOMPARE(form.TreeModel()->rowCount(form.TreeModel()->IndexOf(root)), 0);
        QVERIFY(root->Children().empty());
        QVERIFY(root->SizeData() == before);
        WaitForListing(form);
        QCOMPARE(form.DetailsModel()->rowCount(), 2); // the two files of the root, from the disk
    }

    void extensionPageListsAndLimitsTheTree()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        TMainForm& form = *session.Form;
        form.SetCurrentFolder(root);
        form.RightPane()->setCurrentIndex(3); // Extensions
        TAggregateListModel& extensions = *form.ExtensionModel();
        // Three extensions: .bin with 3,000 + 500 = 3,500 bytes in two files, .log with 700 and
        // .txt with 100 + 50 = 150.
        QCOMPARE(extensions.rowCount(), 3);
        QCOMPARE(extensions.KeyAt(0), QString(".bin")); // 3,500 bytes, the largest
        // Column 4 reads 2 for .bin, matching its two files, and column 5 must hold some text.
        QCOMPARE(extensions.index(0, 4).data().toString().trimmed(), QString("2"));
        QCOMPARE(extensions.index(0, 5).data().toString().isEmpty(), false);

        // Row 0, .bin, is made current in the ExtensionList view before the action is triggered.
        form.findChild<QTreeView*>("ExtensionList")->setCurrentIndex(extensions.index(0, 0));
        Trigger(form, "&Limit Tree to this Extension");
        QCOMPARE(root->Root->ExtensionFilter, QString(".bin"));
        QCOMPARE(root->ShownCounters().Size, int64_t(3500)); // the tree shows the .bin files' share
        // While the filter is on, the filtered extension's row is drawn in bold.
        QVERIFY(extensions.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
        Trigger(form, "&Show All Extensions");
        QVERIFY(root->Root->ExtensionFilter.isEmpty());
        // With the filter cleared the shown size is the full 4,350 bytes again.
        QCOMPARE(root->ShownCounters().Size, root->SizeData().Size);
    }

    void columnLayoutSurvivesARestart()
    {
        {
            // The first session changes the options after its form exists; showing and closing the
            // form then stores the layout where a fresh TGlobalOptions reads it back.
            TGlobalOptions options;
            Session session(options);
            options.Columns.Column(vt_Owner).Media[emDetailsView].Visible = false;
            // The three values come back below as visible, width 77 and position 1 among the
            // details columns.
            options.Columns.Column(vt_wasted).Media[emDetailsView] = {true, 77, 1};
            session.Form->show();
            session.Form->close();
        }
        TGlobalOptions options;
        Session session(options);
        QVERIFY(!options.Columns.IsVisible(emDetailsView, vt_Owner));
        QCOMPARE(options.Columns.Column(vt_wasted).Media[emDetailsView].Width, 77);
        const auto& columns = session.Form->DetailsModel()->Columns();
        // Index 1, right after the name column, is where the saved position puts vt_wasted.
        QCOMPARE(columns.at(1), int(vt_wasted));
        QVERIFY(std::find(columns.begin(), columns.end(), int(vt_Owner)) == columns.end());
    }

    // Folders that are gone since the report come back as nodes of their own
    // while the window shows the root: the tree model hears of each one.
    void comparingAddsGoneFoldersToTheShownTree()
    {
        TGlobalOptions options;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        QVERIFY(root);
        // The report goes into the temporary directory's parent, outside the scanned folder, so
        // the rescan does not see it.
        const QString report = FTree.filePath("../before.xml");
        // Both SaveXMLReport and CompareWithXMLReport are expected to return an empty string here.
        QCOMPARE(SaveXMLReport(*root->Root, report), QString());
        QVERIFY(QDir(FTree.filePath("small")).removeRecursively());
        // Scanning again replaces the root node, so the pointer is taken anew.
        root = session.Scan(FTree.path());
        TFolderTreeModel& model = *session.Form->TreeModel();
        session.Form->SetCurrentFolder(root);
        // The root is expanded so the tree shows its rows when the comparison adds one.
        session.Form->Tree()->expand(model.IndexOf(root));
        QCOMPARE(Names(model, model.IndexOf(root)), QStringList({"big", "[Files]"}));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QCOMPARE(CompareWithXMLReport(*root->Root, report), QString());
        QFile::remove(report);
        QVERIFY(Names(model, model.IndexOf(root)).contains("small"));
        // Exactly one rowsInserted, under the root's index: the model hears of the gone folder as
        // it is added.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.front().at(0).value<QModelIndex>(), model.IndexOf(root));
        const TFolderData* small = root->Children().back();
        // A gone folder carries its old size as a negative value, here minus small's 100 bytes.
        QCOMPARE(small->SizeData().Size, -100);
        // The gone folder is both the root's last child and its last row.
        QVERIFY(session.Form->TreeModel()->index(model.rowCount(model.IndexOf(root)) - 1, 0, model.IndexOf(root)).data().toString().contains("small"));
    }

    // Tooltips of the tree, the details and the top files show names from
    // the disk as they are: never bold, never an image loaded from the disk.
    void tooltipsShowNamesLiterally()
    {
        // Each name looks like HTML or relies on spaces that rich text would collapse.
        const QStringList names = {"<img src=p.png>", "<b>x<b>", "a &amp; b", "<i>slanted", "two  spaces"};
        for (const QString& name : names) {
            QVERIFY(QDir().mkpath(FTree.filePath(name)));
            // Each folder holds one 5,000-byte file named after it, larger than any fixture file.
            Write(name + "/" + name + ".bin", 5000);
        }
        TGlobalOptions options;
        options.ShowLongTooltips = true;
        Session session(options);
        TFolderData* root = session.Scan(FTree.path());
        QVERIFY(root);
        TMainForm& form = *session.Form;
        form.SetCurrentFolder(root);
        WaitForListing(form);
        const QModelIndex top = form.TreeModel()->IndexOf(root);
        QStringList tree, details, topFiles;
        for (int row = 0; row < form.TreeModel()->rowCount(top); ++row)
            tree.append(Shown(form.TreeModel()->index(row, 0, top).data(Qt::ToolTipRole)));
        for (int row = 0; row < form.DetailsModel()->rowCount(); ++row)
            details.append(Shown(form.DetailsModel()->index(row, 0).data(Qt::ToolTipRole)));
        // The top files model is read only after its page has been made current in the right pane.
        form.RightPane()->setCurrentWidget(form.findChild<QWidget*>("TopFilesList"));
        TTopFilesModel& files = *form.TopFilesModel();
        for (int row = 0; row < files.rowCount(); ++row)
            topFiles.append(Shown(files.index(row, 0).data(Qt::ToolTipRole)));
        for (const QString& name : names) {
            // A name passes only if some tooltip, read as Qt would show it, still holds it
            // character for character.
            const auto hasName = [&name](const QString& tip) { return tip.contains(name); };
            QVERIFY2(std::any_of(tree.begin(), tree.end(), hasName), qPrintable("tree: " + name + "\n" + tree.join('\n')));
            QVERIFY2(std::any_of(details.begin(), details.end(), hasName), qPrintable("details: " + name + "\n" + details.join('\n')));
            QVERIFY2(std::any_of(topFiles.begin(), topFiles.end(), [&](const QString& tip) { return tip.contains(name + ".bin"); }),
                     qPrintable("top files: " + name + "\n" + topFiles.join('\n')));
        }
        // toPlainText leaves U+FFFC where an image was, so finding it means a tooltip loaded an
        // image.
        for (const QString& tip : tree + details + topFiles)
            QVERIFY2(!tip.contains(QChar::ObjectReplacementCharacter), qPrintable(tip)); // an image
    }

private:
    // Every change of the shown tree must reach the models in brackets.
    struct Session : TWindowSession {
        // The testers watch both models for the whole session; QtTest mode turns any broken
        // notification into a failure of the running test.
        explicit Session(TGlobalOptions& options)
            : TWindowSession(options)
        {
            for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(Form->TreeModel()),
                                              static_cast<QAbstractItemModel*>(Form->DetailsModel())})
                Testers.push_back(std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        }
        std::vector<std::unique_ptr<QAbstractItemModelTester>> Testers;
    };

    // A failed QVERIFY returns from this helper only, though the test is still marked as failed.
    void Write(const QString& name, int size)
    {
        QFile file(FTree.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    // Names come from the nodes behind the rows, not from the shown captions, which also carry
    // sizes.
    static QStringList Names(const TFolderTreeModel& model, const QModelIndex& parent)
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row)
            names.append(TFolderTreeModel::FolderOf(model.index(row, 0, parent))->GetDisplayName());
        return names;
    }

    // QTRY_VERIFY keeps processing events until the listing ends, and fails after its default
    // timeout.
    static void WaitForListing(TMainForm& form) { QTRY_VERIFY(!form.DetailsModel()->IsListing()); }

    // Returns nullptr when no child has that name.
    static TFolderData* ChildNamed(TFolderData& parent, const QString& name)
    {
        for (TFolderData* child : parent.Children())
            if (child->GetDisplayName() == name)
                return child;
        return nullptr;
    }

    // A tooltip's text as shown: Qt takes what looks like HTML for rich text.
    static QString Shown(const QVariant& tip)
    {
        const QString text = tip.toString();
        if (!Qt::mightBeRichText(text))
            return text;
        // Setting the text as HTML and reading plain text back gives what the tooltip shows, with
        // tags dropped and entities decoded.
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }

    // Collects every QLabel under the form, not only the status bar, so a match can come from any
    // label.
    static QStringList StatusTexts(QWidget& form)
    {
        QStringList texts;
        for (QLabel* label : form.findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }

    // Captions must match exactly, ampersands included; the first matching action is triggered,
    // and a missing one fails the test.
    static void Trigger(QWidget& form, const QString& caption)
    {
        for (QAction* action : form.findChildren<QAction*>())
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        QFAIL(qPrintable("no action " + caption));
    }

    // The fixture's root directory, which init fills.
    QTemporaryDir FTree;
};

int main(int argc, char** argv)
{
    return RunViewTests<TreeViewsTest>(argc, argv);
}

#include "TreeViewsTest.moc"
