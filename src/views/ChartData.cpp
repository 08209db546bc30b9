/*
 * Turns a folder into chart data without widgets. Each subfolder becomes an item read from the
 * scanned counters. When the folder has no subfolders and its root is not compared, each file
 * listed from the disk becomes an item instead. KindOf picks the value a slice or bar shows, and
 * InUnit reads that value in the chart's unit. Small slices may then be merged into one coloured
 * "Other" slice, and for bars the page size comes from the chart height.
 */
#include "ChartData.h"

#include "app/GlobalOptions.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/Paths.h"
#include "scan/CountFile.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <algorithm>
#include <cmath>

namespace kelvane {

using namespace viewtypes;

namespace {

// Read only through ChartPaletteColour, which wraps indexes, so colours repeat every 32 items.
constexpr int Palette[32] = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0xFF00FF, 0x808000, 0x800000,
                             0x800080, 0x000080, 0x00FF00, 0x008080, 0xA4A0A0, 0x808080, 0xC0C0C0, 0xFFFF00,
                             0x000000, 0x1D94F7, 0x2E2ED4, 0x26007A, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xD2F6FC,
                             0x6C9AC3, 0x244C75, 0xC19AF4, 0x9AB2C7, 0x00BAC7, 0x00D2FF, 0x600463, 0xABE5D5};

// The charted value and the wasted part of a record, by view type.
struct TValueKind {
    int PieType;   // what a slice shows
    int BarType;   // what the size bars show
    bool Wasted;   // bars stack the wasted space
    bool Files;    // a count, not bytes
};

// Allocated-size pies still draw size bars, and unknown view types are charted as sizes.
TValueKind KindOf(int viewType)
{
    switch (viewType) {
    case vt_size:
    case vt_percent:
        return {vt_size, vt_size, true, false};
    case vt_alloc:
        return {vt_alloc, vt_size, true, false};
    case vt_wasted:
        return {vt_wasted, vt_wasted, false, false};
    case vt_CDSize:
        return {vt_CDSize, vt_CDSize, false, false};
    case vt_files:
        return {vt_files, vt_files, false, true};
    default:
        return {vt_size, vt_size, true, false};
    }
}

double InUnit(const TSizeData& data, int type, TUnitType unit)
{
    // File counts are read without a unit; the second member of the returned pair is not used.
    const auto [value, used] = data.GetValue(type, type == vt_files ? None : unit);
    (void)used;
    return value;
}

QString Cut(const QString& text, int length)
{
    // Longer text is cut without an ellipsis.
    return text.size() > length ? text.left(length) : text;
}

// Files of a folder, read from the disk as the details list reads them.
std::vector<std::pair<QString, TSizeData>> FilesOf(const TFolderData& folder, QString* folderPath)
{
    std::vector<std::pair<QString, TSizeData>> files;
    TRoot* root = folder.Root;
    // A files item stands for its parent's own files, so the parent's directory is listed.
    const TFolderData& owner = folder.IsFilesItem() ? *folder.Parent : folder;
    *folderPath = owner.GetFullPath();
    TDirectoryLister lister;
    // Without a root, or when the directory cannot be opened, the list is empty, though folderPath
    // is still set.
    if (!root || lister.Open(owner.GetFullPathBytes()) != 0)
        return files;
    TFindRecord record;
    TSizeData counted;
    while (lister.Next(record))
        if (!record.IsDirectory() && CountFile(*root, record, counted, false))
            files.emplace_back(FromLocalPath(record.Name), counted);
    return files;
}

} // namespace

int ChartPaletteColour(int index)
{
    // The double modulo also maps negative indexes: -1 gives (-1 % 32 + 32) % 32 = 31.
    return Palette[((index % 32) + 32) % 32];
}

TChartSettings TChartSettings::FromOptions(const TGlobalOptions& options, bool pie)
{
    TChartSettings settings;
    settings.Pie = pie;
    settings.ViewType = qMax(int(viewtypes::vt_size), int(options.ViewType));
    settings.Unit = options.SizeUnit;
    settings.SortType = options.SortType;
    settings.ShowFreeSpace = options.ChartShowFreeSpace;
    return settings;
}

TMainChartData BuildMainChart(const TFolderData& folder, const TChartSettings& settings)
{
    TMainChartData chart;
    chart.Pie = settings.Pie;
    // None is handled like Mixed: both are charted in Mega.
    const TUnitType unit = settings.Unit == Mixed || settings.Unit == None ? Mega : settings.Unit;
    const TValueKind kind = KindOf(settings.ViewType);
    chart.WastedSeries = !settings.Pie && kind.Wasted;
    chart.Suffix = kind.Files ? QStringLiteral(" Files") : UnitSuffix(unit);
    // Without global options the chart falls back to one decimal.
    chart.Decimals = kind.Files ? 0 : (HasGlobalOptions() ? GlobalOptions().Decimals : 1);
    // A folder without a parent is the branch top and takes the root's title; any other folder
    // takes its full path without the trailing delimiter.
    chart.Title = folder.Parent ? ExcludeTrailingPathDelimiter(folder.GetFullPath()) : (folder.Root ? folder.Root->GetTitle() : QString());
    // A folder still being scanned with no children yet gets a titled chart with no items.
    if (folder.IsScanning() && folder.Children().empty())
        return chart;

    bool hasSubfolders = false;
    for (const TFolderData* child : folder.Children())
        hasSubfolders = hasSubfolders || !child->IsFilesItem();
    const bool compared = folder.Root && folder.Root->IsCompared;
    const int valueType = settings.Pie ? kind.PieType : kind.BarType;

    // Under a compared root the children's counters are used even when no subfolder exists, so no
    // files are read from the disk.
    if ((folder.IsFilesItem() || !hasSubfolders) && !compared) {
        QString folderPath;
        auto files = FilesOf(folder, &folderPath);
        if (settings.SortType == stName) {
            // One key per file, not two per comparison.
            std::vector<std::pair<std::string, size_t>> keys;
            keys.reserve(files.size());
            for (size_t i = 0; i < files.size(); ++i)
                keys.emplace_back(NameSortKey(files[i].first.toStdString()), i);
            std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::pair<QString, TSizeData>> ordered;
            ordered.reserve(files.size());
            for (const auto& key : keys)
                ordered.push_back(std::move(files[key.second]));
            files = std::move(ordered);
        } else if (settings.SortType == stSize) {
            // Largest charted value first; ties keep listing order.
            std::stable_sort(files.begin(), files.end(),
                             [&](const auto& a, const auto& b) { return InUnit(a.second, valueType, unit) > InUnit(b.second, valueType, unit); });
        }
        for (const auto& [name, data] : files) {
            TChartItem item;
            item.Label = Cut(name, 40);
            item.FilePath = folderPath + name;
            item.Value = InUnit(data, valueType, unit);
            item.Wasted = chart.WastedSeries ? InUnit(data, vt_wasted, unit) : 0;
            chart.Items.push_back(item);
        }
        // File pies qualify at 20 items and merge shares under 0.8%; file counts never merge.
        // Folder pies qualify at 15 items with a 2% threshold.
        if (settings.Pie && settings.ShowOther && chart.Items.size() >= 20 && !kind.Files)
            chart.OtherBelowPercent = 0.8;
    } else {
        for (TFolderData* child : folder.Children()) {
            TChartItem item;
            item.Folder = child;
            item.Label = Cut(child->GetDisplayName(), 32);
            item.Value = InUnit(child->ShownCounters(), valueType, unit);
            item.Wasted = chart.WastedSeries ? InUnit(child->ShownCounters(), vt_wasted, unit) : 0;
            chart.Items.push_back(item);
        }
        if (settings.Pie && settings.ShowOther && chart.Items.size() >= 15)
            chart.OtherBelowPercent = 2.0;
        const bool bytes = kind.PieType == vt_size || kind.PieType == vt_alloc;
        // The free-space slice is added only to byte pies of a drive's top folder whose free bytes
        // are known, that is, not negative.
        if (settings.Pie && settings.ShowFreeSpace && bytes && !folder.Parent && folder.Root && IsDriveRoot(folder.Root->Path)
            && folder.Root->FreeBytes >= 0) {
            TChartItem free;
            free.Label = QStringLiteral("Free Space");
            free.Value = ConvertToUnit(unit, double(folder.Root->FreeBytes));
            free.IsFreeSpace = true;
            chart.Items.push_back(free);
        }
    }
    // Colour indexes follow position before any merging, so each slice keeps its colour whether or
    // not "Other" is formed.
    for (size_t i = 0; i < chart.Items.size(); ++i)
        chart.Items[i].ColourIndex = int(i);

    if (chart.OtherBelowPercent > 0) {
        // Small slices go into one "Other" slice at the end.
        double total = 0;
        for (const TChartItem& item : chart.Items)
            total += item.Value;
        TChartItem other;
        other.Label = QStringLiteral("Other");
        other.IsOther = true;
        std::vector<TChartItem> kept;
        for (const TChartItem& item : chart.Items) {
            // The total includes free space, which is never merged. Example: with a total of 1000
            // MB, a 7 MB file is 0.7%, below 0.8, so it joins "Other".
            if (!item.IsFreeSpace && total > 0 && item.Value * 100.0 / total < chart.OtherBelowPercent) {
                other.Value += item.Value;
                other.ColourIndex = item.ColourIndex;
            } else {
                kept.push_back(item);
            }
        }
        // If nothing was merged, the items stay unchanged.
        if (other.Value > 0) {
            // "Other" takes the colour of the last slice merged into it,
            // unless a slice shown beside it has that colour: then the first
            // colour none of them has.
            auto taken = [&kept](int index) {
                return std::any_of(kept.begin(), kept.end(), [index](const TChartItem& item) {
                    return !item.IsFreeSpace && ChartPaletteColour(item.ColourIndex) == ChartPaletteColour(index);
                });
            };
            // The loop ends as soon as "Other" holds a colour no kept slice uses, which is the
            // lowest free index; if all 32 colours are taken it keeps the last assigned value.
            for (int index = 0; taken(other.ColourIndex) && index < 32; ++index)
                if (!taken(index))
                    other.ColourIndex = index;
            kept.push_back(other);
            chart.Items = std::move(kept);
        }
    }
    if (!settings.Pie) {
        // Example: a height of 600 gives 600 / 20 - 8 = 22 bars per page; a height of 400 gives
        // 12, which is not above 17, so 10.
        const int quotient = settings.ChartHeight / 20 - 8;
        chart.BarsPerPage = quotient > 17 ? quotient : 10;
        chart.Paging = int(chart.Items.size()) > chart.BarsPerPage;
    }
    return chart;
}

} // namespace kelvane
