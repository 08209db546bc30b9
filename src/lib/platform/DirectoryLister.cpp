/*
 * Lists local folders from raw getdents64 records and statx calls made relative to the open
 * folder's descriptor, and turns each result into a TFindRecord with attributes in the data
 * model's bit layout. A lister is opened by path (OpenFolder walks paths beyond PATH_MAX in
 * pieces) or below a parent descriptor; Opened then fills the folder's own record, whose device
 * number StatEntry compares with each entry's to mark mount points. Next steps through a 64 KiB
 * buffer that Fill refills. SMB paths go to TSmbDirectoryListing instead. Buffers come from a
 * per-thread free list, so successive and nested listings reuse memory.
 */
#include "DirectoryLister.h"

#include "ErrorCodes.h"
#include "SmbDirectoryListing.h"
#include "SmbSession.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kelvane {
namespace {

constexpr long BufferSize = 64 * 1024;
constexpr unsigned StatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_ATIME | STATX_MTIME
    | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_BTIME;

// The layout getdents64 writes; d_reclen is the size of the whole record, padding included, and is
// what Next adds to step to the following one.
struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

TFileTime ToFileTime(const struct statx_timestamp& t)
{
    return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

void FillRecord(const struct statx& st, std::string_view name, TFindRecord& r)
{
    r.Name = name;
    r.Size = int64_t(st.stx_size);
    r.AllocatedSize = int64_t(st.stx_blocks) * 512;
    r.Device = makedev(st.stx_dev_major, st.stx_dev_minor);
    r.Inode = st.stx_ino;
    r.LinkCount = st.stx_nlink;
    r.Uid = st.stx_uid;
    r.Gid = st.stx_gid;
    r.Mode = st.stx_mode;
    r.LastAccessTime = ToFileTime(st.stx_atime);
    r.LastWriteTime = ToFileTime(st.stx_mtime);
    r.LastWriteNs = int64_t(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec;
    // A file system that does not report a birth time leaves STATX_BTIME out of stx_mask, and the
    // creation time stays 0.
    r.CreationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : 0;

    uint32_t a = FileAttributesOf(st.stx_mode, name, r.Size, r.AllocatedSize);
    const unsigned type = st.stx_mode & S_IFMT;
    if (st.stx_attributes & st.stx_attributes_mask & STATX_ATTR_COMPRESSED)
        a |= faCompressed;
    if (type == S_IFDIR && (st.stx_attributes & st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        a |= faReparsePoint;
    r.Attributes = a;
}

// Samba keeps the DOS attributes of files it serves in user.DOSATTRIB, as
// text starting "0x..." (older versions) or after a binary header.
bool ArchiveBitFromSamba(int dirFd, const char* name, bool& archive)
{
    char path[64];
    // The entry is reached through the open folder's /proc descriptor link, so no full path is
    // needed; lgetxattr does not follow a symbolic link.
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/", dirFd);
    std::string full = path;
    full += name;
    char value[256];
    const ssize_t n = lgetxattr(full.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    if (n <= 0)
        return false;
    value[n] = 0;
    const char* hex = static_cast<const char*>(memmem(value, size_t(n), "0x", 2));
    if (!hex)
        return false;
    // One byte was kept free for the terminator so strtoul stops inside the buffer. The value is
    // masked with faArchive (0x20): "0x20" or "0x21" gives true, "0x1" gives false.
    archive = (std::strtoul(hex + 2, nullptr, 16) & faArchive) != 0;
    return true;
}

// Listing buffers are kept per thread and reused: a scan opens one folder
// after another, and nested listings need one buffer each.
struct TBufferStack {
    std::vector<char*> Free;
    ~TBufferStack()
    {
        for (char* b : Free)
            std::free(b);
    }
};
thread_local TBufferStack t_buffers;

char* TakeBuffer()
{
    if (t_buffers.Free.empty())
        return static_cast<char*>(std::malloc(BufferSize));
    char* b = t_buffers.Free.back();
    t_buffers.Free.pop_back();
    return b;
}

void GiveBack(char* buffer)
{
    // At most 64 idle buffers are kept per thread; any further buffer, or a null one, goes to
    // free.
    if (buffer && t_buffers.Free.size() < 64)
        t_buffers.Free.push_back(buffer);
    else
        std::free(buffer);
}

} // namespace

uint32_t FileAttributesOf(uint32_t mode, std::string_view name, int64_t size, int64_t allocated)
{
    // Every entry starts with the archive bit; StatEntry may clear it from Samba's record.
    uint32_t a = faArchive;
    const unsigned type = mode & S_IFMT;
    if (type == S_IFDIR)
        a |= faDirectory;
    else if (type == S_IFLNK)
        a |= faReparsePoint;
    else if (type != S_IFREG)
        a |= faSystem;
    if (!name.empty() && name.front() == '.')
        a |= faHidden;
    if ((mode & 0222) == 0 && type != S_IFLNK)
        a |= faReadOnly;
    // Example: a 1 MiB file with 4096 bytes allocated is sparse; a 100-byte file in one 4096-byte
    // block is not.
    if (type == S_IFREG && allocated < size)
        a |= faSparse;
    return a;
}

int OpenFolder(const std::string& path)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    // Walk the path in pieces shorter than the system's limit.
    size_t pos = 0;
    int dir = path.starts_with('/') ? ::open("/", flags) : AT_FDCWD;
    while (pos < path.size()) {
        // With PATH_MAX at 4096 each piece is at most 2048 bytes, cut back to the last slash
        // inside it so that pieces end at component boundaries. Leading slashes are then dropped,
        // because openat on a name starting with "/" would ignore dir.
        size_t end = std::min(path.size(), pos + PATH_MAX / 2);
        if (end < path.size()) {
            const size_t slash = path.rfind('/', end);
            end = (slash == std::string::npos || slash <= pos) ? end : slash;
        }
        std::string piece = path.substr(pos, end - pos);
        while (!piece.empty() && piece.front() == '/')
            piece.erase(0, 1);
        pos = end;
        if (piece.empty())
            continue;
        const int next = ::openat(dir, piece.c_str(), flags);
        // close may change errno, so the error of openat is saved and restored for the caller.
        const int saved = errno;
        if (dir != AT_FDCWD)
            ::close(dir);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        dir = next;
    }
    return dir;
}

int32_t StatPath(const std::string& path, TFindRecord& record, bool follow)
{
    if (IsSmbPath(path))
        return SmbStatPath(path, record);
    struct statx st;
    if (statx(AT_FDCWD, path.c_str(), (follow ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT, StatxMask, &st) != 0)
        return ErrorCodeFromErrno(errno);
    // The search starts one before the last character, skipping a trailing slash: for
    // "/home/.cache/" the slash before ".cache" is found and the hidden bit is added below, since
    // the record's empty name hides the dot from FileAttributesOf.
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    FillRecord(st, {}, record);
    if (slash != std::string::npos && slash + 1 < path.size() && path[slash + 1] == '.')
        record.Attributes |= faHidden;
    return 0;
}

TDirectoryLister::TDirectoryLister(unsigned options)
    : FOptions(options)
{
}

TDirectoryLister::~TDirectoryLister()
{
    Close();
    // The buffer joins the free list of the thread that destroys the lister, ready for that
    // thread's next listing.
    GiveBack(FBuffer);
}

void TDirectoryLister::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FPos = FEnd = 0;
    FSmb.reset();
}

int32_t TDirectoryLister::Open(const std::string& path, const TFindRecord* known)
{
    Close();
    if (IsSmbPath(path)) {
        FSmb = std::make_unique<TSmbDirectoryListing>();
        FError = FSmb->Open(path, FSelf);
        if (FError == 0 && known)
            FSelf = *known;
        else if (FError == 0)
            StatPath(path, FSelf);
        return FError;
    }
    FFd = OpenFolder(path);
    return Opened(known);
}

int32_t TDirectoryLister::Opened(const TFindRecord* known)
{
    // errno must still be that of the open that failed, so Opened is called straight after it.
    FError = FFd < 0 ? ErrorCodeFromErrno(errno) : 0;
    if (FFd >= 0 && known)
        FSelf = *known;
    else if (FFd >= 0 && !StatEntry("", FSelf))
        FError = ErrorCodeFromErrno(errno);
    return FError;
}

int32_t TDirectoryLister::OpenAt(int parentFd, std::string_view name, const TFindRecord* known)
{
    Close();
    char stackName[NAME_MAX + 1];
    const size_t n = std::min(name.size(), size_t(NAME_MAX));
    std::memcpy(stackName, name.data(), n);
    stackName[n] = 0;
    // O_NOFOLLOW makes the call fail when the name is a symbolic link, so a walk never follows a
    // link into another tree.
    FFd = ::openat(parentFd, stackName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return Opened(known);
}

bool TDirectoryLister::StatEntry(const char* name, TFindRecord& r)
{
    struct statx st;
    // An empty name with AT_EMPTY_PATH describes the open folder itself; any other name is looked
    // up inside it without following a link.
    const int flags = (*name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH) | AT_NO_AUTOMOUNT;
    if (statx(FFd, name, flags, StatxMask, &st) != 0)
        return false;
    FillRecord(st, name, r);
    if (!*name)
        return true;
    const unsigned type = st.stx_mode & S_IFMT;
    if (type == S_IFDIR && r.Device != FSelf.Device)
        r.Attributes |= faReparsePoint; // a mount point
    else if (type == S_IFLNK && (FOptions & loResolveLinkTargets)) {
        struct statx target;
        // This second statx follows the link; a folder target adds faDirectory while
        // faReparsePoint from FileAttributesOf stays set.
        if (statx(FFd, name, AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0 && (target.stx_mode & S_IFMT) == S_IFDIR)
            r.Attributes |= faDirectory;
    }
    if ((FOptions & loArchiveBit) && type == S_IFREG) {
        bool archive = true;
        // archive stays true when Samba keeps no record, so only an explicitly cleared bit removes
        // it.
        if (ArchiveBitFromSamba(FFd, name, archive) && !archive)
            r.Attributes &= ~uint32_t(faArchive);
    }
    return true;
}

bool TDirectoryLister::Fill()
{
    if (!FBuffer)
        FBuffer = TakeBuffer();
    const long n = syscall(SYS_getdents64, FFd, FBuffer, BufferSize);
    if (n < 0) {
        FError = ErrorCodeFromErrno(errno);
        return false;
    }
    FPos = 0;
    FEnd = n;
    // getdents64 returns 0 at the end; Fill then returns false with FError unchanged, which Next
    // reports as the end of the listing.
    return n > 0;
}

bool TDirectoryLister::Next(TFindRecord& record)
{
    if (FSmb) {
        const bool more = FSmb->Next(record);
        if (!more && FError == 0)
            FError = FSmb->Error();
        return more;
    }
    if (FFd < 0)
        return false;
    for (;;) {
        if (FPos >= FEnd && !Fill())
            return false;
        auto* entry = reinterpret_cast<linux_dirent64*>(FBuffer + FPos);
        FPos += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // DT_UNKNOWN entries are kept because their type is known only after statx; links are kept
        // when their targets are resolved.
        if ((FOptions & loFoldersOnly) && entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN
            && !(entry->d_type == DT_LNK && (FOptions & loResolveLinkTargets)))
            continue;
        if (StatEntry(name, record))
            return true;
        // An entry that vanished since the listing was read is passed over;
        // one that cannot be looked at (a folder that may be read but not
        // searched) makes the listing incomplete.
        if (errno != ENOENT && FError == 0)
            FError = ErrorCodeFromErrno(errno);
    }
}

} // namespace kelvane
