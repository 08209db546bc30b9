#pragma once
#include "XMLReportWriter.h"

namespace kelvane {

class TRoot;
class TXMLFileStream;

// Folders per stretch: a few megabytes of text each.
constexpr int ReportStretchLength = 2048;

// Writes the Folder elements of a root's tree to xml, which stands between
// complete elements. The walk is cut into stretches of consecutive folders
// rendered side by side and written in order, a few at a time, so a report
// of any size needs only a few stretches in memory. Returns false when the
// progress cancels.
bool WriteReportFolders(TXMLFileStream& xml, const TRoot& root, const TReportProgress& progress,
                        int stretchLength = ReportStretchLength);

} // namespace kelvane
