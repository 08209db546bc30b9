/*
 * Defines the seven result columns, their captions and cell texts, and writes result pages through
 * a TBraskFileStream. Both save functions go through WriteResultsFile, which creates the folder,
 * opens the stream, runs the given writer and commits. The writer calls WriteListAsText for each
 * visible page, which walks the rows with ForEachRow and formats each cell with ResultColumnText.
 * A file whose encoding comes out as UTF-8 is written as CSV, and any other as tab-separated text.
 */
#include "search/SearchResultsFile.h"

#include "lib/BraskFileStream.h"
#include "lib/ListSeparator.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/Paths.h"
#include "reports/ExportTable.h"
#include "scan/ViewType.h"

namespace kelvane {

using namespace viewtypes;

namespace {

const QString SaveTitle = QStringLiteral("Save Search Results");

// A column's number indexes this array, and ResultColumnCount must match its seven entries.
constexpr int ColumnKinds[] = {vt_Name, vt_path_without_name, vt_size, vt_LastChange, vt_LastAccess, vt_filetype, vt_Owner};
// Index of the file type column, which the temporary page fills with the match reason instead.
constexpr int ReasonColumn = 5;

bool StartsWithDigit(const QString& text)
{
    // Decides whether a CSV cell may stay unquoted; empty text gives false.
    return !text.isEmpty() && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

QString WriteError(const QString& fileName, int32_t error)
{
    return QStringLiteral("An error occurred while writing to the file: \"%1\": %2").arg(fileName, GetErrorText(error));
}

template <typename Write>
QString WriteResultsFile(const QString& fileName, bool append, Write write)
{
    const QString folder = ExtractFileDir(fileName);
    // A folder that cannot be created is reported with the ENOENT text whatever the cause, before
    // any file is opened.
    if (!folder.isEmpty() && !ForceDirectories(folder))
        return WriteError(fileName, ErrorCodeFromErrno(ENOENT));
    TBraskFileStream stream;
    if (const int32_t error = stream.Open(fileName, append))
        return WriteError(fileName, error);
    // The writer returns nothing, so only Open and Commit report errors here.
    write(stream);
    if (const int32_t error = stream.Commit())
        return WriteError(fileName, error);
    return {};
}

} // namespace

int ResultColumnKind(int column)
{
    // No range check is made: column must be 0 to 6.
    return ColumnKinds[column];
}

QStringList ResultColumnCaptions(int page)
{
    return {QStringLiteral("Name"),        QStringLiteral("Path"),
            QStringLiteral("Size"),        QStringLiteral("Last Change"),
            QStringLiteral("Last Access"), page == int(TSearchList::Temporary) ? QStringLiteral("Matching Criteria") : QStringLiteral("File Type"),
            QStringLiteral("Owner")};
}

QString ResultColumnText(const TFileData& row, int page, int column, const TSearchDisplay& display)
{
    if (page == int(TSearchList::Temporary) && column == ReasonColumn)
        return MatchReasonToString(row, display.TempPatterns);
    return row.GetColumnText(ColumnKinds[column], display);
}

void WriteListAsText(const TSearchResults& results, int page, TBraskFileStream& stream, bool csv, bool header,
                     bool checkedOnly, const TSearchDisplay& display)
{
    const QString separator = csv ? QString(ListSeparator()) : QStringLiteral("\t");
    const TCellSyntax syntax = csv ? TCellSyntax::Csv : TCellSyntax::Tab;
    const int columns = int(std::size(ColumnKinds));
    if (header) {
        stream.WriteTextLine({});
        stream.WriteTextLine({});
        stream.WriteTextLine(SearchPageCaption(page));
        stream.WriteTextLine({});
        QString line;
        for (const QString& caption : ResultColumnCaptions(page))
            line += ExportCell(caption, syntax, separator, true) + separator;
        stream.WriteTextLine(line);
    }
    results.ForEachRow(page, [&](const TFileData& row, bool) {
        if (checkedOnly && !row.Checked)
            return;
        // The first column is always quoted. The others are quoted only when non-empty and not
        // starting with a digit, so a size "2048" stays bare while "notes.txt" is quoted.
        QString line = ExportCell(ResultColumnText(row, page, 0, display), syntax, separator, true) + separator;
        for (int column = 1; column < columns; ++column) {
            const QString text = ResultColumnText(row, page, column, display);
            line += ExportCell(text, syntax, separator, !text.isEmpty() && !StartsWithDigit(text)) + separator;
        }
        stream.WriteTextLine(line);
    });
}

QString SaveResultsToFile(const QString& fileName, const TSearchResults& results, int page, bool append, bool checkedOnly,
                          const TVisiblePages& visible, const TSearchDisplay& display)
{
    const bool csv = TBraskFileStream::EncodingFor(fileName) == TBraskFileStream::UTF8;
    return WriteResultsFile(fileName, append, [&](TBraskFileStream& stream) {
        // With a page number the title is written even when that page is hidden, which leaves a
        // file holding just the title line.
        if (page >= 0) {
            stream.WriteTextLine(SaveTitle);
            if (visible[size_t(page)])
                WriteListAsText(results, page, stream, csv, true, checkedOnly, display);
            return;
        }
        // A negative page writes every visible page, with no title line.
        for (int each = 0; each < SearchPageCount; ++each)
            if (visible[size_t(each)])
                WriteListAsText(results, each, stream, csv, true, checkedOnly, display);
    });
}

QString SaveEachResultPage(const QString& fileName, const TSearchResults& results, bool checkedOnly,
                           const TVisiblePages& visible, const TSearchDisplay& display)
{
    const bool csv = TBraskFileStream::EncodingFor(fileName) == TBraskFileStream::UTF8;
    // Always a new file, with the title repeated before each visible page.
    return WriteResultsFile(fileName, false, [&](TBraskFileStream& stream) {
        for (int page = 0; page < SearchPageCount; ++page)
            if (visible[size_t(page)]) {
                stream.WriteTextLine(SaveTitle);
                WriteListAsText(results, page, stream, csv, true, checkedOnly, display);
            }
    });
}

} // namespace kelvane
