#pragma once
#include "ExportOptions.h"
#include "XMLReportWriter.h"

#include <QString>
#include <span>

namespace kelvane {

class TFolderData;

// The branch of a folder as a text table: tab separated, or with the list
// separator when the file name ends in ".csv" (any case). The file is
// written in UTF-8 and replaces the target only when complete (with append,
// the text goes to the end of an existing file). Returns an empty text or
// the error: "An error occurred while opening the file: ..." or "... while
// writing to the file: ...".
QString ExportTextFile(TFolderData& folder, const QString& fileName, const TExportOptions& options, bool append = false,
                       const TReportProgress& progress = {});
// The same text, tab separated, for the clipboard and for e-mail.
QString ExportTextToString(TFolderData& folder, const TExportOptions& options, const TReportProgress& progress = {});
// Entries of a list (folders and files of the details list) as tab-separated
// text: the medium's column header line, then one row per entry in the order
// given, each line ended by CR LF. The header line is written whatever the
// medium's header setting says.
QString EntriesToText(std::span<TFolderData* const> entries, const TExportOptions& options, int medium);

} // namespace kelvane
