/*
 * Turns one folder of the scanned tree into a laid-out, shaded treemap image in two stages.
 * Snapshot runs on the window's thread, holding the root's lock when there is a root, and walks
 * the branch breadth-first. It keeps only the subfolders that would cover at least a pixel, and
 * for each kept folder it records its kept subfolders as one contiguous range of the Folders
 * vector. Build then lays out from that snapshot alone. Its layout callback adds those subfolders,
 * the files read from disk when the snapshot allows it, and a rest item for whatever the tree
 * counts beyond them; afterwards files are coloured by extension and the cushions are drawn. Each
 * item's Data says what it is (a snapshot index, RestData, or a file through FileData), and
 * FolderOf, ItemOf, PathOf and IsFile decode it.
 */
#include "FolderTreemap.h"

#include "AggregateListModel.h"
#include "TreemapCushions.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/LocalPath.h"
#include "scan/AggregateKeys.h"
#include "scan/DisplayFormat.h"
#include "scan/FileAggregates.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <algorithm>
#include <mutex>

namespace kelvane {

using namespace viewtypes;

namespace {

double AreaValue(const TSizeData& counters, int valueType)
{
    // Negative counter values are clamped to zero, so no folder or file can claim a negative area.
    return std::max(0.0, counters.GetValue(valueType, Byte).first);
}

} // namespace

int TFolderTreemap::AreaValueType(int viewType)
{
    switch (viewType) {
    case vt_alloc:
    case vt_wasted:
    case vt_CDSize:
    case vt_files:
        // Alloc, wasted, CD size and file count keep their own type; every other view type is laid
        // out by size.
        return viewType;
    default:
        return vt_size;
    }
}

std::unordered_map<uint32_t, QRgb> TFolderTreemap::ExtensionColours(const TExtensionSizeArray& extensions)
{
    std::unordered_map<uint32_t, QRgb> colours;
    // The key at rank n takes RowColour(n); emplace keeps the first colour if a key were to appear
    // twice.
    const auto rows = TAggregateListModel::LargestFirst(extensions.Entries());
    for (size_t row = 0; row < rows.size(); ++row)
        colours.emplace(rows[row].Key, TAggregateListModel::RowColour(int(row)).rgb());
    return colours;
}

TFolderTreemap::TSource TFolderTreemap::Snapshot(TFolderData& folder, int viewType, QSize pixels)
{
    TSource source;
    source.ValueType = AreaValueType(viewType);
    source.Pixels = pixels;
    source.Path = folder.GetFullPathBytes();
    TRoot* root = folder.Root;
    // Scan threads add to the counters under the root's lock.
    std::unique_lock<std::recursive_mutex> lock;
    if (root) {
        // The lock is held until Snapshot returns, so it covers the whole walk and the extension
        // ranking; with no root the lock stays empty.
        lock = std::unique_lock(root->Lock);
        // Loaded reports and comparisons are not read from disk, so their files come only from the
        // tree's counters.
        source.ListsFiles = !root->IsLoadedReport && !root->IsCompared;
        source.UserFilter = root->UserFilter;
        source.ExtensionFilter = root->ExtensionFilter;
    }
    const double value = AreaValue(folder.ShownCounters(), source.ValueType);
    // The shown folder has an empty Name because its path is source.Path itself, and its Content
    // starts as its own value.
    source.Folders.push_back({&folder, {}, value, value});
    // The pixels each folder will cover: a folder smaller than a pixel does
    // not show, one too small to open shows whole and its subfolders are not
    // needed. While a scan runs, a folder may count less than its subfolders
    // already do: they then share its area.
    std::vector<double> areas{double(pixels.width()) * double(pixels.height())};
    std::vector<std::pair<TFolderData*, double>> subfolders;
    // Folders grows inside this loop, so every kept subfolder is visited in turn, breadth-first; a
    // files item gets no children and shows whole.
    for (size_t i = 0; i < source.Folders.size() && !folder.IsFilesItem(); ++i) {
        // Below 16 square pixels (MinimumSide squared) a folder keeps FirstChild and ChildCount at
        // 0, so the layout draws it as one block.
        if (areas[i] < MinimumSide * MinimumSide)
            continue;
        subfolders.clear();
        double sum = 0;
        for (TFolderData* child : source.Folders[i].Node->Children())
            if (child->IsFolder()) {
                subfolders.emplace_back(child, AreaValue(child->ShownCounters(), source.ValueType));
                sum += subfolders.back().second;
            }
        // Taking the larger of the two keeps the children within the parent's area; for example,
        // 10000 px with Value 100 but subfolders summing 200 gives Content 200 and 50 px per unit.
        source.Folders[i].Content = std::max(source.Folders[i].Value, sum);
        const double perValue = areas[i] / source.Folders[i].Content;
        const size_t first = source.Folders.size();
        for (const auto& [child, value] : subfolders)
            if (value > 0 && value * perValue >= 1) {
                source.Folders.push_back({child, child->Name, value, value});
                areas.push_back(value * perValue);
            }
        // The kept subfolders were just appended, so they are exactly the indices FirstChild up to
        // FirstChild + ChildCount.
        source.Folders[i].FirstChild = int32_t(first);
        source.Folders[i].ChildCount = int32_t(source.Folders.size() - first);
    }
    // This is empty when the scan kept no extension statistics, and Build then ranks the
    // extensions of the files it lists.
    source.ExtensionColours = ExtensionColours(folder.SubtreeAggregates().Extensions);
    return source;
}

std::unique_ptr<TFolderTreemap> TFolderTreemap::Build(const TSource& source, TFolderListing::TGuard& guard)
{
    auto map = std::make_unique<TFolderTreemap>();
    map->FValueType = source.ValueType;
    for (const TSource::TFolder& folder : source.Folders)
        map->FFolders.push_back(folder.Node);
    if (source.Folders.empty())
        return map;
    // Paths are filled as the layout expands items: a subfolder's path is set when its parent adds
    // it, before the subfolder's own callback runs.
    std::vector<std::string> paths(source.Folders.size());
    paths.front() = source.Path;
    // Parallel to FFileNames: a file's index in both comes from its FileData.
    std::vector<uint32_t> fileKeys; // by file
    // Without statistics from the scan, the files shown rank the extensions.
    const bool ranksOwn = source.ExtensionColours.empty();
    TExtensionSizeArray listed;

    auto childrenOf = [&](const TTreemapLayout::TItem& item, std::vector<TTreemapLayout::TChild>& children) {
        // Files and rests (negative Data) have no children.
        if (item.Data < 0)
            return true;
        const auto index = size_t(item.Data);
        const TSource::TFolder& folder = source.Folders[index];
        double used = 0;
        for (int32_t k = folder.FirstChild; k < folder.FirstChild + folder.ChildCount; ++k) {
            const TSource::TFolder& subfolder = source.Folders[size_t(k)];
            paths[size_t(k)] = paths[index] + subfolder.Name + '/';
            children.push_back({subfolder.Value, k});
            used += subfolder.Value;
        }
        if (source.ListsFiles) {
            // Each file read becomes a child whose Data is FileData of its index in FFileNames; a
            // false result aborts the layout, and Build returns null.
            const bool read = TFolderListing::ReadFiles(guard, paths[index], source.UserFilter, source.ExtensionFilter,
                                                        [&](const TFindRecord& record, const TSizeData& counted) {
                                                            const double value = AreaValue(counted, source.ValueType);
                                                            map->FFileNames.emplace_back(record.Name);
                                                            fileKeys.push_back(TAggregateKeys::Intern(TExtensionSizeArray::KeyOf(record.Name)));
                                                            if (ranksOwn)
                                                                listed.GetSizeData(fileKeys.back()).Add(counted);
                                                            children.push_back({value, FileData(map->FFileNames.size() - 1)});
                                                            used += value;
                                                        });
            if (!read)
                return false;
        } else {
            // Without a listing, cancellation is still checked at each folder under the guard's
            // lock.
            const std::lock_guard lock(guard.Lock);
            if (guard.Cancelled)
                return false;
        }
        // What the tree counts beyond the children shown: files and folders
        // too small to show, and files the disk no longer holds.
        if (folder.Content > used)
            children.push_back({folder.Content - used, RestData});
        return true;
    };
    const TTreemapRect bounds{0, 0, double(source.Pixels.width()), double(source.Pixels.height())};
    // The root item starts with the shown folder's Content and Data 0.
    if (!map->FLayout.Build({source.Folders.front().Content, 0}, bounds, MinimumSide, childrenOf))
        return nullptr;

    const auto ranked = ranksOwn ? ExtensionColours(listed) : std::unordered_map<uint32_t, QRgb>();
    const auto& colourOfKey = ranksOwn ? ranked : source.ExtensionColours;
    const auto& items = map->FLayout.Items();
    // Folders, rests and files whose extension has no colour stay grey.
    std::vector<QRgb> colours(items.size(), RestColour);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Data <= FileData(0)) {
            // FileData(0) - Data recovers the file index: Data -5 gives -2 - (-5) = 3.
            const auto found = colourOfKey.find(fileKeys[size_t(FileData(0) - items[i].Data)]);
            if (found != colourOfKey.end())
                colours[i] = found->second;
        }
    // An empty pixel size keeps the layout but leaves the image null.
    if (!source.Pixels.isEmpty()) {
        map->FImage = QImage(source.Pixels, QImage::Format_RGB32);
        DrawTreemapCushions(map->FLayout, colours, map->FImage);
    }
    return map;
}

TFolderData* TFolderTreemap::FolderOf(int item) const
{
    const auto& items = FLayout.Items();
    if (item < 0 || size_t(item) >= items.size())
        return nullptr;
    int32_t data = items[size_t(item)].Data;
    // A file or rest takes the folder of its parent item, the folder whose callback added it.
    if (data < 0 && items[size_t(item)].Parent >= 0)
        data = items[size_t(items[size_t(item)].Parent)].Data;
    return data >= 0 ? FFolders[size_t(data)] : nullptr;
}

int TFolderTreemap::ItemOf(const TFolderData* folder) const
{
    // Linear searches through the folders and then the items; the first item with that Data is
    // returned.
    const auto index = std::find(FFolders.begin(), FFolders.end(), folder);
    if (index == FFolders.end())
        return -1;
    const auto& items = FLayout.Items();
    const auto data = int32_t(index - FFolders.begin());
    const auto found = std::find_if(items.begin(), items.end(), [data](const TTreemapLayout::TItem& item) { return item.Data == data; });
    return found == items.end() ? -1 : int(found - items.begin());
}

QString TFolderTreemap::PathOf(int item) const
{
    const TFolderData* folder = FolderOf(item);
    if (!folder)
        return {};
    const QString path = folder->GetFullPath();
    if (IsFile(item))
        return path + FromLocalPath(FFileNames[size_t(FileData(0) - FLayout.Items()[size_t(item)].Data)]);
    if (IsRest(item))
        return path + QStringLiteral(" (smaller items)");
    return path;
}

QString TFolderTreemap::ValueText(int item, const TDisplayFormat& format) const
{
    if (item < 0 || size_t(item) >= FLayout.Items().size())
        return {};
    // An item's Size is its area value, so with the file-count view it is a count shown without
    // decimals, otherwise bytes in the chosen unit, or mixed units when none is chosen.
    const double value = FLayout.Items()[size_t(item)].Size;
    if (FValueType == vt_files)
        return FormatNumber(value, 0) + QStringLiteral(" Files");
    return KVPFormatSize(format.Unit == None ? Mixed : format.Unit, format.Decimals, value);
}

} // namespace kelvane
