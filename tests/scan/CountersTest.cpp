/*
 * Checks how a single directory entry becomes size counters, and how include, exclude,
 * archive-bit, creation-time and hard-link rules change that. It also checks how counters turn
 * into texts, values, orderings, display names, emphasis and hints. Most tests use the Counters
 * fixture, which fixes a 4096-byte cluster, an include pattern of "*" and an English default
 * locale for its lifetime, so expected numbers and separators do not depend on the machine.
 * CountFile fills a TSizeData and reports whether the entry counted. Later tests build TFolderData
 * nodes by hand to check ordering, captions and how deltas move through ancestors.
 */
#include "ScanFixture.h"
#include "scan/NodeTexts.h"
#include "scan/CountFile.h"
#include "scan/SizeData.h"
#include "lib/platform/DirectoryLister.h"

#include <QLocale>

using namespace kelvane;
using namespace kelvane::viewtypes;

namespace {

// Sets the default locale for one scope and puts the earlier one back,
// also when an assertion ends the test early.
class TDefaultLocale {
public:
    // FEarlier is a member, so it is built from the current default locale before this body
    // replaces it; that copy is what the destructor puts back.
    explicit TDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TDefaultLocale() { QLocale::setDefault(FEarlier); }
    TDefaultLocale(const TDefaultLocale&) = delete;
    TDefaultLocale& operator=(const TDefaultLocale&) = delete;

private:
    QLocale FEarlier;
};

class Counters : public ScanFixture {
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        Root = Roots->FindOrAdd(Dir.path());
        // A fixed cluster of 4096 bytes, with no user-defined size, makes the allocated and wasted
        // values below independent of the disk.
        Root->BytesPerCluster = 4096;
        Root->UserDefinedClusterSize = 0;
        Root->IncludePatterns.SetPatternArray({"*"});
    }
    TDefaultLocale FLocale{QLocale(QLocale::English, QLocale::UnitedStates)};

    // allocated defaults to the size, as for a file with no holes or compression. The link count
    // and creation time are fixed so that only the filters under test change the outcome.
    static TFindRecord File(std::string_view name, int64_t size, uint32_t attributes = faArchive, int64_t allocated = -1)
    {
        TFindRecord r;
        r.Name = name;
        r.Size = size;
        r.Attributes = attributes;
        r.AllocatedSize = allocated < 0 ? size : allocated;
        r.LinkCount = 1;
        r.CreationTime = FileTimeFromUnix(1700000000, 0);
        return r;
    }

    TRoot* Root = nullptr;
};

// Fields run Size, Allocated, Wasted, sectors, Files, Folders, compression mark. Sectors are size
// over 2048 rounded up: 4097 bytes take 3. Allocated is the record's allocated size rounded up to
// clusters, and Wasted is that rounding minus the record's allocated size: 8192 − 4097 = 4095. For
// the compressed entry, 5000 rounds to 8192 and wastes 3192. For the sparse entry, 8192 wastes
// nothing, while its sectors still follow the 1000000-byte size, 489.
TEST_F(Counters, OneEntryBecomesCounters)
{
    struct {
        const char* What;
        TFindRecord Entry;
        bool Counted;
        TSizeData Expected;
    } cases[] = {
        {"zero bytes", File("a", 0), true, {0, 0, 0, 0, 1, 0, cfUncompressed}},
        {"one cluster", File("a", 4096), true, {4096, 4096, 0, 2, 1, 0, cfUncompressed}},
        {"a byte more", File("a", 4097), true, {4097, 8192, 4095, 3, 1, 0, cfUncompressed}},
        {"4 GiB", File("a", 4294967296LL), true, {4294967296LL, 4294967296LL, 0, 2097152, 1, 0, cfUncompressed}},
        {"sparse: its blocks", File("a", 1000000, faArchive | faSparse, 8192), true, {1000000, 8192, 0, 489, 1, 0, cfCompressed}},
        {"compressed", File("a", 10000, faArchive | faCompressed, 5000), true, {10000, 8192, 3192, 5, 1, 0, cfCompressed}},
        {"hidden and system count alike", File(".a", 10, faArchive | faHidden | faSystem), true, {10, 4096, 4086, 1, 1, 0, cfUncompressed}},
        {"a folder never counts", File("d", 0, faDirectory), false, {}},
    };
    for (const auto& c : cases) {
        TSizeData got;
        EXPECT_EQ(CountFile(*Root, c.Entry, got, true), c.Counted) << c.What;
        if (c.Counted) {
            EXPECT_TRUE(got == c.Expected) << c.What << ": " << got.Size << " " << got.Allocated << " " << got.Wasted << " "
                                           << got.CDRom << " " << got.Compression;
        }
    }
}

TEST_F(Counters, FiltersAndLinks)
{
    // got is reused across calls, so only the return values and root counters are checked after
    // the first block.
    TSizeData got;
    Root->Settings.RegardHardLinks = true;
    TFindRecord linked = File("l", 3000);
    linked.LinkCount = 3;
    // With hard links regarded, values are divided by the link count of 3: 3000 → 1000, 4096 →
    // 1365, and a waste of 4096 − 3000 = 1096 → 365. Sectors, 2 for 3000 bytes, stay whole.
    ASSERT_TRUE(CountFile(*Root, linked, got, true));
    EXPECT_EQ(got.Size, 1000);
    EXPECT_EQ(got.Allocated, 4096 / 3);
    EXPECT_EQ(got.Wasted, 1096 / 3);
    EXPECT_EQ(got.CDRom, 2) << "sectors are not divided";
    EXPECT_EQ(got.Files, 1);

    Root->IncludePatterns.SetPatternArray({});
    const int seen = Root->FilesSeen;
    EXPECT_FALSE(CountFile(*Root, File("x", 1), got, true));
    EXPECT_EQ(Root->FilesSeen, seen + 1) << "an empty include list counts nothing but every file is seen";

    Root->IncludePatterns.SetPatternArray({"*.iso"});
    // Patterns match regardless of case, so "*.iso" takes "disk.ISO".
    EXPECT_TRUE(CountFile(*Root, File("disk.ISO", 1), got, true));
    EXPECT_FALSE(CountFile(*Root, File("disk.img", 1), got, true));

    Root->IncludePatterns.SetPatternArray({"*"});
    Root->ExcludePatterns.SetPatternArray({"*.bak"});
    EXPECT_FALSE(CountFile(*Root, File("old.bak", 1), got, true));
    // The exclude list rejects "old.bak" and counts it in ExcludedObjects.
    EXPECT_EQ(Root->ExcludedObjects, 1);

    Root->ArchiveBitFilesOnly = true;
    // Attribute 0 has no archive bit, so the file is skipped while the archive-bit filter is on.
    EXPECT_FALSE(CountFile(*Root, File("plain", 1, 0), got, true));
    EXPECT_TRUE(CountFile(*Root, File("plain", 1, faArchive), got, true));
    Root->ArchiveBitFilesOnly = false;

    Root->CreatedPastDaysOnly = 3;
    // The record's creation time is 1700000000. A threshold one hour later rejects it and one hour
    // earlier accepts it, so the threshold acts as the cut-off.
    Root->CreationThreshold = FileTimeFromUnix(1700000000 + 3600, 0);
    EXPECT_FALSE(CountFile(*Root, File("old", 1), got, true));
    Root->CreationThreshold = FileTimeFromUnix(1700000000 - 3600, 0);
    EXPECT_TRUE(CountFile(*Root, File("new", 1), got, true));
}

TEST(SizeDataTexts, ValuesAndTexts)
{
    const TDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // 1536 KiB is 1.5 MiB. The 768 sectors of 2048 bytes give the same 1572864 bytes, so the CD
    // size reads alike.
    TSizeData d{1536 * 1024, 2 * 1024 * 1024, 512, 768, 12345, 7, cfUncompressed};
    EXPECT_EQ(d.GetText(vt_size, Mega, 1, false), "1.5 MB");
    EXPECT_EQ(d.GetText(vt_size, Kilo, 1, false), "1,536.0 KB");
    // With the raw flag set, the value is printed as a plain number without grouping or unit.
    EXPECT_EQ(d.GetText(vt_size, Byte, 1, true), "1572864");
    EXPECT_EQ(d.GetText(vt_size, Mixed, 1, false), "1.5 MB");
    EXPECT_EQ(d.GetText(vt_CDSize, Kilo, 1, false), "1,536.0 KB");
    EXPECT_EQ(d.GetText(vt_files, Mega, 1, false), "12,345 ");
    EXPECT_EQ(d.GetText(vt_Folders, Mega, 1, false), "7 ");
    // 1572864 of a parent's 3145728 is 50 %. The raw form below drops the " %".
    EXPECT_EQ(d.GetText(vt_percent, None, 1, false, 3 * 1024 * 1024), "50.0 %");
    EXPECT_EQ(d.GetText(vt_percent, None, 1, true, 3 * 1024 * 1024), "50.0");
    EXPECT_EQ(d.GetText(vt_percent, None, 1, false, 0), "") << "a ratio above one shows nothing";
    // Allocated (2 MiB) exceeds size (1.5 MiB), so the rate is 0. For the 1000-byte entry
    // allocated at 250, it is 1 − 250/1000 = 75 %.
    EXPECT_EQ(d.GetText(vt_CompressionRate, None, 1, false), "0.0 %") << "allocated above size: no compression";
    TSizeData compressed{1000, 250, 0, 1, 1, 0, cfCompressed};
    EXPECT_EQ(compressed.GetText(vt_CompressionRate, None, 1, false), "75.0 %");
    TSizeData empty;
    EXPECT_DOUBLE_EQ(empty.GetValue(vt_percent, None, 0).first, 0.0) << "parent of size 0: 0 %";
    EXPECT_DOUBLE_EQ(empty.GetValue(vt_average_file_size, Byte).first, 0.0);

    // Mixed picks the unit that fits, so 5 GiB comes back as 5.0 with unit Giga.
    const auto [value, unit] = TSizeData{int64_t(5) * 1024 * 1024 * 1024}.GetValue(vt_size, Mixed);
    EXPECT_DOUBLE_EQ(value, 5.0);
    EXPECT_EQ(unit, Giga);
    EXPECT_EQ(KVPFormatSize(Mixed, 2, 3.0 * 1024 * 1024 * 1024 * 1024), "3.00 TB");
    EXPECT_EQ(FormatSizeAndUnit(200LL * 1024 * 1024 * 1024, Mixed), "200 GB");
    EXPECT_EQ(FormatSizeAndUnit(5 * 1024 * 1024, Mixed), "5 MB");
    // A size needs a unit: None throws for both formatters, and sizes cannot be compared by owner.
    EXPECT_THROW(KVPFormatSize(None, 1, 1), EKelvaneError);
    EXPECT_THROW(FormatSizeAndUnit(1, None), EKelvaneError);
    EXPECT_THROW((void)d.Compare(d, vt_Owner), EKelvaneError);

    {
        // Inside this scope the German locale swaps the separators; the English one returns when
        // the guard ends.
        const TDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(d.GetText(vt_size, Kilo, 1, false), "1.536,0 KB");
    }
}

TEST(SizeDataTexts, Ordering)
{
    const TSizeData small{1000}, big{1000000};
    EXPECT_LT(small.Compare(big, vt_size), 0);
    EXPECT_GT(big.Compare(small, vt_size), 0);
    EXPECT_EQ(small.Compare(small, vt_size), 0);
    // Equal zero sizes with 1 and 2 files must still order, so counts are compared as they are.
    EXPECT_LT((TSizeData{0, 0, 0, 0, 1}).Compare(TSizeData{0, 0, 0, 0, 2}, vt_files), 0) << "counts are not scaled away";
}

TEST_F(Counters, NodeOrderCaptionsAndBold)
{
    TFolderData* rootFolder = Root->RootFolder.get();
    // The bool marks a files item: "zeta" is a normal folder, and the unnamed second node stands
    // for its parent's own files.
    auto* folder = new TFolderData(rootFolder, false, "zeta", Root);
    auto* files = new TFolderData(rootFolder, true, "", Root);
    rootFolder->AppendChild(folder);
    rootFolder->AppendChild(files);
    auto fileItem = TFolderData::FromFindRecord(rootFolder, File("alpha", 5), Root);
    // Folders sort before both file items and the files item under the name column, though "alpha"
    // would come first by name.
    EXPECT_LT(folder->Compare(*fileItem, vt_Name), 0) << "folders sort before files, whatever the names";
    EXPECT_LT(folder->Compare(*files, vt_Name), 0);
    EXPECT_EQ(files->GetDisplayName(), "[Files]");
    EXPECT_EQ(TNodeTexts(Format).ColumnText(*files, vt_fullpath, false, false), Dir.path() + "/*.*");
    EXPECT_EQ(fileItem->GetFullPath(), Dir.path() + "/alpha");
    EXPECT_EQ(folder->GetFullPath(), Dir.path() + "/zeta/");
    EXPECT_EQ(TNodeTexts(Format).ColumnText(*folder, vt_path_without_name, false, false), Dir.path() + "/");
    // 25 is not a column this code handles, so ColumnText throws.
    EXPECT_THROW((void)TNodeTexts(Format).ColumnText(*folder, 25, false, false), EKelvaneError);

    // Error 5 gets its own caption, and another code, 1117 here, gets the generic one.
    folder->Error = 5;
    EXPECT_EQ(folder->GetDisplayName(), "zeta [Access Denied!]");
    folder->Error = 1117;
    EXPECT_EQ(folder->GetDisplayName(), "zeta [Error!]");
    folder->Error = 0;
    folder->SetScanning(true);
    EXPECT_EQ(folder->GetDisplayName(), "zeta  <==");
    EXPECT_TRUE(folder->IsBranchBusy());
    folder->SetScanning(false);
    // Moving the last update 6000 ms into the past makes the folder no longer busy. fdSettled is
    // checked after IsBranchBusy has run.
    folder->UpdateTick = TickCount() - 6000;
    EXPECT_FALSE(folder->IsBranchBusy());
    EXPECT_TRUE(folder->Flags & TFolderData::fdSettled);

    rootFolder->SizeData().Size = 100 * 1024 * 1024;
    folder->SizeData().Size = 20 * 1024 * 1024;
    Format.BoldFactor = 15;
    // 20 MB against a parent of 100 MB is 20 %, above the 15 % factor.
    EXPECT_TRUE(TNodeTexts(Format).IsEmphasized(*folder)) << "20 MB is above 15 % of 100 MB";
    // In megabyte mode the factor is read as 25 MB, and 20 MB falls short.
    Format.BoldInMegabytes = true;
    Format.BoldFactor = 25;
    EXPECT_FALSE(TNodeTexts(Format).IsEmphasized(*folder));

    const QString hint = TNodeTexts(Format).Hint(*folder);
    EXPECT_TRUE(hint.startsWith(" Name:")) << hint.toStdString();
    EXPECT_FALSE(hint.contains("File Type")) << "folders leave file columns out";
    EXPECT_FALSE(hint.endsWith("\r\n"));
    EXPECT_TRUE(TNodeTexts(Format).Hint(*fileItem).contains("File Type"));
    EXPECT_FALSE(TNodeTexts(Format).Hint(*fileItem).contains(" Folders:"));
}

TEST_F(Counters, DeltasMoveEveryAncestor)
{
    TFolderData* rootFolder = Root->RootFolder.get();
    auto* a = new TFolderData(rootFolder, false, "a", Root);
    rootFolder->AppendChild(a);
    auto* b = new TFolderData(a, false, "b", Root);
    a->AppendChild(b);
    // b, a and the root folder start with the same 700 bytes, so every ancestor's change can be
    // read directly.
    b->FilesSizeData() = TSizeData{700, 4096, 0, 1, 1};
    b->SizeData() = b->FilesSizeData();
    a->SizeData() = b->SizeData();
    rootFolder->SizeData() = a->SizeData();
    // Replacing b's file counters with 500 moves each ancestor by −200. No total goes negative, so
    // no branch is returned for a rescan.
    EXPECT_EQ(b->ReplaceFilesCounters(TSizeData{500, 4096, 0, 1, 1}), nullptr);
    EXPECT_EQ(b->FilesSizeData().Size, 500);
    EXPECT_EQ(a->SizeData().Size, 500);
    EXPECT_EQ(rootFolder->SizeData().Size, 500);
    // Negative totals ask for a rescan of the highest such branch; every
    // ancestor has lost the delta all the same.
    EXPECT_EQ(b->SubtractDelta(TSizeData{600}, false), rootFolder);
    EXPECT_EQ(a->SizeData().Size, -100);
}

} // namespace
