/*
 * Builds on-disk fixtures for the column tests with POSIX calls. `TTempFolder` creates a uniquely
 * named folder under the system temporary directory. On destruction it first makes every folder
 * below it accessible again, then deletes the whole tree. The free helpers create files, folders
 * and symbolic links and throw `std::runtime_error` when the system call fails.
 */
#include "ColumnFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TTempFolder::TTempFolder()
{
    // `mkdtemp` replaces the trailing XXXXXX in this buffer with a unique suffix in place, which
    // is why the path is read back from `pattern` afterwards.
    std::string pattern = (fs::temp_directory_path() / "pelmark-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    FPath = pattern;
}

namespace {

// Makes every folder below path readable again so that it can be removed.
void Unlock(const std::string& path)
{
    ::chmod(path.c_str(), 0700);
    // `chmod` comes before `opendir` so that a folder a test made unreadable can be listed here.
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        // `lstat` does not follow links, so a link to a folder is neither descended into nor has
        // its target's permissions changed.
        if (name != "." && name != ".." && ::lstat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Unlock(path + "/" + name);
    }
    ::closedir(dir);
}

} // namespace

TTempFolder::~TTempFolder()
{
    Unlock(FPath);
    std::error_code ignored;
    // The `error_code` overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(FPath, ignored);
}

void WriteFile(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != ssize_t(content.size()))
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

void MakeFile(const std::string& path, std::int64_t size, bool sparse)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot make " + path);
    if (sparse) {
        // Writing one byte and then extending with `ftruncate` gives the full size without writing
        // the rest; with size 0, `ftruncate` removes that byte again.
        if (::write(fd, "x", 1) != 1 || ::ftruncate(fd, size) != 0)
            throw std::runtime_error("cannot size " + path);
    } else {
        const std::string block(65536, 'k');
        // Writes in 64 KiB blocks: 3 MiB takes 48 full writes, while 51 KiB (52224 bytes) takes a
        // single short one.
        for (std::int64_t left = size; left > 0;) {
            const auto n = std::min<std::int64_t>(left, std::int64_t(block.size()));
            if (::write(fd, block.data(), size_t(n)) != n)
                throw std::runtime_error("cannot fill " + path);
            left -= n;
        }
    }
    ::close(fd);
}

void MakeFolder(const std::string& path)
{
    // Fails, and so throws, when the folder already exists.
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make folder " + path);
}

// The arguments are in `symlink`'s order: the target the link points to, then the path of the link
// itself.
void MakeLink(const std::string& target, const std::string& path)
{
    if (::symlink(target.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot link " + path);
}
