/*
 * Holds the pieces that exports share. TExportTable takes a medium's columns and headers from the
 * layout and formats each row through TNodeTexts, protecting each cell with ExportCell for its
 * syntax. DateStamp and DriveLine build header lines. TBranchProgress counts folders against a
 * total and latches cancellation. WalkBranch visits folders in tree order with an explicit stack,
 * reporting progress and stopping on cancel or when the row callback returns false.
 */
#include "ExportTable.h"

#include "lib/EventLog.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QDateTime>
#include <QLocale>

namespace kelvane {

TExportTable TExportTable::ForMedium(const TExportOptions& options, int medium, const QString& separator, TCellSyntax syntax)
{
    // The warning is only shown: the table is still built, possibly with no columns, so its rows
    // come out empty.
    if (const QString warning = options.Columns.NoColumnWarning(medium); !warning.isEmpty())
        ShowMessage(EEventType::Error, warning);
    TExportTable table;
    table.Columns = options.Columns.ColumnOrder(medium);
    for (int type : table.Columns)
        table.Headers.push_back(options.Columns.Header(type));
    table.Texts = TNodeTexts(options.Format);
    table.Separator = separator;
    table.Syntax = syntax;
    table.PlainNumbers = options.UsePlainNumbers;
    return table;
}

QString ExportCell(const QString& text, TCellSyntax syntax, const QString& separator, bool alwaysQuote)
{
    switch (syntax) {
    case TCellSyntax::Html:
        return HtmlEscaped(text);
    case TCellSyntax::Csv: {
        // Example: with separator ";" the text a;b"c becomes "a;b""c".
        const bool quote = alwaysQuote || text.contains(separator) || text.contains(QLatin1Char('"'))
            || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
        if (!quote)
            return text;
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    case TCellSyntax::Tab:
        // Tab cells fall through to the flattening below.
        break;
    }
    // Example: "a\tb\nc" becomes "a b c", so a cell never splits a row.
    QString flat = text;
    for (QChar& c : flat)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return flat;
}

QString TExportTable::Cell(const QString& text) const
{
    return ExportCell(text, Syntax, Separator);
}

QString TExportTable::ColumnHeader(const QString& separator) const
{
    QStringList titles;
    for (const QString& header : Headers)
        titles.append(Cell(header.leftJustified(15)));
    return titles.join(separator);
}

QString TExportTable::Row(const TFolderData& folder) const
{
    QStringList cells;
    for (int type : Columns)
        cells.append(Cell(CellText(folder, type)));
    return cells.join(Separator);
}

QString TExportTable::CellText(const TFolderData& folder, int type) const
{
    QString text = Texts.ColumnText(folder, type, PlainNumbers, false);
    // Only the name and full-path cells carry the error mark.
    if (type == viewtypes::vt_Name || type == viewtypes::vt_fullpath)
        text += folder.ErrorMark();
    return text;
}

QString HtmlEscaped(const QString& text)
{
    return text.toHtmlEscaped(); // &, <, > and "
}

QString DateStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    return locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("  ") + locale.toString(now.time(), QLocale::ShortFormat);
}

QString DriveLine(TRoot& root, const QString& separator, const TDisplayFormat& format)
{
    // Negative counts format as zero, e.g. a used value below zero when free exceeds total.
    auto size = [&format](int64_t bytes) { return KVPFormatSize(format.Unit, format.Decimals, double(qMax<int64_t>(0, bytes))); };
    const int64_t total = root.TotalBytes;
    const int64_t free = root.FreeBytes;
    return QStringLiteral("Drive: ") + root.DriveRoot + separator + QStringLiteral(" Size: ") + size(total) + separator
        + QStringLiteral(" Used: ") + size(total - free) + separator + QStringLiteral(" Free: ") + size(free) + separator
        + QStringLiteral("    ") + root.ClusterText();
}

// The total is the branch's folders plus the start folder, at least 10.
TBranchProgress::TBranchProgress(const TFolderData& start, const TReportProgress& progress)
    : FProgress(progress)
    , FTotal(qMax(10, start.SizeData().Folders + 1))
{
}

bool TBranchProgress::Advance(int steps)
{
    if (FCancelled)
        return false;
    // The shown value is capped at the total even when counted steps run past it; once the
    // callback returns false, every later call returns false.
    FDone += steps;
    if (FProgress && !FProgress(qMin(FDone, FTotal), FTotal))
        FCancelled = true;
    return !FCancelled;
}

bool WalkBranch(const TFolderData& start, bool fullBranch, TBranchProgress& progress,
                const std::function<bool(const TFolderData&)>& row)
{
    // Without recursing: trees may be tens of thousands of levels deep.
    std::vector<const TFolderData*> pending{&start};
    while (!pending.empty()) {
        const TFolderData& node = *pending.back();
        pending.pop_back();
        if (progress.Cancelled() || !row(node))
            return false;
        // A collapsed folder counts its whole skipped subtree as steps, so the progress still
        // reaches the total. A files item counts nothing.
        if (node.IsExpanded() || fullBranch) {
            if (!progress.Advance(1))
                return false;
            pending.insert(pending.end(), node.Children().rbegin(), node.Children().rend());
        } else if (!node.IsFilesItem() && !progress.Advance(node.SizeData().Folders + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace kelvane
