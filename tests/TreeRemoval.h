#pragma once
// Removes a test's folder whatever it holds: names that are not UTF-8 (which
// Qt's removal cannot name), paths deeper than the system's limit (which
// path-based removal cannot reach) and folders a test made unreadable.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline void RemoveFolderAt(int parent, const char* name)
{
    ::fchmodat(parent, name, 0700, 0);
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* folder = ::fdopendir(fd);
        std::vector<std::string> names;
        while (const dirent* entry = folder ? ::readdir(folder) : nullptr)
            if (std::string n = entry->d_name; n != "." && n != "..")
                names.push_back(std::move(n));
        for (const std::string& n : names)
            if (::unlinkat(fd, n.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
                RemoveFolderAt(fd, n.c_str());
        folder ? ::closedir(folder) : ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

inline void RemoveTree(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        RemoveFolderAt(AT_FDCWD, path.c_str());
}
