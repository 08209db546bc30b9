#include "FolderData.h"

#include "FileAggregates.h"
#include "FolderTally.h"
#include "lib/AsciiCase.h"
#include "Root.h"
#include "Roots.h"
#include "ScanJob.h"
#include "NodeTexts.h"
#include "lib/platform/AttributeLetters.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/DocumentProperties.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/FileCompression.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/FileTime.h"
#include "lib/platform/OwnerNames.h"
#include "lib/platform/Paths.h"
#include "lib/platform/Permissions.h"
#include "lib/platform/VersionResource.h"

#include <QDateTime>
#include <QFile>
#include <sys/sysmacros.h>
#include <QMimeDatabase>
#include <algorithm>
#include <chrono>

namespace kelvane {

using namespace viewtypes;

namespace {

// Names compare without regard to case, character by character: fast for
// folders of a hundred thousand entries, the same everywhere.
int CompareTexts(const QString& a, const QString& b)
{
    const int r = a.compare(b, Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool IsAccessDenied(int32_t code)
{
    switch (WindowsErrorCode(code)) {
    case 5:
    case 12:
    case 19:
    case 32:
    case 33:
    case 65:
    case 86:
    case 108:
        return true;
    default:
        return false;
    }
}

} // namespace

uint32_t TickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TFolderData::TFolderData(TFolderData* parent, bool filesItem, std::string name, TRoot* root)
    : Name(std::move(name))
    , Root(root)
    , Parent(parent)
    , FFixedFlags(filesItem && parent ? fdFilesItem : 0)
{
}

std::unique_ptr<TFolderData> TFolderData::FromFindRecord(TFolderData* parent, const TFindRecord& r, TRoot* root)
{
    auto node = std::make_unique<TFolderData>(parent, false, std::string(r.Name), root);
    node->FFixedFlags = fdFileItem;
    node->Attributes = r.Attributes;
    node->CreationDate = r.CreationTime;
    node->LastAccessDate = r.LastAccessTime;
    node->LastChangeDate = r.LastWriteTime;
    return node;
}

TFolderData::~TFolderData()
{
    DeleteChildren();
    if (Root && (Flags.load(std::memory_order_relaxed) & fdDisplayTexts))
        Root->DisplayTexts.erase(this);
}

TNodeDisplayTexts* TFolderData::DisplayTexts() const
{
    if (!Root)
        return nullptr;
    // Remembering a text does not change the node as its readers see it.
    const_cast<TFolderData*>(this)->Flags.fetch_or(fdDisplayTexts, std::memory_order_relaxed);
    return &Root->DisplayTexts[this];
}

void TFolderData::AppendChild(TFolderData* child)
{
    FChildren.push_back(child);
}

std::unique_ptr<TFolderData> TFolderData::TakeChild(TFolderData* child)
{
    const auto it = std::find(FChildren.begin(), FChildren.end(), child);
    if (it == FChildren.end())
        return nullptr;
    FChildren.erase(it);
    return std::unique_ptr<TFolderData>(child);
}

void TFolderData::DeleteChildren()
{
    // Children are emptied before they are deleted: no destructor recurses.
    std::vector<TFolderData*> doomed = std::exchange(FChildren, {});
    while (!doomed.empty()) {
        TFolderData* node = doomed.back();
        doomed.pop_back();
        doomed.insert(doomed.end(), node->FChildren.begin(), node->FChildren.end());
        node->FChildren.clear();
        delete node;
    }
}

std::vector<TFolderData*> TFolderData::TakeChildren()
{
    return std::exchange(FChildren, {});
}

std::string NameSortKey(std::string_view name)
{
    std::string key(name);
    if (!LowerAsciiBytes(key))
        key = FromLocalPath(name).toCaseFolded().toStdString();
    return key;
}

void TFolderData::SetChildOrder(std::vector<TFolderData*> children)
{
    Q_ASSERT(children.size() == FChildren.size());
    FChildren = std::move(children);
}

void TFolderData::SortChildren(const std::function<bool(const TFolderData*, const TFolderData*)>& less)
{
    std::stable_sort(FChildren.begin(), FChildren.end(), less);
}

void TFolderData::ResetCounters()
{
    FOwnSize.Clear();
    FOwnFiles.Clear();
    FAggregates.reset();
    Error = 0;
    UpdateTick = 0;
    SetFlag(fdSettled, false);
}

QString TFolderData::NameText() const
{
    if (IsFilesItem())
        return QStringLiteral("[Files]");
    return FromLocalPath(Name);
}

std::string TFolderData::GetFullPathBytes() const
{
    // Built in one piece from the root down: a path is as long as the tree
    // is deep, and rebuilding it level by level would copy it at each level.
    std::vector<const TFolderData*> chain;
    size_t length = 0;
    for (const TFolderData* node = this; node; node = node->Parent) {
        if (node->IsFilesItem() && node->Parent)
            continue; // a files item's path is its folder's
        chain.push_back(node);
        length += node->Name.size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        path += (*node)->Name;
        if ((*node)->Parent && !(*node)->IsFileItem())
            path += '/';
    }
    return path;
}

QString TFolderData::GetFullPath() const
{
    return FromLocalPath(GetFullPathBytes());
}

int TFolderData::Level() const
{
    int level = 0;
    for (const TFolderData* p = Parent; p; p = p->Parent)
        ++level;
    return level;
}

TFolderData* TFolderData::FindFilesItem()
{
    if (IsFilesItem() || FChildren.empty())
        return this;
    for (TFolderData* child : FChildren)
        if (child->IsFilesItem())
            return child;
    return nullptr;
}

TSizeData TFolderData::ShownCounters() const
{
    if (!Root || IsFileItem() || (Root->UserFilter.isEmpty() && Root->ExtensionFilter.isEmpty()))
        return SizeData();
    const TFileAggregates aggregates = SubtreeAggregates();
    if (!Root->UserFilter.isEmpty())
        return aggregates.Users.Lookup(Root->UserFilter);
    return aggregates.Extensions.Lookup(Root->ExtensionFilter);
}

uint64_t TFolderData::Device() const
{
    return makedev(FDevice >> 20, FDevice & 0xFFFFF);
}

void TFolderData::SetDevice(uint64_t device)
{
    FDevice = (major(device) << 20) | (minor(device) & 0xFFFFF);
}

const TFileAggregates* TFolderData::OwnAggregates() const
{
    if (IsFilesItem() && Parent)
        return Parent->FAggregates.get();
    return FAggregates.get();
}

TFileAggregates& TFolderData::EnsureOwnAggregates()
{
    TFolderData& owner = IsFilesItem() && Parent ? *Parent : *this;
    if (!owner.FAggregates)
        owner.FAggregates = std::make_unique<TFileAggregates>();
    return *owner.FAggregates;
}

void TFolderData::SetOwnAggregates(std::unique_ptr<TFileAggregates> aggregates)
{
    FAggregates = std::move(aggregates);
}

namespace {

void SumAggregates(const TFolderData& top, TFileAggregates& sum)
{
    VisitBranch(&top, [&sum](const TFolderData* node) {
        if (node->IsFilesItem())
            return false; // its statistics are its folder's
        if (const TFileAggregates* own = node->OwnAggregates())
            sum.AddAll(*own);
        return true;
    });
}

} // namespace

TFileAggregates TFolderData::SubtreeAggregates() const
{
    TFileAggregates sum;
    std::unique_lock<std::recursive_mutex> lock;
    if (Root)
        lock = std::unique_lock(Root->Lock);
    if (IsFilesItem()) {
        if (const TFileAggregates* own = OwnAggregates())
            sum.AddAll(*own);
        return sum;
    }
    SumAggregates(*this, sum);
    return sum;
}

std::pair<double, TUnitType> TFolderData::GetValue(int viewType, TUnitType unit) const
{
    switch (viewType) {
    case vt_percent: {
        const TFolderData* reference = Parent ? Parent : this;
        return SizeData().GetValue(vt_percent, None, reference->SizeData().Size);
    }
    case vt_LastChange:
        return {FileTimeToDate(LastChangeDate), unit};
    case vt_LastAccess:
        return {FileTimeToDate(LastAccessDate), unit};
    case vt_creationdate:
        return {FileTimeToDate(CreationDate), unit};
    case vt_dirlevel:
        return {0.0, unit};
    default:
        return ShownCounters().GetValue(viewType, unit);
    }
}

int TFolderData::Compare(const TFolderData& other, int viewType) const
{
    auto sign = [](double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    if (IsCounterColumn(viewType))
        return ShownCounters().Compare(other.ShownCounters(), viewType);
    switch (viewType) {
    case vt_Name:
        if (IsFolder() != other.IsFolder())
            return IsFolder() ? -1 : 1;
        return CompareTexts(NameText(), other.NameText());
    case vt_LastChange:
        return sign(double(FileTimeHigh(LastChangeDate)) - double(FileTimeHigh(other.LastChangeDate)));
    case vt_LastAccess:
        return sign(double(FileTimeHigh(LastAccessDate)) - double(FileTimeHigh(other.LastAccessDate)));
    case vt_creationdate:
        return sign(double(FileTimeHigh(CreationDate)) - double(FileTimeHigh(other.CreationDate)));
    case vt_Owner:
    case vt_permissions:
        return CompareTexts(TNodeTexts().ColumnText(*this, viewType, false, false),
                            TNodeTexts().ColumnText(other, viewType, false, false));
    case vt_CurrentDate:
    case vt_TitleOfScan:
    case vt_dirlevel:
        return 0;
    default:
        if (viewType < 0 || viewType >= ViewTypeCount)
            throw EKelvaneError(QStringLiteral("Unknown CompareType in TFolderData.Compare(%1)").arg(viewType));
        return CompareTexts(TNodeTexts().ColumnText(*this, viewType, false, false),
                            TNodeTexts().ColumnText(other, viewType, false, false));
    }
}

QString TFolderData::ErrorMark() const
{
    if (Error == 0)
        return {};
    return IsAccessDenied(Error) ? QStringLiteral(" [Access Denied!]") : QStringLiteral(" [Error!]");
}

QString TFolderData::GetDisplayName() const
{
    if (IsFilesItem())
        return QStringLiteral("[Files]");
    QString caption;
    if (Parent) {
        caption = NameText();
    } else {
        caption = Root ? Root->Path : NameText();
        if (Root && !Root->ScanTitle.isEmpty())
            caption = Root->ScanTitle;
    }
    caption += ErrorMark();
    if (IsScanning() && Parent)
        caption += QStringLiteral("  <==");
    return caption;
}

bool TFolderData::AddChildTotals(TFolderData* child, bool carryUp)
{
    // Up through the ancestors that have ended their own listing (one still
    // listing passes the totals on when it ends), with one clock reading.
    const uint32_t tick = TickCount();
    for (TFolderData* node = this;; node = node->Parent) {
        if (!node->SizeData().CheckedAdd(child->SizeData()))
            return false;
        if (FileTimeHigh(child->LastAccessDate) > FileTimeHigh(node->LastAccessDate))
            node->LastAccessDate = child->LastAccessDate;
        if (FileTimeHigh(child->LastChangeDate) > FileTimeHigh(node->LastChangeDate))
            node->LastChangeDate = child->LastChangeDate;
        node->UpdateTick.store(tick, std::memory_order_relaxed);
        if (!carryUp || !node->Parent)
            return true;
        carryUp = !node->Parent->IsScanning();
    }
}

TFolderData* TFolderData::SubtractDelta(const TSizeData& delta, bool fromFiles)
{
    // Every ancestor loses the delta, also above a node that went negative:
    // the branch listed again then moves them all by new - recorded, which
    // is right only when they all hold the recorded value.
    TFolderData* drifted = nullptr;
    std::lock_guard lock(Root->Lock);
    const uint32_t tick = TickCount();
    if (fromFiles) {
        TFolderData* files = FindFilesItem();
        // A files item shares this folder's file counters: one subtraction serves both.
        FOwnFiles.Subtract(delta);
        if (files && files != this)
            files->UpdateTick = tick;
    }
    for (TFolderData* node = this; node; node = node->Parent) {
        node->FOwnSize.Subtract(delta);
        node->UpdateTick = tick;
        if (node->FOwnSize.Size < 0)
            drifted = node; // tree and disk have drifted apart; the highest such branch is listed again
    }
    return drifted;
}

TFolderData* TFolderData::ReplaceFilesCounters(const TSizeData& newFiles)
{
    TSizeData difference = FilesSizeData();
    difference.Subtract(newFiles);
    TFolderData* drifted = SubtractDelta(difference, true);
    FilesSizeData().Compression = newFiles.Compression;
    return drifted;
}

void TFolderData::SetFlag(TFlag flag, bool on)
{
    if (on)
        Flags.fetch_or(flag, std::memory_order_acq_rel);
    else
        Flags.fetch_and(uint8_t(~flag), std::memory_order_acq_rel);
}

void TFolderData::SetScanning(bool on)
{
    if (on) {
        SetFlag(fdSettled, false);
        UpdateTick.store(TickCount(), std::memory_order_relaxed);
    }
    SetFlag(fdScanning, on);
}

bool TFolderData::IsInScan() const
{
    for (const TFolderData* node = this; node; node = node->Parent)
        if (node->IsScanning())
            return true;
    return false;
}

bool TFolderData::Refresh(bool recursive, int compressionAction, bool evenIfRecent)
{
    if (IsFileItem() || IsFilesItem())
        return Parent ? Parent->Refresh(false, IsFilesItem() ? compressionAction : 0) : true;
    if (!Root || Root->IsCompared)
        return true;
    // A folder whose ancestors still wait for its totals cannot move them
    // by a difference.
    if (IsInScan())
        return false;
    if (recursive) {
        bool listing = false;
        VisitBranch(this, [&listing](const TFolderData* node) {
            listing = listing || node->IsScanning();
            return !listing;
        });
        if (listing)
            return false;
        if (!evenIfRecent && IsBranchBusy())
            return true; // changed a moment ago: the request is ignored
    }
    const std::string path = GetFullPathBytes();
    // A folder replaced by a link or a file is gone too (its path would
    // now list what the link points to).
    TFindRecord self;
    const bool replaced = Parent && !(Attributes & faReparsePoint)
        && (StatPath(path.substr(0, path.size() - 1), self) != 0 || !self.IsDirectory());
    TDirectoryLister lister(Root->Settings.FollowReparsePoints ? TDirectoryLister::loResolveLinkTargets : TDirectoryLister::loNone);
    if (replaced || lister.Open(path) != 0) {
        if (Parent)
            Root->Roots.RemoveNode(this, true); // frees this node
        else
            Root->SetAutomaticUpdates(false);
        return true;
    }
    if (recursive) {
        lister.Close();
        if (Parent)
            Root->UpdateBranch(this, compressionAction);
        else
            Root->Rescan();
        return true;
    }
    Root->KeptFiles.reset(); // its files are listed anew
    const bool uncompress = compressionAction == caUncompress;
    if (compressionAction != caNone && SetCompressionOf(lister.Fd(), uncompress))
        SetCompressedBit(Attributes, !uncompress);
    // Its own files are considered again for the largest files.
    Root->GetTopFiles().RemoveFilesIn(path);
    TFolderTally tally(*Root, compressionAction != caNone ? uint32_t(compressionAction) : FilesSizeData().Compression);
    TFindRecord entry;
    while (lister.Next(entry)) {
        if (IsAbortRequested())
            return true;
        if (entry.IsDirectory()) {
            if (Root->ExcludePatterns.IsEmpty() || !Root->ExcludePatterns.Matches(entry.Name))
                tally.AddSubfolder();
            continue;
        }
        if (compressionAction != caNone)
            SetCompressionOfEntry(lister.Fd(), entry, uncompress);
        tally.AddFile(entry, path, false);
    }
    if (lister.Error() != 0)
        return true; // a listing that broke off changes nothing
    TFolderData* drifted = tally.ReplaceFilesOf(*this);
    Root->BringBackTakenOut(path, false); // counted again, so shown again
    // The files show as "[Files]" beside subfolders, as after a scan.
    TFolderData* files = FindFilesItem();
    if (files == this)
        files = nullptr;
    if (!files && TFolderTally::WantsFilesItem(*this))
        Root->Roots.AppendChild(this, std::make_unique<TFolderData>(this, true, std::string(), Root));
    else if (files && !TFolderTally::WantsFilesItem(*this))
        Root->Roots.RemoveNode(files, false);
    emit Root->Roots.CountersChanged(this);
    if (drifted)
        Root->RescanDrifted(drifted);
    return true;
}

bool TFolderData::ApplyCompression(bool uncompress)
{
    if (!Root || Root->IsCompared || Root->IsLoadedReport || IsInScan())
        return false;
    const int action = uncompress ? caUncompress : caCompress;
    if (IsFilesItem())
        return Refresh(false, action, true);
    if (IsFileItem()) {
        uint32_t attributes = Attributes;
        if (!SetCompressionAndAttribute(ExcludeTrailingPathDelimiter(GetFullPath()), uncompress, attributes))
            return false;
        Attributes = attributes;
        return Parent ? Parent->Refresh(false) : true;
    }
    // The folder itself here, where its attributes are shown; the branch
    // job does every entry below it.
    if (!Parent || !SetCompressionAndAttribute(GetFullPath(), uncompress, Attributes))
        return false;
    return Refresh(true, action, true);
}

void TFolderData::RequestAbort(bool on)
{
    VisitBranch(this, [on](TFolderData* node) {
        node->SetFlag(fdAbortRequested, on);
        return true;
    });
}

bool TFolderData::IsRecentlyUpdated() const
{
    return TickCount() - UpdateTick.load(std::memory_order_relaxed) < 5000;
}

bool TFolderData::IsBranchBusy()
{
    // 1: busy; 0: settled, or idle without children to ask; -1: idle so far.
    auto state = [](TFolderData* node) {
        const bool recent = node->IsRecentlyUpdated();
        if (!recent && (node->Flags.load() & fdSettled))
            return 0;
        return node->IsScanning() || recent ? 1 : -1;
    };
    if (const int top = state(this); top >= 0)
        return top == 1;
    // Depth first without recursing: the open folders and the next child of
    // each. A branch found idle is marked settled and not walked again until
    // something in it changes.
    std::vector<std::pair<TFolderData*, size_t>> open{{this, 0}};
    while (!open.empty()) {
        auto& [node, next] = open.back();
        if (next == node->FChildren.size()) {
            node->SetFlag(fdSettled, true);
            open.pop_back();
            continue;
        }
        TFolderData* child = node->FChildren[next++];
        const int found = state(child);
        if (found == 1)
            return true;
        if (found < 0)
            open.emplace_back(child, 0);
    }
    return false;
}

int TFolderData::CountSettledChildren()
{
    int count = 0;
    for (TFolderData* child : FChildren)
        if (!child->IsBranchBusy())
            ++count;
    return count;
}

void TFolderData::ExpandToLevel(int levels, int minimumMB, int viewType, bool closeBranches)
{
    // The levels left to open, per node waiting to be visited.
    std::vector<std::pair<TFolderData*, int>> pending{{this, levels}};
    while (!pending.empty()) {
        const auto [node, left] = pending.back();
        pending.pop_back();
        const bool open = left > 0 && node->GetValue(viewType, Mega).first >= minimumMB;
        // Nearly every folder keeps its state: a read lets the walk run ahead
        // through the tree, where a locked write each would stall it.
        if (node->IsExpanded() != open)
            node->SetFlag(fdExpanded, open);
        if (!open && !closeBranches)
            continue;
        for (auto child = node->FChildren.rbegin(); child != node->FChildren.rend(); ++child)
            pending.emplace_back(*child, open ? left - 1 : 0);
    }
}

} // namespace kelvane
// A scan keeps one node per folder: keep an eye on the size.
static_assert(sizeof(kelvane::TFolderData) <= 248); // 256 with the allocator's header
