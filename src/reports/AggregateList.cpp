/*
 * Builds the extension and owner tables for a folder's branch from its subtree aggregates. Both
 * tables share one row builder. It orders the entries as the options ask and formats the size,
 * allocated, percent and file-count cells through the aggregate array; for extensions it also adds
 * a MIME-database description. SaveAggregateList picks the cell separator from the file's suffix.
 */
#include "AggregateList.h"

#include "scan/FileAggregates.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QMimeDatabase>
#include <algorithm>

namespace kelvane {

using namespace viewtypes;

namespace {

TListTable AggregateList(const TFolderData& folder, const TExportOptions& options, const TAssocSizeArray& aggregate,
                         QStringList captions, bool withDescription)
{
    // Name order is kept for name sorting. The size sort is stable, so two 4 KB entries "a" and
    // "b" stay in the order a, b. stNone replaces the list with the array's raw entry order.
    std::vector<TAssocSizeArray::TEntry> entries = aggregate.SortedEntries(); // by name
    if (options.SortType == stSize)
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Size > b.Size; });
    else if (options.SortType == stNone)
        entries.assign(aggregate.Entries().begin(), aggregate.Entries().end());
    // Percent cells are relative to the folder's total size.
    const int64_t reference = folder.SizeData().Size;
    // For a compared root the Percent cell is left empty but still present, so the columns stay
    // aligned.
    const bool compared = folder.Root && folder.Root->IsCompared;
    TListTable list;
    list.Captions = std::move(captions);
    for (const TAssocSizeArray::TEntry& entry : entries) {
        const QString name = aggregate.GetColumnText(entry, vt_Name, options.Format, reference);
        QStringList row{name,
                        aggregate.GetColumnText(entry, vt_size, options.Format, reference),
                        aggregate.GetColumnText(entry, vt_alloc, options.Format, reference),
                        compared ? QString() : aggregate.GetColumnText(entry, vt_percent, options.Format, reference),
                        aggregate.GetColumnText(entry, vt_files, options.Format, reference)};
        // The description is looked up from the formatted name cell, not from the raw key.
        if (withDescription)
            row.append(ExtensionDescription(name));
        list.Rows.push_back(std::move(row));
    }
    return list;
}

} // namespace

TListTable ExtensionList(const TFolderData& folder, const TExportOptions& options)
{
    // The aggregates are computed afresh on each call, and OwnerList computes them again.
    const TFileAggregates all = folder.SubtreeAggregates();
    return AggregateList(folder, options, all.Extensions,
                         {QStringLiteral("Extension"), QStringLiteral("Size"), QStringLiteral("Allocated"), QStringLiteral("Percent"),
                          QStringLiteral("Files"), QStringLiteral("Description")},
                         true);
}

TListTable OwnerList(const TFolderData& folder, const TExportOptions& options)
{
    const TFileAggregates all = folder.SubtreeAggregates();
    return AggregateList(folder, options, all.Users,
                         {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Allocated"), QStringLiteral("Percent"),
                          QStringLiteral("Files")},
                         false);
}

QString SaveAggregateList(const TListTable& list, const QString& fileName)
{
    const bool csv = fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    // A ".csv" suffix (matched without regard to case, so "OUT.CSV" counts) passes an empty
    // separator; any other file gets a tab.
    return SaveListToFile(list, fileName, false, true, {}, csv ? QString() : QStringLiteral("\t"));
}

QString ExtensionDescription(const QString& extension)
{
    // Empty, "." and "(none)" all mean the same thing: no extension.
    if (extension.isEmpty() || extension == QLatin1String(".") || extension == QLatin1String("(none)"))
        return QStringLiteral("No file extension");
    // The base name "x" turns ".pdf" into "x.pdf", so the lookup by extension alone has a file
    // name to match.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    // A default type or a type without a comment falls back to the extension's name, e.g. ".xyz"
    // gives "XYZ File".
    if (!type.isDefault() && !type.comment().isEmpty())
        return type.comment();
    // Unknown types are named after their extension, as file managers do.
    return extension.mid(1).toUpper() + QStringLiteral(" File");
}

} // namespace kelvane
