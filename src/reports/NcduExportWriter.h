#pragma once
#include "XMLReportWriter.h"

#include <QString>

namespace kelvane {

class TRoot;

// Writes a root as an ncdu export (format 1.2, which "ncdu -f" opens),
// streamed folder by folder. Folders come from the tree; the tree keeps no
// files, so each folder is listed on the disk again, as the file list does
// (unless the scan kept what it listed): its own size and blocks, and every
// file with its size, blocks, hard-link count, owner, group, mode and time of
// change. Files the root's filters
// leave out, and folders excluded by name, are written as excluded; folders
// that could not be read as read errors, mount points the scan did not enter
// as on another file system. A loaded report has no disk behind it: each of
// its folders is written with what the folder itself adds to the totals
// (its own files and the clusters of its subfolders) as its own size, so ncdu
// shows the same sizes, without files. A comparison's values are
// differences, not sizes: it is not written. Returns an empty text or the
// reason the export could not be written.
QString SaveNcduExport(TRoot& root, const QString& fileName, const TReportProgress& progress = {});

} // namespace kelvane
