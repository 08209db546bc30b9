#pragma once
// Duplicate detection: the candidate list the search threads fill while they
// walk, and the groups of equal files found in it afterwards.
#include "search/SearchTypes.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvane {

// One member of a duplicate group. LastWriteTime is in nanoseconds since the
// Unix epoch (UTC), like the candidates it comes from.
struct TDuplicateEntry {
    QString Folder;  // with a trailing "/"
    QByteArray Name; // the file name's bytes, as the file system holds them
    int64_t Size = 0;
    int64_t LastWriteTime = 0;
};

// Files found equal. Only groups with at least two members are returned.
struct TDuplicateGroup {
    QString Name; // the first member's name
    int64_t Size = 0;
    std::vector<TDuplicateEntry> Members;
};

// The shared candidate list. AddFolder and AddCandidate may be called from
// many search threads at once; FindDuplicateGroups runs once, after every walk
// has ended.
class TDuplicateFileList {
public:
    TDuplicateFileList();
    ~TDuplicateFileList();
    TDuplicateFileList(const TDuplicateFileList&) = delete;
    TDuplicateFileList& operator=(const TDuplicateFileList&) = delete;

    // Registers a folder (path with or without a trailing "/") and returns
    // the index its files are added with.
    int AddFolder(const QString& folder);
    // lastWriteTime: nanoseconds since the Unix epoch. Device and inode tell
    // hard links to one file apart from copies.
    void AddCandidate(int folderIndex, const QByteArray& name, int64_t lastWriteTime, int64_t size, uint64_t device,
                      uint64_t inode);

    // How many threads read files for the comparison by content; 0 (the
    // default) means one per core, at most two.
    void SetReadingThreads(unsigned threads);

    // Asks a running FindDuplicateGroups to stop reading files; it then
    // returns the groups found so far. Any thread may call it.
    void CancelList();
    bool Cancelled() const;
    int Count() const;

    // Groups in ascending size, then by name (and time) or by the path of
    // their first members, with their members in path order (by folder, then
    // name). Hard links to one
    // file, and a file added twice, count as one file: the link first in path
    // order stands for it.
    // By name: equal size, names equal apart from the case of ASCII letters,
    // and last write times less than 2 seconds after the group's earliest
    // (so no two members are 2 seconds apart or more).
    // By content: equal size and equal bytes. Files of one size whose first,
    // middle and last blocks agree are compared byte by byte. Only where too
    // many such files tie to be read side by side is an equal MD5 of the
    // whole content (with the equal size) taken as equal content. A file that cannot be read, or that is no longer the file
    // found (size, last write time, device and inode), is left out.
    // keepLastAccessTime puts back the access times of files read.
    std::vector<TDuplicateGroup> FindDuplicateGroups(TDuplicatesCompareType compareType, bool keepLastAccessTime);

private:
    struct TStore;
    std::unique_ptr<TStore> F;
    std::atomic<bool> FCancelled{false};
    unsigned FReadingThreads = 0;
};

// Compares every member's whole content with the first member's and removes
// the members that differ. A member that cannot be read stays. When at most
// one member is left, it is removed too (the group is emptied). Returns the
// number of members removed.
int CompareGroupBytes(TDuplicateGroup& group);

} // namespace kelvane
