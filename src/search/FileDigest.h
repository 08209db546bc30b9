#pragma once
// MD5 digests of file content, and reading whole files in large blocks.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelvane {

// Content is read in blocks of this many bytes for digests and comparisons.
constexpr size_t ContentBlockSize = 2056192;

// An MD5 digest computed piece by piece (OpenSSL's EVP interface).
class TMd5 {
public:
    TMd5();
    // Continues from where other is.
    explicit TMd5(const TMd5& other);
    ~TMd5();
    TMd5& operator=(const TMd5&) = delete;

    void Add(const void* data, size_t size);
    // The 16-byte digest; the object starts afresh afterwards.
    QByteArray Finish();

private:
    struct TContext;
    std::unique_ptr<TContext> F;
};

// A reusable buffer of ContentBlockSize bytes, allocated on first use.
class TContentBuffer {
public:
    char* Data();
    static constexpr size_t Size() { return ContentBlockSize; }

private:
    std::unique_ptr<char[]> FData;
};

// Reads exactly size bytes at offset; false on an error or an early end.
bool ReadAt(int fd, void* data, size_t size, int64_t offset);

// Adds everything from the descriptor's current position to its end to md5,
// read sequentially. False on a read error, or when the number of bytes read
// differs from expectedSize (the file changed while it was read).
bool DigestOfFile(int fd, int64_t expectedSize, TContentBuffer& buffer, TMd5& md5);

// Opens a file below a folder given by its local path for reading, also when
// the whole path is longer than the system accepts at once. Returns the
// descriptor or -1 with errno set.
int OpenFileInFolder(const std::string& folder, const std::string& name, int flags);

} // namespace kelvane
