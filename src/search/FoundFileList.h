#pragma once
// The found items an operation works on, and reaching each one safely.
#include "search/FileOperations.h"
#include "search/FolderTreeWalk.h"

#include <string>
#include <vector>

namespace kelvane {

// Sorted by path (a folder's content right after it), each path once, and
// without items that lie inside a folder item: they go with the folder.
std::vector<TFoundFile> FoundFileList(const std::vector<TFoundFile>& items);

// Where a found item is now: its folder held open, its name and state.
class TFoundPlace {
public:
    enum TState { Ready, Gone, Failed };
    TFoundPlace() = default;
    ~TFoundPlace();
    TFoundPlace(const TFoundPlace&) = delete;
    TFoundPlace& operator=(const TFoundPlace&) = delete;

    // Opens the item's folder and checks that the item is still what was
    // found: a folder for a folder item; otherwise no folder, with the size
    // and last write time that were found. Failed sets Reason.
    TState Open(const TFoundFile& item);

    int ParentFd = -1;
    std::string ParentPath; // local bytes
    std::string LocalPath;
    TTreeEntry Entry;       // the item as it is now (Name is its name)
    QString Reason;
};

void AddFailure(TFileOperationReport& report, const QString& path, const QString& reason);
void AddFailure(TFileOperationReport& report, const std::string& localPath, const QString& reason);

// Bytes of the regular files in a folder's tree.
int64_t FolderContentSize(int parentFd, const std::string& parentPath, const std::string& name);

} // namespace kelvane
