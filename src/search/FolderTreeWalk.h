#pragma once
// Walking a folder's tree through descriptors, for operations that must not
// follow symbolic links out of it and must reach any depth.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

struct TTreeEntry {
    std::string Name;
    uint32_t Mode = 0; // type and permission bits
    int64_t Size = 0;
    int64_t LastWriteTime = 0; // nanoseconds since the Unix epoch
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

// Visits a folder and everything below it depth-first, without recursion and
// with one descriptor open at a time whatever the depth: it climbs back
// through ".." and makes sure it arrives in the folder it came from. Folders
// on another file system (mount points) are not entered.
class TFolderTreeWalk {
public:
    virtual ~TFolderTreeWalk() = default;

    // Walks the folder name below parentFd; parentPath is the parent's path,
    // for messages. True when every entry was handled and the folder's
    // LeaveFolder succeeded.
    bool Walk(int parentFd, const std::string& parentPath, const std::string& name);

protected:
    // A folder has been opened (folderFd) and is about to be walked (it is
    // already the current folder); false passes it over and counts as a
    // failure.
    virtual bool EnterFolder(int parentFd, int folderFd, const TTreeEntry& folder) = 0;
    // An entry that is not a folder; false counts as a failure.
    virtual bool Entry(int folderFd, const TTreeEntry& entry) = 0;
    // A folder's entries are done; still inside it. False counts as a failure.
    virtual bool FinishFolder(int folderFd, const TTreeEntry& folder) = 0;
    // Back in the parent; complete when everything inside succeeded. Returns
    // whether the folder counts as handled.
    virtual bool LeaveFolder(int parentFd, const TTreeEntry& folder, bool complete) = 0;
    // A folder that could not be entered or listed (errno value), or a mount
    // point (0).
    virtual void FolderFailed(const std::string& path, int error) = 0;

    // The path of the folder being walked (its entries' folder).
    std::string CurrentPath() const;
    // The path of an entry of the current folder.
    std::string PathOf(const std::string& name) const;

private:
    struct TLevel {
        TTreeEntry Self;
        std::vector<TTreeEntry> Children;
        size_t Next = 0;
        bool Complete = true;
    };
    int Descend(int parentFd, const TTreeEntry& folder);

    std::string FParentPath;
    uint64_t FDevice = 0;
    std::vector<TLevel> FStack;
};

// The path of name inside folder.
std::string ChildPath(const std::string& folder, const std::string& name);

// Fills entry from the name below folderFd, without following a link.
bool StatEntry(int folderFd, const std::string& name, TTreeEntry& entry);

// Opens ".." of fd and checks that it is the folder with the given device and
// inode. Closes fd either way; returns the parent's descriptor or -1.
int ClimbToParent(int fd, uint64_t device, uint64_t inode);

} // namespace kelvane
