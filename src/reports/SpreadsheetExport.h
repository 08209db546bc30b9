#pragma once
#include "ExportOptions.h"
#include "XMLReportWriter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kelvane {

class TFolderData;

struct TSpreadsheetResult {
    QString FileName;  // the file written: a ".xls" name becomes ".xlsx"
    QString Error;     // empty when the workbook was written
    QStringList Notes; // for the user: the changed name, rows left out
};

// The folder table of a branch as a new worksheet of an ".xlsx" workbook,
// with real numbers in the size, percent and count columns. The new sheet,
// named by the time of the export, comes first; the sheets of an existing
// workbook of that name follow with their values and number formats. A
// workbook that cannot be read is left as it is and nothing is written.
class TSpreadsheetExport {
public:
    // Sizes in unit; the mixed unit is written in MB.
    TSpreadsheetExport(const TExportOptions& options, TUnitType unit);

    TSpreadsheetResult Export(TFolderData& folder, const QString& fileName);

    QDateTime Now = QDateTime::currentDateTime();
    int MaximumRows; // a sheet's rows, the title rows included
    TReportProgress Progress;

private:
    const TExportOptions& FOptions;
    TUnitType FUnit;
};

inline TSpreadsheetResult ExportSpreadsheet(TFolderData& folder, const QString& fileName, const TExportOptions& options,
                                            TUnitType unit, const TReportProgress& progress = {})
{
    TSpreadsheetExport exporter(options, unit);
    exporter.Progress = progress;
    return exporter.Export(folder, fileName);
}

// The name of a sheet made at a time: the short date, " hh-mm-ss", with the
// characters a sheet name may not hold ("/", ":" ...) as ".", and numbered
// " (2)" ... when taken (names compared ignoring case).
QString SpreadsheetSheetName(const QDateTime& time, const QStringList& taken);

} // namespace kelvane
