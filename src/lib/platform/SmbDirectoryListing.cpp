/*
 * SMB folder listing, path records, disk space and share lists. Open first offers the folder to
 * TSmbHelperPool; a helper's answer is kept in FAnswer and decoded entry by entry in Next. When no
 * helper takes the folder, OpenInContext opens it through TSmbSession's context, and Next reads it
 * with ReaddirPlus2. Every entry point checks whether the server is given up and reports failures
 * through NoteFailure. Records get a device number made from the share and carry NoOwnerUid.
 */
#include "SmbDirectoryListing.h"

#include "ErrorCodes.h"
#include "FileTime.h"
#include "SmbClientLibrary.h"
#include "SmbHelperChannel.h"
#include "SmbHelperPool.h"
#include "SmbSession.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kelvane {
namespace {

// Attribute bits outside this mask are dropped from what the server sends.
constexpr uint32_t KnownAttributes = faReadOnly | faHidden | faSystem | faDirectory | faArchive | faTemporary | faSparse
    | faReparsePoint | faCompressed;

TFileTime ToFileTime(const struct timespec& t)
{
    // A zero time means the server gave none, and it is kept as 0.
    return t.tv_sec == 0 && t.tv_nsec == 0 ? 0 : FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

// Entries of one share share a made-up device number, so that records of
// different shares never look like the same file.
uint64_t ShareDevice(std::string_view path)
{
    // The search from 2 skips the leading "//", so "//srv/share/dir" hashes "//srv/share". OR-ing
    // 1 keeps the number from ever being zero.
    size_t end = path.find('/', 2);
    if (end != std::string_view::npos)
        end = path.find('/', end + 1);
    return std::hash<std::string_view>{}(path.substr(0, end)) | 1;
}

int32_t LastError(int fallback = EIO)
{
    // When errno is 0, EIO is reported, so a failure never comes back as code 0.
    return ErrorCodeFromErrno(errno ? errno : fallback);
}

void FillTimes(const struct stat& st, TFindRecord& r)
{
    r.LastAccessTime = ToFileTime(st.st_atim);
    r.LastWriteTime = ToFileTime(st.st_mtim);
    // The write time in nanoseconds since the Unix epoch.
    r.LastWriteNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

TSmbDirectoryListing::~TSmbDirectoryListing()
{
    Close();
}

void TSmbDirectoryListing::Close()
{
    if (FDir) {
        // The folder is closed only when the session has a context.
        const TSmbSession::TCall call = TSmbSession::Instance().Call();
        if (call.Context())
            call.Smb().Closedir(call.Context())(call.Context(), FDir);
    }
    FDir = nullptr;
    // Emptying the answer and the position makes a Next after Close return false.
    FAnswer.clear();
    FAnswerPos = 0;
}

bool TSmbDirectoryListing::Begin(const std::string& path)
{
    Close();
    FError = 0;
    FDevice = ShareDevice(path);
    // The error is taken from errno, or EIO when errno is 0.
    if (TSmbSession::Instance().IsGivenUp(path)) {
        FError = LastError();
        return false;
    }
    return true;
}

int32_t TSmbDirectoryListing::Open(const std::string& path, TFindRecord& self)
{
    if (!Begin(path))
        return FError;
    int systemError = 0;
    // List returns false when no helper takes the folder, and the folder is then listed in this
    // process. When it returns true, FError holds the helper's code.
    if (!TSmbHelperPool::Instance().List(path, FAnswer, FError, systemError))
        return OpenInContext(path, self);
    if (FError) {
        FAnswer.clear();
        // The helper's system error is put in errno so that callers see the same cause as for a
        // listing done here.
        TSmbSession::Instance().NoteFailure(path, systemError);
        errno = systemError;
        return FError;
    }
    self.Device = FDevice;
    return 0;
}

int32_t TSmbDirectoryListing::OpenHere(const std::string& path, TFindRecord& self)
{
    return Begin(path) ? OpenInContext(path, self) : FError;
}

int32_t TSmbDirectoryListing::OpenInContext(const std::string& path, TFindRecord& self)
{
    TSmbSession& session = TSmbSession::Instance();
    const std::string url = SmbUrl(path);
    const bool opened = session.Request([&](const TSmbSession::TCall& call) {
        FDir = call.Smb().Opendir(call.Context())(call.Context(), url.c_str());
        return FDir != nullptr;
    });
    if (!opened) {
        // errno is saved because NoteFailure may change it before it is reported.
        const int error = errno;
        session.NoteFailure(path, error);
        errno = error;
        return FError = ErrorCodeFromErrno(error);
    }
    self.Device = FDevice;
    return 0;
}

bool TSmbDirectoryListing::Next(TFindRecord& r)
{
    if (FAnswerPos < FAnswer.size()) {
        TMessageReader reader(std::string_view(FAnswer).substr(FAnswerPos));
        r = reader.GetRecord();
        // The position moves by the bytes the reader used, which is the answer's size minus what
        // is left.
        FAnswerPos = FAnswer.size() - reader.Rest().size();
        if (!reader.Ok())
            FError = ErrorCodeFromErrno(EIO); // cut short: the folder is not complete
        return reader.Ok();
    }
    if (!FDir)
        return false;
    // The library reads the whole folder when it is opened; what follows
    // walks that answer.
    const TSmbSession::TCall call = TSmbSession::Instance().Call();
    for (;;) {
        struct stat st {};
        const struct libsmb_file_info* info = call.Smb().ReaddirPlus2(call.Context())(call.Context(), FDir, &st);
        if (!info)
            return false;
        const char* name = info->name;
        // Skips "." and "..".
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        r = TFindRecord{};
        r.Name = name;
        r.Attributes = uint32_t(info->attrs) & KnownAttributes;
        if (S_ISDIR(st.st_mode))
            r.Attributes |= faDirectory;
        // Folders get size 0. The allocated size is st_blocks times 512 when the server gives
        // blocks, else the size: 3 blocks give 1536 bytes.
        r.Size = r.IsDirectory() ? 0 : int64_t(info->size);
        r.AllocatedSize = st.st_blocks > 0 ? int64_t(st.st_blocks) * 512 : r.Size;
        r.CreationTime = ToFileTime(info->btime_ts);
        r.LastAccessTime = ToFileTime(info->atime_ts);
        r.LastWriteTime = ToFileTime(info->mtime_ts);
        r.LastWriteNs = int64_t(info->mtime_ts.tv_sec) * 1000000000 + info->mtime_ts.tv_nsec;
        r.Device = FDevice;
        r.Inode = st.st_ino;
        // Shares report no link count or owners here, so 1 and NoOwnerUid are used.
        r.LinkCount = 1;
        r.Uid = NoOwnerUid;
        r.Gid = NoOwnerUid;
        r.Mode = st.st_mode;
        return true;
    }
}

int32_t SmbStatPath(const std::string& path, TFindRecord& record)
{
    TSmbSession& session = TSmbSession::Instance();
    if (session.IsGivenUp(path))
        return LastError();
    const std::string url = SmbUrl(path);
    struct stat st {};
    uint32_t attributes = 0;
    const bool found = session.Request([&](const TSmbSession::TCall& call) {
        SMBCCTX* context = call.Context();
        if (call.Smb().Stat(context)(context, url.c_str(), &st) != 0) {
            // When the library leaves errno at 0, ENOENT is used, so the failure is reported as a
            // missing path.
            if (!errno)
                errno = ENOENT;
            return false;
        }
        char mode[32] = {};
        // The attribute text is read as hexadecimal: "0x20" gives 32, then it is masked. When
        // getxattr fails, the attributes stay 0.
        if (call.Smb().Getxattr(context)(context, url.c_str(), "system.dos_attr.mode", mode, sizeof mode - 1) >= 0)
            attributes = uint32_t(std::strtoul(mode, nullptr, 16)) & KnownAttributes;
        return true;
    });
    if (!found) {
        const int32_t error = LastError();
        session.NoteFailure(path, errno);
        return error;
    }
    record = TFindRecord{};
    FillTimes(st, record);
    record.Device = ShareDevice(path);
    record.Inode = st.st_ino;
    record.LinkCount = 1;
    record.Uid = NoOwnerUid;
    record.Gid = NoOwnerUid;
    record.Mode = st.st_mode;
    record.Size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
    // No block count is used here, so the allocated size equals the size.
    record.AllocatedSize = record.Size;
    record.Attributes = attributes;
    if (S_ISDIR(st.st_mode))
        record.Attributes |= faDirectory;
    return 0;
}

TDiskSpace SmbDiskSpace(const std::string& path, uint32_t* clusterSize)
{
    TDiskSpace space;
    std::string url = SmbUrl(path);
    struct statvfs vfs {};
    const bool known = TSmbSession::Instance().Request([&](const TSmbSession::TCall& call) {
        return call.Smb().StatVFS(call.Context())(call.Context(), url.data(), &vfs) == 0;
    });
    // On failure an unchanged default TDiskSpace is returned, and clusterSize is not written.
    if (!known)
        return space;
    // f_frsize is preferred, and f_bsize is used when it is 0. For example, 4096 times 10
    // available blocks gives Free 40960.
    const int64_t unit = int64_t(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    space.Total = int64_t(vfs.f_blocks) * unit;
    space.Free = int64_t(vfs.f_bavail) * unit;
    if (clusterSize)
        *clusterSize = uint32_t(unit);
    return space;
}

int32_t ListServerShares(const std::string& server, QStringList& shares)
{
    std::string path = server;
    // Trailing slashes are removed, but the leading "//" is always kept.
    while (path.size() > 2 && path.back() == '/')
        path.pop_back();
    const std::string url = SmbUrl(path);
    const bool listed = TSmbSession::Instance().Request([&](const TSmbSession::TCall& call) {
        SMBCCTX* context = call.Context();
        shares.clear();
        SMBCFILE* dir = call.Smb().Opendir(context)(context, url.c_str());
        if (!dir)
            return false;
        while (const struct smbc_dirent* entry = call.Smb().Readdir(context)(context, dir)) {
            // Printers, IPC$ and the hidden administrative shares (C$, ADMIN$)
            // hold nothing of their own to count.
            const std::string_view name(entry->name);
            // Only disk shares are kept, and names ending in "$" are skipped.
            if (entry->smbc_type == SMBC_FILE_SHARE && !name.empty() && !name.ends_with('$'))
                shares.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
        call.Smb().Closedir(context)(context, dir);
        return true;
    });
    if (!listed)
        return LastError();
    // The names are sorted without regard to letter case.
    shares.sort(Qt::CaseInsensitive);
    return 0;
}

} // namespace kelvane
