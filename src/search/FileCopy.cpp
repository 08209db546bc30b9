/*
 * Copies one regular file or symbolic link from one open folder descriptor to another under the
 * same name, and opens or makes the folder paths those copies land in. CopyEntry chooses the
 * copier by the mode recorded when the entry was found. CopyFile checks with Same that the opened
 * file is still that entry, both before and after CopyContent streams it while keeping an MD5 of
 * what was read. It then sets owner, mode and times, syncs, and compares a digest read back from
 * the copy. Targets are created exclusively, and a copy that fails after its target was created is
 * unlinked, so only complete copies remain.
 */
#include "search/FileCopy.h"

#include "lib/platform/ErrorCodes.h"
#include "search/WriteTime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {
namespace {

// write may accept fewer bytes than asked, so this loops until all are written. EINTR retries, and
// a write of zero bytes becomes EIO so that the caller's ErrorText still gets a nonzero errno.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A file counts as the one found only when device, inode, size and write time all match, so a copy
// or a rewrite with the same name is rejected.
bool Same(const struct stat& st, const TTreeEntry& entry)
{
    return uint64_t(st.st_dev) == entry.Device && uint64_t(st.st_ino) == entry.Inode && st.st_size == entry.Size
        && SameWriteTime(WriteTimeOf(st), entry.LastWriteTime);
}

bool CopyLink(int sourceFolder, int targetFolder, const TTreeEntry& source, QString& reason)
{
    // The buffer is one byte larger than the recorded target length because readlinkat truncates
    // silently. With Size 5 the buffer holds 6, so a target that has grown to 9 returns 6, fails
    // the check below and is reported as changed.
    std::string target(size_t(source.Size) + 1, '\0');
    const ssize_t n = ::readlinkat(sourceFolder, source.Name.c_str(), target.data(), target.size());
    if (n != source.Size) {
        reason = n < 0 ? ErrorText(errno) : QStringLiteral("changed since it was found");
        return false;
    }
    target.resize(size_t(n));
    if (::symlinkat(target.c_str(), targetFolder, source.Name.c_str()) != 0) {
        reason = errno == EEXIST ? QStringLiteral("already exists at the destination") : ErrorText(errno);
        return false;
    }
    struct stat st;
    std::string copied(target.size() + 1, '\0');
    // The source link is stat'ed without following it, to get its owner and times, and the new
    // link is read back with a buffer one byte too large again, so a longer or different target
    // fails the verification.
    if (::fstatat(sourceFolder, source.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || ::readlinkat(targetFolder, source.Name.c_str(), copied.data(), copied.size()) != n
        || copied.compare(0, size_t(n), target) != 0) {
        reason = QStringLiteral("the copy could not be verified");
        ::unlinkat(targetFolder, source.Name.c_str(), 0);
        return false;
    }
    ::fchownat(targetFolder, source.Name.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    // fchownat's result is ignored, so the owner is kept only when permitted. AT_SYMLINK_NOFOLLOW
    // sets the times of the link itself rather than of its target.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(targetFolder, source.Name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

// Copies the content, keeping the digest of what was read.
bool CopyContent(int in, int out, int64_t size, TContentBuffer& buffer, QByteArray& digest, QString& reason)
{
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    TMd5 md5;
    int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.Data(), buffer.Size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = ErrorText(errno);
            return false;
        }
        if (n == 0)
            break;
        total += n;
        // Reading past the expected size means the file grew, and the extra bytes are neither
        // hashed nor written. With size 100 and 64-byte reads, total goes 64, then 128 > 100, so
        // the loop stops and the check below fails. A file that shrank ends early with n == 0 and
        // also fails.
        if (total > size)
            break;
        md5.Add(buffer.Data(), size_t(n));
        if (!WriteAll(out, buffer.Data(), size_t(n))) {
            reason = ErrorText(errno);
            return false;
        }
    }
    if (total != size) {
        reason = QStringLiteral("changed since it was found");
        return false;
    }
    digest = md5.Finish();
    return true;
}

bool CopyFile(int sourceFolder, int targetFolder, const TTreeEntry& source, TContentBuffer& buffer, QString& reason)
{
    // O_NOFOLLOW refuses a link put in the file's place, O_NONBLOCK keeps a FIFO swapped in from
    // blocking the open, and the checks use fstat on this descriptor, so they describe exactly the
    // file that is read.
    const int in = ::openat(sourceFolder, source.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0) {
        reason = ErrorText(errno);
        if (in >= 0)
            ::close(in);
        return false;
    }
    if (!Same(st, source)) {
        ::close(in);
        reason = QStringLiteral("changed since it was found");
        return false;
    }
    const int out = ::openat(targetFolder, source.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0600);
    if (out < 0) {
        reason = errno == EEXIST ? QStringLiteral("already exists at the destination") : ErrorText(errno);
        ::close(in);
        return false;
    }
    QByteArray written;
    bool ok = CopyContent(in, out, st.st_size, buffer, written, reason);
    struct stat after;
    // A second fstat after copying catches a source changed while it was read: a write in place
    // alters the size or write time even when the bytes read matched.
    if (ok && (::fstat(in, &after) != 0 || !Same(after, source))) {
        reason = QStringLiteral("changed while it was copied");
        ok = false;
    }
    if (ok) {
        // The owner first: changing it clears set-user-ID bits.
        if (::fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM)
            ok = false;
        // Each step runs only if all earlier ones succeeded, so errno at the reason below comes
        // from the first failing call. fchown's EPERM is tolerated, leaving the copy owned by the
        // caller.
        ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ok && ::futimens(out, times) == 0;
        ok = ok && ::fsync(out) == 0;
        if (!ok)
            reason = ErrorText(errno);
    }
    if (ok) {
        // Read back from the disk, not from the cache the writes filled.
        ::posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED);
        TMd5 md5;
        // A fresh descriptor is used to read the copy back, and its digest must equal the one
        // taken from the bytes read from the source.
        const int check = ::openat(targetFolder, source.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = check >= 0 && DigestOfFile(check, st.st_size, buffer, md5) && md5.Finish() == written;
        if (check >= 0)
            ::close(check);
        if (!ok)
            reason = QStringLiteral("the copy could not be verified");
    }
    ::close(out);
    ::close(in);
    // Any failure after the target was created removes it, so no partial copy stays; the source is
    // only ever read.
    if (!ok)
        ::unlinkat(targetFolder, source.Name.c_str(), 0);
    return ok;
}

} // namespace

QString ErrorText(int error)
{
    return GetErrorText(ErrorCodeFromErrno(error));
}

// Stats without following links, so a symbolic link is compared as itself.
bool Unchanged(int folderFd, const TTreeEntry& entry)
{
    struct stat st;
    return ::fstatat(folderFd, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && Same(st, entry);
}

bool CopyEntry(int sourceFolder, int targetFolder, const TTreeEntry& source, TContentBuffer& buffer,
               QString& reason)
{
    // The mode is the one recorded when the entry was found; CopyFile and CopyLink then check
    // whether it still holds.
    if (S_ISLNK(source.Mode))
        return CopyLink(sourceFolder, targetFolder, source, reason);
    if (S_ISREG(source.Mode))
        return CopyFile(sourceFolder, targetFolder, source, buffer, reason);
    reason = QStringLiteral("not a regular file, folder or link");
    return false;
}

void CopyFolderAttributes(const TTreeEntry& source, int sourceParent, int targetFolder)
{
    struct stat st;
    // When the source folder cannot be stat'ed, nothing is set. The results of the three setters
    // are ignored.
    if (::fstatat(sourceParent, source.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    ::fchown(targetFolder, st.st_uid, st.st_gid);
    ::fchmod(targetFolder, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(targetFolder, times);
}

int OpenOrMakeFolders(int base, const std::string& relative, bool followLinks)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    // A leading "/" starts from the root instead of base. base is duplicated, so closing the
    // descriptor in the loop never closes the caller's.
    int fd = relative.starts_with('/') ? ::open("/", flags) : ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    for (size_t start = 0; fd >= 0 && start < relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        // Empty and "." components are skipped: "a//./b/" opens a, then b.
        if (name.empty() || name == ".")
            continue;
        int next = ::openat(fd, name.c_str(), flags);
        if (next < 0 && errno == ENOENT) {
            // The mode 0777 is further limited by the process umask.
            const bool made = ::mkdirat(fd, name.c_str(), 0777) == 0;
            if (made)
                ::fsync(fd); // the new folder's entry is durable before anything is moved into it
            // EEXIST means the folder appeared between the failed open and mkdirat, so it is
            // opened again.
            if (made || errno == EEXIST)
                next = ::openat(fd, name.c_str(), flags);
        }
        // errno is saved across close so that a returned -1 reports the failure of openat or
        // mkdirat.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fd = next;
    }
    return fd;
}

} // namespace kelvane
