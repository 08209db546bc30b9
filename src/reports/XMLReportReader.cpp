/*
 * Loads an XML report into a new root and splits a large uncompressed report into parts that are
 * read side by side. Both entry points give ReadReport a callback that opens the report afresh.
 * ReadReport calls it once for its own input and passes it on to ReadReportInParts. A report that
 * is too small, cannot be split, or fails in parts for any reason except cancellation is read
 * again from its start in one pass by TReportReader. LoadXMLReport also accepts ncdu exports and
 * compressed reports, and both of those bypass the splitting.
 */
#include "XMLReportReader.h"

#include "NcduExportReader.h"
#include "ReportInput.h"
#include "ReportParts.h"
#include "ReportReader.h"
#include "lib/platform/InputFile.h"
#include "scan/Roots.h"

#include <QBuffer>
#include <QFile>
#include <thread>

namespace kelvane {

namespace {

// Reports smaller than this per processor are read in one pass: threads
// would not pay for themselves.
constexpr qint64 MinimumPartBytes = 4 << 20;

TRoot* ReadReport(TRoots& roots, const TOpenReport& open, QString* error, const TReportProgress& progress, int parts)
{
    std::unique_ptr<QIODevice> input = open(error);
    if (!input)
        return nullptr;
    if (parts == 0)
        parts = int(std::min<qint64>(std::max(1u, std::thread::hardware_concurrency()), input->size() / MinimumPartBytes));
    if (parts > 1) {
        const TReportParts split = FindReportParts(*input, parts);
        // A split that yields a single start cannot be read in parts, so the report is read in one
        // pass.
        if (split.Starts.size() > 1) {
            bool cancelled = false;
            if (TRoot* root = ReadReportInParts(roots, open, split, progress, &cancelled))
                return root;
            if (cancelled) {
                if (error)
                    *error = QStringLiteral("Cancelled");
                return nullptr;
            }
        }
        // Whatever earlier reads did, the one pass starts again from byte 0.
        if (!input->seek(0)) {
            if (error)
                *error = input->errorString();
            return nullptr;
        }
    }
    TReportReader reader(roots, progress);
    return reader.Read(*input, error);
}

} // namespace

TRoot* LoadXMLReportData(TRoots& roots, const QByteArray& data, QString* error, const TReportProgress& progress, int parts)
{
    // Each call returns a new buffer over data, so every part reads with its own position.
    return ReadReport(roots, [&data](QString*) -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }, error, progress, parts);
}

TRoot* LoadXMLReport(TRoots& roots, const QString& fileName, QString* error, const TReportProgress& progress, int parts)
{
    // The first opening fixes the file: the parts open that very file again
    // (through its descriptor), even if a new report has replaced it since.
    QString reason;
    std::unique_ptr<QFile> file = OpenRegularFile(fileName, &reason);
    if (!file) {
        if (error)
            *error = QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(fileName, reason);
        return nullptr;
    }
    const int first = file->handle();
    TReportContent content = OpenReportContent(std::move(file));
    if (IsNcduExport(*content.Content)) {
        // Settings come from the roots' callback when it is set, and are defaults otherwise.
        const TScanSettings settings = roots.ExportCountingSettings ? roots.ExportCountingSettings() : TScanSettings();
        return ReadNcduExport(roots, content, settings, error, progress);
    }
    if (content.Compressed) {
        // A compressed report is read as it streams, in one pass.
        TReportReader reader(roots, progress);
        return reader.Read(*content.Content, error);
    }
    std::unique_ptr<QIODevice> opened = std::move(content.File);
    return ReadReport(roots, [&opened, &fileName, first](QString* why) -> std::unique_ptr<QIODevice> {
        // The first call hands over the file that is already open. Any later call opens the same
        // file again through /proc/self/fd.
        if (opened)
            return std::move(opened);
        QString reason;
        if (auto file = OpenRegularFile(QStringLiteral("/proc/self/fd/%1").arg(first), &reason))
            return file;
        if (why)
            *why = QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(fileName, reason);
        return nullptr;
    }, error, progress, parts);
}

} // namespace kelvane
