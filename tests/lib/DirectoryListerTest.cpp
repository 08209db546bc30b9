/*
 * Checks TDirectoryLister and the file-system helpers on real entries made with POSIX calls, so
 * names and modes are exact. ListingFixture builds one folder holding one entry of each kind, and
 * the listing tests compare each TFindRecord by name. The other tests cover error codes, an
 * unreadable folder, paths past PATH_MAX, mount points, and the existence, link and space queries.
 * A lister is opened with Open or OpenAt, then read with Next until it returns false, after which
 * Error tells whether the listing stopped early.
 */
#include "TreeRemoval.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/FileSystem.h"

#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvane;

namespace {

// The trailing slash lets callers append an entry name directly.
std::string Local(const QTemporaryDir& dir) { return ToLocalPath(dir.path()) + "/"; }

void WriteFile(const std::string& path, size_t bytes)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string data(bytes, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);
}

// Keyed by name, so the map's size counts distinct names. The test is marked failed if Open does
// not return 0 or if Next stopped on an error rather than at the end.
std::map<std::string, TFindRecord> ListAll(const std::string& path, unsigned options = TDirectoryLister::loNone)
{
    std::map<std::string, TFindRecord> result;
    TDirectoryLister lister(options);
    EXPECT_EQ(lister.Open(path), 0) << path;
    TFindRecord r;
    while (lister.Next(r))
        result[std::string(r.Name)] = r;
    EXPECT_EQ(lister.Error(), 0);
    return result;
}

class ListingFixture : public ::testing::Test {
protected:
    // Twelve entries in all, matching the size checked below: plain, hidden, read-only, sparse,
    // two hard links, a folder, two symbolic links, a FIFO and two files with awkward names.
    void SetUp() override
    {
        Root = Local(Dir);
        WriteFile(Root + "plain.txt", 5000);
        WriteFile(Root + ".hidden", 1);
        WriteFile(Root + "readonly", 10);
        ::chmod((Root + "readonly").c_str(), 0444);
        const int fd = ::open((Root + "sparse.img").c_str(), O_CREAT | O_WRONLY, 0644);
        // Growing an empty file to 4294967296 bytes, 2^32, writes no data, so the size passes 32
        // bits while little space is allocated.
        ASSERT_EQ(::ftruncate(fd, 4294967296LL), 0);
        ::close(fd);
        WriteFile(Root + "linked", 3000);
        // The hard link gives both names link count 2 and the same inode.
        ASSERT_EQ(::link((Root + "linked").c_str(), (Root + "linked2").c_str()), 0);
        ASSERT_EQ(::mkdir((Root + "sub").c_str(), 0755), 0);
        // The link's target text plain.txt is 9 bytes, the size the listing reports for to-file.
        ASSERT_EQ(::symlink("plain.txt", (Root + "to-file").c_str()), 0);
        ASSERT_EQ(::symlink("sub", (Root + "to-folder").c_str()), 0);
        ASSERT_EQ(::mkfifo((Root + "fifo").c_str(), 0644), 0);
        // The bytes 0xff 0xfe are not valid UTF-8, and the next name holds a newline; both must
        // come back unchanged.
        WriteFile(Root + "bad\xff\xfe-name", 1);
        WriteFile(Root + "line\nbreak", 2);
        // a fixed write time: 2021-01-01 00:00:00.5 UTC
        const timespec times[2] = {{1609459200, 0}, {1609459200, 500000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Root + "plain.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    void TearDown() override { RemoveTree(Root); }

    QTemporaryDir Dir;
    std::string Root;
};

TEST_F(ListingFixture, EveryEntryWithItsFacts)
{
    const auto all = ListAll(Root);
    EXPECT_EQ(all.size(), 12u);
    EXPECT_EQ(all.count("."), 0u);
    EXPECT_EQ(all.count(".."), 0u);

    const TFindRecord& plain = all.at("plain.txt");
    EXPECT_EQ(plain.Size, 5000);
    EXPECT_FALSE(plain.IsDirectory());
    // A plain file carries the archive bit and none of the hidden, read-only, sparse, reparse or
    // system bits.
    EXPECT_EQ(plain.Attributes & (faHidden | faReadOnly | faSparse | faReparsePoint | faSystem), 0u);
    EXPECT_TRUE(plain.Attributes & faArchive);
    // LastWriteTime counts 100-nanosecond ticks: 1609459200 seconds times 10,000,000 ticks, plus
    // 5,000,000 ticks for the 500,000,000 ns half second, plus the fixed offset of its epoch.
    EXPECT_EQ(plain.LastWriteTime, 116444736000000000ULL + 1609459200ULL * 10000000ULL + 5000000ULL);
    EXPECT_EQ(plain.Uid, ::getuid());

    // A leading dot makes .hidden hidden, and mode 0444 makes readonly read-only.
    EXPECT_TRUE(all.at(".hidden").Attributes & faHidden);
    EXPECT_TRUE(all.at("readonly").Attributes & faReadOnly);

    const TFindRecord& sparse = all.at("sparse.img");
    EXPECT_EQ(sparse.Size, 4294967296LL);
    EXPECT_TRUE(sparse.Attributes & faSparse);
    // Holes leave the allocated size below the logical size.
    EXPECT_LT(sparse.AllocatedSize, sparse.Size);

    EXPECT_EQ(all.at("linked").LinkCount, 2u);
    EXPECT_EQ(all.at("linked").Inode, all.at("linked2").Inode);

    const TFindRecord& sub = all.at("sub");
    EXPECT_TRUE(sub.IsDirectory());
    EXPECT_FALSE(sub.IsReparsePoint());

    const TFindRecord& toFile = all.at("to-file");
    EXPECT_TRUE(toFile.IsReparsePoint());
    EXPECT_FALSE(toFile.IsDirectory());
    EXPECT_EQ(toFile.Size, 9) << "a link counts with its own size";

    EXPECT_FALSE(all.at("to-folder").IsDirectory()) << "links to folders are folders only when followed";
    // A FIFO is neither file nor folder and is flagged as system.
    EXPECT_TRUE(all.at("fifo").Attributes & faSystem);
    EXPECT_EQ(all.count("bad\xff\xfe-name"), 1u) << "names are bytes, never re-encoded";
    EXPECT_EQ(all.count("line\nbreak"), 1u);
}

TEST_F(ListingFixture, FollowedLinksToFoldersAreFolders)
{
    // With loResolveLinkTargets, the link to sub reports as a folder yet keeps its reparse bit,
    // while the link to a file stays a non-folder.
    const auto all = ListAll(Root, TDirectoryLister::loResolveLinkTargets);
    const TFindRecord& link = all.at("to-folder");
    EXPECT_TRUE(link.IsDirectory());
    EXPECT_TRUE(link.IsReparsePoint());
    EXPECT_FALSE(all.at("to-file").IsDirectory());
}

TEST_F(ListingFixture, ListingBelowAnOpenFolder)
{
    WriteFile(Root + "sub/inner", 7);
    TDirectoryLister parent;
    ASSERT_EQ(parent.Open(Root), 0);
    TDirectoryLister child;
    // OpenAt opens sub relative to the parent lister's descriptor.
    ASSERT_EQ(child.OpenAt(parent.Fd(), "sub"), 0);
    TFindRecord r;
    ASSERT_TRUE(child.Next(r));
    EXPECT_EQ(r.Name, "inner");
    EXPECT_FALSE(child.Next(r));
    EXPECT_NE(child.OpenAt(parent.Fd(), "to-folder"), 0) << "a link is not entered below an open folder";
}

// Whether /proc is mounted on its own (it is not in some containers).
bool ProcIsItsOwnMount()
{
    struct stat root, proc;
    // Different device numbers for / and /proc/self mean /proc is a separate mount.
    return ::stat("/", &root) == 0 && ::stat("/proc/self", &proc) == 0 && root.st_dev != proc.st_dev;
}

TEST(Listing, MountPointsCarryTheReparseBit)
{
    if (!ProcIsItsOwnMount())
        GTEST_SKIP() << "/proc is not mounted on its own here";
    const auto all = ListAll("/");
    ASSERT_EQ(all.count("proc"), 1u);
    EXPECT_TRUE(all.at("proc").IsDirectory());
    EXPECT_TRUE(all.at("proc").IsReparsePoint()) << "/proc is another file system";
}

TEST(Listing, MissingFolderAndFileGiveTheirCodes)
{
    TDirectoryLister lister;
    // The same returned value carries both the Windows-style code and the errno.
    const int32_t missing = lister.Open("/no/such/folder");
    EXPECT_EQ(WindowsErrorCode(missing), 2);
    EXPECT_EQ(ErrnoOfErrorCode(missing), ENOENT);
    QTemporaryDir dir;
    const std::string file = Local(dir) + "plain";
    WriteFile(file, 1);
    EXPECT_EQ(WindowsErrorCode(lister.Open(file)), 3) << "not a folder";
}

TEST(Listing, UnreadableFolderIsAccessDenied)
{
    QTemporaryDir dir;
    const std::string locked = Local(dir) + "locked";
    // Mode 0 denies reading the folder to anyone but root. The parent is opened up to 0755 so that
    // another user can reach it.
    ASSERT_EQ(::mkdir(locked.c_str(), 0), 0);
    ::chmod(Local(dir).c_str(), 0755);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The check runs in a child process, so dropping to an ordinary user's ids leaves the test
    // process unchanged. Exit status 2 means the drop failed, and the listing's code comes back
    // through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        // As an ordinary user (root reads every folder).
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(2);
        TDirectoryLister lister;
        const int32_t code = lister.Open(locked);
        (void)!::write(pipeFds[1], &code, sizeof code);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[1]);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot become an ordinary user here";
    int32_t code = 0;
    // Exactly the four bytes of the code must arrive; a shorter read means the child never wrote
    // it.
    ASSERT_EQ(::read(pipeFds[0], &code, sizeof code), ssize_t(sizeof code));
    ::close(pipeFds[0]);
    EXPECT_EQ(WindowsErrorCode(code), 5);
    // The error text must be the system's own text for EACCES.
    EXPECT_EQ(GetErrorText(code), QString::fromLocal8Bit(strerror(EACCES)));
    ::chmod(locked.c_str(), 0755);
}

TEST(Listing, PathsLongerThanTheSystemLimit)
{
    QTemporaryDir dir;
    std::string path = Local(dir);
    // Each level is made and entered relative to the previous descriptor, since the full path
    // passes PATH_MAX and path-based calls would refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string component(200, 'd');
    // Each step adds 201 bytes, a 200-byte name and a slash, until the path is 500 bytes past
    // PATH_MAX.
    while (path.size() < PATH_MAX + 500) {
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0755), 0);
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += component + "/";
    }
    const int file = ::openat(fd, "deep.txt", O_CREAT | O_WRONLY, 0644);
    ::close(file);
    ::close(fd);
    TDirectoryLister lister;
    // Open must accept the whole path even though it is longer than the system limit.
    ASSERT_EQ(lister.Open(path), 0);
    TFindRecord r;
    ASSERT_TRUE(lister.Next(r));
    EXPECT_EQ(r.Name, "deep.txt");
    RemoveTree(Local(dir));
}

TEST(FileSystem, MountPointsGiveTheirSource)
{
    if (!ProcIsItsOwnMount())
        GTEST_SKIP() << "/proc is not mounted on its own here";
    // A mount point's target is its source, so it is not empty for /proc.
    EXPECT_FALSE(GetReparseTarget("/proc").isEmpty());
}

TEST(FileSystem, ExistenceLinksAndSpace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("f");
    WriteFile(ToLocalPath(file), 10);
    ASSERT_EQ(::symlink("nowhere", ToLocalPath(dir.filePath("dangling")).c_str()), 0);
    EXPECT_TRUE(FileExists(file));
    // FileExists is false for a folder, and DirectoryExists is false for a file.
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(DirectoryExists(file));
    // A dangling link exists as a path though its target does not, and its target text is returned
    // as written.
    EXPECT_TRUE(PathExists(dir.filePath("dangling")));
    EXPECT_FALSE(PathExists(dir.filePath("none")));
    EXPECT_EQ(GetReparseTarget(dir.filePath("dangling")), "nowhere");
    EXPECT_EQ(GetReparseTarget(file), QString());
    // The second argument is returned when the count cannot be read, as for the missing path.
    EXPECT_EQ(GetHardLinkCount(file, -7), 1);
    EXPECT_EQ(GetHardLinkCount(dir.filePath("none"), -7), -7);
    EXPECT_GE(GetCompressedSize(file), 0);
    const TDiskSpace space = GetDiskSpace(dir.path());
    EXPECT_GT(space.Total, 0);
    EXPECT_GE(space.Free, 0);
    // A missing path gives -1 for the total space and for the attributes.
    EXPECT_EQ(GetDiskSpace("/no/such").Total, -1);
    EXPECT_EQ(GetAttributes(dir.filePath("none")), -1);
    EXPECT_TRUE(GetAttributes(dir.path()) & faDirectory);
}

} // namespace
