/*
 * Tests creating and replacing files through OpenOutputFile and FinishOutputFile, and uses raw
 * POSIX calls to set up and inspect the results, so the checks do not rely on the code under test.
 * Write opens a file, writes bytes and finishes it, and can give up instead. Content, Put and
 * EntriesIn read, create and count on disk. The first test runs its steps in order on one folder:
 * each step builds on the files the earlier ones left, and its final count expects exactly three
 * names.
 */
#include "lib/platform/LocalPath.h"
#include "lib/platform/OutputFile.h"

#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;

namespace {

std::string Content(const std::string& path)
{
    std::string text;
    // A missing or unreadable file gives an empty string, because both the read loop and close are
    // skipped when open fails.
    const int fd = ::open(path.c_str(), O_RDONLY);
    char buffer[256];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    if (fd >= 0)
        ::close(fd);
    return text;
}

void Put(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
    // open applies the process umask to mode, so chmod afterwards sets the exact bits: 0600 stays
    // 0600 whatever umask is in force.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

bool Write(const std::string& path, const QByteArray& text, bool cancel = false)
{
    const auto file = OpenOutputFile(FromLocalPath(path), false);
    // A file that could not be opened gives false before anything is written; otherwise the result
    // is FinishOutputFile's, which the test expects to be false when cancel is set.
    if (!file->isOpen())
        return false;
    file->write(text);
    return FinishOutputFile(*file, cancel);
}

size_t EntriesIn(const std::string& folder)
{
    size_t count = 0;
    DIR* dir = ::opendir(folder.c_str());
    // A name counts unless it is "." or begins with "..", so the folder's own entries add nothing
    // to the total.
    while (const dirent* e = dir ? ::readdir(dir) : nullptr)
        count += e->d_name[0] != '.' || (e->d_name[1] != 0 && e->d_name[1] != '.');
    if (dir)
        ::closedir(dir);
    return count;
}

} // namespace

// A replaced file keeps what readers and other users rely on: its mode, the
// link that leads to it, and its old content when writing is given up.
TEST(OutputFile, ReplacingKeepsModeLinksAndOldContentOnFailure)
{
    QTemporaryDir dir;
    const std::string base = ToLocalPath(dir.path());
    // With umask 022 a newly made file is expected to come out as 0644; the old mask is put back
    // at the end.
    const mode_t old = ::umask(022);

    // The 0xFF byte is not valid UTF-8, so this name only survives by going through FromLocalPath
    // and back through ToLocalPath.
    const std::string fresh = base + "/new\xff.txt";
    ASSERT_TRUE(Write(fresh, "one"));
    struct stat st;
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Content(fresh), "one");

    const std::string secret = base + "/secret";
    Put(secret, "old", 0600);
    ASSERT_TRUE(Write(secret, "new"));
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Content(secret), "new");

    const std::string link = base + "/link";
    // The link target is relative and resolves to secret in the same folder. Writing through the
    // link must change secret's content while the link itself stays a link.
    ASSERT_EQ(::symlink("secret", link.c_str()), 0);
    ASSERT_TRUE(Write(link, "through the link"));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Content(secret), "through the link");

    // Giving up returns false and leaves the content written in the previous step.
    EXPECT_FALSE(Write(secret, "dropped", true));
    EXPECT_EQ(Content(secret), "through the link");

    // Nothing but the three names is left behind: no temporary files.
    EXPECT_EQ(EntriesIn(base), 3u);
    ::umask(old);
    ::unlink(fresh.c_str()); // a name Qt cannot remove
}

TEST(OutputFile, AFolderOrAMissingFolderIsAnErrorWithTheSystemsReason)
{
    QTemporaryDir dir;
    // Both a folder and a path whose parent does not exist are refused when the file is opened.
    for (const QString& name : {dir.path(), dir.path() + "/missing/x.txt"}) {
        const auto file = OpenOutputFile(name, false);
        EXPECT_FALSE(file->isOpen()) << name.toStdString();
        EXPECT_FALSE(file->errorString().isEmpty());
    }
}
