/*
 * Tests FolderSize, which walks a folder's tree and returns the byte total, the allocated total
 * and the Readable and Complete flags. It also tests the contents cache the walk fills and the
 * walk limits that bound it. Each test builds files in a temporary folder and calls Walk through
 * the fixture, which shares one cache and one limits object across the calls of a test. Expected
 * figures come from the file sizes. Helpers round sizes to the volume's block size and count the
 * descriptors held open, to catch folders the walk leaves open.
 */
#include "column/FolderSize.h"

#include "ColumnFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pelmark;

namespace {

// The space a file of size bytes takes on the fixture's volume.
std::int64_t OnDisk(const std::string& folder, std::int64_t size)
{
    struct statvfs fs {};
    EXPECT_EQ(::statvfs(folder.c_str(), &fs), 0);
    const auto block = std::int64_t(fs.f_bsize);
    // Rounds up to whole blocks: with 4096-byte blocks, 1000 bytes becomes (1000 + 4095) / 4096 *
    // 4096 = 4096, and 0 stays 0.
    return (size + block - 1) / block * block;
}

// Counts the entries of /proc/self/fd, including "." and ".." and the descriptor used for the
// listing, or returns 0 if it cannot be opened. Only the difference between two counts is
// meaningful.
int OpenDescriptors()
{
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dir && ::readdir(dir))
        ++count;
    if (dir)
        ::closedir(dir);
    return count;
}

class FolderSizeWalk : public ::testing::Test {
protected:
    TFolderSize Walk(const std::string& relative = {}, const std::atomic<bool>* cancel = nullptr)
    {
        // An empty relative path walks the fixture's root folder itself.
        return FolderSize(relative.empty() ? Folder.Path() : Folder.Path(relative), Cache, Limits, cancel);
    }

    TTempFolder Folder;
    // The cache and limits outlive single walks, so a later walk in the same test can reuse
    // folders an earlier one kept.
    TFolderContentsCache Cache;
    TWalkLimits Limits;
};

TEST_F(FolderSizeWalk, EveryFileBelowTheFolder)
{
    MakeFile(Folder.Path("f1"), 1000);
    MakeFolder(Folder.Path("b"));
    MakeFile(Folder.Path("b/f2"), 3000);
    MakeFolder(Folder.Path("b/c"));
    MakeFolder(Folder.Path("b/c/empty"));
    MakeFile(Folder.Path("b/c/f3"), 70000);
    const TFolderSize size = Walk();
    EXPECT_TRUE(size.Readable);
    EXPECT_TRUE(size.Complete);
    // 1000 + 3000 + 70000 = 74000; the empty folder adds nothing.
    EXPECT_EQ(size.Bytes, 74000);
    // Allocated is the sum of each file's rounded size; the folders' own blocks are not part of
    // the expected figure.
    EXPECT_EQ(size.Allocated, OnDisk(Folder.Path(), 1000) + OnDisk(Folder.Path(), 3000) + OnDisk(Folder.Path(), 70000));
    // A walk from a subfolder counts only what lies below that subfolder.
    EXPECT_EQ(Walk("b/c").Bytes, 70000);
}

TEST_F(FolderSizeWalk, EmptyFolderIsZero)
{
    const TFolderSize size = Walk();
    EXPECT_TRUE(size.Readable);
    EXPECT_TRUE(size.Complete);
    EXPECT_EQ(size.Bytes, 0);
    EXPECT_EQ(size.Allocated, 0);
}

TEST_F(FolderSizeWalk, LinksAreNeverFollowed)
{
    MakeFolder(Folder.Path("elsewhere"));
    MakeFile(Folder.Path("elsewhere/big"), 1 << 20);
    MakeFolder(Folder.Path("links"));
    MakeLink(Folder.Path("elsewhere"), Folder.Path("links/folder"));
    MakeLink(Folder.Path("elsewhere/big"), Folder.Path("links/file"));
    MakeLink("no such target", Folder.Path("links/dangling"));
    // A link to the folder itself would make a cycle if it were followed.
    MakeLink("..", Folder.Path("links/parent"));
    // None of the four links is followed, not even the one to the parent that would form a cycle.
    // The folder holds 0 bytes and the walk still completes.
    EXPECT_EQ(Walk("links").Bytes, 0);
    EXPECT_TRUE(Walk("links").Complete);
    // The 1 MiB file is counted once, through its real folder, and not again through the links.
    EXPECT_EQ(Walk().Bytes, 1 << 20);
}

TEST_F(FolderSizeWalk, HostileNamesAreCounted)
{
    // The names include a line break, bytes that are not valid UTF-8, a 255-character name, a
    // leading dash, glob characters, outer blanks and a backslash.
    const std::string names[] = {"new\nline", std::string("\xff\xfe not utf-8"), std::string(255, 'n'), "-rf", "*?[",
        " lead and trail ", "back\\slash"};
    std::int64_t expected = 0;
    std::int64_t size = 10;
    for (const std::string& name : names) {
        MakeFolder(Folder.Path(name));
        // Sizes double per name (10, 20, ..., 640), so the total is 1270, and any name lost or
        // counted twice changes it.
        MakeFile(Folder.Path(name + "/" + name), size);
        expected += size;
        size *= 2;
    }
    EXPECT_EQ(Walk().Bytes, expected);
}

TEST_F(FolderSizeWalk, SparseFileTakesItsBlocksInUse)
{
    MakeFile(Folder.Path("sparse"), 1 << 24, true);
    struct stat st {};
    ASSERT_EQ(::stat(Folder.Path("sparse").c_str(), &st), 0);
    // st_blocks counts 512-byte units. If the 16 MiB file already takes its full length on disk,
    // the test cannot show the difference and stops here.
    ASSERT_LT(st.st_blocks * 512, 1 << 24) << "the file system keeps no sparse files";
    const TFolderSize size = Walk();
    EXPECT_EQ(size.Bytes, 1 << 24);
    // Bytes keeps the logical length, while Allocated follows the blocks actually in use, rounded
    // to the volume's block size.
    EXPECT_EQ(size.Allocated, OnDisk(Folder.Path(), st.st_blocks * 512));
}

// Run once more as an ordinary user when the suite runs as root.
TEST_F(FolderSizeWalk, UnreadableFolderContributesNothing)
{
    // Root can read a folder with mode 0, so the case cannot be shown under root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    MakeFile(Folder.Path("readable"), 500);
    MakeFolder(Folder.Path("closed"));
    MakeFile(Folder.Path("closed/hidden"), 7000);
    ASSERT_EQ(::chmod(Folder.Path("closed").c_str(), 0), 0);
    const TFolderSize size = Walk();
    EXPECT_TRUE(size.Readable);
    // The closed folder's 7000 bytes are missing, yet the root stays readable; only a walk started
    // at the closed folder reports Readable false.
    EXPECT_EQ(size.Bytes, 500);
    EXPECT_FALSE(Walk("closed").Readable);
}

TEST_F(FolderSizeWalk, DeepTreeHoldsFewFoldersOpen)
{
    // Four open folders for a tree 100 levels deep forces the walk to close and reopen folders as
    // it goes down and comes back.
    Limits.MaxOpenFolders = 4;
    std::string relative;
    for (int level = 0; level < 100; ++level) {
        relative += (relative.empty() ? "" : "/") + std::string("d");
        MakeFolder(Folder.Path(relative));
        MakeFile(Folder.Path(relative + "/f"), 10);
        // A side branch at every level: the walk comes back to each folder.
        MakeFolder(Folder.Path(relative + "/side"));
        MakeFile(Folder.Path(relative + "/side/g"), 1);
    }
    const int before = OpenDescriptors();
    const TFolderSize size = Walk();
    // The same count before and after means every folder the walk opened was closed again.
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(size.Complete);
    // Each level holds f (10 bytes) and side/g (1 byte): 100 * 11 = 1100, so the open-folder limit
    // leaves nothing out.
    EXPECT_EQ(size.Bytes, 100 * 11);
}

TEST_F(FolderSizeWalk, StopsAtItsBoundWithALowerBound)
{
    for (const char* folder : {"a", "b", "c"}) {
        MakeFolder(Folder.Path(folder));
        for (int i = 0; i < 300; ++i)
            MakeFile(Folder.Path(std::string(folder) + "/" + std::to_string(i)), 1);
    }
    // 900 files plus three folders exceed 400 entries, so the walk stops part way.
    Limits.MaxEntries = 400;
    const TFolderSize bounded = Walk();
    EXPECT_TRUE(bounded.Readable);
    EXPECT_FALSE(bounded.Complete);
    EXPECT_GT(bounded.Bytes, 0);
    // The partial sum is a lower bound, strictly between nothing and the full 900.
    EXPECT_LT(bounded.Bytes, 900);
    Limits.MaxEntries = 10000;
    // With the bound far above the tree's entry count, the same tree gives the full total.
    EXPECT_EQ(Walk().Bytes, 900);
}

TEST_F(FolderSizeWalk, CancelledWalkIsIncomplete)
{
    MakeFile(Folder.Path("f"), 10);
    const std::atomic<bool> cancel{true};
    // With the flag raised before the walk, even a single file leaves the result incomplete.
    EXPECT_FALSE(Walk({}, &cancel).Complete);
}

TEST_F(FolderSizeWalk, RecentlyChangedFoldersAreNotKept)
{
    MakeFolder(Folder.Path("a"));
    Walk();
    // The folders were just made, so they count as recently changed under the default limits and
    // none is stored.
    EXPECT_EQ(Cache.Count(), 0u);
}

TEST_F(FolderSizeWalk, KeptFolderIsListedAgainOnlyWhenItChanges)
{
    // A zero RecentChange lets every folder be stored, however new it is.
    Limits.RecentChange = std::chrono::nanoseconds(0);
    MakeFolder(Folder.Path("a"));
    MakeFolder(Folder.Path("a/b"));
    MakeFile(Folder.Path("a/b/log"), 100);
    // Time stamps are coarse: an old one makes the next change certain to show.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // The stamp of a/b is set far back, so the entry added later surely gives it a different
    // stamp.
    ASSERT_EQ(::utimensat(AT_FDCWD, Folder.Path("a/b").c_str(), old, 0), 0);
    EXPECT_EQ(Walk().Bytes, 100);
    // Three folders are kept: the root, a and a/b.
    EXPECT_EQ(Cache.Count(), 3u);
    // A file growing in place leaves its folder's entries as they were: the
    // kept contents stand.
    MakeFile(Folder.Path("a/b/log"), 200);
    // Still 100, not 200: the stamp of a/b is unchanged, so its stored listing, holding the old
    // file size, is used.
    EXPECT_EQ(Walk().Bytes, 100);
    // An entry added deep below changes that folder: it is listed again.
    MakeFile(Folder.Path("a/b/new"), 5);
    // The new entry changes the stamp of a/b, so it is listed again and the walk gives 200 + 5 =
    // 205.
    EXPECT_EQ(Walk().Bytes, 205);
    // A walk started at a, using the same cache, agrees with the full walk.
    EXPECT_EQ(Walk("a").Bytes, 205);
}

TEST(FolderContentsCache, KeepsAboutItsCapacity)
{
    TFolderContentsCache cache(10);
    for (int i = 0; i < 100; ++i)
        cache.Store("/f" + std::to_string(i), std::make_shared<TFolderContents>());
    // After 100 stores into a cache of capacity 10, the count must not exceed 10.
    EXPECT_LE(cache.Count(), 10u);
    EXPECT_TRUE(cache.Find("/f99", TFolderStamp{}));
    // The newest entry is found and the first is gone.
    EXPECT_FALSE(cache.Find("/f0", TFolderStamp{}));
    TFolderStamp other;
    other.Inode = 1;
    // A lookup needs the stamp to match as well; the same path with another inode is not found.
    EXPECT_FALSE(cache.Find("/f99", other));
}

} // namespace
