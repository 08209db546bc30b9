#pragma once
#include "XMLReportWriter.h"

#include <QString>

namespace kelvane {

class TRoot;
class TRoots;

// Reads a report into a new root of the collection. A malformed, truncated
// or hostile file (document types and entities are refused) gives the
// reason in error and leaves the collection as it was.
// Returns the root, or null.
//
// A large report is read in parts side by side, one per processor (parts:
// 0), or in as many parts as given (1: one pass); any part only a single
// pass can read makes it read the whole report in one pass, so the result
// and every error are the same either way.
TRoot* LoadXMLReport(TRoots& roots, const QString& fileName, QString* error, const TReportProgress& progress = {},
                     int parts = 0);

// The same for report text already in memory (tests, fuzzing).
TRoot* LoadXMLReportData(TRoots& roots, const QByteArray& data, QString* error, const TReportProgress& progress = {},
                         int parts = 1);

} // namespace kelvane
