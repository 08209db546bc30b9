#include "BtrfsVolume.h"
#include "CompressionProbe.h"
#include "ScanFixture.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/FileSystem.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <filesystem>

using namespace kelvane;

// A scanned tree on a btrfs volume:
//   t/top.txt   t/a/f.txt   t/a/b/g.txt   (1 MiB of text each)
class BranchCompression : public ScanFixture {
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        Volume = std::make_unique<BtrfsVolume>(Dir.path().toStdString());
        if (!Volume->IsMounted())
            GTEST_SKIP() << Volume->Reason();
        std::filesystem::create_directories(At("t/a/b"));
        for (const char* file : {"t/top.txt", "t/a/f.txt", "t/a/b/g.txt"})
            WriteText(At(file), CompressibleText(1 << 20));
        ::sync();
        Root = Scan(QString::fromStdString(At("t")));
        ASSERT_NE(Root, nullptr);
        ASSERT_TRUE(Root->FileBasedCompression);
    }
    void TearDown() override
    {
        Roots.reset();
        Volume.reset();
        ScanFixture::TearDown();
    }

    std::string At(const std::string& relative) const { return Volume->Path() + "/" + relative; }
    TFolderData* Node(const std::string& relative) { return Root->FindFolder(At(relative)); }

    void WaitForBranchUpdates()
    {
        QElapsedTimer timer;
        timer.start();
        while ((Root->IsScanning() || Root->HasBranchUpdates()) && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The tree's totals against a fresh scan of the same folder.
    void ExpectTotalsOfAFreshScan()
    {
        const TSizeData want = FreshScan(QString::fromStdString(At("t")));
        const TSizeData& have = Root->RootFolder->SizeData();
        EXPECT_EQ(have.Size, want.Size);
        EXPECT_EQ(have.Allocated, want.Allocated);
        EXPECT_EQ(have.Files, want.Files);
        EXPECT_EQ(have.Folders, want.Folders);
    }

    std::unique_ptr<BtrfsVolume> Volume;
    TRoot* Root = nullptr;
};

// A folder's branch is compressed down to its deepest file and counted
// again; the folder beside it and the root's own files stay as they were.
TEST_F(BranchCompression, FolderBranchIsCompressedAndCountedAgain)
{
    TFolderData* a = Node("t/a");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->ApplyCompression(false));
    WaitForBranchUpdates();
    a = Node("t/a");
    ASSERT_NE(a, nullptr);
    EXPECT_GT(EncodedExtents(At("t/a/f.txt")), 0);
    EXPECT_GT(EncodedExtents(At("t/a/b/g.txt")), 0);
    EXPECT_EQ(EncodedExtents(At("t/top.txt")), 0);
    EXPECT_TRUE(a->Attributes & faCompressed);
    EXPECT_TRUE(Node("t/a/b")->Attributes & faCompressed);
    EXPECT_TRUE(a->SizeData().Compression & cfCompressed);
    EXPECT_EQ(ContentOf(At("t/a/b/g.txt")), CompressibleText(1 << 20));
    ExpectTotalsOfAFreshScan();

    ASSERT_TRUE(Node("t/a")->ApplyCompression(true));
    WaitForBranchUpdates();
    EXPECT_FALSE(Node("t/a")->Attributes & faCompressed);
    EXPECT_FALSE(Node("t/a/b")->Attributes & faCompressed);
    EXPECT_FALSE(GetAttributes(QString::fromStdString(At("t/a/b/g.txt"))) & faCompressed);
    EXPECT_TRUE(Node("t/a")->SizeData().Compression & cfUncompressed);
    ExpectTotalsOfAFreshScan();
}

// The files item stands for its folder's own files: they are compressed,
// the subfolders are not.
TEST_F(BranchCompression, FilesItemCompressesItsFolderOwnFilesOnly)
{
    TFolderData* files = Root->RootFolder->FindFilesItem();
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(files->ApplyCompression(false));
    EXPECT_GT(EncodedExtents(At("t/top.txt")), 0);
    EXPECT_EQ(EncodedExtents(At("t/a/f.txt")), 0);
    EXPECT_TRUE(Root->RootFolder->FilesSizeData().Compression & cfCompressed);
    ExpectTotalsOfAFreshScan();
}
