#pragma once
#include "XMLReportWriter.h"

#include <QByteArray>
#include <QString>

namespace kelvane {

class TRoot;
class TRoots;
struct TReportContent;
struct TScanSettings;

// Reads an ncdu export (the JSON that "ncdu -o" writes, format major version
// 1) into a new loaded root of the collection. The export is streamed: only
// the tree stays in memory, one node per folder as a scan makes it. Every
// file listed is counted by the scan's own rules (sizes rounded to the
// volume's cluster, "dsize" as the blocks of sparse files, the hard-link
// share, the settings' name filters) and adds to its folder's statistics and
// the largest files; folders ncdu could not read keep an error, folders on
// other file systems stand as mount points, excluded entries count as the
// scan's excluded ones. A malformed, truncated or hostile export gives the
// reason with its line and byte, and leaves the collection as it was.
// Returns the root, or null.
TRoot* ReadNcduExport(TRoots& roots, TReportContent& content, const TScanSettings& settings, QString* error,
                      const TReportProgress& progress = {});

// The same for an export in memory, compressed or not (tests, fuzzing).
TRoot* LoadNcduExportData(TRoots& roots, const QByteArray& data, const TScanSettings& settings, QString* error);

} // namespace kelvane
