#pragma once
#include "XMLReportWriter.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kelvane {

// Where a report can be cut into parts that are read side by side: each
// later part starts with a folder start tag at the start of a line (as the
// writer puts them), and the last ends where the document element closes.
struct TReportParts {
    std::vector<qint64> Starts; // the first is 0; empty when the report cannot be cut
    qint64 End = 0;             // of the last part: the closing "</Root>"
};

// Up to parts parts of about equal size; fewer when no cut is found near a
// place.
TReportParts FindReportParts(QIODevice& input, int parts);

class TRoot;
class TRoots;

// Opens the report once more; null (with the reason in why, when given) if it cannot.
using TOpenReport = std::function<std::unique_ptr<QIODevice>(QString* why)>;

// Reads the parts side by side (the first on the calling thread, which
// also reports the progress) and joins them into a new root. Returns null
// when the user cancelled (cancelled is set) or when a part holds what only
// a single pass over the whole report can read.
TRoot* ReadReportInParts(TRoots& roots, const TOpenReport& open, const TReportParts& parts,
                         const TReportProgress& progress, bool* cancelled);

} // namespace kelvane
