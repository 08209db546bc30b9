#include "FileFixture.h"

#include "lib/platform/DirectoryLister.h"
#include "scan/SizeData.h"
#include "search/SearchResultsFile.h"

#include <QStringDecoder>

using namespace kelvane;
using namespace kelvane::viewtypes;

namespace {

// 2 January 2024, 10:00 UTC.
const TFileTime Written = FileTimeFromUnix(1704189600, 0);

// A record as the search makes it, without touching the disk.
std::unique_ptr<TFileData> Record(std::string_view folder, std::string_view name, int64_t size, TSearchList list,
                                  uint8_t reason, bool checked)
{
    TFindRecord entry;
    entry.Name = name;
    entry.Size = size;
    entry.LastWriteTime = entry.LastAccessTime = Written;
    auto record = TFileData::FromFindRecord(entry, folder, -1, list, reason);
    record->Available = false; // no owner is looked up
    record->Checked = checked;
    return record;
}

TSearchDisplay Display()
{
    TSearchDisplay display;
    display.Format.Unit = Kilo;
    display.Format.Decimals = 1;
    display.TempPatterns.AutoWildcard = false;
    display.TempPatterns.SetPatternArray({"*.TMP", "SUB DIR"});
    return display;
}

class SearchResultsFileTest : public FileFixture {
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<TFileData>> found;
        found.push_back(Record("/data/", "a \"q\",b.tmp", 2048, TSearchList::Temporary, mrNamePattern, true));
        found.push_back(Record("/data/sub dir/", "bad\xff\nx", 1536000, TSearchList::Temporary, mrParentFolder, true));
        found.push_back(Record("/data/", "unchecked.tmp", 10, TSearchList::Temporary, mrNamePattern, false));
        found.push_back(Record("/data/", "big.iso", 10485760, TSearchList::Biggest, mrNone, true));
        Results.Add(std::move(found), false);
    }

    std::string File(const std::string& name) const { return Path(name); }

    static QString Utf16(const std::string& bytes)
    {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        return decode(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }

    TSearchResults Results;
    const TVisiblePages AllVisible{true, true, true, true, true};
};

// The literal CSV: every name quoted (quotes doubled), a size or date that
// starts with a digit bare unless it holds the separator, an empty cell
// empty, every line ended by a separator; checked rows only.
TEST_F(SearchResultsFileTest, OnePageAsCsv)
{
    const QString file = QString::fromStdString(File("out/results.CSV"));
    ASSERT_EQ(SaveResultsToFile(file, Results, int(TSearchList::Temporary), false, true, AllVisible, Display()), QString());
    EXPECT_EQ(Read(File("out/results.CSV")),
              "\xEF\xBB\xBF"
              "Save Search Results\r\n"
              "\r\n"
              "\r\n"
              "Temporary Files\r\n"
              "\r\n"
              "\"Name\",\"Path\",\"Size\",\"Last Change\",\"Last Access\",\"Matching Criteria\",\"Owner\",\r\n"
              "\"a \"\"q\"\",b.tmp\",\"/data/\",2.0 KB,1/2/24,1/2/24,\"The name matched \"\"*.TMP\"\"\",,\r\n"
              "\"bad\\xFF\nx\",\"/data/sub dir/\",\"1,500.0 KB\",1/2/24,1/2/24,\"A parent object matched \"\"SUB DIR\"\"\",,\r\n");
}

// A text file is UTF-16 with tabs between the cells: nothing is quoted, and
// a line break or tab inside a name becomes a blank. Each page is headed by
// its own title line.
TEST_F(SearchResultsFileTest, EveryVisiblePageAsText)
{
    TVisiblePages visible{true, false, true, false, false};
    ASSERT_EQ(SaveEachResultPage(QString::fromStdString(File("all.txt")), Results, false, visible, Display()), QString());
    const std::string bytes = Read(File("all.txt"));
    ASSERT_TRUE(bytes.starts_with("\xFF\xFE"));
    const QString text = Utf16(bytes.substr(2));
    const QString temporary = "Save Search Results\r\n"
                              "\r\n\r\n"
                              "Temporary Files\r\n"
                              "\r\n"
                              "Name\tPath\tSize\tLast Change\tLast Access\tMatching Criteria\tOwner\t\r\n"
                              "a \"q\",b.tmp\t/data/\t2.0 KB\t1/2/24\t1/2/24\tThe name matched \"*.TMP\"\t\t\r\n"
                              "bad\\xFF x\t/data/sub dir/\t1,500.0 KB\t1/2/24\t1/2/24\tA parent object matched \"SUB DIR\"\t\t\r\n"
                              "unchecked.tmp\t/data/\t0.0 KB\t1/2/24\t1/2/24\tThe name matched \"*.TMP\"\t\t\r\n";
    EXPECT_TRUE(text.endsWith(temporary)) << text.toStdString();
    const QString biggest = "Save Search Results\r\n"
                            "\r\n\r\n"
                            "Biggest Files\r\n"
                            "\r\n"
                            "Name\tPath\tSize\tLast Change\tLast Access\tFile Type\tOwner\t\r\n"
                            "big.iso\t/data/\t10,240.0 KB\t1/2/24\t1/2/24\t.iso (";
    EXPECT_TRUE(text.startsWith(biggest)) << text.toStdString();
    EXPECT_EQ(text.count("\r\n"), 16);
}

// Appending adds a second part after the first, without a second byte-order
// mark; replacing leaves only the new part.
TEST_F(SearchResultsFileTest, AppendOrReplace)
{
    const QString file = QString::fromStdString(File("twice.csv"));
    const TSearchDisplay display = Display();
    ASSERT_EQ(SaveResultsToFile(file, Results, 0, false, true, AllVisible, display), QString());
    const std::string once = Read(File("twice.csv"));
    ASSERT_EQ(SaveResultsToFile(file, Results, 0, true, true, AllVisible, display), QString());
    EXPECT_EQ(Read(File("twice.csv")), once + once.substr(3));
    ASSERT_EQ(SaveResultsToFile(file, Results, 0, false, true, AllVisible, display), QString());
    EXPECT_EQ(Read(File("twice.csv")), once);
}

// Group rows come before their members; they carry no check mark, so only
// the checked members are written when checked rows alone are asked for.
TEST_F(SearchResultsFileTest, DuplicateGroupsWithTheirMembers)
{
    Write("d/one/same.dat", "12345");
    Write("d/two/same.dat", "12345");
    TDuplicateGroup group;
    group.Name = "same.dat";
    group.Size = 5;
    for (const char* folder : {"one/", "two/"})
        group.Members.push_back({QString::fromStdString(Path("d/") + folder), "same.dat", 5, 1704189600LL * 1000000000});
    std::vector<TDuplicateGroup> groups;
    groups.push_back(group);
    Results.SetDuplicateGroups(std::move(groups), false);
    auto& members = static_cast<TFileGroup&>(*Results.Page(DuplicatesPage)[0]).Members;
    members[1]->Checked = true;
    auto lines = [&](bool checkedOnly) {
        const QString file = QString::fromStdString(File("dups.csv"));
        EXPECT_EQ(SaveResultsToFile(file, Results, DuplicatesPage, false, checkedOnly, AllVisible, Display()), QString());
        QStringList rows;
        for (const QString& line : QString::fromStdString(Read(File("dups.csv"))).split("\r\n").mid(6))
            if (!line.isEmpty())
                rows.append(line.section(',', 0, 3));
        return rows;
    };
    const QString one = QString::fromStdString(Path("d/one/"));
    const QString two = QString::fromStdString(Path("d/two/"));
    EXPECT_EQ(lines(false), (QStringList{"\"same.dat\",\"(2 Files)\",,", "\"same.dat\",\"" + one + "\",0.0 KB,1/2/24",
                                         "\"same.dat\",\"" + two + "\",0.0 KB,1/2/24"}));
    EXPECT_EQ(lines(true), (QStringList{"\"same.dat\",\"" + two + "\",0.0 KB,1/2/24"}));
}

// A page whose search type was off is not written.
TEST_F(SearchResultsFileTest, HiddenPagesAreLeftOut)
{
    TVisiblePages visible{false, false, false, false, false};
    ASSERT_EQ(SaveEachResultPage(QString::fromStdString(File("none.csv")), Results, false, visible, Display()), QString());
    EXPECT_EQ(Read(File("none.csv")), "");
    const QString error = SaveEachResultPage(QString::fromStdString(Path("none.csv/below")), Results, false, AllVisible, Display());
    EXPECT_TRUE(error.startsWith("An error occurred while writing to the file: \"" + QString::fromStdString(Path("none.csv/below")) + "\": "))
        << error.toStdString();
}

} // namespace
