/*
 * Checks the texts a result list shows for one found file or a group of equal files: size cells
 * per unit, names with raw bytes escaped, the reason a temporary file matched and the tooltip
 * built from it, and group rows open and closed. Every record is made by TFileData::FromFindRecord
 * from a directory entry that the test fills in.
 */
#include "lib/platform/DirectoryLister.h"
#include "scan/SizeData.h"
#include "search/FileData.h"

#include <gtest/gtest.h>

using namespace kelvane;
using namespace kelvane::viewtypes;

namespace {

// Makes a record in the Temporary list below "/data" from an entry whose name, size, attributes,
// allocated size and reason are the only fields set, then clears Available.
std::unique_ptr<TFileData> Found(std::string_view name, int64_t size, uint32_t attributes = 0, int64_t allocated = 0,
                                 uint8_t reason = mrNone)
{
    TFindRecord entry;
    entry.Name = name;
    entry.Size = size;
    entry.Attributes = attributes;
    entry.AllocatedSize = allocated;
    auto record = TFileData::FromFindRecord(entry, "/data", -1, TSearchList::Temporary, reason);
    record->Available = false;
    return record;
}

TEST(FileData, SizeTexts)
{
    TSearchDisplay display;
    // Worked numbers: 5,368,709,120 / 1,024 gives 5,242,880 KB, written with thousands separators;
    // 1,536 bytes are 1.5 KB, rounded to "2 KB" with no decimals; 3 × 1,048,576 bytes are exactly
    // 3 MB.
    const struct {
        int64_t Size;
        uint32_t Attributes;
        TUnitType Unit;
        int Decimals;
        const char* Text;
    } cases[] = {
        {5368709120LL, 0, Kilo, 1, "5,242,880.0 KB"},
        {1536, 0, Kilo, 0, "2 KB"},
        {3 * 1048576, 0, Mega, 2, "3.00 MB"},
        {0, faDirectory, Kilo, 1, ""}, // a folder without content shows no size
        {2048, 0, None, 1, "2.0 KB"},  // no unit is kilobytes
    };
    for (const auto& c : cases) {
        // The display is reused, so each case sets both the unit and the decimals.
        display.Format.Unit = c.Unit;
        display.Format.Decimals = c.Decimals;
        EXPECT_EQ(Found("f", c.Size, c.Attributes)->GetColumnText(vt_size, display), c.Text) << c.Size;
    }
}

// Compressed and sparse files count with what they take on the disk when
// asked; every other file with its size.
TEST(FileData, OnDiskSizes)
{
    EXPECT_EQ(Found("sparse", 1000000, faSparse, 4096)->GetSize(true), 4096);
    EXPECT_EQ(Found("sparse", 1000000, faSparse, 4096)->GetSize(false), 1000000);
    // Here the 4,096 allocated bytes exceed the size, yet without the sparse attribute the size is
    // used, so GetSize(true) does not just take the larger value.
    EXPECT_EQ(Found("plain", 1000, 0, 4096)->GetSize(true), 1000);
}

// Names keep every byte: bytes that are not UTF-8 as \xNN, a backslash
// before an "x" as \x5C.
TEST(FileData, NamesKeepTheirBytes)
{
    // The literal's bytes are "bad", 0xFF, a backslash and "xname": 0xFF turns into \xFF, and the
    // backslash, because an x follows it, turns into \x5C.
    const auto record = Found("bad\xff\\xname", 1);
    EXPECT_EQ(record->GetColumnText(vt_Name, {}), "bad\\xFF\\x5Cxname");
    EXPECT_EQ(record->GetColumnText(vt_fullpath, {}), "/data/bad\\xFF\\x5Cxname");
    EXPECT_EQ(record->GetColumnText(vt_path_without_name, {}), "/data/");
}

TEST(FileData, ReasonTextsAndTheirTooltip)
{
    // The expected texts show that patterns match regardless of case and that the text quotes the
    // pattern that matched: "*.TMP" for x.tmp, "TEMP" for a folder named temp.
    TPatterns patterns;
    patterns.AutoWildcard = false;
    patterns.SetPatternArray({"TEMP", "*.TMP"});
    const struct {
        uint8_t Reason;
        const char* Text;
    } cases[] = {
        {mrNone, ""},
        {mrNamePattern, "The name matched \"*.TMP\""},
        {mrTemporaryAttribute, "The temporary attribute was set"},
        {mrMissingAccount, "Account does not exist"},
        {mrInvalidLink, "Link with invalid target"},
        {mrRecentDocument, "Shortcut in Recent Documents folder"},
        {mrHotfixFolder, "Uninstall folder of Windows Hotfix"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchReasonToString(*Found("x.tmp", 1, 0, 0, c.Reason), patterns), c.Text);
    // Reason 8 has no text in the table above and must throw EKelvaneError, unlike mrNone, which
    // gives an empty text.
    EXPECT_THROW(MatchReasonToString(*Found("x.tmp", 1, 0, 0, 8), patterns), EKelvaneError);

    TFindRecord entry;
    entry.Name = "inside.txt";
    // Two parent components match "TEMP" and the file name does not, yet the pattern is quoted
    // once.
    auto below = TFileData::FromFindRecord(entry, "/home/temp/a/temp/b", -1, TSearchList::Temporary, mrParentFolder);
    EXPECT_EQ(MatchReasonToString(*below, patterns), "A parent object matched \"TEMP\"");

    TSearchDisplay display;
    display.TempPatterns = patterns;
    const QString hint = Found("x.tmp", 1, 0, 0, mrNamePattern)->GetHint(display);
    EXPECT_TRUE(hint.startsWith("Full Path:  ")) << hint.toStdString();
    EXPECT_TRUE(hint.endsWith("\r\nMatching Criteria:           The name matched \"*.TMP\"")) << hint.toStdString();
    // Found leaves the reason at mrNone, and such a hint has no Matching Criteria line even though
    // display.TempPatterns is set.
    EXPECT_FALSE(Found("x.tmp", 1)->GetHint(display).contains("Matching Criteria")) << "only temporary files say why";
}

// A group reads like its file while collapsed and shows only its name when
// open; its path cells count the members.
TEST(FileData, GroupRows)
{
    // Three members named same.dat in /d0, /d1 and /d2, written one second apart; the group's
    // 1,048,576 bytes show as "1.0 MB" in Mega units with the default decimals.
    TFileGroup group("same.dat", 1048576);
    for (int i = 0; i < 3; ++i) {
        TFindRecord entry;
        entry.Name = "same.dat";
        entry.LastWriteTime = FileTimeFromUnix(1704189600 + i, 0);
        group.Members.push_back(TFileData::FromFindRecord(entry, "/d" + std::to_string(i), -1, TSearchList::Biggest, mrNone));
    }
    TSearchDisplay display;
    display.Format.Unit = Mega;
    group.Expanded = false;
    EXPECT_EQ(group.GetColumnText(vt_Name, display), "same.dat");
    EXPECT_EQ(group.GetColumnText(vt_path_without_name, display), "(3 Files)");
    EXPECT_EQ(group.GetColumnText(vt_fullpath, display), "(3 Files)");
    EXPECT_EQ(group.GetColumnText(vt_size, display), "1.0 MB");
    EXPECT_EQ(group.GetColumnText(vt_LastChange, display), "");
    group.Expanded = true;
    EXPECT_EQ(group.GetColumnText(vt_Name, display), "same.dat");
    EXPECT_EQ(group.GetColumnText(vt_path_without_name, display), "(3 Files)");
    EXPECT_EQ(group.GetColumnText(vt_size, display), "");
    EXPECT_FALSE(group.Available) << "a group row has no check box";

    // Groups sort by the last change of their first members.
    TFileGroup later("later.dat", 1);
    TFindRecord entry;
    entry.LastWriteTime = FileTimeFromUnix(1704189600 + 100, 0);
    later.Members.push_back(TFileData::FromFindRecord(entry, "/x", -1, TSearchList::Biggest, mrNone));
    // The group's first member was written at 1704189600 and later's 100 seconds after that, so
    // the group sorts before later.
    EXPECT_LT(group.CompareTo(later, vt_LastChange), 0);
    EXPECT_GT(later.CompareTo(group, vt_LastChange), 0);
    // A group with no members compares equal instead of failing.
    EXPECT_EQ(TFileGroup("empty", 1).CompareTo(later, vt_LastChange), 0);
}

} // namespace
