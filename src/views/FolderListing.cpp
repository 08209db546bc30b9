/*
 * Lists one folder's files on a detached thread and hands the sorted result to the receiver's
 * thread through a queued call. The thread and the window share a TShared guard. Every use of the
 * root, the cancel flag and the receiver happens under its Lock, so once Cancel has returned the
 * thread touches neither the root nor the receiver again. ReadFiles reads entries from the disk
 * without the lock, then takes it for each file to check Cancelled and count the file against the
 * root.
 */
#include "FolderListing.h"

#include "lib/platform/DirectoryLister.h"
#include "lib/platform/OwnerNames.h"
#include "lib/platform/Processor.h"
#include "scan/AssocSizeArray.h"
#include "scan/CountFile.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace kelvane {

using namespace viewtypes;

struct TFolderListing::TShared : TGuard {
    // The receiver too is used under Lock only.
    QObject* Receiver = nullptr;
    // Moved out into the queued call, so it can run at most once.
    std::function<void(TFiles)> Done;
};

namespace {

// A file passes the root's owner and extension limits.
bool PassesViewFilters(const TFindRecord& file, const QString& user, const QString& extension)
{
    // The owner name looked up from the file's Uid is compared without case.
    if (!user.isEmpty() && TSID2Username::Instance().Lookup(file.Uid).compare(user, Qt::CaseInsensitive) != 0)
        return false;
    return extension.isEmpty() || FromLocalPath(TExtensionSizeArray::KeyOf(file.Name)).compare(extension, Qt::CaseInsensitive) == 0;
}

} // namespace

bool TFolderListing::SortsInBackground(int viewType)
{
    // File entries answer these from their own fields.
    switch (viewType) {
    case vt_Name:
    case vt_LastChange:
    case vt_LastAccess:
    case vt_creationdate:
    case vt_CurrentDate:
    case vt_TitleOfScan:
    case vt_dirlevel:
        return true;
    default:
        return IsCounterColumn(viewType);
    }
}

TFolderListing::TFolderListing(TFolderData& folder, TOrder order, QObject& receiver, std::function<void(TFiles)> done)
    : FUserFilter(folder.Root->UserFilter)
    , FExtensionFilter(folder.Root->ExtensionFilter)
    , FOrder(SortsInBackground(order.ViewType) ? order : TOrder{})
    , F(std::make_shared<TShared>())
{
    F->Root = folder.Root;
    F->Receiver = &receiver;
    F->Done = std::move(done);
    // The thread holds its own copy of the shared pointer, so the guard outlives this object after
    // a cancel or destruction.
    std::thread([shared = F, parent = &folder, path = folder.GetFullPathBytes(), user = FUserFilter, extension = FExtensionFilter,
                 sortOrder = FOrder] {
        // Below the window's thread, so that painting wins the processor.
        SetCurrentThreadPriority(threadpriority::tpLower);
        TFiles files;
        const bool listed = ReadFiles(*shared, path, user, extension, [&](const TFindRecord& record, const TSizeData& counted) {
            files.push_back(TFolderData::FromFindRecord(parent, record, shared->Root));
            files.back()->SizeData() = counted;
        });
        // A cancelled read hands nothing over.
        if (!listed)
            return;
        if (sortOrder.ViewType >= 0)
            std::stable_sort(files.begin(), files.end(), [sortOrder](const auto& a, const auto& b) {
                const int c = a->Compare(*b, sortOrder.ViewType);
                return sortOrder.Ascending ? c < 0 : c > 0;
            });
        const std::lock_guard lock(shared->Lock);
        // A cancel that came during the sort still wins, because the check and the posting happen
        // under one lock.
        if (shared->Cancelled)
            return;
        QMetaObject::invokeMethod(
            shared->Receiver, [done = std::move(shared->Done), files = std::make_shared<TFiles>(std::move(files))]() mutable { done(std::move(*files)); },
            Qt::QueuedConnection);
    }).detach();
}

TFolderListing::~TFolderListing()
{
    Cancel();
}

void TFolderListing::Cancel()
{
    F->Cancel();
}

void TFolderListing::TGuard::Cancel()
{
    const std::lock_guard lock(Lock);
    Cancelled = true;
}

bool TFolderListing::ReadFiles(TGuard& guard, const std::string& path, const QString& user, const QString& extension,
                               const std::function<void(const TFindRecord&, const TSizeData&)>& take)
{
    TDirectoryLister lister;
    // A folder that can't be opened counts as listed: the result is an empty list, not a cancel.
    if (lister.Open(path) != 0)
        return true;
    TFindRecord record;
    TSizeData counted;
    while (lister.Next(record)) { // the disk, without the lock
        if (record.IsDirectory())
            continue;
        // The lock is taken per file, so a cancel waits at most for one file's counting.
        const std::lock_guard lock(guard.Lock);
        if (guard.Cancelled)
            return false;
        // Files the scan did not count (excluded, filtered) are not listed either.
        if (PassesViewFilters(record, user, extension) && CountFile(*guard.Root, record, counted, false))
            take(record, counted);
    }
    return true;
}

} // namespace kelvane
