/*
 * Checks the per-extension, per-owner and per-age statistics and the list of largest files, first
 * on containers filled by hand and then against a scanned temporary tree. The unit tests feed
 * TExtensionSizeArray, TUserSizeArray, TFileAgeDistribution and TTopSizeFileList directly and read
 * back counts, lookups and sort orders. The scan tests build a known tree through ScanFixture and
 * count it separately with std::filesystem and statvfs. They compare that count with the
 * aggregates of the scanned root, once with a parameter of 1 and once with 8. A last test sets the
 * root's extension and user filters and reads the share a folder then shows.
 */
#include "ScanFixture.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/OwnerNames.h"
#include "scan/AggregateKeys.h"
#include "scan/FileAggregates.h"
#include "scan/KeyOrder.h"
#include "scan/TopSizeFileList.h"

#include <filesystem>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace kelvane;
using namespace kelvane::viewtypes;

namespace {

// The key is the lower-cased text from the last dot, "." when there is none or only a leading one.
// "Readme.TXT" gives ".txt", ".config.bak" gives ".bak", "a.tar.GZ" keeps only ".gz", and "v1.2"
// gives ".2". Case folding reaches past ASCII, as "x.ÄÖ" becomes ".äö".
TEST(Aggregates, ExtensionKeys)
{
    struct {
        const char* Name;
        const char* Key;
    } cases[] = {
        {"Readme.TXT", ".txt"}, {"a.txt", ".txt"},       {"Makefile", "."},      {"trailing.", "."},
        {".bashrc", "."},       {".config.bak", ".bak"}, {"a.tar.GZ", ".gz"},    {"x.ÄÖ", ".äö"},
        {"..", "."},            {"noext", "."},          {"v1.2", ".2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TExtensionSizeArray::KeyOf(c.Name), c.Key) << c.Name;
}

TEST(Aggregates, LookupsNeverInsertAndEntriesStay)
{
    TExtensionSizeArray a;
    // The second, third and fourth fields differ per call; only Size and Files are checked below.
    a.AddByFilename("x.TXT", TSizeData{100, 4096, 3996, 1, 1});
    a.AddByFilename("y.txt", TSizeData{50, 4096, 4046, 1, 1});
    a.AddByFilename("Makefile", TSizeData{7, 4096, 4089, 1, 1});
    // "x.TXT" and "y.txt" share the key ".txt", and "Makefile" goes under ".", so three files make
    // two entries.
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Lookup(".txt").Size, 150);
    // Lookup accepts the display text "(none)" for the "." key, so the 7 bytes of "Makefile" come
    // back.
    EXPECT_EQ(a.Lookup("(none)").Size, 7) << "(none) stands for files without extension";
    EXPECT_EQ(a.Lookup(".never-seen").Size, 0);
    EXPECT_EQ(a.Count(), 2) << "a display lookup inserts nothing";
    // Unlike Lookup, GetSizeData creates the missing entry, which raises the count from 2 to 3.
    EXPECT_EQ(a.GetSizeData(".new").Size, 0);
    EXPECT_EQ(a.Count(), 3) << "GetSizeData inserts an empty entry";

    TExtensionSizeArray b;
    b.AddByFilename("z.txt", TSizeData{150, 8192, 0, 2, 2});
    // b holds the same 150 bytes and 2 files as a's ".txt" entry, so subtracting it brings that
    // entry to exactly zero.
    a.SubtractAll(b);
    EXPECT_EQ(a.Lookup(".txt").Size, 0);
    EXPECT_EQ(a.Count(), 3) << "entries stay at zero";
    a.AddAll(b);
    // Adding b back restores the 2 files. The upper-case ".TXT" finds the entry because lookups
    // fold case.
    EXPECT_EQ(a.Lookup(".TXT").Files, 2);

    // The three keys sort as ".", ".new", ".txt", so the first shows as "(none)" and the last as
    // ".txt".
    const auto sorted = a.SortedEntries();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(TAssocSizeArray::DisplayKey(sorted[0].Key), "(none)");
    EXPECT_EQ(a.GetColumnText(sorted[2], vt_Name, TDisplayFormat{}, 0), ".txt");
    // Extension lists have no owner column; asking for one throws instead of returning text.
    EXPECT_THROW((void)a.GetColumnText(sorted[0], vt_Owner, TDisplayFormat{}, 0), EKelvaneError);
    EXPECT_EQ(TAssocSizeArray::GetUnitCaption(Mega, vt_size), " MB");
    EXPECT_EQ(TAssocSizeArray::GetUnitCaption(Mega, vt_files), " Files");

    TUserSizeArray users;
    // "root" and "ROOT" merge into one entry of size 3, and the empty owner is shown under
    // "(none)".
    users.AddByOwner("root", TSizeData{1});
    users.AddByOwner("ROOT", TSizeData{2});
    users.AddByOwner("", TSizeData{4});
    EXPECT_EQ(users.Count(), 2) << "owner names compare ignoring case";
    EXPECT_EQ(users.Lookup("root").Size, 3);
    EXPECT_EQ(users.Lookup("(none)").Size, 4);
}

// Lists show their keys by bytes, ignoring ASCII case, whatever order the
// keys were first met in; a snapshot of the key order gives the same, also
// for a key met after it was taken.
TEST(Aggregates, ListsSortByKeyWhateverOrderKeysWereMetIn)
{
    // Keys compare as bytes after lower-casing ASCII letters. "_x" (0x5F) therefore comes before
    // "alice" (0x61), and "\xc3\xa9mile" comes last because its first byte is above every ASCII
    // byte.
    TUserSizeArray users;
    for (const char* owner : {"Zed-k1", "bob-k1", "_x-k1", "Alice-k1", "\xc3\xa9mile-k1"})
        users.AddByOwner(QString::fromUtf8(owner), TSizeData{1});
    // The snapshot is taken before "carl-k1" exists, so the second pass checks that it still
    // places a later key correctly.
    const TKeyOrder order;
    users.AddByOwner(QStringLiteral("carl-k1"), TSizeData{1}); // unknown to the snapshot
    const std::vector<std::string> expected = {"_x-k1", "Alice-k1", "bob-k1", "carl-k1", "Zed-k1", "\xc3\xa9mile-k1"};
    for (const auto& sorted : {users.SortedByKey(), users.SortedByKey(order)}) {
        std::vector<std::string> keys;
        for (const auto& [key, entry] : sorted)
            keys.push_back(*key);
        EXPECT_EQ(keys, expected);
    }
    // After Clear the snapshot still knows the earlier spelling "Alice-k1". The test expects that
    // spelling, not "ALICE-K1", as the shown key of the merged entry.
    users.Clear();
    users.AddByOwner(QStringLiteral("bob-k1"), TSizeData{1});
    users.AddByOwner(QStringLiteral("ALICE-K1"), TSizeData{2});
    const auto ranked = users.SortedByKey(order);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(*ranked[0].first, "Alice-k1") << "the first spelling met is shown";
    EXPECT_EQ(ranked[0].second.Size, 2);
}

TEST(Aggregates, AgeClassesWithAClock)
{
    const TFileTime now = FileTimeFromUnix(1800000000, 0);
    const int64_t day = 86400;
    // Each case is an age in seconds before now and the class it must land in. One day is still
    // class 0, one and a half days is class 1, and 7 days is class 1 while 8 days is class 2. A
    // time 5 days in the future also counts as class 0.
    struct {
        int64_t AgeSeconds;
        int Class;
    } cases[] = {{0, 0}, {day, 0}, {day + day / 2, 1}, {-5 * day, 0}, {7 * day, 1}, {8 * day, 2},
                 {100 * day, 3}, {300 * day, 4}, {700 * day, 5}, {1000 * day, 6}};
    for (const auto& c : cases) {
        TFileAgeDistribution d;
        // A fresh distribution per case makes any wrong class show up as a zero in the expected
        // slot.
        d.AddFile(4096, FileTimeFromUnix(1800000000 - c.AgeSeconds, 0), now);
        EXPECT_EQ(d.Counts[size_t(c.Class)], 1) << c.AgeSeconds / double(day) << " days";
        EXPECT_EQ(d.Sizes[size_t(c.Class)], 4096);
    }
    TFileAgeDistribution unknown;
    // A file time of 0 lands in the last class, 6, whose caption is ">2 Years".
    unknown.AddFile(1, 0, now);
    EXPECT_EQ(unknown.Counts[6], 1) << "an unreadable time counts as 1000 days old";
    EXPECT_EQ(TFileAgeDistribution::ClassCaption(6), ">2 Years");
}

// Builds a find record with only name, size and attributes set; attributes default to faArchive, a
// plain file.
TFindRecord Record(std::string_view name, int64_t size, uint32_t attributes = faArchive)
{
    TFindRecord r;
    r.Name = name;
    r.Size = size;
    r.Attributes = attributes;
    return r;
}

TEST(LargestFiles, CapacityOrderAndTies)
{
    // A capacity of 0 is allowed and keeps the list empty.
    TTopSizeFileList none(0);
    none.Consider(Record("a", 10), "/x/", true);
    EXPECT_EQ(none.Count(), 0) << "a list without room ignores every file";

    // With room for one, only the largest file seen, "b" of 20 bytes, remains.
    TTopSizeFileList one(1);
    one.Consider(Record("a", 10), "/x/", true);
    one.Consider(Record("b", 20), "/x/", true);
    one.Consider(Record("c", 5), "/x/", true);
    ASSERT_EQ(one.Count(), 1);
    EXPECT_EQ(one.Files()[0].Name, "b");

    TTopSizeFileList hundred(100);
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i)
        names.push_back("f" + std::to_string(i));
    for (int i = 0; i < 150; ++i)
        hundred.Consider(Record(names[size_t((i * 37) % 150)], 1000 + (i * 37) % 150), "/data/", true);
    const auto files = hundred.Files();
    ASSERT_EQ(files.size(), 100u);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].Size, 1149 - int64_t(i));
    // "tie" has 1050 bytes, equal to the smallest kept entry "f50", so the full list keeps "f50"
    // at its end.
    hundred.Consider(Record("tie", 1050), "/data/", true);
    EXPECT_EQ(hundred.Files().back().Name, "f50") << "a file equal to the smallest of a full list stays out";

    TTopSizeFileList big(2);
    // Both sizes are above the 32-bit range, so ordering them checks that the sizes are kept as
    // 64-bit values.
    big.Consider(Record("fourgb", 4294967295LL), "/d/", true);
    big.Consider(Record("fivegb", 5368709120LL), "/d/", true);
    EXPECT_EQ(big.Files()[0].Name, "fivegb");

    // Of the three five-byte files, only the hidden one is kept. The system-attribute file and the
    // file under a Trash "files" folder are both left out.
    TTopSizeFileList skip(10);
    skip.Consider(Record(".hidden", 5, faArchive | faHidden), "/d/", true);
    skip.Consider(Record("sock", 5, faSystem), "/d/", true);
    skip.Consider(Record("trashed", 5), "/home/u/.local/share/Trash/files/", true);
    ASSERT_EQ(skip.Count(), 1) << "hidden files are listed; system files and trash are not";
}

TEST(LargestFiles, RemovePathByWholeComponents)
{
    TTopSizeFileList list(10);
    list.Consider(Record("a", 30), "/data/", true);
    list.Consider(Record("b", 20), "/data/sub/", true);
    list.Consider(Record("c", 10), "/database/", true);
    // "/data" removes entries under "/data/" and "/data/sub/" but not "/database/", whose path
    // only shares the text prefix.
    list.RemovePath("/data");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Files()[0].Path, "/database/");
}

// The key the test's own file names group under: the lower-case text from
// the last dot, "." without one or with only a leading one (ASCII names only).
std::string ExtensionOfTestName(const std::string& name)
{
    // Mirrors KeyOf for plain ASCII names so the expected map can be built without the code under
    // test. For example "f3" gives ".", "f4.tar.gz" gives ".gz", and ".bashrc" gives ".".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return ".";
    std::string key = name.substr(dot);
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The int parameter is handed to Scan as its second argument; the instantiation below names it
// Threads.
class ScanAggregates : public ScanFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ScanAggregates, SubtreeStatisticsMatchAnIndependentCount)
{
    // The empty entry makes files with no extension; ".txt" and ".TXT" group under one key, as do
    // all the no-extension names.
    const char* extensions[] = {".txt", ".TXT", ".log", "", ".tar.gz", ".jpg"};
    int n = 0;
    // 6 folders times 4 subfolders times 5 files give n = 120 files. File n has n * 37 bytes, so
    // all sizes differ, from 0 to 4403.
    for (int i = 0; i < 6; ++i) {
        MakeFolder("d" + std::to_string(i));
        for (int j = 0; j < 4; ++j) {
            MakeFolder("d" + std::to_string(i) + "/e" + std::to_string(j));
            for (int k = 0; k < 5; ++k, ++n)
                MakeFile("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f" + std::to_string(n) + extensions[n % 6], n * 37);
        }
    }
    // The tree's own file, 11 bytes, lands in the root's files item under "(none)" and raises the
    // file count to n + 1.
    MakeFile(".bashrc", 11);
    Settings.GroupUsers = true;
    Settings.NumberOfTopFiles = 10;

    struct statvfs vfs;
    ::statvfs(Path().c_str(), &vfs);
    // The volume's block size serves as the cluster that the expected allocated sizes are rounded
    // to.
    const int64_t cluster = int64_t(vfs.f_bsize);
    std::map<std::string, TSizeData> expected;
    std::vector<std::pair<int64_t, std::string>> sizes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Path())) {
        if (e.is_directory())
            continue;
        const int64_t size = int64_t(e.file_size());
        TSizeData& d = expected[ExtensionOfTestName(e.path().filename().string())];
        d.Size += size;
        // Rounds up to whole clusters: with 4096-byte clusters, 37 bytes count as 4096 and 0 bytes
        // as 0.
        d.Allocated += (size + cluster - 1) / cluster * cluster;
        d.Files += 1;
        sizes.emplace_back(size, e.path().string());
    }
    // Sorting the reversed range puts the largest (size, path) pairs first, the order the top-file
    // list must match.
    std::sort(sizes.rbegin(), sizes.rend());

    // Each of the five scans must give the same counts, with either thread count.
    for (int run = 0; run < 5; ++run) {
        TRoot* root = Scan(Dir.path(), GetParam());
        ASSERT_NE(root, nullptr);
        // SubtreeAggregates merges the statistics of the whole tree below the root folder.
        const TFileAggregates all = root->RootFolder->SubtreeAggregates();
        EXPECT_EQ(all.Extensions.Count(), int(expected.size()));
        for (const auto& [key, want] : expected) {
            const TSizeData got = all.Extensions.Lookup(QString::fromStdString(key));
            EXPECT_EQ(got.Size, want.Size) << key;
            EXPECT_EQ(got.Allocated, want.Allocated) << key;
            EXPECT_EQ(got.Files, want.Files) << key;
        }
        // Every file was made by this process, so all n + 1 belong to its user. The user is looked
        // up by name, or by number when no account name is found.
        const passwd* account = ::getpwuid(::getuid());
        const QString me = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::getuid());
        EXPECT_EQ(all.Users.Lookup(me).Files, n + 1);
        int aged = 0;
        // The age classes together must account for each counted file once.
        for (int c : all.Ages.Counts)
            aged += c;
        EXPECT_EQ(aged, n + 1) << "every counted file has an age";

        const auto top = root->GetTopFiles().Files();
        ASSERT_EQ(top.size(), 10u);
        for (size_t i = 0; i < top.size(); ++i) {
            EXPECT_EQ(top[i].Size, sizes[i].first);
            EXPECT_EQ(top[i].GetFullPath().toStdString(), sizes[i].second);
        }

        // The files item shows its folder's own files; a leaf folder its subtree.
        const TFolderData* leaf = nullptr;
        // Keeps the first child of the last top-level folder that has children; such a child holds
        // only files.
        for (const TFolderData* d : root->RootFolder->Children())
            if (!d->IsFilesItem() && !d->Children().empty())
                leaf = d->Children().front();
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->SubtreeAggregates().Extensions.Count(), 5) << leaf->GetFullPath().toStdString();
        const TFolderData* filesItem = nullptr;
        for (const TFolderData* d : root->RootFolder->Children())
            if (d->IsFilesItem())
                filesItem = d;
        ASSERT_NE(filesItem, nullptr);
        // The root's own files are just ".bashrc", so the files item holds 11 bytes under
        // "(none)".
        EXPECT_EQ(filesItem->SubtreeAggregates().Extensions.Lookup("(none)").Size, 11);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ScanAggregates, ::testing::Values(1, 8));

TEST_F(ScanAggregates, ViewFiltersShowOneShare)
{
    MakeFolder("a");
    MakeFile("a/x.iso", 5000);
    MakeFile("a/y.txt", 70);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    const TFolderData* a = root->RootFolder->Children().front();
    // The filter text is stored with a leading dot. Folder "a" then shows only the 5000 bytes of
    // x.iso, in ShownCounters and in GetValue alike.
    root->SetExtensionFilter("iso");
    EXPECT_EQ(root->ExtensionFilter, ".iso");
    EXPECT_EQ(a->ShownCounters().Size, 5000);
    EXPECT_EQ(a->GetValue(vt_size, Byte).first, 5000.0);
    // "(none)" becomes ".". Folder "a" has no file without an extension, so it shows zero.
    root->SetExtensionFilter("(none)");
    EXPECT_EQ(root->ExtensionFilter, ".");
    EXPECT_EQ(a->ShownCounters().Size, 0);
    root->SetExtensionFilter("");
    // Clearing the extension filter first leaves the user filter as the only one; the caption
    // names that user in quotes.
    root->SetUserFilter("nobody-at-all");
    EXPECT_EQ(a->ShownCounters().Size, 0) << "an owner without files shows zeros";
    EXPECT_TRUE(root->ReportCaption().contains(" - User: \"nobody-at-all\" "));
}

} // namespace
