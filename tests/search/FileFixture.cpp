/*
 * Gives each test a temporary folder that it fills and inspects byte for byte, and TearDown
 * empties it. Write and WriteDeep create files with fixed write times below that folder. Read,
 * Stat and Exists take absolute paths and reach them through OpenParent, which opens one folder at
 * a time, so paths of any length work. Pattern makes content that can be rebuilt from a seed.
 */
#include "FileFixture.h"
#include "TreeRemoval.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// TearDown runs before the fixture is destroyed, so RemoveTree empties the folder before
// QTemporaryDir removes it.
void FileFixture::TearDown()
{
    RemoveTree(Dir.path().toStdString());
}

std::string FileFixture::Path(const std::string& relative) const
{
    return Dir.path().toStdString() + "/" + relative;
}

void FileFixture::Write(const std::string& relative, const std::string& content, int64_t writeTime) const
{
    const std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    if (writeTime >= 0) {
        // Access and modification times both get writeTime with zero nanoseconds; a failing
        // ASSERT_EQ returns only from Write, and the test goes on.
        const struct timespec times[2] = {{writeTime, 0}, {writeTime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
}

namespace {

// The descriptor of the folder holding path (any length), and the last name.
int OpenParent(const std::string& path, std::string& name)
{
    // Needs an absolute path: the walk starts at "/" and opens each component relative to the
    // previous descriptor, closing the old one at each step. Example: "/a//b/f" opens a, skips the
    // empty component between the two slashes, opens b and leaves name "f". If a step fails, it
    // returns -1 and leaves nothing open.
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 1;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        if (slash == start)
            continue;
        const int next = ::openat(fd, path.substr(start, slash - start).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    name = path.substr(start);
    return fd;
}

} // namespace

// A missing or unreadable file reads as an empty string, the same as an empty file.
std::string FileFixture::Read(const std::string& path)
{
    std::string name;
    const int dir = OpenParent(path, name);
    const int fd = dir < 0 ? -1 : ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0)
        ::close(dir);
    std::string content;
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, size_t(n));
    if (fd >= 0)
        ::close(fd);
    return content;
}

bool FileFixture::Stat(const std::string& path, struct stat& st)
{
    std::string name;
    const int dir = OpenParent(path, name);
    // AT_SYMLINK_NOFOLLOW describes a link itself, so Exists is true even for a link whose target
    // is missing.
    const bool exists = dir >= 0 && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (dir >= 0)
        ::close(dir);
    return exists;
}

bool FileFixture::Exists(const std::string& path)
{
    struct stat st;
    return Stat(path, st);
}

std::string FileFixture::WriteDeep(const std::string& relative, size_t minimumLength, const std::string& name,
                                   const std::string& content, int64_t writeTime) const
{
    std::filesystem::create_directories(Path(relative));
    std::string path = Path(relative);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string level(200, 'd');
    // Each level is created and entered relative to the open descriptor, adding 201 characters to
    // path, until path is longer than minimumLength. Example: from a 100-character base, 4,300
    // takes 21 levels, giving 4,321 characters.
    while (path.size() <= minimumLength) {
        ::mkdirat(fd, level.c_str(), 0755);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += "/" + level;
    }
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_EQ(::write(file, content.data(), content.size()), ssize_t(content.size()));
    const struct timespec times[2] = {{writeTime, 0}, {writeTime, 0}};
    ::futimens(file, times);
    ::close(file);
    ::close(fd);
    return path + "/" + name;
}

// Each byte is the top eight bits of a 32-bit state that is stepped by multiply-and-add with
// unsigned wraparound from a start mixed from the seed, so the same size and seed always give the
// same bytes.
std::string Pattern(size_t size, unsigned seed)
{
    std::string text(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : text) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return text;
}
