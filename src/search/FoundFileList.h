#pragma once
// The found items an operation works on, and reaching each one safely.
#include "search/FileOperations.h"
#include "search/FolderTreeWalk.h"

#include <functional>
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
    // Bytes of the regular files the item holds: its size, or its folder's.
    int64_t ContentBytes() const;

    int ParentFd = -1;
    std::string ParentPath; // local bytes
    std::string LocalPath;
    TTreeEntry Entry;       // the item as it is now (Name is its name)
    QString Reason;
};

// Calls act(index, place) for each item of the list that is still as it was
// found; an item that changed is reported, one that is gone passed over.
void ForEachFoundPlace(const std::vector<TFoundFile>& list, TFileOperationReport& report,
                       const std::function<void(size_t index, TFoundPlace& place)>& act);

void AddFailure(TFileOperationReport& report, const QString& path, const QString& reason);
void AddFailure(TFileOperationReport& report, const std::string& localPath, const QString& reason);

// A walk that reports what fails in the operation's report.
class TReportingTreeWalk : public TFolderTreeWalk {
public:
    explicit TReportingTreeWalk(TFileOperationReport& report) : FReport(report) {}

protected:
    void FolderFailed(const std::string& path, int error) override;
    // Removes a folder whose content is all gone; false (reported) when it
    // cannot, or when its content is not.
    bool RemoveFolder(int parentFd, const TTreeEntry& folder, bool complete);

    TFileOperationReport& FReport;
};

} // namespace kelvane
