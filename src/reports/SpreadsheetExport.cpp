/*
 * Writes a branch's folder table as a new first worksheet of an .xlsx workbook and carries over
 * the sheets of an existing workbook at the target. Export first reads any existing regular file
 * and stops with nothing written if that fails. It then adds the new sheet, writes the optional
 * title rows and the header, and walks the branch one row per folder, writing numeric columns as
 * real values with a number format from CellNumber. Column widths are collected during the walk,
 * the earlier sheets are copied after the new one in row order, and the finished bytes go out
 * through a buffered file stream that is committed at the end.
 */
#include "SpreadsheetExport.h"

#include "BufferedFileStream.h"
#include "ExportTable.h"
#include "WorkbookReader.h"
#include "WorkbookWriter.h"
#include "lib/ApplicationInfo.h"
#include "lib/XmlEscape.h"
#include "lib/platform/LocalPath.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QLocale>
#include <algorithm>
#include <sys/stat.h>

namespace kelvane {

namespace {

using namespace viewtypes;

// Names hold any byte: control characters and bytes that are not UTF-8 go
// into the workbook as "\xNN", as in the XML report.
QString SafeText(const QString& text)
{
    return QString::fromStdString(XmlByteEscaped(ToLocalPath(text)));
}

QString DecimalZeros(int decimals)
{
    // Two decimals give "0.00", zero or fewer give "0".
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

bool IsNumberColumn(int type)
{
    return IsByteColumn(type) || type == vt_percent || type == vt_CompressionRate || type == vt_files || type == vt_Folders;
}

// The number of a cell and its format; nothing where the text export shows
// no figure (a share while its folder is being scanned, or beyond 0..100 %
// in a comparison).
std::optional<std::pair<double, QString>> CellNumber(const TFolderData& folder, int type, TUnitType unit, int decimals, bool plain)
{
    // Counts, the compression rate and the share come from the shown counters; byte columns ask
    // the folder itself.
    const TSizeData counters = folder.ShownCounters();
    if (IsByteColumn(type)) {
        // Plain numbers write bytes as whole numbers, ignoring the unit and the decimals.
        if (plain)
            return std::pair{folder.GetValue(type, Byte).first, QStringLiteral("0")};
        const QString suffix = UnitSuffix(unit);
        // The unit suffix is quoted so the format shows it as literal text, as in 0.0"S" for one
        // decimal and suffix S.
        return std::pair{folder.GetValue(type, unit).first,
                         DecimalZeros(decimals) + (suffix.isEmpty() ? QString() : QLatin1Char('"') + suffix + QLatin1Char('"'))};
    }
    if (type == vt_files || type == vt_Folders)
        return std::pair{counters.GetValue(type, None).first, QStringLiteral("0")};
    const QString percent = DecimalZeros(decimals) + QLatin1Char('%');
    if (type == vt_CompressionRate)
        return std::pair{counters.GetValue(type, None).first, percent};
    // A share is of the parent's size; a folder without a parent is measured against itself.
    const TFolderData* reference = folder.Parent ? folder.Parent : &folder;
    const double share = counters.GetValue(vt_percent, None, reference->SizeData().Size).first;
    // Written as a negated range test, the check also drops a share that is not a number.
    if (reference->IsScanning() || !(share >= 0.0 && share <= 1.0))
        return std::nullopt;
    // The fraction is stored as it is: 0.25 under the percent format shows as 25%.
    return std::pair{share, percent};
}

// Width in characters that shows the widest cell of each column.
class TColumnWidths {
public:
    void Note(int column, qsizetype characters)
    {
        // The list grows to cover the column, and columns not noted yet start at width 0.
        if (size_t(column) >= FWidths.size())
            FWidths.resize(size_t(column) + 1, 0);
        FWidths[size_t(column)] = std::max(FWidths[size_t(column)], characters);
    }
    void Apply(TWorkbookWriter& writer) const
    {
        for (size_t c = 0; c < FWidths.size(); ++c)
            writer.SetColumnWidth(int(c), double(std::min<qsizetype>(255, FWidths[c] + 2)));
    }

private:
    std::vector<qsizetype> FWidths;
};

void CopySheet(TWorkbookWriter& writer, TWorksheet sheet)
{
    // Rows are written in ascending order.
    std::stable_sort(sheet.Cells.begin(), sheet.Cells.end(),
                     [](const TWorkbookCell& a, const TWorkbookCell& b) { return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column; });
    for (const TWorkbookCell& cell : sheet.Cells)
        writer.WriteCell(cell);
    // Each earlier sheet keeps the column widths it had.
    for (const auto& [column, width] : sheet.ColumnWidths)
        writer.SetColumnWidth(column, width);
}

// Whether a file of that name exists as a regular file (a device or pipe
// named as target is written into and holds no workbook).
bool IsRegularFile(const QString& fileName, bool* exists)
{
    // stat follows symbolic links, so a link to a regular file counts as a regular file.
    struct stat st;
    *exists = ::stat(ToLocalPath(fileName).c_str(), &st) == 0;
    return *exists && S_ISREG(st.st_mode);
}

} // namespace

QString SpreadsheetSheetName(const QDateTime& time, const QStringList& taken)
{
    QString base = QLocale().toString(time.date(), QLocale::ShortFormat) + time.toString(QStringLiteral(" hh-mm-ss"));
    // A short date written with slashes gets dots in their place.
    for (QChar& c : base)
        if (QStringLiteral("/\\?*[]:").contains(c))
            c = QLatin1Char('.');
    // 31 characters is the longest name a sheet may have.
    base = base.left(31);
    QString name = base;
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        // The base is cut so that name and number together stay within 31: " (2)" takes 4, leaving
        // 27 for the base.
        name = base.left(31 - number.size()) + number;
    }
    return name;
}

TSpreadsheetExport::TSpreadsheetExport(const TExportOptions& options, TUnitType unit)
    : MaximumRows(TWorkbookWriter::MaximumRows())
    , FOptions(options)
    , FUnit(unit == Mixed ? Mega : unit)
{
}

TSpreadsheetResult TSpreadsheetExport::Export(TFolderData& folder, const QString& fileName)
{
    TSpreadsheetResult result;
    result.FileName = fileName;
    // The name is changed only in the result and the note; the export writes to the .xlsx name.
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
        result.FileName = fileName + QLatin1Char('x');
        result.Notes.append(QStringLiteral("Spreadsheets are written as .xlsx workbooks: \"%1\" is written as \"%2\"").arg(fileName, result.FileName));
    }
    const QString& target = result.FileName;

    std::vector<TWorksheet> earlier;
    bool exists = false;
    // Only a regular file is read for sheets to keep; anything else is written as a new workbook.
    if (IsRegularFile(target, &exists)) {
        QString why;
        auto sheets = ReadWorkbook(target, &why);
        // Returning here, before any writing, leaves the unreadable file untouched.
        if (!sheets) {
            result.Error = QStringLiteral("The workbook \"%1\" could not be read, so it was left as it is: %2").arg(target, why);
            return result;
        }
        earlier = std::move(*sheets);
    }
    QStringList taken;
    for (const TWorksheet& sheet : earlier)
        taken.append(sheet.Name);

    TWorkbookWriter writer;
    // The new sheet is added before the earlier ones, so it comes first in the workbook.
    if (const QString error = writer.AddSheet(SpreadsheetSheetName(Now, taken)); !error.isEmpty()) {
        result.Error = QStringLiteral("An error occurred while writing to the file: \"%1\": %2").arg(target, error);
        return result;
    }
    const TMediumOptions& medium = FOptions.Medium(emExcel);
    const TExportTable table = TExportTable::ForMedium(FOptions, emExcel, QStringLiteral("\t"), TCellSyntax::Tab);
    const int decimals = FOptions.Format.Decimals;
    int row = 0;
    // With the header, rows 0 to 2 hold the title lines, row 3 stays empty and the column headers
    // go on row 4.
    if (medium.IncludeHeader) {
        TRoot& root = *folder.Root;
        writer.WriteText(0, 0, SafeText(ApplicationTitle() + QStringLiteral(" Report, ") + DateStamp()), true);
        writer.WriteText(1, 0, SafeText(root.ReportCaption()), true);
        writer.WriteText(2, 0, SafeText(DriveLine(root, QStringLiteral("    "), FOptions.Format)), true);
        row = 4;
    }
    TColumnWidths widths;
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        writer.WriteText(row, int(i), table.Headers[i], true);
        widths.Note(int(i), table.Headers[i].size());
    }

    bool capped = false;
    TBranchProgress counter(folder, Progress);
    WalkBranch(folder, medium.ExportFullBranch, counter, [&](const TFolderData& node) {
        // row is the last row written, so the walk is asked to stop by returning false once the
        // next row would reach MaximumRows; with a limit of 1048576 the last folder goes on row
        // 1048575.
        if (row + 1 >= MaximumRows) {
            capped = true;
            return false;
        }
        ++row;
        for (size_t i = 0; i < table.Columns.size(); ++i) {
            const int type = table.Columns[i];
            if (IsNumberColumn(type)) {
                // When CellNumber gives nothing, the cell is left empty.
                if (const auto number = CellNumber(node, type, FUnit, decimals, table.PlainNumbers)) {
                    writer.WriteNumber(row, int(i), number->first, number->second);
                    // The width is estimated from the value with the chosen decimals, plus 4
                    // characters for the unit.
                    widths.Note(int(i), QString::number(number->first, 'f', decimals).size() + 4); // and the unit
                }
                continue;
            }
            const QString text = SafeText(table.CellText(node, type));
            writer.WriteText(row, int(i), text);
            widths.Note(int(i), text.size());
        }
        return true;
    });
    widths.Apply(writer);
    if (capped)
        result.Notes.append(QStringLiteral("The maximum number of %1 rows that an Excel sheet supports was exceeded.").arg(MaximumRows));

    for (TWorksheet& sheet : earlier) {
        // Each earlier sheet is added after the new one and moved into CopySheet, since it is not
        // needed afterwards.
        if (const QString error = writer.AddSheet(sheet.Name); !error.isEmpty()) {
            result.Error = QStringLiteral("The workbook \"%1\" could not be carried over, so it was left as it is: sheet \"%2\": %3")
                               .arg(target, sheet.Name, error);
            return result;
        }
        CopySheet(writer, std::move(sheet));
    }

    auto writeFailed = [&](const QString& message) {
        result.Error = QStringLiteral("An error occurred while writing to the file: \"%1\":\n\n%2\n\n"
                                      "This path can be changed under View / Options / Export / Excel / Default Export Path")
                           .arg(target, message);
        return result;
    };
    QString error;
    // The whole workbook is built in memory before the target is opened, so a failure here leaves
    // the file as it was.
    const std::optional<QByteArray> bytes = writer.Finish(&error);
    if (!bytes)
        return writeFailed(error);
    TBufferedFileStream file;
    if (error = file.Open(target, false); !error.isEmpty())
        return writeFailed(error);
    file.WriteBuffered(*bytes);
    // Errors of the buffered writes are reported here, at the commit.
    if (error = file.Commit(); !error.isEmpty())
        return writeFailed(error);
    return result;
}

} // namespace kelvane
