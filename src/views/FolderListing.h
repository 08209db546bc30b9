#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvane {

class TFolderData;
class TRoot;
struct TFindRecord;
struct TSizeData;

// One folder's files read from the disk on a thread of its own, counted as
// the scan counts them, limited to the root's owner or extension and sorted.
// The window never waits for the disk: a slow mount or a folder of a hundred
// thousand files only delays the result, which arrives on the thread that
// started the listing.
class TFolderListing {
public:
    using TFiles = std::vector<std::unique_ptr<TFolderData>>;
    struct TOrder {
        int ViewType = -1; // -1: unsorted
        bool Ascending = true;
    };

    // done runs on the receiver's thread, unless the listing was cancelled
    // or destroyed first.
    TFolderListing(TFolderData& folder, TOrder order, QObject& receiver, std::function<void(TFiles)> done);
    // Cancels; the thread ends by itself.
    ~TFolderListing();

    const QString& UserFilter() const { return FUserFilter; }
    const QString& ExtensionFilter() const { return FExtensionFilter; }
    TOrder Order() const { return FOrder; }
    // From here on the thread touches neither the folder's root nor the receiver.
    void Cancel();

    // Whether the files can be sorted by this column away from the window's
    // thread (the others read texts the window's thread keeps).
    static bool SortsInBackground(int viewType);

    // What a listing thread shares with the window: the root whose counting
    // rules it applies, used under Lock only and never after Cancelled was
    // set, so that the window may drop the root as soon as it has cancelled.
    struct TGuard {
        std::mutex Lock;
        bool Cancelled = false;
        TRoot* Root = nullptr;

        void Cancel();
    };
    // Reads the files of the folder at path (bytes) from the disk and hands
    // each one the scan counts, and that passes the owner and extension
    // limits (empty: none), to take with its counters. False when the guard
    // was cancelled meanwhile.
    static bool ReadFiles(TGuard& guard, const std::string& path, const QString& user, const QString& extension,
                          const std::function<void(const TFindRecord&, const TSizeData&)>& take);

private:
    struct TShared;
    QString FUserFilter;
    QString FExtensionFilter;
    TOrder FOrder;
    std::shared_ptr<TShared> F;
};

} // namespace kelvane
