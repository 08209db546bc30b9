#pragma once
#include "DirectoryLister.h"
#include "FileSystem.h"

#include <QStringList>
#include <string>

struct _SMBCCTX;
struct _SMBCFILE;

namespace kelvane {

// Lists one folder of an SMB share: one request per folder gives every
// entry with its size, times and DOS attributes. Owners are not asked for
// (one request per file); entries carry NoOwnerUid.
class TSmbDirectoryListing {
public:
    TSmbDirectoryListing() = default;
    ~TSmbDirectoryListing();
    TSmbDirectoryListing(const TSmbDirectoryListing&) = delete;
    TSmbDirectoryListing& operator=(const TSmbDirectoryListing&) = delete;

    // path: "//server/share/folder/" as bytes. Fills self with the folder's
    // own record. Returns 0 or the stored error code. Listed by a helper
    // process where one can run, so that several folders are asked for at
    // once; otherwise, like OpenHere, in this process.
    int32_t Open(const std::string& path, TFindRecord& self);
    // Lists through this process's one context.
    int32_t OpenHere(const std::string& path, TFindRecord& self);
    void Close();
    // The next entry other than "." and ".."; false at the end or on error.
    bool Next(TFindRecord& record);
    int32_t Error() const { return FError; }

private:
    // Starts a listing of path: false (with Error() set) when its server is
    // given up for now.
    bool Begin(const std::string& path);
    int32_t OpenInContext(const std::string& path, TFindRecord& self);

    _SMBCFILE* FDir = nullptr;
    // A helper's answer: each entry's record, then its name's length and
    // bytes (TSmbHelperServer writes them).
    std::string FAnswer;
    size_t FAnswerPos = 0;
    uint64_t FDevice = 0;
    int32_t FError = 0;
};

// The record of one path on a share. Returns 0 or the stored error code.
int32_t SmbStatPath(const std::string& path, TFindRecord& record);
// Total and free bytes of the share holding path, and its allocation unit.
TDiskSpace SmbDiskSpace(const std::string& path, uint32_t* clusterSize = nullptr);
// The disk shares of a server ("//server" or "//server:port"), without
// printers, IPC$ and other special shares, sorted. Returns 0 or the stored
// error code.
int32_t ListServerShares(const std::string& server, QStringList& shares);

} // namespace kelvane
