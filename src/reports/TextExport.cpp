/*
 * Writes a branch's folder table as text: tab-separated, or CSV with the system's list separator
 * when the file name ends in .csv, either into a file or into a string, and writes a chosen list
 * of entries as a table. Each form builds a TExportTable for its medium, separator and cell
 * syntax. WriteBranchText then passes a line break, the optional header block and one line per
 * folder to a write callback, which appends to the file or the string.
 */
#include "TextExport.h"

#include "BufferedFileStream.h"
#include "ExportTable.h"
#include "lib/ApplicationInfo.h"
#include "lib/ListSeparator.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QLocale>

namespace kelvane {

namespace {

// Every line of each text output ends with a carriage return and a line feed.
const QString CrLf = QStringLiteral("\r\n");

// While a CSV file is written, numbers lose their thousands separator when
// it would be read as a field or decimal separator.
class TCsvNumberGuard {
public:
    // If the group separator equals the list separator or the decimal point, as with a comma in
    // both roles, numbers are written without grouping.
    explicit TCsvNumberGuard(QChar listSeparator)
    {
        const QLocale locale;
        const QString group = locale.groupSeparator();
        if (group == QString(listSeparator) || group == locale.decimalPoint()) {
            QLocale plain = locale;
            plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
            // This sets the default locale for the whole process until the destructor restores the
            // saved one.
            QLocale::setDefault(plain);
            FRestore = true;
            FSaved = locale;
        }
    }
    ~TCsvNumberGuard()
    {
        if (FRestore)
            QLocale::setDefault(FSaved);
    }
    // Copying is disabled, so the saved locale is restored only once.
    TCsvNumberGuard(const TCsvNumberGuard&) = delete;
    TCsvNumberGuard& operator=(const TCsvNumberGuard&) = delete;

private:
    bool FRestore = false;
    QLocale FSaved;
};

QString HeaderBlock(TFolderData& folder, const TExportTable& table)
{
    const TDisplayFormat& format = table.Texts.Format();
    TRoot& root = *folder.Root;
    // Each line is one cell: a caption holding the separator, a quote or a
    // line break must not break the table.
    return table.Cell(ApplicationTitle() + QStringLiteral(" Report, ") + DateStamp()) + CrLf
        + table.Cell(QStringLiteral("  ") + root.ReportCaption()) + CrLf + table.Cell(DriveLine(root, QStringLiteral("    "), format))
        + CrLf + CrLf + table.ColumnHeader() + CrLf;
}

// Writes the text of a branch piece by piece; returns false when cancelled.
bool WriteBranchText(TFolderData& folder, const TExportOptions& options, const TExportTable& table,
                     const TReportProgress& progress, const std::function<void(const QString&)>& write)
{
    write(CrLf);
    if (options.Medium(emText).IncludeHeader)
        write(HeaderBlock(folder, table));
    TBranchProgress counter(folder, progress);
    // The result of the walk is returned, which is false when the export was cancelled.
    return WalkBranch(folder, options.Medium(emText).ExportFullBranch, counter, [&](const TFolderData& row) {
        write(table.Row(row) + CrLf);
        return true;
    });
}

} // namespace

QString ExportTextFile(TFolderData& folder, const QString& fileName, const TExportOptions& options, bool append,
                       const TReportProgress& progress)
{
    const bool csv = fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    const QChar separator = csv ? ListSeparator() : QLatin1Char('\t');
    std::optional<TCsvNumberGuard> guard;
    // The guard stays in place until ExportTextFile returns, so it covers every row written.
    if (csv)
        guard.emplace(separator);
    const TExportTable table = TExportTable::ForMedium(options, emText, QString(separator), csv ? TCellSyntax::Csv : TCellSyntax::Tab);

    TBufferedFileStream file;
    if (const QString error = file.Open(fileName, append); !error.isEmpty())
        return QStringLiteral("An error occurred while opening the file: ") + fileName + CrLf + error;
    WriteBranchText(folder, options, table, progress, [&file](const QString& text) { file.WriteBuffered(text.toUtf8()); });
    // A cancelled export keeps the rows written so far.
    if (const QString error = file.Commit(); !error.isEmpty())
        return QStringLiteral("An error occurred while writing to the file: ") + fileName + CrLf + error;
    return {};
}

QString ExportTextToString(TFolderData& folder, const TExportOptions& options, const TReportProgress& progress)
{
    // The string form is always tab-separated, with no CSV quoting.
    const TExportTable table = TExportTable::ForMedium(options, emText, QStringLiteral("\t"), TCellSyntax::Tab);
    QString text;
    WriteBranchText(folder, options, table, progress, [&text](const QString& piece) { text += piece; });
    return text;
}

// Writes no title block: only the column header and one row per entry, in the given order, for the
// medium the caller names.
QString EntriesToText(std::span<TFolderData* const> entries, const TExportOptions& options, int medium)
{
    const TExportTable table = TExportTable::ForMedium(options, medium, QStringLiteral("\t"), TCellSyntax::Tab);
    QString text = table.ColumnHeader() + CrLf;
    for (const TFolderData* entry : entries)
        text += table.Row(*entry) + CrLf;
    return text;
}

} // namespace kelvane
