#include "scan/FolderData.h"
#include "scan/TreeOrder.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kelvane;

namespace {

// A tree of folders numbered in the order they were made (in Attributes),
// the same for the same seed, with many equal sizes and names (equal when
// case is ignored), and the folder counts a scan or a report leaves. deep:
// most folders hang below the newest ones, so one branch holds most.
std::unique_ptr<TFolderData> RandomTree(unsigned seed, int folders, bool deep)
{
    std::mt19937 random(seed);
    auto root = std::make_unique<TFolderData>(nullptr, false, "/", nullptr);
    std::vector<TFolderData*> all{root.get()};
    for (int i = 1; i < folders; ++i) {
        const size_t near = all.size() - 1 - random() % std::min<size_t>(all.size(), 8);
        TFolderData* parent = all[deep && random() % 4 != 0 ? near : random() % all.size()];
        auto* folder = new TFolderData(parent, false, (random() % 2 ? "F" : "f") + std::to_string(random() % 40), nullptr);
        folder->SizeData().Size = int64_t(random() % 16) * 4096;
        folder->Attributes = uint32_t(i);
        parent->AppendChild(folder);
        all.push_back(folder);
    }
    for (auto folder = all.rbegin(); folder != all.rend(); ++folder)
        if (TFolderData* parent = (*folder)->Parent)
            parent->SizeData().Folders += (*folder)->SizeData().Folders + 1;
    return root;
}

// The order worked out here on its own: children by size, largest first,
// or by name ignoring case (the names are ASCII), equal ones in the order
// they were made; then each child's branch.
void ExpectedOrder(const TFolderData* folder, TSortType sortType, std::vector<uint32_t>& order)
{
    order.push_back(folder->Attributes);
    std::vector<const TFolderData*> children(folder->Children().begin(), folder->Children().end());
    const auto lower = [](std::string name) {
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    std::sort(children.begin(), children.end(), [&](const TFolderData* a, const TFolderData* b) {
        if (sortType == viewtypes::stSize && a->SizeData().Size != b->SizeData().Size)
            return a->SizeData().Size > b->SizeData().Size;
        if (sortType == viewtypes::stName && lower(a->Name) != lower(b->Name))
            return lower(a->Name) < lower(b->Name);
        return a->Attributes < b->Attributes;
    });
    for (const TFolderData* child : children)
        ExpectedOrder(child, sortType, order);
}

void WalkOrder(const TFolderData* folder, std::vector<uint32_t>& order)
{
    order.push_back(folder->Attributes);
    for (const TFolderData* child : folder->Children())
        WalkOrder(child, order);
}

std::vector<uint32_t> Order(const TFolderData& root)
{
    std::vector<uint32_t> order;
    WalkOrder(&root, order);
    return order;
}

} // namespace

// Large branches are sorted on several threads: the order must be the
// tree's order folder by folder, ties included.
TEST(TreeOrder, ALargeBranchSortsAsFolderByFolder)
{
    const int folders = 3 * int(ParallelSortFolders);
    for (const bool deep : {false, true}) {
        for (const TSortType sortType : {viewtypes::stSize, viewtypes::stName}) {
            const auto sorted = RandomTree(7, folders, deep);
            std::vector<uint32_t> expected;
            ExpectedOrder(sorted.get(), sortType, expected);
            ASSERT_EQ(sorted->SizeData().Folders, folders - 1);
            SortBranch(sorted.get(), sortType, viewtypes::vt_size);
            EXPECT_EQ(Order(*sorted), expected) << (deep ? "deep" : "bushy") << " tree, sort type " << sortType;
            EXPECT_NE(Order(*sorted), Order(*RandomTree(7, folders, deep))) << "the tree was not reordered";
        }
    }
}
