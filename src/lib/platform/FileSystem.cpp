/*
 * Answers existence, attribute, free-space, on-disk size, link-count and link-target questions
 * about a path by calling stat, lstat, statvfs, realpath or readlink on its byte form. Paths that
 * IsSmbPath recognises go to the SMB helpers instead, for folder tests and free space. Nothing is
 * kept between calls, and a failure comes back as -1, the fallback, an empty value or the input
 * path.
 */
#include "FileSystem.h"

#include "DirectoryLister.h"
#include "MountTable.h"
#include "Paths.h"
#include "SmbDirectoryListing.h"
#include "SmbSession.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelvane {

QString RealPath(const QString& path)
{
    const QString absolute = AbsoluteFilePath(path);
    // realpath with a null buffer allocates the result, hence the free below; on any failure the
    // absolute path is returned unchanged.
    char* real = ::realpath(ToLocalPath(absolute).c_str(), nullptr);
    if (!real)
        return absolute;
    const QString result = FromLocalPath(real);
    std::free(real);
    return result;
}

bool FileExists(const QString& path)
{
    struct stat st;
    return ::stat(ToLocalPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& path)
{
    if (IsSmbPath(ToLocalPath(path))) {
        TFindRecord r;
        return StatPath(ToLocalPath(path), r) == 0 && r.IsDirectory();
    }
    struct stat st;
    return ::stat(ToLocalPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const QString& path)
{
    struct stat st;
    return ::lstat(ToLocalPath(ExcludeTrailingPathDelimiter(path)).c_str(), &st) == 0;
}

int64_t GetAttributes(const QString& path)
{
    TFindRecord r;
    if (StatPath(ToLocalPath(ExcludeTrailingPathDelimiter(path)), r) != 0)
        return -1;
    return r.Attributes;
}

TDiskSpace GetDiskSpace(const QString& path)
{
    if (IsSmbPath(ToLocalPath(path)))
        return SmbDiskSpace(ToLocalPath(path));
    struct statvfs vfs;
    if (::statvfs(ToLocalPath(path).c_str(), &vfs) != 0)
        return {};
    TDiskSpace space;
    space.Total = int64_t(vfs.f_blocks) * int64_t(vfs.f_frsize);
    space.Free = int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
    return space;
}

bool IsDriveReady(const QString& path)
{
    // GetDiskSpace leaves Total at -1 when statvfs or the SMB query fails, so any volume that
    // answers, even an empty one, counts as ready.
    return GetDiskSpace(ExtractFileDrive(path)).Total >= 0;
}

int64_t GetCompressedSize(const QString& path)
{
    struct stat st;
    if (::lstat(ToLocalPath(path).c_str(), &st) != 0)
        return -1;
    // st_blocks is counted in 512-byte units whatever the block size: a 10-byte file in one
    // 4096-byte block has 8 blocks and gives 4096.
    return int64_t(st.st_blocks) * 512;
}

int GetHardLinkCount(const QString& path, int fallback)
{
    struct stat st;
    if (::lstat(ToLocalPath(path).c_str(), &st) != 0)
        return fallback;
    return int(st.st_nlink);
}

QString GetReparseTarget(const QString& path)
{
    const std::string local = ToLocalPath(ExcludeTrailingPathDelimiter(path));
    char buffer[16384];
    const ssize_t n = ::readlink(local.c_str(), buffer, sizeof buffer - 1);
    if (n > 0)
        return FromLocalPath(std::string_view(buffer, size_t(n)));
    const TMountEntry mount = TMountTable::MountOf(path);
    // Only the mount point itself yields its source; a path below it yields empty.
    if (!mount.MountPoint.isEmpty() && SamePath(mount.MountPoint, path))
        return mount.Source;
    return {};
}

} // namespace kelvane
