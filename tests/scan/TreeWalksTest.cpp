/*
 * Checks the tree walks: FindDeepestFolder on small hand-made trees and on a chain of 200000
 * nested folders, and RemoveFoldersBelow on a scanned tree, whose totals must stay the same; it
 * also checks that a folder returns the device number given to SetDevice. TreeOf builds trees from
 * slash-separated lines and PathOf names a folder by its display names, so expected results read
 * as paths.
 */
#include "ScanFixture.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/TreeWalks.h"

#include <functional>
#include <sys/sysmacros.h>
#include <memory>
#include <set>

using namespace kelvane;

namespace {

// A tree from "parent/child" lines in tree order; "[Files]" makes a files item.
std::unique_ptr<TFolderData> TreeOf(const std::vector<std::string>& lines)
{
    auto root = std::make_unique<TFolderData>(nullptr, false, "/", nullptr);
    for (const std::string& line : lines) {
        TFolderData* parent = root.get();
        size_t start = 0;
        // Each segment before the last moves to the child of that name; an unknown name leaves the
        // parent as it was, so a line's ancestors must come earlier.
        for (size_t slash = line.find('/'); slash != std::string::npos; start = slash + 1, slash = line.find('/', start)) {
            const std::string name = line.substr(start, slash - start);
            for (TFolderData* child : parent->Children())
                if (child->NameText().toStdString() == name)
                    parent = child;
        }
        const std::string name = line.substr(start);
        // The name "[Files]" passes true and makes a files item.
        parent->AppendChild(new TFolderData(parent, name == "[Files]", name, nullptr));
    }
    return root;
}

std::string PathOf(const TFolderData* folder)
{
    // The root contributes an empty string, so a folder two levels down reads "/c/d" and the root
    // itself reads "".
    return folder->Parent ? PathOf(folder->Parent) + "/" + folder->GetDisplayName().toStdString() : std::string();
}

} // namespace

TEST(TreeWalks, DeepestFolderIsTheFirstOfTheDeepest)
{
    struct TCase {
        std::vector<std::string> Tree;
        std::string Deepest;
    } cases[] = {
        {{}, ""},
        {{"[Files]"}, ""},
        {{"a", "a/b", "c", "c/d", "c/d/e"}, "/c/d/e"},
        {{"a", "a/b", "c", "c/d"}, "/a/b"},
        {{"a", "a/[Files]", "c", "c/d"}, "/c/d"},
    };
    // An empty tree and a root with only a files item both give the root, whose path is ""; equal
    // depths give the first in tree order, and a files item adds no level.
    for (const TCase& c : cases) {
        const auto root = TreeOf(c.Tree);
        EXPECT_EQ(PathOf(FindDeepestFolder(*root)), c.Deepest) << ::testing::PrintToString(c.Tree);
    }
}

TEST(TreeWalks, DeepestFolderOfANestingDeeperThanTheCallStack)
{
    auto root = std::make_unique<TFolderData>(nullptr, false, "/", nullptr);
    TFolderData* last = root.get();
    for (int level = 0; level < 200000; ++level) {
        auto* child = new TFolderData(last, false, "d", nullptr);
        last->AppendChild(child);
        last = child;
    }
    // The 200000th folder is the only one at the deepest level.
    EXPECT_EQ(FindDeepestFolder(*root), last);
    // Freed bottom-up: the folder's own destructor would recurse as deep.
    while (last != root.get()) {
        TFolderData* parent = last->Parent;
        parent->DeleteChildren();
        last = parent;
    }
}

using TreeWalksScan = ScanFixture;

TEST_F(TreeWalksScan, FoldersBelowTheSizeAreTakenOutAndTheTotalsStay)
{
    MakeFolder("big");
    // 2 << 20 is 2 MiB, so big stays above 1 MB and below 3 MB.
    MakeFile("big/data.bin", 2 << 20);
    MakeFolder("big/little");
    MakeFile("big/little/a.txt", 1000);
    MakeFolder("small");
    MakeFolder("small/inner");
    MakeFile("small/inner/b.txt", 1000);
    struct TCase {
        double MinimumMB;
        int Removed;
        std::set<std::string> Left;
    } cases[] = {
        {0, 0, {"/big", "/big/[Files]", "/big/little", "/small", "/small/inner"}},
        {1, 2, {"/big", "/big/[Files]"}}, // small/inner goes with small
        {3, 2, {}},
    };
    // Removed counts the folders taken out, not their branches: at 1 MB small and big/little, at 3
    // MB big and small.
    for (const TCase& c : cases) {
        TRoot* root = Scan(QString::fromStdString(Path()));
        ASSERT_NE(root, nullptr);
        TFolderData& top = *root->RootFolder;
        const TSizeData before = top.SizeData();
        EXPECT_EQ(RemoveFoldersBelow(*Roots, top, viewtypes::vt_size, c.MinimumMB), c.Removed) << c.MinimumMB;
        std::set<std::string> left;
        std::function<void(const TFolderData*)> walk = [&](const TFolderData* folder) {
            for (const TFolderData* child : folder->Children()) {
                left.insert(PathOf(child));
                walk(child);
            }
        };
        walk(&top);
        EXPECT_EQ(left, c.Left) << c.MinimumMB;
        // Taking folders out of the view must leave the root's totals unchanged.
        EXPECT_TRUE(top.SizeData() == before) << c.MinimumMB;
        // Cleared so the next case scans afresh.
        Roots->Clear();
    }
}

// Folders keep the kernel's 32-bit device number; the widened number that
// listings report comes back unchanged for every device the kernel can name.
TEST(FolderDevice, KeepsEveryKernelDeviceNumber)
{
    TFolderData folder(nullptr, false, "/", nullptr);
    // 4095 and 1048575 are the largest major and minor numbers the kernel's 12-bit and 20-bit
    // fields hold.
    for (const auto& [major, minor] : {std::pair<unsigned, unsigned>{0, 0}, {8, 1}, {259, 3}, {0, 1048575}, {4095, 1048575}, {254, 65536}}) {
        folder.SetDevice(makedev(major, minor));
        EXPECT_EQ(folder.Device(), makedev(major, minor)) << major << ":" << minor;
    }
}
