/*
 * Checks the path helpers: splitting a path into folder, name and extension, trailing delimiters,
 * containment, server and share names, drive roots found from mount points, and ForceDirectories.
 * The expected mount points come from MountPointByDevice, which walks up the folders comparing
 * device numbers. This tests ExtractFileDrive against the file system itself and not against the
 * mount table. ProcIsItsOwnMount lets the /proc test skip where /proc shares the root's device.
 */
#include "lib/platform/MountTable.h"
#include "lib/platform/Paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace kelvane;

namespace {

TEST(Paths, TextHelpers)
{
    // ExtractFilePath keeps the final slash, and ExtractFileDir drops it except at the root. The
    // extension starts at the last dot of the name, and a leading dot alone does not start one:
    // ".bashrc" has none and ".config.bak" has ".bak".
    struct {
        const char* Path;
        const char* FilePath;
        const char* FileDir;
        const char* Name;
        const char* Ext;
    } cases[] = {
        {"/srv/data/report.final.txt", "/srv/data/", "/srv/data", "report.final.txt", ".txt"},
        {"/srv/data/", "/srv/data/", "/srv/data", "", ""},
        {"/file", "/", "/", "file", ""},
        {"/home/u/.bashrc", "/home/u/", "/home/u", ".bashrc", ""},
        {"/home/u/.config.bak", "/home/u/", "/home/u", ".config.bak", ".bak"},
        {"/dir.d/noext", "/dir.d/", "/dir.d", "noext", ""},
        {"/x/trailing.", "/x/", "/x", "trailing.", "."},
        {"relative", "", "", "relative", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.Path), QString(c.FilePath)) << c.Path;
        EXPECT_EQ(ExtractFileDir(c.Path), QString(c.FileDir)) << c.Path;
        EXPECT_EQ(ExtractFileName(c.Path), QString(c.Name)) << c.Path;
        EXPECT_EQ(ExtractFileExt(c.Path), QString(c.Ext)) << c.Path;
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    // Every trailing delimiter goes, so "/a//" becomes "/a", but the root itself is kept.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(Paths, SameAndInside)
{
    EXPECT_TRUE(SamePath("/data", "/data/"));
    EXPECT_FALSE(SamePath("/Data", "/data")) << "Linux paths are case-sensitive";
    // Inside is strict. A path is not inside itself, with or without a trailing slash, and the
    // root must end at a delimiter in the target, so "/database" is not inside "/data".
    struct {
        const char* Root;
        const char* Target;
        bool Inside;
    } cases[] = {
        {"/data", "/data/x", true},   {"/data/", "/data/x/y/", true}, {"/data", "/data", false},
        {"/data", "/data/", false},   {"/data", "/database", false},  {"/data/", "/database/x", false},
        {"/", "/usr", true},          {"/data", "", false},           {"/data", "/dat", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathInside(c.Root, c.Target), c.Inside) << c.Root << " / " << c.Target;
}

TEST(Paths, Servers)
{
    EXPECT_TRUE(IsServerName("//fileserver"));
    EXPECT_TRUE(IsServerName("//fileserver/"));
    EXPECT_TRUE(IsServerName("smb://fileserver"));
    EXPECT_FALSE(IsServerName("//fileserver/share"));
    EXPECT_FALSE(IsServerName("/fileserver"));
    EXPECT_TRUE(IsUncPath("//fileserver/share/dir"));
    EXPECT_FALSE(IsUncPath("//fileserver/"));
    EXPECT_EQ(ExtractFileDrive("//fileserver/share/dir/file"), "//fileserver/share");
    EXPECT_EQ(ExtractFileDrive("smb://fileserver/share"), "//fileserver/share");
    EXPECT_TRUE(IsDriveRoot("//fileserver/share/"));
    EXPECT_TRUE(IsNetworkPath("//fileserver/share/dir"));
}

// The mount point above a path, found without the mount table: the last
// folder on the way up that is on the same device as the path.
std::string MountPointByDevice(std::string path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    const dev_t device = st.st_dev;
    // Worked case: for "/usr/share", if "/usr" and "/" share its device, path becomes "/usr" and
    // then "/", and "/" is returned. If "/usr" were on a device of its own, the step to "/" would
    // fail the device check and "/usr" would be returned.
    while (path != "/") {
        const size_t slash = path.rfind('/');
        // A slash at index 0 means the parent is the root itself and not an empty string.
        const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        // A parent that cannot be stat'ed also ends the walk at the current folder.
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            return path;
        path = parent;
    }
    return path;
}

// Whether /proc is mounted on its own (it is not in some containers).
bool ProcIsItsOwnMount()
{
    struct stat root, proc;
    // Different device numbers for "/" and "/proc/self" mean that /proc is a mount of its own.
    return ::stat("/", &root) == 0 && ::stat("/proc/self", &proc) == 0 && root.st_dev != proc.st_dev;
}

TEST(Paths, MountPointsAreDrives)
{
    QTemporaryDir dir;
    const QString deep = dir.filePath("a/b");
    ASSERT_TRUE(QDir().mkpath(deep));
    for (const QString& path : {QString("/usr/share"), deep}) {
        const std::string expected = MountPointByDevice(path.toStdString());
        // An empty result means the path could not be stat'ed, which would make the comparison
        // meaningless.
        ASSERT_FALSE(expected.empty()) << path.toStdString();
        EXPECT_EQ(ExtractFileDrive(path).toStdString(), expected) << path.toStdString();
        // IsDriveRoot is given the mount point with one trailing slash, except for the root, which
        // already is "/".
        EXPECT_TRUE(IsDriveRoot(QString::fromStdString(expected == "/" ? expected : expected + "/"))) << expected;
    }
    EXPECT_TRUE(IsDriveRoot("/"));
    // deep lies inside a freshly made folder, so it is not a mount point.
    EXPECT_FALSE(IsDriveRoot(deep + "/"));
    // These classify file-system type names as the mount table reports them; a FUSE type counts as
    // network by its full "fuse.sshfs" name.
    EXPECT_TRUE(TMountTable::IsPseudoFileSystem("proc"));
    EXPECT_FALSE(TMountTable::IsPseudoFileSystem("ext4"));
    EXPECT_TRUE(TMountTable::IsNetworkFileSystem("cifs"));
    EXPECT_TRUE(TMountTable::IsNetworkFileSystem("fuse.sshfs"));
    EXPECT_FALSE(IsNetworkPath(deep));
}

TEST(Paths, ProcIsADriveOfItsOwn)
{
    if (!ProcIsItsOwnMount())
        GTEST_SKIP() << "/proc is not mounted on its own here";
    EXPECT_TRUE(IsDriveRoot("/proc/"));
    EXPECT_EQ(ExtractFileDrive("/proc/self/status"), "/proc");
    EXPECT_EQ(TMountTable::MountOf("/proc/self").FileSystem, "proc");
    EXPECT_FALSE(IsNetworkPath("/proc"));
}

TEST(Paths, ForceDirectories)
{
    QTemporaryDir dir;
    const QString deep = dir.filePath("a/b/c");
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(QDir(deep).exists());
    EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder counts as success";
    // An empty path gives false.
    EXPECT_FALSE(ForceDirectories(QString()));
}

} // namespace
