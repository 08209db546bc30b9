/*
 * Checks that a scanned tree follows changes on disk. With automatic updates on, each change in
 * the watched folder must leave the root's counters equal to those of a fresh scan of the same
 * folder. The fixture builds a small tree beside an unscanned folder, scans it, and offers helpers
 * that run the Qt event loop until the watcher and branch updates have settled or a time bound
 * passes. Other tests call Refresh and SubtractDelta on single nodes, resolve paths with
 * FindFolder, and drive the watcher past its event queue and watch limits.
 */
#include "ScanFixture.h"
#include "lib/EventLog.h"
#include "scan/ChangeWatcher.h"
#include "scan/FileAggregates.h"

#include <QElapsedTimer>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;

namespace {

// The counters a tree is judged by (compression marks aside).
struct TTotals {
    // Compression marks are left out, so two trees compare equal by their counts alone.
    int64_t Size, Allocated, Wasted, CDRom, Files, Folders;
    bool operator==(const TTotals&) const = default;
};

TTotals TotalsOf(const TSizeData& data)
{
    return {data.Size, data.Allocated, data.Wasted, data.CDRom, data.Files, data.Folders};
}

std::ostream& operator<<(std::ostream& out, const TTotals& t)
{
    return out << "size " << t.Size << ", allocated " << t.Allocated << ", wasted " << t.Wasted << ", sectors " << t.CDRom
               << ", files " << t.Files << ", folders " << t.Folders;
}

void Append(const std::string& path, size_t bytes)
{
    // Appends bytes to an existing file. ASSERT in a void helper only ends the helper, not the
    // calling test.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    const std::string data(bytes, 'g');
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);
}

} // namespace

// A scanned tree "tree" beside a folder "outside" that is not scanned:
//   tree/r (10)   tree/a/f1 (1000)   tree/a/big (300000)
//   tree/a/b/f2 (5000)   tree/c/f3 (100)   outside/x/f4 (2500)
class LiveTree : public ScanFixture {
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        // The tree is built and scanned before each test, so every test starts from the layout
        // above.
        BuildAndScan();
    }
    // Starts again from the same scanned tree.
    void Restart()
    {
        // A new TRoots replaces the old one before the folders are deleted, so no watcher from the
        // previous case sees the rebuild.
        Roots = std::make_unique<TRoots>();
        std::filesystem::remove_all(Path("tree"));
        std::filesystem::remove_all(Path("outside"));
        BuildAndScan();
    }
    void BuildAndScan()
    {
        for (const char* folder : {"tree", "tree/a", "tree/a/b", "tree/c", "outside", "outside/x"})
            MakeFolder(folder);
        MakeFile("tree/r", 10);
        MakeFile("tree/a/f1", 1000);
        MakeFile("tree/a/big", 300000);
        MakeFile("tree/a/b/f2", 5000);
        MakeFile("tree/c/f3", 100);
        MakeFile("outside/x/f4", 2500);
        // Three top files are enough to hold "big", "f2" and "f1", the three largest in the tree.
        Settings.NumberOfTopFiles = 3;
        Root = Scan(QString::fromStdString(Path("tree")));
        ASSERT_NE(Root, nullptr);
    }
    void TearDown() override
    {
        SetMessageSink({});
        ScanFixture::TearDown();
    }

    TTotals FreshScan() { return TotalsOf(ScanFixture::FreshScan(QString::fromStdString(Path("tree")))); }

    // Runs the event loop until the watched tree holds what a fresh scan
    // finds (or a generous bound passes) and returns the tree's totals.
    TTotals SettledTotals(const TTotals& wanted)
    {
        QElapsedTimer timer;
        timer.start();
        // Ends early only when no scan runs, the watcher has nothing pending and the totals match.
        // Otherwise it returns the totals at the time bound, so the caller's comparison shows the
        // difference.
        while (timer.elapsed() < 8000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!Root->IsScanning() && !Roots->Watcher().HasPendingChanges() && TotalsOf(Root->RootFolder->SizeData()) == wanted)
                break;
        }
        return TotalsOf(Root->RootFolder->SizeData());
    }

    // Waits until no branch update of the root is running.
    void WaitForBranchUpdates()
    {
        QElapsedTimer timer;
        timer.start();
        // Branch updates finish through the event loop, so it must run while they are pending.
        while ((Root->IsScanning() || Root->HasBranchUpdates()) && timer.elapsed() < 8000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    TFolderData* Node(const std::string& relative) { return Root->FindFolder(Path(relative)); }

    TRoot* Root = nullptr;
};

TEST_F(LiveTree, EveryChangeOnDiskLeavesTheTotalsOfAFreshScan)
{
    const std::string outside = Path("outside");
    const std::string tree = Path("tree");
    const struct {
        const char* What;
        std::function<void()> Change;
    } cases[] = {
        {"create", [&] { MakeFile("tree/c/new", 7000); }},
        {"grow", [&] { Append(tree + "/a/f1", 90000); }},
        {"truncate", [&] { ASSERT_EQ(::truncate((tree + "/a/b/f2").c_str(), 10), 0); }},
        {"delete", [&] { ASSERT_EQ(::unlink((tree + "/c/f3").c_str()), 0); }},
        {"rename file within a folder", [&] { ASSERT_EQ(::rename((tree + "/a/f1").c_str(), (tree + "/a/g1").c_str()), 0); }},
        {"rename file across folders", [&] { ASSERT_EQ(::rename((tree + "/a/f1").c_str(), (tree + "/c/f1").c_str()), 0); }},
        {"rename folder within its parent", [&] { ASSERT_EQ(::rename((tree + "/a/b").c_str(), (tree + "/a/bb").c_str()), 0); }},
        {"rename folder onto an empty one", [&] {
             MakeFolder("tree/a/empty");
             ASSERT_EQ(::rename((tree + "/a/b").c_str(), (tree + "/a/empty").c_str()), 0);
         }},
        {"move folder to another parent", [&] { ASSERT_EQ(::rename((tree + "/a/b").c_str(), (tree + "/c/b").c_str()), 0); }},
        {"move folder into the tree", [&] { ASSERT_EQ(::rename((outside + "/x").c_str(), (tree + "/c/x").c_str()), 0); }},
        {"move folder out of the tree", [&] { ASSERT_EQ(::rename((tree + "/a/b").c_str(), (outside + "/b").c_str()), 0); }},
        {"delete a whole branch", [&] { std::filesystem::remove_all(tree + "/a"); }},
        {"new branch with files", [&] {
             std::filesystem::create_directories(tree + "/n/m/o");
             MakeFile("tree/n/m/o/deep", 4321);
             MakeFile("tree/n/top", 12);
         }},
        {"symbolic link made", [&] { ASSERT_EQ(::symlink("../a", (tree + "/c/link").c_str()), 0); }},
        {"folder replaced by a symbolic link", [&] {
             std::filesystem::remove_all(tree + "/a/b");
             ASSERT_EQ(::symlink("../c", (tree + "/a/b").c_str()), 0);
         }},
    };
    // Each case restarts from the same tree, so changes never accumulate. The wanted totals come
    // from a fresh scan taken after the change.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        Restart();
        Root->SetAutomaticUpdates(true);
        ASSERT_TRUE(Root->AutomaticUpdates);
        test.Change();
        const TTotals wanted = FreshScan();
        EXPECT_EQ(SettledTotals(wanted), wanted);
    }
}

TEST_F(LiveTree, BurstsOfChangesSettleOnTheDisksTotals)
{
    Root->SetAutomaticUpdates(true);
    // 200 files are created, 50 more go into new nested folders, then half of the first 200 are
    // removed. All of this happens before the event loop runs.
    for (int i = 0; i < 200; ++i)
        MakeFile("tree/c/burst" + std::to_string(i), 100 + i);
    std::filesystem::create_directories(Path("tree/c/d/e"));
    for (int i = 0; i < 50; ++i)
        MakeFile("tree/c/d/e/inner" + std::to_string(i), 3000);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(::unlink(Path("tree/c/burst" + std::to_string(i)).c_str()), 0);
    const TTotals wanted = FreshScan();
    EXPECT_EQ(SettledTotals(wanted), wanted);
}

// When the system's queue of events overflows, changes are lost: the root is
// listed again. The queue's length is the system's, fixed as a watcher
// starts; it is made short only for that moment.
TEST_F(LiveTree, LostEventsListTheRootAgain)
{
    const char* knob = "/proc/sys/fs/inotify/max_queued_events";
    std::string saved;
    // The current queue length is read first so it can be written back once the watcher has
    // started.
    std::ifstream(knob) >> saved;
    // A new TRoots gives a new watcher, which starts with the shortened queue when updates are
    // switched on below.
    Roots = std::make_unique<TRoots>();
    Root = Scan(QString::fromStdString(Path("tree")));
    ASSERT_NE(Root, nullptr);
    {
        std::ofstream shorter(knob);
        if (!(shorter << 16 << std::flush))
            GTEST_SKIP() << "the length of the event queue can only be set by root";
    }
    Root->SetAutomaticUpdates(true);
    // The system value is restored at once; the watcher already started keeps the short queue of
    // 16.
    std::ofstream(knob) << saved << std::flush;
    int scans = 0;
    // Connected after updates are on, so only scans started by the overflow are counted.
    QObject::connect(Roots.get(), &TRoots::ScanStarted, [&] { ++scans; });
    // 100 creations overflow a queue of 16 events.
    for (int i = 0; i < 100; ++i)
        MakeFile("tree/c/o" + std::to_string(i), 10 + i);
    const TTotals wanted = FreshScan();
    EXPECT_EQ(SettledTotals(wanted), wanted);
    EXPECT_EQ(scans, 1) << "the overflow lists the root once";
}

TEST_F(LiveTree, FolderRenamedInPlaceKeepsItsNode)
{
    Root->SetAutomaticUpdates(true);
    TFolderData* b = Node("tree/a/b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(::rename(Path("tree/a/b").c_str(), Path("tree/a/renamed").c_str()), 0);
    const TTotals wanted = FreshScan();
    EXPECT_EQ(SettledTotals(wanted), wanted);
    // The node found under the new name is the same object, renamed, not a newly made one.
    EXPECT_EQ(Node("tree/a/renamed"), b);
    EXPECT_EQ(b->Name, "renamed");
    EXPECT_EQ(Node("tree/a/b"), nullptr);
}

TEST_F(LiveTree, DeletedLargestFileLeavesTheTopFiles)
{
    Root->SetAutomaticUpdates(true);
    auto names = [&] {
        std::vector<std::string> found;
        for (const TCustomFileData& file : Root->GetTopFiles().Files())
            found.push_back(file.Name);
        return found;
    };
    // Top three by size: big (300000), f2 (5000), f1 (1000).
    ASSERT_EQ(names(), (std::vector<std::string>{"big", "f2", "f1"}));
    ASSERT_EQ(::unlink(Path("tree/a/big").c_str()), 0);
    const TTotals wanted = FreshScan();
    EXPECT_EQ(SettledTotals(wanted), wanted);
    // Only two files remain: the deleted one is dropped and f3 (100) does not move up into the
    // freed place.
    EXPECT_EQ(names(), (std::vector<std::string>{"f2", "f1"}));
    // A whole branch with the largest files goes the same way; the files of
    // the root folder, counted again, join.
    std::filesystem::remove_all(Path("tree/a"));
    const TTotals after = FreshScan();
    EXPECT_EQ(SettledTotals(after), after);
    // f1 and f2 go with tree/a. The root folder's files are counted again, so "r" (10) joins,
    // while f3 in tree/c does not.
    EXPECT_EQ(names(), (std::vector<std::string>{"r"}));
}

TEST_F(LiveTree, BranchUpdateRaisesEveryAncestorByTheGrowthAndNoSibling)
{
    TFolderData* a = Node("tree/a");
    TFolderData* b = Node("tree/a/b");
    TFolderData* c = Node("tree/c");
    ASSERT_TRUE(a && b && c);
    const int64_t rootBefore = Root->RootFolder->SizeData().Size;
    const int64_t aBefore = a->SizeData().Size;
    const TTotals cBefore = TotalsOf(c->SizeData());
    Append(Path("tree/a/b/f2"), 7000);
    MakeFolder("tree/a/b/sub");
    MakeFile("tree/a/b/sub/s", 123);
    // Refresh(true) starts a branch update of b. The growth is 7000 appended bytes plus the new
    // 123-byte file, 7123 in all.
    EXPECT_TRUE(b->Refresh(true));
    WaitForBranchUpdates();
    EXPECT_EQ(b->SizeData().Size, 5000 + 7000 + 123);
    EXPECT_EQ(a->SizeData().Size, aBefore + 7123);
    EXPECT_EQ(Root->RootFolder->SizeData().Size, rootBefore + 7123);
    // Sibling c is untouched, so all its counters stay as they were.
    EXPECT_EQ(TotalsOf(c->SizeData()), cBefore);
    EXPECT_EQ(TotalsOf(Root->RootFolder->SizeData()), FreshScan());
    EXPECT_NE(Node("tree/a/b/sub"), nullptr);
    // At once again: the branch changed a moment ago, the request is ignored.
    MakeFile("tree/a/b/sub/t", 50);
    // The call still returns true, but no branch update is queued.
    EXPECT_TRUE(b->Refresh(true));
    EXPECT_FALSE(Root->HasBranchUpdates());
}

TEST_F(LiveTree, RefreshOfOneFolderMovesItsAncestorsByTheFilesDifference)
{
    TFolderData* a = Node("tree/a");
    const int64_t rootSize = Root->RootFolder->SizeData().Size;
    const int64_t rootFiles = Root->RootFolder->SizeData().Files;
    MakeFile("tree/a/added", 4444);
    ASSERT_EQ(::unlink(Path("tree/a/f1").c_str()), 0);
    // Refresh(false) counts only a's own files again: f1 (1000) leaves and "added" (4444) arrives.
    // The root grows by 3444 while its file count stays the same.
    EXPECT_TRUE(a->Refresh(false));
    EXPECT_EQ(a->FilesSizeData().Size, 300000 + 4444);
    EXPECT_EQ(Root->RootFolder->SizeData().Size, rootSize + 4444 - 1000);
    EXPECT_EQ(Root->RootFolder->SizeData().Files, rootFiles);
    EXPECT_EQ(TotalsOf(Root->RootFolder->SizeData()), FreshScan());
    // The folder's own statistics are those of its files now.
    const TFileAggregates* own = a->OwnAggregates();
    ASSERT_NE(own, nullptr);
    // Neither "big" nor "added" has an extension, so both land under "." for 304444 bytes.
    EXPECT_EQ(own->Extensions.Lookup(QStringLiteral(".")).Size, 300000 + 4444);
}

TEST_F(LiveTree, TotalsThatGoNegativeAreListedAgain)
{
    TFolderData* b = Node("tree/a/b");
    TSizeData lost;
    lost.Size = 5000;
    // b now shows 0 bytes, so subtracting f2's 5000 on refresh drives it negative and forces a
    // listing of the branch.
    b->SubtractDelta(lost, false); // the tree has lost track of f2's bytes
    ASSERT_EQ(::unlink(Path("tree/a/b/f2").c_str()), 0);
    EXPECT_TRUE(b->Refresh(false));
    WaitForBranchUpdates();
    // After the listing b is empty on disk and shows exactly 0.
    EXPECT_EQ(b->SizeData().Size, 0);
    EXPECT_EQ(TotalsOf(Root->RootFolder->SizeData()), FreshScan());
}

TEST_F(LiveTree, VanishedFoldersLeaveTheTreeAndAVanishedRootOnlyStopsUpdates)
{
    TFolderData* b = Node("tree/a/b");
    std::filesystem::remove_all(Path("tree/a/b"));
    // Refreshing a folder that is gone removes its node from the tree and its counts from the
    // ancestors.
    EXPECT_TRUE(b->Refresh(false));
    EXPECT_EQ(Node("tree/a/b"), nullptr);
    EXPECT_EQ(TotalsOf(Root->RootFolder->SizeData()), FreshScan());

    // The watcher hears of the root folder's end.
    Root->SetAutomaticUpdates(true);
    std::filesystem::remove_all(Path("tree"));
    QElapsedTimer timer;
    timer.start();
    // Removing the root's folder must switch updates off. The root itself stays among the items
    // with no watches left.
    while (Root->AutomaticUpdates && timer.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(Root->AutomaticUpdates);
    ASSERT_EQ(Roots->Items().size(), 1u);
    EXPECT_EQ(Roots->Watcher().WatchCount(), 0);
}

TEST_F(LiveTree, FindFolderFollowsTheBytesOfThePath)
{
    // The name is not valid UTF-8, so lookups must match it byte for byte.
    const std::string odd = "caf\xe9"; // not UTF-8
    MakeFolder("tree/c/" + odd);
    TFolderData* c = Node("tree/c");
    const std::string top = Path("tree");
    const struct {
        std::string Path;
        bool Create, FilesItem;
        const TFolderData* Wanted;
    } cases[] = {
        {top, false, false, Root->RootFolder.get()},
        {top + "/", false, false, Root->RootFolder.get()},
        {top + "/a/b", false, false, Node("tree/a/b")},
        {top + "/a/b/", false, false, Node("tree/a/b")},
        {top + "//a/./b", false, false, Node("tree/a/b")},
        {top + "/A", false, false, nullptr},        // names differ in case
        {top + "/a/../c", false, false, nullptr},
        {Path("outside/x"), false, false, nullptr}, // not below the root
        {top + "/a/f1", true, false, nullptr},      // a file is no folder
        {top + "/c/missing", true, false, nullptr}, // nothing on disk
        {top + "/a", false, true, Node("tree/a")->FindFilesItem()},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Root->FindFolder(test.Path, test.Create, test.FilesItem), test.Wanted) << test.Path;

    EXPECT_EQ(Root->FindFolder(top + "/c/" + odd), nullptr);
    // With Create set, a folder that exists on disk but not yet in the tree gets a node under c,
    // named by the raw bytes. The node is not scanning.
    TFolderData* made = Root->FindFolder(top + "/c/" + odd, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent, c);
    EXPECT_EQ(made->Name, odd);
    EXPECT_FALSE(made->IsScanning());
    EXPECT_EQ(Roots->FindFolder(top + "/c/" + odd), made);
    EXPECT_EQ(Roots->FindFolder(QString::fromStdString(top + "/a")), Node("tree/a"));
}

TEST_F(LiveTree, RunningOutOfWatchesIsReportedOnceAndEndsTheUpdates)
{
    std::vector<QString> messages;
    SetMessageSink([&](EEventType, const QString& text) { messages.push_back(text); });
    // A limit of 2 is below the four folders of the tree, so watching the root fails.
    Roots->Watcher().SetWatchLimit(2);
    Root->SetAutomaticUpdates(true);
    // Failing to watch switches updates off and drops the watches already made, reporting one
    // message that names the root.
    EXPECT_FALSE(Root->AutomaticUpdates);
    EXPECT_EQ(Roots->Watcher().WatchCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains(QString::fromStdString(Path("tree")))) << messages.front().toStdString();
    // Changes are no longer followed, and nothing breaks.
    const TTotals before = TotalsOf(Root->RootFolder->SizeData());
    MakeFile("tree/c/later", 999);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // With no watches left, the new file changes nothing, and no further message appears.
    EXPECT_EQ(TotalsOf(Root->RootFolder->SizeData()), before);
    EXPECT_EQ(messages.size(), 1u);
}
