#pragma once
#include <cstdint>
#include <string>

// A temporary folder removed with everything in it, also folders a test made
// unreadable and names that are not UTF-8.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string Path(const std::string& relative) const { return FPath + "/" + relative; }

private:
    std::string FPath;
};

void WriteFile(const std::string& path, const std::string& content);
// A file of size bytes; a sparse one holds a single written byte at its start.
void MakeFile(const std::string& path, std::int64_t size, bool sparse = false);
void MakeFolder(const std::string& path);
void MakeLink(const std::string& target, const std::string& path);
