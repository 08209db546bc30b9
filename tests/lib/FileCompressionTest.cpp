#include "BtrfsVolume.h"
#include "CompressionProbe.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/FileCompression.h"
#include "lib/platform/FileSystem.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/time.h>

using namespace kelvane;

namespace {

QString Q(const std::string& path)
{
    return QString::fromStdString(path);
}

void SetModified(const std::string& path, time_t seconds)
{
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

} // namespace

// Compressing has what is already stored compressed at once, without
// changing what the file says or when it was last changed. Decompressing
// clears the attribute: what is written later is stored plain.
TEST(FileCompression, BtrfsStoresExistingDataCompressedAndLaterWritesPlainAgain)
{
    QTemporaryDir dir;
    BtrfsVolume volume(dir.path().toStdString());
    if (!volume.IsMounted())
        GTEST_SKIP() << volume.Reason();
    const std::string file = volume.Path() + "/notes.txt";
    const std::string text = CompressibleText(3 << 20);
    WriteText(file, text);
    SetModified(file, 1'600'000'000);
    ::sync();
    ASSERT_EQ(EncodedExtents(file), 0);

    uint32_t attributes = 0;
    ASSERT_TRUE(SetCompressionAndAttribute(Q(file), false, attributes));
    EXPECT_GT(EncodedExtents(file), 0);
    EXPECT_TRUE(attributes & faCompressed);
    EXPECT_TRUE(GetAttributes(Q(file)) & faCompressed);
    EXPECT_EQ(ContentOf(file), text);
    EXPECT_EQ(ModificationSeconds(file), 1'600'000'000);

    ASSERT_TRUE(SetCompressionAndAttribute(Q(file), true, attributes));
    EXPECT_FALSE(attributes & faCompressed);
    EXPECT_FALSE(GetAttributes(Q(file)) & faCompressed);
    EXPECT_EQ(ContentOf(file), text);
    WriteText(file, text);
    EXPECT_EQ(EncodedExtents(file), 0);

    // A stop request leaves a big file as it was stored.
    const std::string big = volume.Path() + "/big.txt";
    WriteText(big, CompressibleText(80 << 20));
    ::sync();
    EXPECT_FALSE(SetCompressionAt(AT_FDCWD, big.c_str(), false, [] { return true; }));
    EXPECT_EQ(EncodedExtents(big), 0);
    EXPECT_FALSE(GetAttributes(Q(big)) & faCompressed);

    // A folder passes its attribute on to what is written into it later.
    const std::string folder = volume.Path() + "/folder";
    std::filesystem::create_directory(folder);
    WriteText(folder + "/inside.txt", text);
    ASSERT_TRUE(SetFolderCompression(Q(folder), false, true));
    EXPECT_GT(EncodedExtents(folder + "/inside.txt"), 0);
    WriteText(folder + "/later.txt", text);
    EXPECT_GT(EncodedExtents(folder + "/later.txt"), 0);
}

// Where single files cannot be compressed nothing changes, and a symbolic
// link is never followed to its target.
TEST(FileCompression, RefusedWhereTheVolumeCannotAndForLinks)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/plain.txt";
    WriteText(file, "some text");
    uint32_t attributes = 0;
    EXPECT_FALSE(SetCompressionAndAttribute(Q(file), false, attributes));
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(ContentOf(file), "some text");
    EXPECT_FALSE(SetFolderCompression(dir.path(), false, true));

    BtrfsVolume volume(dir.path().toStdString());
    if (!volume.IsMounted())
        GTEST_SKIP() << volume.Reason();
    const std::string target = volume.Path() + "/target.txt";
    WriteText(target, CompressibleText(1 << 20));
    ::symlink(target.c_str(), (volume.Path() + "/link").c_str());
    EXPECT_FALSE(SetCompression(Q(volume.Path() + "/link"), false));
    EXPECT_EQ(EncodedExtents(target), 0);
    EXPECT_FALSE(GetAttributes(Q(target)) & faCompressed);
}
