#include "FileFixture.h"

#include "search/DuplicateFileList.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvane;

namespace {

constexpr int64_t Second = 1000000000LL;
// Large enough to be told apart by its first, middle and last blocks first.
constexpr size_t LargeSize = 3 * 1024 * 1024 + 123;

class DuplicateFileListTest : public FileFixture {
protected:
    // Adds the fixture file as a candidate, as a search walk would.
    void Add(const std::string& relative)
    {
        const std::string path = Path(relative);
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        const size_t slash = path.rfind('/');
        const int folder = List.AddFolder(QString::fromStdString(path.substr(0, slash)));
        List.AddCandidate(folder, QByteArray::fromStdString(path.substr(slash + 1)),
                          int64_t(st.st_mtim.tv_sec) * Second + st.st_mtim.tv_nsec, st.st_size, st.st_dev, st.st_ino);
    }

    // Each group as the fixture-relative paths of its members.
    std::vector<std::vector<std::string>> Find(TDuplicatesCompareType type, bool keepLastAccessTime = false)
    {
        Found = List.FindDuplicateGroups(type, keepLastAccessTime);
        std::vector<std::vector<std::string>> groups;
        for (const TDuplicateGroup& group : Found) {
            groups.emplace_back();
            for (const TDuplicateEntry& member : group.Members)
                groups.back().push_back((member.Folder + QString::fromUtf8(member.Name)).toStdString().substr(Path().size()));
        }
        return groups;
    }

    TDuplicateFileList List;
    std::vector<TDuplicateGroup> Found;
};

using Groups = std::vector<std::vector<std::string>>;

TEST_F(DuplicateFileListTest, NamesModeGroupsEqualSizeNameAndCloseTimes)
{
    const std::string content(10240, 'x');
    const int64_t t = 1600000000;
    Write("a/Report.TXT", content, t);
    Write("b/report.txt", content, t + 1);   // case only, 1 s later: a duplicate
    Write("c/REPORT.txt", content, t + 3);   // 3 s after the first: not
    Write("d/other.txt", content, t);        // same content, other name: not
    Write("e/report.txt", content + "y", t); // other size: not
    for (const char* f : {"a/Report.TXT", "b/report.txt", "c/REPORT.txt", "d/other.txt", "e/report.txt"})
        Add(f);
    EXPECT_EQ(Find(TDuplicatesCompareType::NameSizeDate), (Groups{{"a/Report.TXT", "b/report.txt"}}));
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].Name, "Report.TXT");
    EXPECT_EQ(Found[0].Size, 10240);
    EXPECT_EQ(Found[0].Members[1].LastWriteTime, (t + 1) * Second);
}

// Times within 2 s do not chain: every member lies less than 2 s after the
// group's earliest, so 0 s, 1.5 s and 3 s give one pair and a single file.
TEST_F(DuplicateFileListTest, NamesModeTimeWindowStartsAtTheEarliestMember)
{
    const int folder = List.AddFolder(QStringLiteral("/nowhere"));
    const int64_t t = 1600000000 * Second;
    List.AddCandidate(folder, "x.bin", t + 3 * Second, 100, 0, 0);
    List.AddCandidate(folder, "X.BIN", t, 100, 0, 0);
    List.AddCandidate(folder, "x.Bin", t + 3 * Second / 2, 100, 0, 0);
    List.AddCandidate(folder, "x.bin", t + 9 * Second / 2, 100, 0, 0); // 1.5 s after the third: a new pair
    List.AddCandidate(folder, "x.BIN", t + 13 * Second / 2, 100, 0, 0); // 2 s after the 4.5 s: alone
    Found = List.FindDuplicateGroups(TDuplicatesCompareType::NameSizeDate, false);
    ASSERT_EQ(Found.size(), 2u);
    EXPECT_EQ(Found[0].Members.size(), 2u);
    EXPECT_EQ(Found[0].Members[0].LastWriteTime + Found[0].Members[1].LastWriteTime, 2 * t + 3 * Second / 2);
    EXPECT_EQ(Found[1].Members[0].LastWriteTime + Found[1].Members[1].LastWriteTime, 2 * t + 15 * Second / 2);
}

// Only ASCII letters fold: "É" and "é" are different bytes and stay apart.
TEST_F(DuplicateFileListTest, NamesModeFoldsOnlyAsciiLetters)
{
    const int folder = List.AddFolder(QStringLiteral("/nowhere/"));
    List.AddCandidate(folder, "\xc3\x89t\xc3\xa9.txt", 0, 10, 0, 0);
    List.AddCandidate(folder, "\xc3\xa9t\xc3\xa9.TXT", 0, 10, 0, 0);
    EXPECT_TRUE(Find(TDuplicatesCompareType::NameSizeDate).empty());
}

// Same size, different content at the first, middle or last block, or only
// between them; small files compared whole.
TEST_F(DuplicateFileListTest, ContentModeSeparatesEqualSizesByEveryPosition)
{
    struct Case {
        const char* name;
        size_t size;
        size_t changedAt; // SIZE_MAX: equal to the original
    };
    const Case cases[] = {
        {"first", LargeSize, 0},          {"middle", LargeSize, LargeSize / 2}, {"last", LargeSize, LargeSize - 1},
        {"between", LargeSize, 100000},   {"copy", LargeSize, SIZE_MAX},         {"small-last", 20480, 20479},
        {"small-copy", 20480, SIZE_MAX},
    };
    const std::string large = Pattern(LargeSize, 1);
    const std::string small = Pattern(20480, 2);
    Write("large-original", large);
    Write("small-original", small);
    Add("large-original");
    Add("small-original");
    for (const Case& c : cases) {
        std::string content = c.size == LargeSize ? large : small;
        if (c.changedAt != SIZE_MAX)
            content[c.changedAt] = char(content[c.changedAt] ^ 0x5a);
        Write(c.name, content);
        Add(c.name);
    }
    EXPECT_EQ(Find(TDuplicatesCompareType::Content),
              (Groups{{"small-copy", "small-original"}, {"copy", "large-original"}}));
    EXPECT_EQ(Found[0].Size, 20480);
}

// Files that tie on their first, middle and last blocks are compared whole:
// two pairs that differ only in between form two groups, in the path order
// of their first members.
TEST_F(DuplicateFileListTest, ContentModeSplitsTiedFilesIntoGroupsWithTheirOwnDigests)
{
    const std::string a = Pattern(LargeSize, 21);
    std::string b = a;
    b[LargeSize / 3 + 7] = char(b[LargeSize / 3 + 7] ^ 0x01);
    Write("a1", a);
    Write("b1", b);
    Write("a2", a);
    Write("b2", b);
    for (const char* f : {"a1", "b1", "a2", "b2"})
        Add(f);
    EXPECT_EQ(Find(TDuplicatesCompareType::Content), (Groups{{"a1", "a2"}, {"b1", "b2"}}));
}

// Many sizes read on one thread or on two give the same groups.
TEST_F(DuplicateFileListTest, ContentModeGroupsDoNotDependOnReadingThreads)
{
    for (int i = 0; i < 40; ++i) {
        const std::string content = Pattern(size_t(1000 + i * 7000), unsigned(100 + i));
        std::string other = content;
        other.back() = char(other.back() ^ 1);
        Write("p" + std::to_string(i) + "a", content);
        Write("p" + std::to_string(i) + "b", content);
        Write("p" + std::to_string(i) + "c", other);
    }
    for (const unsigned threads : {1u, 2u}) {
        TDuplicateFileList list;
        list.SetReadingThreads(threads);
        const int folder = list.AddFolder(QString::fromStdString(Path()));
        for (int i = 0; i < 40; ++i)
            for (const char* suffix : {"a", "b", "c"}) {
                struct stat st;
                const std::string name = "p" + std::to_string(i) + suffix;
                ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
                list.AddCandidate(folder, QByteArray::fromStdString(name),
                                  int64_t(st.st_mtim.tv_sec) * Second + st.st_mtim.tv_nsec, st.st_size, st.st_dev,
                                  st.st_ino);
            }
        const auto groups = list.FindDuplicateGroups(TDuplicatesCompareType::Content, false);
        ASSERT_EQ(groups.size(), 40u) << threads;
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(groups[size_t(i)].Members.size(), 2u);
            EXPECT_EQ(groups[size_t(i)].Members[0].Name, QByteArray::fromStdString("p" + std::to_string(i) + "a"));
            EXPECT_EQ(groups[size_t(i)].Members[1].Name, QByteArray::fromStdString("p" + std::to_string(i) + "b"));
        }
    }
}

TEST_F(DuplicateFileListTest, ContentModeThreeFilesTwoEqual)
{
    Write("x/one", std::string(20480, 'a'));
    Write("y/two", std::string(20480, 'a'));
    Write("z/three", std::string(20479, 'a') + "b");
    for (const char* f : {"x/one", "y/two", "z/three"})
        Add(f);
    EXPECT_EQ(Find(TDuplicatesCompareType::Content), (Groups{{"x/one", "y/two"}}));
    EXPECT_EQ(Found[0].Name, "one");
}

// Hard links are one file: never a duplicate of each other, and the copy
// groups with the link first in path order (by folder, then name).
TEST_F(DuplicateFileListTest, ContentModeCountsHardLinksOnce)
{
    const std::string content = Pattern(LargeSize, 3);
    Write("a/original", content);
    ASSERT_EQ(::link(Path("a/original").c_str(), Path("b-link").c_str()), 0);
    Add("b-link");
    Add("a/original");
    EXPECT_TRUE(Find(TDuplicatesCompareType::Content).empty());
    EXPECT_TRUE(Find(TDuplicatesCompareType::NameSizeDate).empty());
    Write("c/copy", content);
    Add("c/copy");
    EXPECT_EQ(Find(TDuplicatesCompareType::Content), (Groups{{"b-link", "c/copy"}}));
}

// A file gone before it is read, or changed since it was found, is left out;
// its partners still group when they match each other.
TEST_F(DuplicateFileListTest, ContentModeLeavesOutVanishedAndChangedFiles)
{
    for (const size_t size : {size_t(30000), LargeSize}) {
        TDuplicateFileList list;
        const std::string content = Pattern(size, 4);
        for (const char* f : {"keep1", "keep2", "gone", "touched", "grown"}) {
            Write(f, content, 1600000000);
            const int folder = list.AddFolder(QString::fromStdString(Path()));
            struct stat st;
            ASSERT_EQ(::stat(Path(f).c_str(), &st), 0);
            list.AddCandidate(folder, f, 1600000000 * Second, int64_t(size), st.st_dev, st.st_ino);
        }
        ASSERT_EQ(::unlink(Path("gone").c_str()), 0);
        Write("touched", content, 1600000100);
        Write("grown", content + "!", 1600000000);
        const auto groups = list.FindDuplicateGroups(TDuplicatesCompareType::Content, false);
        ASSERT_EQ(groups.size(), 1u) << size;
        ASSERT_EQ(groups[0].Members.size(), 2u) << size;
        EXPECT_EQ(groups[0].Members[0].Name, "keep1");
        EXPECT_EQ(groups[0].Members[1].Name, "keep2");
    }
}

// Run as an ordinary user: root reads every file.
TEST_F(DuplicateFileListTest, UnreadableCandidateNeverFormsAGroup)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads unreadable files; the unprivileged run covers this";
    const std::string content = Pattern(30000, 5);
    for (const char* f : {"a", "b", "locked"})
        Write(f, content);
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0), 0);
    for (const char* f : {"a", "b", "locked"})
        Add(f);
    EXPECT_EQ(Find(TDuplicatesCompareType::Content), (Groups{{"a", "b"}}));
    ASSERT_EQ(::unlink(Path("a").c_str()), 0);
    EXPECT_TRUE(Find(TDuplicatesCompareType::Content).empty());
}

TEST_F(DuplicateFileListTest, GroupsComeInAscendingSizeThenPathOfFirstMember)
{
    // Two groups of one size, whose contents would order them the other way.
    Write("p1", "q");
    Write("p2", "q");
    Write("r1", "a");
    Write("r2", "a");
    Write("big1", Pattern(LargeSize, 6));
    Write("big2", Pattern(LargeSize, 6));
    for (const char* f : {"big1", "big2", "p1", "p2", "r1", "r2"})
        Add(f);
    EXPECT_EQ(Find(TDuplicatesCompareType::Content), (Groups{{"p1", "p2"}, {"r1", "r2"}, {"big1", "big2"}}));
}

TEST_F(DuplicateFileListTest, ContentModeKeepsLastAccessTimeWhenAsked)
{
    const std::string content = Pattern(LargeSize, 7);
    for (const char* f : {"a", "b"}) {
        Write(f, content, 1600000000);
        const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}}; // accessed before written
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(f).c_str(), times, 0), 0);
        Add(f);
    }
    EXPECT_EQ(Find(TDuplicatesCompareType::Content, true), (Groups{{"a", "b"}}));
    for (const char* f : {"a", "b"}) {
        struct stat st;
        ASSERT_EQ(::stat(Path(f).c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    }
}

TEST_F(DuplicateFileListTest, ContentModeReadsAnyNameAndPathLength)
{
    const std::string content = Pattern(40000, 8);
    const std::string odd = "line\nbreak \"quoted\" \xff\xfe";
    Write(odd, content, 1600000000);
    Add(odd);
    const std::string deep = WriteDeep("deep", 4200, std::string(255, 'n'), content, 1600000000);
    const size_t slash = deep.rfind('/');
    List.AddCandidate(List.AddFolder(QString::fromStdString(deep.substr(0, slash))),
                      QByteArray::fromStdString(deep.substr(slash + 1)), 1600000000 * Second, 40000, 0, 0);
    Found = List.FindDuplicateGroups(TDuplicatesCompareType::Content, false);
    ASSERT_EQ(Found.size(), 1u);
    ASSERT_EQ(Found[0].Members.size(), 2u);
}

TEST_F(DuplicateFileListTest, CancelledListReadsNothing)
{
    Write("a", "same");
    Write("b", "same");
    Add("a");
    Add("b");
    List.CancelList();
    EXPECT_TRUE(List.Cancelled());
    EXPECT_TRUE(Find(TDuplicatesCompareType::Content).empty());
}

TEST_F(DuplicateFileListTest, ThreadsAddCandidatesAtOnce)
{
    constexpr int Threads = 4, PerThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < PerThread; ++i) {
                const int folder = List.AddFolder(QStringLiteral("/t%1/f%2").arg(t).arg(i));
                List.AddCandidate(folder, QByteArray("name-") + QByteArray::number(i), i, 1000 + i, 0, 0);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(List.Count(), Threads * PerThread);
    // Every name reached its folder intact: each size has one file per thread.
    const auto found = List.FindDuplicateGroups(TDuplicatesCompareType::NameSizeDate, false);
    ASSERT_EQ(found.size(), size_t(PerThread));
    for (const TDuplicateGroup& group : found) {
        ASSERT_EQ(group.Members.size(), size_t(Threads));
        const int i = int(group.Size - 1000);
        for (int t = 0; t < Threads; ++t) {
            EXPECT_EQ(group.Members[size_t(t)].Folder, QStringLiteral("/t%1/f%2/").arg(t).arg(i));
            EXPECT_EQ(group.Members[size_t(t)].Name, QByteArray("name-") + QByteArray::number(i));
        }
    }
}

// The byte-by-byte check: members differing from the first go; a group left
// with one member goes whole.
TEST_F(DuplicateFileListTest, ByteCheckRemovesMembersThatDiffer)
{
    const std::string content = Pattern(50000, 9);
    std::string other = content;
    other[49999] = char(other[49999] ^ 1);
    Write("1", content);
    Write("2", content);
    Write("3", other);
    Write("4", content);
    Write("5", other);
    const auto member = [&](const char* name) {
        return TDuplicateEntry{QString::fromStdString(Path()), name, 50000, 0};
    };
    struct Case {
        std::vector<const char*> members;
        int removed;
        std::vector<QByteArray> left;
    };
    const Case cases[] = {
        {{"1", "2", "3", "4"}, 1, {"1", "2", "4"}},
        {{"1", "3"}, 2, {}},
        {{"1", "missing", "3"}, 1, {"1", "missing"}}, // a member that cannot be opened stays
        {{"missing", "1", "3"}, 0, {"missing", "1", "3"}}, // without the first, nothing is judged
        {{"3", "5", "1"}, 1, {"3", "5"}},
    };
    for (const Case& c : cases) {
        TDuplicateGroup group;
        for (const char* name : c.members)
            group.Members.push_back(member(name));
        EXPECT_EQ(CompareGroupBytes(group), c.removed) << c.members.size();
        std::vector<QByteArray> left;
        for (const auto& m : group.Members)
            left.push_back(m.Name);
        EXPECT_EQ(left, c.left);
    }
}

} // namespace
