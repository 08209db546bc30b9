#pragma once
#include "SizeData.h"
#include "lib/platform/FileTime.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class TRoot;
struct TFindRecord;
struct TFileAggregates;
struct TNodeDisplayTexts;

// Milliseconds of a monotonic clock, for "recently updated" tests.
uint32_t TickCount();

// One node of a scanned tree: a folder, the files item "[Files]" of a folder
// (which shares its parent's file counters), or one file of the details list.
// Scan threads create nodes and merge counters under the root's lock; the
// tree's child lists change on the user-interface thread only.
class TFolderData {
public:
    enum TFlag : uint8_t {
        fdScanning = 0x01,
        fdFilesItem = 0x02,
        fdAbortRequested = 0x04,
        fdFileItem = 0x08,
        fdDisplayTexts = 0x10, // the root keeps display texts of the node
        fdLink = 0x20,
        fdSettled = 0x40,
        fdExpanded = 0x80, // the tree shows the node's children
    };

    TFolderData(TFolderData* parent, bool filesItem, std::string name, TRoot* root);
    // A file of the details list.
    static std::unique_ptr<TFolderData> FromFindRecord(TFolderData* parent, const TFindRecord& record, TRoot* root);
    ~TFolderData();
    TFolderData(const TFolderData&) = delete;
    TFolderData& operator=(const TFolderData&) = delete;

    // --- tree (user-interface thread)
    const std::vector<TFolderData*>& Children() const { return FChildren; }
    void AppendChild(TFolderData* child);   // takes ownership
    void DeleteChildren();
    // Detaches a child; the caller owns it.
    std::unique_ptr<TFolderData> TakeChild(TFolderData* child);
    // Takes ownership of the children away (to free them later).
    std::vector<TFolderData*> TakeChildren();
    void TrimChildren() { FChildren.shrink_to_fit(); }
    void SortChildren(const std::function<bool(const TFolderData*, const TFolderData*)>& less);
    // The same children in another order.
    void SetChildOrder(std::vector<TFolderData*> children);

    // --- counters
    TSizeData& SizeData() { return IsFilesItem() && Parent ? Parent->FOwnFiles : FOwnSize; }
    const TSizeData& SizeData() const { return IsFilesItem() && Parent ? Parent->FOwnFiles : FOwnSize; }
    TSizeData& FilesSizeData() { return IsFilesItem() && Parent ? Parent->FOwnFiles : FOwnFiles; }
    const TSizeData& FilesSizeData() const { return IsFilesItem() && Parent ? Parent->FOwnFiles : FOwnFiles; }
    // Both counter records, the error, the update tick and the settled mark
    // are cleared (before the folder is scanned again).
    void ResetCounters();

    // --- names and paths
    QString NameText() const;          // the name for display (bytes decoded)
    QString GetFullPath() const;       // folders end with "/"
    std::string GetFullPathBytes() const;
    int Level() const;
    TFolderData* FindFilesItem();

    // --- what the views show
    std::pair<double, TUnitType> GetValue(int viewType, TUnitType unit) const;
    int Compare(const TFolderData& other, int viewType) const;
    QString GetDisplayName() const;
    // " [Access Denied!]" or " [Error!]" for a folder whose listing failed,
    // else empty.
    QString ErrorMark() const;
    // The counters the views show: the filter owner's or extension's share
    // when the root has a view filter, else SizeData.
    TSizeData ShownCounters() const;

    // --- statistics by extension, owner and age
    // Of the files directly in this folder (for a files item: its parent's);
    // null when there are none or grouping was off.
    const TFileAggregates* OwnAggregates() const;
    // The own-file statistics of the folder (a files item's: its parent's),
    // made empty when missing.
    TFileAggregates& EnsureOwnAggregates();
    void SetOwnAggregates(std::unique_ptr<TFileAggregates> aggregates);
    // Of every file below this node, summed on demand from the folders'
    // own statistics (under the root's lock).
    TFileAggregates SubtreeAggregates() const;

    // --- counters moving between nodes (under the root's lock)
    // False where a counter would leave the 64-bit range (only values from a
    // file get there): that node and those above it keep their totals.
    bool AddChildTotals(TFolderData* child, bool carryUp);
    // Content disappeared or shrank by delta: this node and every ancestor
    // lose it (from the files counters first with fromFiles). Returns the
    // highest node whose totals went negative (its branch must be scanned
    // again), or null.
    TFolderData* SubtractDelta(const TSizeData& delta, bool fromFiles);
    // After the files of this folder were listed again: the files counters
    // become newFiles and every ancestor moves by the difference.
    TFolderData* ReplaceFilesCounters(const TSizeData& newFiles);

    // --- following the disk (user-interface thread)
    // Brings the node up to date with the disk. Not recursive: the files of
    // the folder are counted again and every ancestor moves by the
    // difference. Recursive: the branch is listed again by a job of the
    // root's pool (the whole root for its root folder). A folder that is
    // gone leaves the tree with its totals; a root folder that is gone only
    // ends the root's automatic updates. A file item or files item
    // refreshes its folder. A branch changed in the last 5 s is not listed
    // again unless evenIfRecent (a change on disk, not a repeated request).
    // False when the node was left as it was because it (or, recursive,
    // its branch) is being listed; true otherwise. compressionAction
    // (caUncompress, caCompress): each entry is compressed or decompressed
    // before it is counted, the folder itself first.
    bool Refresh(bool recursive, int compressionAction = 0, bool evenIfRecent = false);
    // Compresses or decompresses the node's storage where its file system
    // can and counts it again: a folder with its whole branch, a files item
    // its folder's own files, a file item the file. False when nothing
    // could start (the node is being listed, or the file system cannot).
    bool ApplyCompression(bool uncompress);

    // --- flags
    void SetScanning(bool on);
    // This node or one above it is being listed: its totals are not final.
    bool IsInScan() const;
    bool IsScanning() const { return Flags.load(std::memory_order_acquire) & fdScanning; }
    bool IsFilesItem() const { return FFixedFlags & fdFilesItem; }
    bool IsFileItem() const { return FFixedFlags & fdFileItem; }
    // Only there can a folder be its own ancestor (bind mounts, followed links).
    bool IsBelowReparsePoint() const { return FFixedFlags & FixedBelowReparsePoint; }
    // Before the node is handed to other threads.
    void MarkBelowReparsePoint() { FFixedFlags |= FixedBelowReparsePoint; }
    bool IsFolder() const { return !(FFixedFlags & (fdFilesItem | fdFileItem)); }
    bool IsLink() const { return Flags.load(std::memory_order_relaxed) & fdLink; }
    bool IsAbortRequested() const { return Flags.load(std::memory_order_relaxed) & fdAbortRequested; }
    bool IsExpanded() const { return Flags.load(std::memory_order_relaxed) & fdExpanded; }
    void SetFlag(TFlag flag, bool on);
    void RequestAbort(bool on);
    bool IsRecentlyUpdated() const;
    bool IsBranchBusy();
    int CountSettledChildren();
    // Opens levels of the tree below this node for folders of at least
    // minimumMB (by the value of viewType); closes the rest.
    void ExpandToLevel(int levels, int minimumMB, int viewType) { ExpandToLevel(levels, minimumMB, viewType, true); }
    // The same for a tree in which no folder below this one is open (one just
    // read from a report), or whose folders below closed ones nobody sees (no
    // window shows it): closed folders' branches are left as they are.
    void ExpandNewTreeToLevel(int levels, int minimumMB, int viewType) { ExpandToLevel(levels, minimumMB, viewType, false); }

    std::string Name; // bytes as found on disk; for a root folder the root path
    TRoot* Root = nullptr;
    TFolderData* Parent = nullptr;
    TFileTime LastAccessDate = 0;
    TFileTime LastChangeDate = 0;
    TFileTime CreationDate = 0;
    uint64_t Inode = 0; // of the folder itself, for the cycle guard, with Device()
    uint64_t Device() const;
    void SetDevice(uint64_t device);
    std::atomic<uint32_t> UpdateTick{0};
    // While scanning: the folder's own listing and its subfolders' branches
    // not yet ended; the last to end hands the folder's totals to its parent.
    std::atomic<int32_t> PendingListings{0};
    std::atomic<uint8_t> Flags{0};

private:
    void ExpandToLevel(int levels, int minimumMB, int viewType, bool closeBranches);
    // Flags set before other threads see the node: fdFilesItem, fdFileItem
    // and this one (a bit fdFilesItem and fdFileItem leave free).
    static constexpr uint8_t FixedBelowReparsePoint = 0x01;
    uint8_t FFixedFlags = 0; // beside Flags: nodes are many, padding counts
    // The kernel's own device number (12-bit major, 20-bit minor) fits in
    // 32 bits, where the system's interface widens it to 64.
    uint32_t FDevice = 0;

public:
    int32_t Error = 0;
    uint32_t Attributes = 0;

    // The root's record of the node's slow texts; null without a root.
    TNodeDisplayTexts* DisplayTexts() const;

private:
    TSizeData FOwnSize;
    TSizeData FOwnFiles;
    std::unique_ptr<TFileAggregates> FAggregates;
    std::vector<TFolderData*> FChildren;
};

// Visits top and every node below it, each parent before its children,
// without recursing: trees may be tens of thousands of levels deep. visit
// returns whether to go below the node it was given.
template <typename TNode, typename TVisit>
void VisitBranch(TNode* top, TVisit visit)
{
    std::vector<TNode*> pending{top};
    while (!pending.empty()) {
        TNode* node = pending.back();
        pending.pop_back();
        if (visit(node))
            pending.insert(pending.end(), node->Children().rbegin(), node->Children().rend());
    }
}

// The key that orders names (bytes) as the tree does, ignoring case: the
// case-folded name in UTF-8, whose bytes compare in character order. Short
// names need no allocation.
std::string NameSortKey(std::string_view name);

} // namespace kelvane
