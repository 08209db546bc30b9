#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kelvane {

class TFolderData;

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

private:
    struct TShared;
    QString FUserFilter;
    QString FExtensionFilter;
    TOrder FOrder;
    std::shared_ptr<TShared> F;
};

} // namespace kelvane
