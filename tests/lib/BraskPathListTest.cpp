/*
 * Checks TBraskPathList, a list of absolute folder paths that Add keeps sorted, normalised and
 * free of nesting. Add returns the index a path lands at, or -1 when it is refused. The first test
 * drives table cases through Add and compares the indexes and the final list. The second works
 * with a real folder and a name whose bytes are not UTF-8.
 */
#include "lib/BraskPathList.h"
#include "lib/platform/LocalPath.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kelvane {
namespace {

struct TPathListCase {
    const char* Name;
    std::vector<QString> Added;
    std::vector<int> Indexes; // what each Add returned
    QStringList Listed;
};

TEST(BraskPathList, AddsSortedNormalisedAndDeNested)
{
    // Each index is the position right after insertion: /a goes before /b, so both get 0, and /c
    // lands at 2. Adding /a removes /a/b and /a/c, while /ab is no child of /a.
    const std::vector<TPathListCase> cases = {
        {"sorted", {"/b", "/a", "/c"}, {0, 0, 2}, {"/a", "/b", "/c"}},
        {"normalised", {"/a/b/", "/a//c/./d/../e"}, {0, 1}, {"/a/b", "/a/c/e"}},
        {"duplicates refused", {"/a/b", "/a/b/", "/a/./b"}, {0, -1, -1}, {"/a/b"}},
        {"relative refused", {"a/b", ""}, {-1, -1}, {}},
        {"inside a listed folder refused", {"/a", "/a/b", "/ab"}, {0, -1, 1}, {"/a", "/ab"}},
        {"a folder replaces its content", {"/a/b", "/a/c", "/ab", "/a"}, {0, 1, 2, 0}, {"/a", "/ab"}},
        {"the root takes everything", {"/x", "/y", "/"}, {0, 1, 0}, {"/"}},
        {"case kept apart", {"/A", "/a"}, {0, 1}, {"/A", "/a"}},
    };
    for (const TPathListCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBraskPathList list(false);
        std::vector<int> indexes;
        for (const QString& path : c.Added)
            indexes.push_back(list.Add(path));
        EXPECT_EQ(indexes, c.Indexes);
        EXPECT_EQ(list.Paths(), c.Listed);
    }
}

TEST(BraskPathList, ListsOnlyWhatExistsAndKeepsNamesThatAreNotUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The byte 0xe9 alone is not valid UTF-8, so the name must survive the round trip through
    // FromLocalPath and ToLocalPath byte for byte.
    const std::string rawName = ToLocalPath(dir.path()) + "/caf\xe9";
    const int fd = ::open(rawName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); // Qt cannot name it
    ASSERT_GE(fd, 0);
    ::close(fd);
    TBraskPathList list;
    EXPECT_EQ(list.Add(dir.path() + "/missing"), -1);
    EXPECT_EQ(list.Add(FromLocalPath(rawName)), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(ToLocalPath(list.Paths().front()), rawName);
    list.Remove(FromLocalPath(rawName) + "/");
    EXPECT_TRUE(list.IsEmpty());
    ::unlink(rawName.c_str());
}

} // namespace
} // namespace kelvane
