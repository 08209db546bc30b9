/*
 * Checks the totals a scan leaves against counts made here with lstat and statvfs, and the shape
 * of the folder tree it builds. Most tests build a small tree under the fixture's temporary
 * folder, scan it with the fixture's Scan helper, which pumps Qt events until ScanEnded, and then
 * compare counters with ExpectCounters and ExpectConsistent. Others cover hard links, sparse
 * files, exclude and include lists, rescans, links, missing and unreadable folders, wildcard
 * paths, folders deleted during a scan, and repeated scans on 1, 2 and 8 threads.
 */
#include "ScanFixture.h"
#include "lib/platform/DirectoryLister.h"
#include "scan/PostProcessInformation.h"

#include <QDir>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace kelvane;

namespace {

struct TExpected {
    TSizeData Totals;
};

// The counters computed independently: lstat of every entry, following no
// link, with the volume's block size as cluster.
TSizeData Independent(const std::string& root, bool regardHardLinks, const std::set<std::string>& excludedNames = {})
{
    struct statvfs vfs;
    ::statvfs(root.c_str(), &vfs);
    // f_bsize of the scanned volume is the cluster for every rounding below; with 4096, a
    // 4097-byte file takes 8192 allocated and wastes 4095.
    const int64_t cluster = int64_t(vfs.f_bsize);
    TSizeData total;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (excludedNames.count(name))
                continue;
            struct stat st;
            ::lstat(entry.path().c_str(), &st);
            // Each folder adds one cluster to both Allocated and Wasted and one CD sector before
            // its contents are walked.
            if (S_ISDIR(st.st_mode)) {
                total.Folders += 1;
                total.Allocated += cluster;
                total.Wasted += cluster;
                total.CDRom += 1;
                walk(entry.path().string());
                continue;
            }
            int64_t size = st.st_size;
            const int64_t blocks = int64_t(st.st_blocks) * 512;
            // st_blocks is in 512-byte units; a regular file with fewer allocated bytes than its
            // length is sparse and stores only those blocks.
            const bool sparse = S_ISREG(st.st_mode) && blocks < size;
            const int64_t stored = sparse ? blocks : size;
            // Rounded up to whole clusters; wasted is the unused tail of the last cluster, zero
            // when the stored size is an exact multiple or zero.
            int64_t allocated = (stored + cluster - 1) / cluster * cluster;
            int64_t wasted = stored % cluster ? cluster - stored % cluster : 0;
            // CD sectors of 2048 bytes come from the full length, even for a sparse file: 4 GiB
            // gives 2097152.
            total.CDRom += int32_t((size + 2047) / 2048);
            total.Files += 1;
            // Each name of a hard-linked file carries a share: three names of a 3000-byte file
            // count 1000 each, 3000 in all.
            if (regardHardLinks && st.st_nlink > 1) {
                size /= st.st_nlink;
                allocated /= st.st_nlink;
                wasted /= st.st_nlink;
            }
            total.Size += size;
            total.Allocated += allocated;
            total.Wasted += wasted;
        }
    };
    walk(root);
    return total;
}

// Compares these six counters one at a time so a failure names the field.
void ExpectCounters(const TSizeData& got, const TSizeData& want)
{
    EXPECT_EQ(got.Size, want.Size);
    EXPECT_EQ(got.Allocated, want.Allocated);
    EXPECT_EQ(got.Wasted, want.Wasted);
    EXPECT_EQ(got.CDRom, want.CDRom);
    EXPECT_EQ(got.Files, want.Files);
    EXPECT_EQ(got.Folders, want.Folders);
}

// Every folder's totals are its own files plus its subfolders' totals.
void ExpectConsistent(const TFolderData* folder)
{
    // Starts from the folder's own files and adds every real subfolder's totals; the files item is
    // skipped because it shows the same own files and would count them twice.
    TSizeData sum = folder->FilesSizeData();
    for (const TFolderData* child : folder->Children()) {
        if (child->IsFilesItem())
            continue;
        sum.Add(child->SizeData());
        ExpectConsistent(child);
    }
    const TRoot& root = *folder->Root;
    // The test expects Allocated to exceed the summed parts by one cluster for each folder counted
    // in the folder's own files data.
    const int64_t charge = int64_t(folder->FilesSizeData().Folders) * root.BytesPerCluster;
    EXPECT_EQ(folder->SizeData().Size, sum.Size) << folder->GetFullPath().toStdString();
    EXPECT_EQ(folder->SizeData().Allocated, sum.Allocated + charge) << folder->GetFullPath().toStdString();
    EXPECT_EQ(folder->SizeData().Files, sum.Files) << folder->GetFullPath().toStdString();
    EXPECT_FALSE(folder->IsScanning());
}

// A linear search by exact name; the files item has an empty name, so Child(folder, "") finds it;
// nullptr when absent.
const TFolderData* Child(const TFolderData* folder, const std::string& name)
{
    for (const TFolderData* child : folder->Children())
        if (child->Name == name)
            return child;
    return nullptr;
}

class ScanTotals : public ScanFixture {
protected:
    // Sizes on both sides of a cluster boundary, a sparse 4 GiB file, nested and empty folders, a
    // hidden file, links to a file and a folder, and a name with a non-UTF-8 byte and a newline.
    void MakeMixedTree()
    {
        struct statvfs vfs;
        ::statvfs(Path().c_str(), &vfs);
        const int64_t cluster = int64_t(vfs.f_bsize);
        MakeFile("zero", 0);
        MakeFile("one-cluster", cluster);
        MakeFile("cluster-plus-one", cluster + 1);
        MakeFile("four-gib.img", 4294967296LL, true);
        MakeFolder("a");
        MakeFolder("a/b");
        MakeFolder("a/b/c");
        MakeFolder("empty");
        MakeFile("a/one.txt", 100);
        MakeFile("a/b/two.log", 5000);
        MakeFile("a/b/c/three.TMP", 70000);
        MakeFolder("a/b/c/deep");
        MakeFile("a/b/c/deep/.hidden", 1);
        // Relative targets resolve against the link's folder; without link following both count as
        // small files here and in Independent.
        ASSERT_EQ(::symlink("zero", Path("link-to-file").c_str()), 0);
        ASSERT_EQ(::symlink("a", Path("link-to-folder").c_str()), 0);
        const std::string odd = Path("odd\xff\nname");
        MakeFile(std::string("odd\xff\nname"), 3);
        (void)odd;
    }
};

TEST_F(ScanTotals, MatchAnIndependentComputation)
{
    MakeMixedTree();
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    ExpectCounters(root->RootFolder->SizeData(), Independent(Path(), false));
    ExpectConsistent(root->RootFolder.get());
    EXPECT_TRUE(root->ScanSucceeded());
    // Nothing is excluded, so every file seen ends up in the totals.
    EXPECT_EQ(root->FilesSeen.load(), root->RootFolder->SizeData().Files);

    const TFolderData* a = Child(root->RootFolder.get(), "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FilesSizeData().Files, 1);
    EXPECT_EQ(a->FilesSizeData().Folders, 1);
    // b, c and deep lie below a.
    EXPECT_EQ(a->SizeData().Folders, 3);
    EXPECT_EQ(a->SizeData().Files, 4);
    EXPECT_EQ(a->SizeData().Size, 100 + 5000 + 70000 + 1);
    ASSERT_NE(Child(a, ""), nullptr) << "a folder with files and subfolders has a files item";
    EXPECT_TRUE(Child(a, "")->IsFilesItem());
    EXPECT_EQ(Child(a, "")->SizeData().Size, 100) << "the files item shows its parent's own files";
    EXPECT_EQ(Child(root->RootFolder.get(), "empty")->Children().size(), 0u);
    const TFolderData* deep = Child(Child(Child(a, "b"), "c"), "deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(deep->Children().empty()) << "files only: no files item";
    // Full paths end with a slash; Level counts from the root at 0, so a, b, c and deep are 1 to
    // 4.
    EXPECT_EQ(deep->GetFullPath(), Dir.path() + "/a/b/c/deep/");
    EXPECT_EQ(deep->Level(), 4);
}

TEST_F(ScanTotals, SparseFilesCountTheirBlocks)
{
    MakeFile("four-gib.img", 4294967296LL, true);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    const TSizeData& t = root->RootFolder->SizeData();
    EXPECT_EQ(t.Size, 4294967296LL);
    EXPECT_EQ(t.CDRom, 2097152);
    // Only a few blocks are allocated, far under sixteen 4096-byte clusters, and the totals carry
    // the compressed flag.
    EXPECT_LT(t.Allocated, 4096 * 16);
    EXPECT_TRUE(t.Compression & cfCompressed);
}

TEST_F(ScanTotals, HardLinksCountTheirShare)
{
    MakeFile("x", 3000);
    // Three names for one inode.
    ASSERT_EQ(::link(Path("x").c_str(), Path("y").c_str()), 0);
    ASSERT_EQ(::link(Path("x").c_str(), Path("z").c_str()), 0);
    Settings.RegardHardLinks = true;
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->RootFolder->SizeData().Size, 3000);
    EXPECT_EQ(root->RootFolder->SizeData().Files, 3);
    ExpectCounters(root->RootFolder->SizeData(), Independent(Path(), true));
    // With the setting off each name counts in full, 9000; the rescan reuses the same root.
    Settings.RegardHardLinks = false;
    root = Scan(Dir.path());
    EXPECT_EQ(root->RootFolder->SizeData().Size, 9000);
}

TEST_F(ScanTotals, ExcludeAndIncludeLists)
{
    MakeMixedTree();
    MakeFolder("a/skipped-folder");
    MakeFile("a/skipped-folder/inside", 123);
    // "*.tmp" takes three.TMP, so case is ignored; the files under a removed folder are not
    // counted as excluded.
    Settings.ExcludePatterns.SetPatternsText("*.tmp; skipped");
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    // "skipped" is auto-wildcarded (*SKIPPED*): the folder and its branch go.
    ExpectCounters(root->RootFolder->SizeData(), Independent(Path(), false, {"skipped-folder", "three.TMP"}));
    EXPECT_EQ(Child(Child(root->RootFolder.get(), "a"), "skipped-folder"), nullptr);
    EXPECT_EQ(root->ExcludedObjects.load(), 1) << "excluded files are counted, excluded folders are not";
    ::unlink(Path("a/skipped-folder/inside").c_str());
    ::rmdir(Path("a/skipped-folder").c_str());

    Settings.ExcludePatterns.Clear();
    struct {
        QStringList Include;
        int Files;
    } cases[] = {{{"*"}, 11}, {{"*.txt", "*.log"}, 2}, {{"*.TMP"}, 1}, {{}, 0}};
    for (const auto& c : cases) {
        Settings.IncludePatterns.SetPatternArray(c.Include);
        root = Scan(Dir.path());
        EXPECT_EQ(root->RootFolder->SizeData().Files, c.Files) << c.Include.join(",").toStdString();
        EXPECT_EQ(root->FilesSeen.load(), 11) << "every file is seen, whatever the include list";
    }
}

TEST_F(ScanTotals, RescanReplacesTheTree)
{
    MakeFolder("sub");
    MakeFile("sub/f", 10);
    TRoot* first = Scan(Dir.path());
    ASSERT_NE(first, nullptr);
    MakeFile("sub/g", 20);
    // A trailing slash still names the same root.
    TRoot* second = Scan(Dir.path() + "/");
    EXPECT_EQ(first, second) << "the same path is the same root";
    EXPECT_EQ(Roots->Items().size(), 1u);
    EXPECT_EQ(second->RootFolder->SizeData().Size, 30);
    // The root has no files of its own, so only sub is listed, with no files item.
    EXPECT_EQ(second->RootFolder->Children().size(), 1u);
}

// A path given again just as its scan ends, before the end is handled:
// the outputs asked for the first time are still written.
TEST_F(ScanTotals, OutputsOfAScanEndingAsItIsGivenAgainAreKept)
{
    MakeFile("f", 10);
    TPostProcessInformation first, second;
    first.Flags = TPostProcessInformation::ppText;
    first.TextFile = QStringLiteral("first.txt");
    second.Flags = TPostProcessInformation::ppText;
    second.TextFile = QStringLiteral("second.txt");
    const auto roots = Roots->ScanPath(Dir.path(), Settings, &first);
    ASSERT_EQ(roots.size(), 1u);
    TRoot* root = roots.front();
    QElapsedTimer timer;
    timer.start();
    // Sleeping instead of processing events leaves ScanEnded queued after the worker has stopped.
    while (root->IsScanning() && timer.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no events: the end waits
    EXPECT_TRUE(Roots->IsAnyScanning()) << "a scan whose end is not handled yet still runs";
    std::vector<std::string> written;
    QObject::connect(Roots.get(), &TRoots::ScanEnded, [&](TRoot* ended) {
        // Outputs asked for again are chained through More behind the first request.
        for (const TPostProcessInformation* p = &*ended->PostProcessing; p;
             p = p->More.empty() ? nullptr : &p->More.front())
            written.push_back(p->TextFile.toStdString());
    });
    // Given again while the end is still queued: the second outputs must join the first instead of
    // replacing them.
    Roots->ScanPath(Dir.path(), Settings, &second);
    while (written.empty() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(written, (std::vector<std::string>{"first.txt", "second.txt"}));
    EXPECT_FALSE(Roots->IsAnyScanning());
}

TEST_F(ScanTotals, LinksBackIntoTheTreeAreNotListedAgain)
{
    MakeFolder("inner");
    MakeFile("inner/data", 1000);
    // An absolute link to the root and a relative link to the parent both lead back into the tree;
    // loop-a and loop-b name each other and never resolve.
    ASSERT_EQ(::symlink(Path().c_str(), Path("inner/to-root").c_str()), 0);
    ASSERT_EQ(::symlink("..", Path("inner/to-parent").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
    Settings.FollowReparsePoints = true;
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    // Links to folders become link folders that lead back into the tree and
    // are not listed; the two links that loop count with their own sizes.
    EXPECT_EQ(root->RootFolder->SizeData().Size, 1000 + 6 + 6);
    const TFolderData* inner = Child(root->RootFolder.get(), "inner");
    ASSERT_NE(inner, nullptr);
    const TFolderData* toRoot = Child(inner, "to-root");
    ASSERT_NE(toRoot, nullptr);
    EXPECT_TRUE(toRoot->IsLink());
    // A link folder counts nothing of the folder it leads to.
    EXPECT_EQ(toRoot->SizeData().Size, 0);
    // to-root and to-parent each count as a folder of inner.
    EXPECT_EQ(inner->SizeData().Folders, 2);
}

TEST_F(ScanTotals, MissingRootIsReportedAndRemoved)
{
    bool failed = false;
    QObject::connect(Roots.get(), &TRoots::RootFailed, [&] { failed = true; });
    // The path does not exist, so ScanPath returns no root, RootFailed is emitted and Items stays
    // empty.
    EXPECT_EQ(Scan(Dir.path() + "/missing"), nullptr);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(Roots->Items().empty());
}

TEST_F(ScanTotals, WildcardPathsMakeOneRootPerFolder)
{
    MakeFolder("data1");
    MakeFolder("data2");
    MakeFolder("other");
    MakeFile("data3", 5); // a file matching the pattern is not a root
    const auto roots = Roots->ScanPath(Dir.path() + "/data*", Settings);
    // Only data1 and data2; "other" does not match.
    EXPECT_EQ(roots.size(), 2u);
    QElapsedTimer t;
    t.start();
    // Waits for the scans to end so TearDown does not remove the tree or Roots under them.
    while (Roots->IsAnyScanning() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(ScanTotals, UnreadableFolderKeepsItsSiblingsAndAncestors)
{
    // The superuser is not held back by permission bits, so the folder would be listed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder; the unprivileged run of this test covers it";
    MakeFolder("open");
    MakeFile("open/f", 10);
    // Neither listed nor searched; listed but not searched (its names are
    // there, nothing about them): both keep their error and count nothing.
    for (const mode_t mode : {mode_t(0), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        MakeFolder("locked");
        MakeFile("locked/secret", 999);
        ::chmod(Path("locked").c_str(), mode);
        TRoot* root = Scan(Dir.path());
        ::chmod(Path("locked").c_str(), 0755);
        ASSERT_NE(root, nullptr);
        const TFolderData* locked = Child(root->RootFolder.get(), "locked");
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked->Error & 0xFFFF, 5);
        EXPECT_EQ(locked->SizeData().Files, 0);
        EXPECT_TRUE(locked->GetDisplayName().endsWith(" [Access Denied!]"));
        EXPECT_EQ(root->RootFolder->SizeData().Size, 10);
        // Only open/f adds size; open and locked both count as folders.
        EXPECT_EQ(root->RootFolder->SizeData().Folders, 2);
        ::unlink(Path("locked/secret").c_str());
        ::rmdir(Path("locked").c_str());
    }
}

TEST_F(ScanTotals, FoldersDeletedWhileTheScanRunsLeaveAConsistentTree)
{
    // 300 folders, each with an inner folder and a 100-byte file.
    for (int i = 0; i < 300; ++i) {
        MakeFolder("f" + std::to_string(i));
        MakeFolder("f" + std::to_string(i) + "/inner");
        MakeFile("f" + std::to_string(i) + "/inner/data", 100);
    }
    // Two scan threads, so listing overlaps the deletions.
    Roots->ThreadLimit = 2;
    bool ended = false;
    QObject::connect(Roots.get(), &TRoots::ScanEnded, [&] { ended = true; });
    const auto roots = Roots->ScanPath(Dir.path(), Settings);
    ASSERT_EQ(roots.size(), 1u);
    // Removes the even-numbered folders during the scan; how many the scan still finds depends on
    // timing, so only consistency is checked.
    std::thread remover([this] {
        for (int i = 0; i < 300; i += 2)
            std::filesystem::remove_all(Path("f" + std::to_string(i)));
    });
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Joined before any assertion so the thread cannot outlive the captured fixture.
    remover.join();
    ASSERT_TRUE(ended);
    ExpectConsistent(roots.front()->RootFolder.get());
    for (const TFolderData* child : roots.front()->RootFolder->Children())
        for (const TFolderData* inner : child->Children())
            if (inner->Error != 0) {
                EXPECT_EQ(inner->SizeData().Files, 0) << "a folder that could not be listed keeps zero counters";
            }
}

class ScanRepeats : public ScanFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ScanRepeats, TotalsAreTheSameEveryTime)
{
    // 12 top folders of 8 subfolders with 6 files each: 576 files, 12 more "top" files and 108
    // folders.
    for (int i = 0; i < 12; ++i) {
        MakeFolder("d" + std::to_string(i));
        for (int j = 0; j < 8; ++j) {
            MakeFolder("d" + std::to_string(i) + "/e" + std::to_string(j));
            for (int k = 0; k < 6; ++k)
                MakeFile("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f" + std::to_string(k), i * 100 + j * 10 + k);
        }
        // 4097 * i is zero for d0 and, with 4096-byte clusters, just past a cluster multiple for
        // the others.
        MakeFile("d" + std::to_string(i) + "/top", 4097 * i);
    }
    // Counted once; each of the 20 runs must match it exactly.
    const TSizeData expected = Independent(Path(), false);
    for (int run = 0; run < 20; ++run) {
        TRoot* root = Scan(Dir.path(), GetParam());
        ASSERT_NE(root, nullptr);
        ExpectCounters(root->RootFolder->SizeData(), expected);
        ExpectConsistent(root->RootFolder.get());
    }
}

// Runs the repeat test with thread limits 1, 2 and 8.
INSTANTIATE_TEST_SUITE_P(Threads, ScanRepeats, ::testing::Values(1, 2, 8));

} // namespace
