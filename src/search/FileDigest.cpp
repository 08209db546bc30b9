/*
 * Wraps OpenSSL's EVP MD5 context in a hidden struct owned by TMd5, so copying a TMd5 copies the
 * running digest state. DigestOfFile reads from the descriptor's current position into a
 * TContentBuffer, which allocates its block only when first asked for, and feeds each read to a
 * TMd5. ReadAt uses pread at a given offset and leaves the file position alone. OpenFileInFolder
 * opens a file by its joined path and falls back to openat through the folder when that path is
 * too long.
 */
#include "search/FileDigest.h"

#include "lib/platform/DirectoryLister.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdexcept>
#include <unistd.h>

namespace kelvane {

struct TMd5::TContext {
    // EVP_MD_CTX_new may return null; both constructors check for that and throw, so every
    // constructed TMd5 holds a usable context.
    EVP_MD_CTX* Context = EVP_MD_CTX_new();
    ~TContext() { EVP_MD_CTX_free(Context); }
};

TMd5::TMd5() : F(std::make_unique<TContext>())
{
    if (!F->Context || EVP_DigestInit_ex(F->Context, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

TMd5::TMd5(const TMd5& other) : F(std::make_unique<TContext>())
{
    if (!F->Context || EVP_MD_CTX_copy_ex(F->Context, other.F->Context) != 1)
        throw std::runtime_error("MD5 is not available");
}

TMd5::~TMd5() = default;

void TMd5::Add(const void* data, size_t size)
{
    EVP_DigestUpdate(F->Context, data, size);
}

QByteArray TMd5::Finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(F->Context, digest, &length);
    EVP_DigestInit_ex(F->Context, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
}

char* TContentBuffer::Data()
{
    // Allocated once, then the same block is returned on every call, so one buffer reused across
    // many files costs one allocation.
    if (!FData)
        FData.reset(new char[ContentBlockSize]);
    return FData.get();
}

bool ReadAt(int fd, void* data, size_t size, int64_t offset)
{
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        // A signal arrived before any byte was read; the same read is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended before size bytes arrived, which counts as a failure
        // like an error.
        if (n <= 0)
            return false;
        out += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool DigestOfFile(int fd, int64_t expectedSize, TContentBuffer& buffer, TMd5& md5)
{
    // The hint is given only when the file needs more than one read; its result is not checked.
    if (expectedSize > int64_t(ContentBlockSize))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    int64_t total = 0;
    char* data = buffer.Data();
    for (;;) {
        const ssize_t n = ::read(fd, data, buffer.Size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        md5.Add(data, size_t(n));
        total += n;
        // Stops as soon as the file has grown past the expected size. With expectedSize 100 and a
        // first read of 150 bytes, this returns false at once.
        if (total > expectedSize)
            return false;
    }
    // A file that shrank also fails: 80 bytes read of 100 expected gives false.
    return total == expectedSize;
}

int OpenFileInFolder(const std::string& folder, const std::string& name, int flags)
{
    std::string path = folder;
    // "/a" and "/a/" both give "/a/name".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    // Only a too-long path takes the openat route; any other failure returns with open's errno.
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    const int dir = OpenFolder(folder);
    if (dir < 0)
        return -1;
    const int file = ::openat(dir, name.c_str(), flags | O_CLOEXEC);
    // close may change errno, so openat's error is saved and restored for the caller.
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return file;
}

} // namespace kelvane
