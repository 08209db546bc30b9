#pragma once
// How a file is stored, as the file system reports it: the extents it keeps
// in an encoded (compressed) form, and its content and times, which storing
// it differently must not change.
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The number of encoded extents, or -1 when the file cannot be mapped.
inline int EncodedExtents(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    constexpr unsigned Count = 512;
    std::vector<char> buffer(sizeof(fiemap) + Count * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = ~0ULL;
    map->fm_extent_count = Count;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    int encoded = -1;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
        encoded = 0;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
            encoded += (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_ENCODED) ? 1 : 0;
    }
    ::close(fd);
    return encoded;
}

// Text that compresses well, size bytes of it.
inline std::string CompressibleText(size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "every line of this file says the same thing, " + std::to_string(text.size() % 7) + "\n";
    text.resize(size);
    return text;
}

inline std::string ContentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline int64_t ModificationSeconds(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}
