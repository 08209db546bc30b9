#include "OutputFile.h"

#include "LocalPath.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {
namespace {

// /dev/stdout and its kin name a descriptor the program already holds.
// Opened again by name, a log the shell appends to would be written from
// its start (or truncated): the descriptor itself is written to instead, with
// the shell's offset and append mode.
int InheritedDescriptor(const QString& fileName)
{
    if (fileName == QLatin1String("/dev/stdout"))
        return STDOUT_FILENO;
    if (fileName == QLatin1String("/dev/stderr"))
        return STDERR_FILENO;
    static const QRegularExpression numbered(QStringLiteral("^/(?:dev|proc/self)/fd/(\\d{1,9})$"));
    const QRegularExpressionMatch match = numbered.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which need not exist yet).
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0 || size_t(length) >= sizeof target)
            break;
        const std::string next(target, size_t(length));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

} // namespace

bool TLocalFile::OpenLocal(const std::string& path, int flags, mode_t mode)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    const OpenMode openMode = (flags & O_ACCMODE) == O_RDONLY ? ReadOnly
                              : (flags & O_APPEND)             ? WriteOnly | Append
                                                               : WriteOnly;
    if (!open(fd, openMode, AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        Fail(error ? error : EIO);
        return false;
    }
    FErrno = 0;
    return true;
}

void TLocalFile::Fail(int error)
{
    FErrno = error;
    setErrorString(QString::fromLocal8Bit(std::strerror(error)));
}

TReplacingFile::TReplacingFile(std::string target)
    : FTarget(FollowLinks(std::move(target)))
{
}

TReplacingFile::~TReplacingFile()
{
    CancelWriting();
}

bool TReplacingFile::OpenForReplacing()
{
    struct stat existing;
    const bool exists = ::stat(FTarget.c_str(), &existing) == 0;
    const std::string folder = FolderOf(FTarget);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A short name of its own: the target's name may already be as long as a name can be.
        FTemporary = folder + "/.dromlet-" + std::to_string(QRandomGenerator::global()->generate64()) + ".tmp";
        if (OpenLocal(FTemporary, O_WRONLY | O_CREAT | O_EXCL))
            break;
        FTemporary.clear();
        if (LastErrno() != EEXIST)
            return false;
    }
    if (FTemporary.empty())
        return false;
    if (exists) {
        (void)::fchmod(handle(), existing.st_mode & 07777);
        (void)::fchown(handle(), existing.st_uid, existing.st_gid); // only root may give a file away
    }
    return true;
}

bool TReplacingFile::Commit()
{
    if (FTemporary.empty())
        return false;
    const bool written = error() == NoError && flush() && ::fsync(handle()) == 0;
    const int writeError = written ? 0 : (errno ? errno : EIO);
    close();
    if (!written) {
        CancelWriting();
        Fail(writeError);
        return false;
    }
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
        const int error = errno;
        CancelWriting();
        Fail(error);
        return false;
    }
    FTemporary.clear();
    return true;
}

void TReplacingFile::CancelWriting()
{
    if (isOpen())
        close();
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
    FTemporary.clear();
}

std::unique_ptr<QFileDevice> OpenOutputFile(const QString& fileName, bool append)
{
    const int inherited = InheritedDescriptor(fileName);
    if (inherited >= 0) {
        auto file = std::make_unique<TLocalFile>();
        const int fd = ::fcntl(inherited, F_DUPFD_CLOEXEC, 0);
        if (fd < 0 || !file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            file->OpenLocal(ToLocalPath(fileName), O_WRONLY | O_APPEND); // fails as the name does
        }
        return file;
    }
    const std::string local = ToLocalPath(fileName);
    struct stat target;
    const bool exists = ::stat(local.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        auto file = std::make_unique<TLocalFile>();
        file->OpenLocal(local, O_WRONLY); // never truncated: a device or FIFO has nothing to cut
        return file;
    }
    if (append && exists) {
        auto file = std::make_unique<TLocalFile>();
        file->OpenLocal(local, O_WRONLY | O_APPEND);
        return file;
    }
    if (exists && S_ISDIR(target.st_mode)) {
        auto file = std::make_unique<TLocalFile>();
        file->OpenLocal(local, O_WRONLY); // fails with the system's "Is a directory"
        return file;
    }
    auto file = std::make_unique<TReplacingFile>(local);
    file->OpenForReplacing();
    return file;
}

bool FinishOutputFile(QFileDevice& file, bool failed)
{
    if (auto* replacing = dynamic_cast<TReplacingFile*>(&file)) {
        if (failed) {
            replacing->CancelWriting();
            return false;
        }
        return replacing->Commit();
    }
    const bool flushed = file.isOpen() && file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    return flushed && !failed;
}

} // namespace kelvane
