/*
 * Tests the file search window and the pieces it is built from against a small tree made on disk.
 * The model tests feed TSearchResultModel by hand to check rows, checks, sizes, sorting and
 * duplicate groups; most others use TSearchSession, which installs a TGlobalOptions, opens a
 * TSearchForm whose questions are recorded and answered from a settable field, and searches the
 * tree from MakeTree with FixtureCriteria. Each fixture file lands in one list, so the tests can
 * check rows, status texts, saved files, and the files left on disk after renames, deletes, moves
 * to a folder or zip, and the trash under XDG_DATA_HOME.
 */
#include "ViewTestMain.h"
#include "WindowSession.h"
#include "app/GlobalOptions.h"
#include "search/FileSearchOptions.h"
#include "search/GlobalSearchOptions.h"
#include "views/MoveToDialog.h"
#include "views/SearchDriveList.h"
#include "views/SearchForm.h"
#include "views/SearchResultModel.h"
#include "views/SearchThumbnail.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTreeView>
#include <sys/stat.h>
#include <utime.h>
#include <zip.h>

using namespace kelvane;

namespace {

// Page numbers of the form's lists as Model, List and ShowPage take them; page 3, the internet
// search, is passed as a plain number.
constexpr int Biggest = 0, Oldest = 1, Temporary = 2, Duplicates = 4;

QByteArray Bytes(int size, char fill)
{
    return QByteArray(size, fill);
}

// Writes the bytes, making any missing folders first, then sets both file times. QVERIFY and
// QCOMPARE here return only from this helper, so a failure is recorded while the calling test goes
// on.
void WriteFile(const QString& path, const QByteArray& bytes, bool old = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Old files date from 1 January 2000; the others from an hour ago, so
    // that none changed after the search started.
    const time_t when = old ? 946684800 : ::time(nullptr) - 3600;
    // Access and modification time get the same value.
    const utimbuf times{when, when};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// An unreadable file reads as "<missing>", so comparing it with expected bytes fails instead of
// matching an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Saved results are UTF-16 little-endian; only a leading byte order mark is dropped, so the text
// starts with its first line.
QString ReadUtf16(const QString& path)
{
    QStringDecoder decode(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    QString text = decode(ReadFile(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The fixture: big.bin (3 KB) the only big file, old.txt the only old one,
// junk.tmp the only temporary one, and same1.dat and sub/same2.dat equal.
void MakeTree(const QString& root)
{
    // 3072 bytes, the only file over the 2048-byte limit of FixtureCriteria.
    WriteFile(root + "/big.bin", Bytes(3072, 'b'));
    WriteFile(root + "/old.txt", Bytes(10, 'o'), true);
    WriteFile(root + "/junk.tmp", Bytes(20, 't'));
    // 700 equal bytes in two folders: above the 512-byte duplicate limit, below the big-file
    // limit.
    WriteFile(root + "/same1.dat", Bytes(700, 's'));
    WriteFile(root + "/sub/same2.dat", Bytes(700, 's'));
}

// Criteria that find exactly the fixture's rows above.
std::unique_ptr<TFileSearchOptions> FixtureCriteria(const QString& root)
{
    auto options = std::make_unique<TFileSearchOptions>();
    // Only big.bin passes; the 700-byte pair does not.
    options->BiggestMinSize = 2048; // 2 KB
    options->OldestDateToCheck = TFileSearchOptions::dtLastChange;
    // The cutoff is a count of days from the first date to the second; old.txt is stamped before
    // it and every other file an hour before the run.
    options->OldestDate = double(QDate(1899, 12, 30).daysTo(QDate(2001, 1, 1)));
    // The pattern is upper case yet finds junk.tmp, so matching ignores case.
    options->TempPatternList.SetPatternArray({"*.TMP"});
    options->InternetActive = false;
    options->DuplicatesActive = true;
    options->DuplicatesMinSize = 512;
    options->DuplicatesCompareType = 1;
    // A pattern no fixture name matches, so no row is excluded by name.
    options->ExcludePatternList.SetPatternArray({"NOTHING-MATCHES"});
    options->ExcludeChangedPastHours = 0;
    // Only the given root is searched.
    options->ScanPaths = {root};
    return options;
}

// Column 0 of each row under parent, in row order; with no parent, the top level.
QStringList Names(TSearchResultModel& model, const QModelIndex& parent = {})
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

// A file row in "/data/"; the drag test expects its URL to join Path and Name.
std::unique_ptr<TFileData> Row(const std::string& name, int64_t size)
{
    auto row = std::make_unique<TFileData>();
    row->Name = name;
    row->Path = "/data/";
    row->Size = size;
    row->Available = true;
    return row;
}

// A search window on the program's options, answering its own questions.
struct TSearchSession {
    TSearchSession()
    {
        // Installed before the form is made, since the form is built on them, and removed only
        // after the form is gone.
        SetGlobalOptions(&Options);
        Form = std::make_unique<TSearchForm>(Options);
        // Every question's text is recorded; Answer is read at each call, so a test can change the
        // answer between actions.
        Form->SetAsk([this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            Messages.append(text);
            return Answer;
        });
    }
    ~TSearchSession()
    {
        // The form goes first, while the options are still installed.
        Form.reset();
        SetGlobalOptions(nullptr);
    }
    // Makes the fixture's tree and searches it.
    bool SearchTree()
    {
        MakeTree(Tree.path());
        return Search(Tree.path());
    }
    // Searches the tree with the fixture's criteria; false when it did not end.
    bool Search(const QString& root)
    {
        // Loads the criteria into the form's controls, which StartSearch reads.
        Form->OptionsToControls(*FixtureCriteria(root));
        // The spy exists before the start, so an end signal sent during the search is counted.
        QSignalSpy ended(Form.get(), &TSearchForm::SearchEnded);
        // A refused start, such as one with no type or path, returns false at once.
        if (!Form->StartSearch())
            return false;
        // Waits up to 20 seconds for the search to end.
        return ended.wait(20000);
    }
    void Check(int page, const QString& name)
    {
        // Checks the first row of that name that has a check box, searching rows at any depth.
        TSearchResultModel* model = Form->Model(page);
        // The first row of that name with a check box: group rows have none.
        for (const QModelIndex& found :
             model->match(model->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly | Qt::MatchRecursive))
            if (found.data(Qt::CheckStateRole).isValid()) {
                QVERIFY(model->setData(found, Qt::Checked, Qt::CheckStateRole));
                return;
            }
        // No checkable row of that name fails the test, with the name as the message.
        QFAIL(qPrintable(name));
    }

    // Root of the fixture tree, deleted with the session.
    QTemporaryDir Tree;
    TGlobalOptions Options;
    std::unique_ptr<TSearchForm> Form;
    QStringList Messages;
    // Yes unless a test sets otherwise.
    QMessageBox::StandardButton Answer = QMessageBox::Yes;
};

} // namespace

class SearchFormTest : public QObject {
    Q_OBJECT
private slots:
    void ModelKeepsRowsCountsAndOrder();
    void GroupRowsHoldMembersAndGoWithTheirLast();
    void ByteComparisonRemovesMembersThatDiffer();
    void SearchFillsEachList();
    void RefusesToStartWithoutTypeOrPath();
    void CheckCountersFollowChecksDeletesAndExclusions();
    void SavesAllListsOrCheckedRowsOnly();
    void SavingAgainAsksToAppend();
    void SearchOptionsFileRoundTrip();
    void StartSwitchSearchesThePathsGivenAndChecksRows();
    void RenameNeverReplacesAFile();
    void PermanentDeleteNeedsItsOwnYes();
    void ThumbnailShowsImagesOnly();
    void CheckedFilesGoWhereTheActionSays_data();
    void CheckedFilesGoWhereTheActionSays();
    void MoveDialogKeepsItsChoice();
    void SettingsSurviveARestart();
    void MainWindowOpensTheSearch();
};

void SearchFormTest::ModelKeepsRowsCountsAndOrder()
{
    TSearchResults results;
    TSearchDisplay display;
    // An empty result set seen as the biggest-files page.
    TSearchResultModel model(results, Biggest, display);
    // The tester checks the model's signals and indexes after every change and fails the test
    // through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    std::vector<std::unique_ptr<TFileData>> batch;
    batch.push_back(Row("b.log", 300));
    batch.push_back(Row("A.log", 100));
    batch.push_back(Row("c.log", 200));
    model.AddRows(std::move(batch), false);
    QCOMPARE(inserted.count(), 1); // one batch, one insertion
    QCOMPARE(model.CheckedCount(), 0);

    // b.log 300 + c.log 200 = 500 bytes checked.
    model.SetChecked({model.index(0, 0), model.index(2, 0)}, true);
    QCOMPARE(model.CheckedCount(), 2);
    QCOMPARE(model.CheckedSize(), 500);
    // Unchecking b.log leaves 500 - 300 = 200.
    QVERIFY(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(model.CheckedSize(), 200);

    // Size starts descending, a second click ascends; names ignore case.
    struct TStep {
        int Column;
        Qt::SortOrder Expected;
        QStringList Order;
    };
    // Column 2 is the size and column 0 the name; sizes 300, 200 and 100 give b, c, A when
    // descending.
    const TStep steps[] = {
        {2, Qt::DescendingOrder, {"b.log", "c.log", "A.log"}},
        {2, Qt::AscendingOrder, {"A.log", "c.log", "b.log"}},
        {0, Qt::AscendingOrder, {"A.log", "b.log", "c.log"}},
        {0, Qt::DescendingOrder, {"c.log", "b.log", "A.log"}},
    };
    // The persistent index follows c.log through each sort, so its check must move with it.
    const QPersistentModelIndex checkedRow = model.index(2, 0); // c.log, checked
    for (const TStep& step : steps) {
        // The order a click on that column chooses, based on the sort before.
        const Qt::SortOrder order = model.NextSortOrder(step.Column);
        QCOMPARE(order, step.Expected);
        model.sort(step.Column, order);
        QCOMPARE(Names(model), step.Order);
        QCOMPARE(checkedRow.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(checkedRow.data().toString(), QString("c.log"));
    }
    // After the last step c.log is on top; its URL joins path and name. The returned object
    // belongs to the caller and is deleted below.
    const QMimeData* drag = model.mimeData({model.index(0, 0)});
    QCOMPARE(drag->urls(), QList<QUrl>{QUrl::fromLocalFile("/data/c.log")});
    delete drag;
}

void SearchFormTest::GroupRowsHoldMembersAndGoWithTheirLast()
{
    TSearchResults results;
    TSearchDisplay display;
    TSearchResultModel model(results, Duplicates, display);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto group = [](const char* name, const QStringList& folders) {
        // Each member is a folder holding the group's file name, all 100 bytes.
        TDuplicateGroup g;
        g.Name = name;
        g.Size = 100;
        for (const QString& folder : folders)
            g.Members.push_back({folder, QByteArray(name), 100, 0});
        return g;
    };
    std::vector<TDuplicateGroup> groups;
    groups.push_back(group("x.dat", {"/gone/a/", "/gone/b/"}));
    groups.push_back(group("y.dat", {"/gone/c/", "/gone/d/", "/gone/e/"}));
    model.SetGroups(std::move(groups), false);
    QCOMPARE(Names(model), (QStringList{"x.dat", "y.dat"}));
    QCOMPARE(model.rowCount(model.index(1, 0)), 3);
    // Column 1 holds a member's folder; y.dat's second member is in /gone/d/.
    QCOMPARE(model.index(1, 1, model.index(1, 0)).data().toString(), QString("/gone/d/"));
    QVERIFY(!model.index(0, 0).data(Qt::CheckStateRole).isValid()); // group rows have no check box

    // Both members of x.dat go: its group row goes with them; y.dat keeps two.
    model.RemoveRows([](const TFileData& row) { return row.Path != "/gone/c/" && row.Path != "/gone/e/"; });
    QCOMPARE(Names(model), QStringList{"y.dat"});
    QCOMPARE(Names(model, model.index(0, 0)), (QStringList{"y.dat", "y.dat"}));
    QCOMPARE(model.index(1, 1, model.index(0, 0)).data().toString(), QString("/gone/e/"));
}

void SearchFormTest::ByteComparisonRemovesMembersThatDiffer()
{
    QTemporaryDir tree;
    const QString root = tree.path() + "/";
    // c and e hold "1234" and the others "1235": a and b match while c differs, and d and e differ
    // from each other.
    for (const char* folder : {"a", "b", "c", "d", "e"})
        WriteFile(root + folder + "/x.dat", folder[0] == 'c' || folder[0] == 'e' ? "1234" : "1235");
    auto group = [&root](const QStringList& folders) {
        TDuplicateGroup g;
        g.Size = 4;
        for (const QString& folder : folders)
            g.Members.push_back({root + folder + "/", "x.dat", 4, 0});
        return g;
    };
    std::vector<TDuplicateGroup> groups;
    groups.push_back(group({"a", "b", "c"}));
    groups.push_back(group({"d", "e"}));
    TSearchResults results;
    TSearchDisplay display;
    TSearchResultModel model(results, Duplicates, display);
    model.SetGroups(std::move(groups), false);
    // Column 2 stays empty while the group is expanded; collapsed, it shows the group's 4 bytes
    // rounded to "0.0 KB".
    QVERIFY(model.index(0, 2).data().toString().isEmpty()); // an open group shows only its name
    model.SetExpanded(model.index(0, 0), false);
    QCOMPARE(model.index(0, 2).data().toString(), QString("0.0 KB"));

    // The result is the number of members removed: c, alone in its content, leaves the first
    // group, which keeps a and b.
    QCOMPARE(model.CompareGroupBytes(model.index(0, 0)), 1);
    QCOMPARE(model.rowCount(model.index(0, 0)), 2);
    QCOMPARE(model.index(1, 1, model.index(0, 0)).data().toString(), root + "b/");
    // d and e both go, and with them their group row, so one group is left.
    QCOMPARE(model.CompareGroupBytes(model.index(1, 0)), 2); // one left is no group
    QCOMPARE(model.rowCount(), 1);
}

void SearchFormTest::SearchFillsEachList()
{
    TSearchSession session;
    // One search over the fixture fills all four lists.
    QVERIFY(session.SearchTree());
    const QTemporaryDir& tree = session.Tree;
    TSearchForm& form = *session.Form;
    QCOMPARE(Names(*form.Model(Biggest)), QStringList{"big.bin"});
    QCOMPARE(Names(*form.Model(Oldest)), QStringList{"old.txt"});
    QCOMPARE(Names(*form.Model(Temporary)), QStringList{"junk.tmp"});
    TSearchResultModel& duplicates = *form.Model(Duplicates);
    QCOMPARE(Names(duplicates), QStringList{"same1.dat"});
    const QModelIndex group = duplicates.index(0, 0);
    QCOMPARE(duplicates.rowCount(group), 2);
    // Member paths end with a slash; the first member is the tree root.
    QCOMPARE(duplicates.index(0, 1, group).data().toString(), tree.path() + "/");
    QCOMPARE(duplicates.index(1, 1, group).data().toString(), tree.path() + "/sub/");
    // The duplicates list shows the group expanded.
    QVERIFY(form.List(Duplicates)->isExpanded(group));
    QVERIFY(!form.IsPageVisible(3)); // the internet search was off
    form.ShowPage(Biggest);
    // Page 0 counts the shown list: big.bin's 3072 bytes are 3.0 KB.
    QCOMPARE(form.StatusText(0), QString("1 Objects (3.0 KB)"));
}

void SearchFormTest::RefusesToStartWithoutTypeOrPath()
{
    TSearchSession session;
    auto none = FixtureCriteria(QDir::tempPath());
    // Every search type off: refused with the first message.
    none->BiggestActive = none->OldestActive = none->TempActive = none->DuplicatesActive = false;
    session.Form->OptionsToControls(*none);
    QVERIFY(!session.Form->StartSearch());
    auto nowhere = FixtureCriteria({});
    nowhere->ScanPaths.clear();
    session.Form->OptionsToControls(*nowhere);
    // No scan path and no drive checked: refused with the second message.
    session.Form->DriveList()->UncheckAll();
    QVERIFY(!session.Form->StartSearch());
    QCOMPARE(session.Messages, (QStringList{"No search type selected!", "No path for searching was checked!"}));
    // No results page is shown after either refusal.
    QCOMPARE(session.Form->CurrentPage(), -1);
    QVERIFY(!session.Form->IsSearching());
}

void SearchFormTest::CheckCountersFollowChecksDeletesAndExclusions()
{
    TSearchSession session;
    QVERIFY(session.SearchTree());
    const QTemporaryDir& tree = session.Tree;
    TSearchForm& form = *session.Form;
    session.Check(Biggest, "big.bin");
    session.Check(Temporary, "junk.tmp");
    session.Check(Duplicates, "same1.dat");
    session.Check(Oldest, "old.txt");
    // 3072 + 20 + 700 + 10 = 3802 bytes, which is 3.7 KB.
    QCOMPARE(form.StatusText(1), QString("4 Objects checked (3.7 KB)"));

    // Delete on a selected row sends the file to the trash and the row away.
    form.ShowPage(Temporary);
    QTreeView* list = form.List(Temporary);
    list->setCurrentIndex(form.Model(Temporary)->index(0, 0));
    // Delete without Shift sends the file to the trash under XDG_DATA_HOME.
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(!QFile::exists(tree.path() + "/junk.tmp"));
    QCOMPARE(ReadFile(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/junk.tmp"), Bytes(20, 't'));
    QCOMPARE(form.Model(Temporary)->rowCount(), 0);
    // The count drops to 3; the remaining 3782 bytes still round to 3.7 KB.
    QCOMPARE(form.StatusText(1), QString("3 Objects checked (3.7 KB)"));

    // Excluding a name takes its rows out of every list; the group row stays
    // while a member is left.
    form.AddToExcludeList("same1.dat");
    // The name is added to the exclude list in upper case.
    QCOMPARE(form.ExcludeList()->item(form.ExcludeList()->count() - 1)->text(), QString("SAME1.DAT"));
    QCOMPARE(form.Model(Duplicates)->rowCount(form.Model(Duplicates)->index(0, 0)), 1);
    // Left checked are big.bin and old.txt, 3082 bytes, 3.0 KB.
    QCOMPARE(form.StatusText(1), QString("2 Objects checked (3.0 KB)"));

    form.ShowPage(Biggest);
    form.List(Biggest)->selectAll();
    QTest::keyClick(form.List(Biggest), Qt::Key_Space); // the last row: Space toggles nothing
    // big.bin stays checked.
    QCOMPARE(form.Model(Biggest)->CheckedCount(), 1);
}

void SearchFormTest::SavesAllListsOrCheckedRowsOnly()
{
    TSearchSession session;
    QVERIFY(session.SearchTree());
    const QTemporaryDir& tree = session.Tree;
    TSearchForm& form = *session.Form;
    session.Check(Duplicates, "same1.dat");
    // The folder out does not exist yet, so saving has to create it.
    const QString file = tree.filePath("out/results.txt");

    // An empty string means success; false as the fourth argument saves every row.
    QCOMPARE(form.SaveResults(file, true, false, false), QString());
    const QString all = ReadUtf16(file);
    for (const char* name : {"big.bin", "old.txt", "junk.tmp", "same1.dat", "same2.dat"})
        QVERIFY2(all.contains(QString("\r\n%1\t").arg(name)), name);
    // Each row starts a CRLF line with tab-separated fields; "Name\tPath\tSize\t" heads each of
    // the four lists.
    QCOMPARE(all.count("\r\nName\tPath\tSize\t"), 4); // the four shown lists, each with its captions

    // true as the fourth argument saves checked rows only.
    QCOMPARE(form.SaveResults(file, true, false, true), QString());
    const QString checked = ReadUtf16(file);
    // The folder with its slash, then 700 bytes written as "0.7 KB".
    const QString row = QString("\r\nsame1.dat\t%1/\t0.7 KB\t").arg(tree.path());
    QVERIFY2(checked.contains(row), qPrintable(checked));
    for (const char* other : {"big.bin", "old.txt", "junk.tmp", "same2.dat"})
        QVERIFY2(!checked.contains(other), other);
    QVERIFY(!checked.contains("(2 Files)")); // group rows carry no check mark
}

void SearchFormTest::SavingAgainAsksToAppend()
{
    TSearchSession session;
    QVERIFY(session.SearchTree());
    TSearchForm& form = *session.Form;
    const QString file = session.Tree.filePath("saved.txt");
    // Replaces the file dialog: the file is returned only for a save titled "Save Search Results",
    // an empty name for anything else.
    form.SetAskForFile([&file](bool save, const QString& title, const QString&) {
        return save && title == "Save Search Results" ? file : QString();
    });
    form.ShowPage(Biggest);
    form.SaveResultsAsked(); // a new file: no question
    QVERIFY(session.Messages.isEmpty());
    const QByteArray once = ReadFile(file);
    // The file begins with the UTF-16 little-endian byte order mark FF FE.
    QVERIFY(once.startsWith("\xff\xfe"));

    session.Answer = QMessageBox::Yes; // append
    form.SaveResultsAsked();
    QCOMPARE(session.Messages.size(), 1);
    QVERIFY(session.Messages.front().startsWith(QString("The file \"%1\" already exists. Would you like to append to this file?").arg(file)));
    // Appending adds the rows again without the two-byte mark.
    QCOMPARE(ReadFile(file), once + once.mid(2)); // the second set without a byte order mark

    session.Answer = QMessageBox::Cancel;
    form.SaveResultsAsked();
    // Cancel leaves the file as it was: two copies less one mark.
    QCOMPARE(ReadFile(file).size(), 2 * once.size() - 2);
    session.Answer = QMessageBox::No; // replace
    form.SaveResultsAsked();
    // No replaces the file with a single set.
    QCOMPARE(ReadFile(file), once);
}

void SearchFormTest::SearchOptionsFileRoundTrip()
{
    TSearchSession session;
    TSearchForm& form = *session.Form;
    const QString file = session.Tree.filePath("criteria.xml");
    auto criteria = FixtureCriteria(session.Tree.path());
    // 4096 × 1024 × 1024 = 2^32 = 4294967296 bytes.
    criteria->BiggestMinSize = 4096LL * 1024 * 1024; // 4,096 MB: beyond 32 bits
    form.OptionsToControls(*criteria);
    QCOMPARE(form.SaveSearchOptions(file), QString());
    auto other = FixtureCriteria(session.Tree.path());
    other->DuplicatesActive = false;
    other->ExcludeChangedPastHours = 99;
    // Different values go into the controls so the load below has to overwrite them.
    form.OptionsToControls(*other);
    QCOMPARE(form.LoadSearchOptions(file), QString());
    const auto loaded = form.OptionsFromControls();
    // The size read back is still 2^32, not cut to 32 bits.
    QCOMPARE(loaded->BiggestMinSize, 4294967296LL);
    QVERIFY(loaded->DuplicatesActive);
    QCOMPARE(loaded->ExcludeChangedPastHours, 0);
    QCOMPARE(form.LoadSearchOptions(session.Tree.filePath("missing.xml")),
             QString("Could not load search options from file \"%1\".\nFile not found").arg(session.Tree.filePath("missing.xml")));
    QVERIFY(form.OptionsFromControls()->DuplicatesActive); // nothing changed
}

void SearchFormTest::StartSwitchSearchesThePathsGivenAndChecksRows()
{
    QTemporaryDir tree;
    MakeTree(tree.path());
    TGlobalOptions options;
    // With no TSearchSession the options are installed here, and the block ends the form before
    // they are removed.
    SetGlobalOptions(&options);
    {
        // The arguments act as a command line: "/SEARCH:Start" starts a search of the path that
        // follows.
        TSearchForm form(options, {"/SEARCH:Start", tree.path()});
        // The criteria name the file system root, but the path from the arguments is the one
        // searched.
        form.OptionsToControls(*FixtureCriteria(QDir::rootPath()));
        QSignalSpy ended(&form, &TSearchForm::SearchEnded);
        // Showing the form sets the search off.
        form.show();
        QVERIFY(ended.wait(20000));
        QCOMPARE(form.DriveList()->CheckedPaths(), QStringList{tree.path()});
        QCOMPARE(Names(*form.Model(Biggest)), QStringList{"big.bin"});
        // Rows from a search started this way arrive checked: big.bin and both duplicate members.
        QCOMPARE(form.Model(Biggest)->CheckedCount(), 1); // rows arrive checked
        QCOMPARE(form.Model(Duplicates)->CheckedCount(), 2);
        QCOMPARE(form.CurrentPage(), Biggest);
    }
    SetGlobalOptions(nullptr);
}

void SearchFormTest::RenameNeverReplacesAFile()
{
    TSearchSession session;
    QVERIFY(session.SearchTree());
    const QTemporaryDir& tree = session.Tree;
    TSearchResultModel& model = *session.Form->Model(Biggest);
    const QModelIndex row = model.index(0, 0);
    // Onto an existing name: refused with a message, both files as they were.
    QVERIFY(!model.setData(row, "old.txt", Qt::EditRole));
    QCOMPARE(session.Messages.size(), 1);
    QCOMPARE(ReadFile(tree.filePath("big.bin")), Bytes(3072, 'b'));
    QCOMPARE(ReadFile(tree.filePath("old.txt")), Bytes(10, 'o'));
    QCOMPARE(row.data().toString(), QString("big.bin"));

    // A free name renames the file on disk and the row with it.
    QVERIFY(model.setData(row, "renamed.bin", Qt::EditRole));
    QCOMPARE(ReadFile(tree.filePath("renamed.bin")), Bytes(3072, 'b'));
    QVERIFY(!QFile::exists(tree.filePath("big.bin")));
    QCOMPARE(row.data().toString(), QString("renamed.bin"));
}

void SearchFormTest::PermanentDeleteNeedsItsOwnYes()
{
    // A same2.dat left in the trash by an earlier test is removed, so the check below sees only
    // this test's deletion.
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/same2.dat";
    QFile::remove(trashed);
    TSearchSession session;
    QVERIFY(session.SearchTree());
    const QTemporaryDir& tree = session.Tree;
    TSearchForm& form = *session.Form;
    form.ShowPage(Duplicates);
    QTreeView* list = form.List(Duplicates);
    TSearchResultModel& model = *form.Model(Duplicates);
    list->selectAll(); // the group row and both members: only files are deleted
    session.Answer = QMessageBox::No;
    // Shift+Delete deletes for good after a question; answering No keeps the files and rows.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(session.Messages.size(), 1);
    QVERIFY(QFile::exists(tree.filePath("same1.dat")));
    QCOMPARE(model.rowCount(model.index(0, 0)), 2);

    session.Answer = QMessageBox::Yes;
    // Yes deletes both members from disk without using the trash.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!QFile::exists(tree.filePath("same1.dat")));
    QVERIFY(!QFile::exists(tree.filePath("sub/same2.dat")));
    QVERIFY(!QFile::exists(trashed));
    QCOMPARE(model.rowCount(), 0); // the group went with its members
}

void SearchFormTest::ThumbnailShowsImagesOnly()
{
    QTemporaryDir tree;
    // A red picture 300 × 150, twice as wide as tall.
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(tree.filePath("wide.png")));
    // A .png name over text that is no picture.
    WriteFile(tree.filePath("text.png"), "not a picture");
    TSearchThumbnail thumbnail;
    QSignalSpy ready(&thumbnail, &TSearchThumbnail::Ready);
    thumbnail.ShowFile(tree.filePath("wide.png"));
    QVERIFY(ready.wait(5000));
    // The thumbnail is 64 pixels wide and keeps the 2:1 shape: 64 × 32.
    QCOMPARE(thumbnail.pixmap().size(), QSize(64, 32));
    thumbnail.ShowFile(tree.filePath("text.png"));
    QVERIFY(ready.wait(5000));
    // A file that does not load still signals Ready, with an empty pixmap.
    QVERIFY(thumbnail.pixmap().isNull());
    thumbnail.ShowFile(tree.filePath("wide.png")); // from the cache, at once
    // Three Ready signals without another wait: the cached picture signals at once.
    QCOMPARE(ready.count(), 3);
    QCOMPARE(thumbnail.pixmap().size(), QSize(64, 32));
}

void SearchFormTest::CheckedFilesGoWhereTheActionSays_data()
{
    // The test below runs once for each move action.
    QTest::addColumn<int>("action");
    QTest::newRow("trash") << int(TMoveAction::Trash);
    QTest::newRow("delete") << int(TMoveAction::Delete);
    QTest::newRow("folder") << int(TMoveAction::MoveToFolder);
    QTest::newRow("zip") << int(TMoveAction::MoveToZip);
}

void SearchFormTest::CheckedFilesGoWhereTheActionSays()
{
    QFETCH(int, action);
    QTemporaryDir target;
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/big.bin";
    // Any big.bin left in the trash is removed first, so the trash check sees only this run.
    QFile::remove(trashed);
    TSearchSession session;
    QVERIFY(session.SearchTree());
    const QTemporaryDir& tree = session.Tree;
    TSearchForm& form = *session.Form;
    session.Check(Biggest, "big.bin");
    // A zip file for the zip action, a folder path for the others.
    const QString destination = action == int(TMoveAction::MoveToZip) ? target.filePath("moved.zip") : target.filePath("kept");

    TMoveToDialog dialog(form.SearchSettings());
    dialog.SetAction(TMoveAction(action));
    (action == int(TMoveAction::MoveToZip) ? dialog.ArchiveField() : dialog.FolderField())->setText(destination);
    // Applies the dialog's action and target to every checked row; the report holds failures and
    // freed bytes.
    const TFileOperationReport report = form.ApplyToChecked(dialog.Action(), dialog.Target());

    QVERIFY2(report.Ok(), qPrintable(report.Failures.join('\n')));
    // 3072 bytes freed, shown as "3.0 KB" in the status.
    QCOMPARE(report.FreedBytes, 3072);
    QVERIFY(!QFile::exists(tree.filePath("big.bin")));
    QCOMPARE(form.Model(Biggest)->rowCount(), 0);
    QCOMPARE(form.StatusText(1), QString("3.0 KB of disk space have just been recovered."));
    QCOMPARE(ReadFile(tree.filePath("old.txt")), Bytes(10, 'o')); // unchecked files stay
    const QByteArray expected = Bytes(3072, 'b');
    switch (TMoveAction(action)) {
    case TMoveAction::Trash:
        QCOMPARE(ReadFile(trashed), expected);
        break;
    case TMoveAction::Delete:
        QVERIFY(!QFile::exists(trashed));
        break;
    case TMoveAction::MoveToFolder:
        // The whole source path is rebuilt under the target: target plus the file's absolute path.
        QCOMPARE(ReadFile(destination + tree.filePath("big.bin")), expected);
        break;
    case TMoveAction::MoveToZip: {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(destination).constData(), ZIP_RDONLY, &error);
        QVERIFY(archive);
        // The entry name is the file's absolute path without its leading slash.
        const QByteArray entry = tree.filePath("big.bin").mid(1).toUtf8();
        zip_file_t* file = zip_fopen(archive, entry.constData(), 0);
        QVERIFY2(file, entry.constData());
        // A 4096-byte buffer holds the 3072-byte file; only the bytes read are compared.
        QByteArray content(4096, 0);
        const zip_int64_t read = zip_fread(file, content.data(), zip_uint64_t(content.size()));
        zip_fclose(file);
        zip_close(archive);
        QCOMPARE(content.left(int(read)), expected);
        break;
    }
    }
}

void SearchFormTest::MoveDialogKeepsItsChoice()
{
    TGlobalSearchOptions settings;
    // Stored action 2 opens the dialog on moving to a folder, with only the folder field enabled
    // and its path as target.
    settings.MoveAction = 2;
    settings.MovePath = "/srv/kept";
    TMoveToDialog dialog(settings);
    QCOMPARE(dialog.Action(), TMoveAction::MoveToFolder);
    QVERIFY(dialog.FolderField()->isEnabled());
    QVERIFY(!dialog.ArchiveField()->isEnabled());
    QCOMPARE(dialog.Target(), QString("/srv/kept"));
    dialog.SetAction(TMoveAction::MoveToZip);
    dialog.ArchiveField()->setText("/srv/old.zip");
    dialog.reject(); // whatever the answer, the choice and fields are kept
    // Moving to a zip is stored as 3, with the zip path.
    QCOMPARE(settings.MoveAction, 3);
    QCOMPARE(settings.ZipPath, QString("/srv/old.zip"));
}

void SearchFormTest::SettingsSurviveARestart()
{
    QTemporaryDir tree;
    const QString kept = tree.filePath("kept");
    QDir().mkpath(kept);
    {
        TSearchSession session;
        auto criteria = FixtureCriteria(kept);
        criteria->ExcludeChangedPastHours = 7;
        // "*.ISO" comes back as written, while "CACHE", with no wildcard, comes back as "*CACHE*".
        criteria->ExcludePatternList.SetPatternArray({"*.ISO", "CACHE"});
        session.Form->OptionsToControls(*criteria);
        // The added path is then removed for good, which stores it in DriveListExcludes.
        session.Form->DriveList()->AddPath(tree.filePath("dropped"), false);
        session.Form->DriveList()->setCurrentRow(session.Form->DriveList()->count() - 1);
        session.Form->DriveList()->item(session.Form->DriveList()->count() - 1)->setSelected(true);
        session.Form->DriveList()->RemoveSelectedPermanently();
        session.Form->Pages()->setTabVisible(0, true);
        // Showing and closing the form saves its settings; the second session reads them back.
        session.Form->show();
        session.Form->close();
    }
    TSearchSession again;
    again.Form->show();
    const auto options = again.Form->OptionsFromControls();
    QCOMPARE(options->ExcludeChangedPastHours, 7);
    QCOMPARE(options->ExcludePatternList.Patterns(), (QStringList{"*.ISO", "*CACHE*"}));
    // The minimum size from FixtureCriteria was kept too.
    QCOMPARE(options->BiggestMinSize, 2048);
    QVERIFY(options->DuplicatesActive);
    QVERIFY(!options->InternetActive);
    // Only the kept scan path remains; the removed one is among the excludes.
    QCOMPARE(options->ScanPaths, QStringList{kept});
    QCOMPARE(again.Form->SearchSettings().DriveListExcludes, QStringList{tree.filePath("dropped")});
    again.Form->close();
}

void SearchFormTest::MainWindowOpensTheSearch()
{
    TGlobalOptions options;
    // A main window on its own options.
    TWindowSession session(options);
    QAction* open = nullptr;
    // The menu action is found by its text, where "&" marks the shortcut letter.
    for (QAction* action : session.Form->findChildren<QAction*>())
        if (action->text() == "File &Search...")
            open = action;
    QVERIFY(open);
    open->trigger();
    // The search window is a child of the main window yet a window of its own.
    auto* search = session.Form->findChild<TSearchForm*>();
    QVERIFY(search);
    QVERIFY(search->isVisible());
    QVERIFY(search->isWindow());
    search->close(); // it goes when closed
    // QTRY_VERIFY polls until the child is gone, allowing for a deletion that happens after close
    // returns.
    QTRY_VERIFY(!session.Form->findChild<TSearchForm*>());
}

int main(int argc, char** argv)
{
    // RunViewTests runs this test class.
    return RunViewTests<SearchFormTest>(argc, argv);
}

#include "SearchFormTest.moc"
