#include "ReportParts.h"

#include "ReportReader.h"
#include "lib/platform/Processor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <chrono>
#include <future>

namespace kelvane {

namespace {

constexpr QByteArrayView FolderStart = "\n<Folder ";
constexpr QByteArrayView RootEnd = "</Root>";
// How far past an even cut a folder start is looked for.
constexpr qint64 Window = 256 << 10;

bool IsBlank(QByteArrayView text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

} // namespace

TReportParts FindReportParts(QIODevice& input, int parts)
{
    TReportParts result;
    const qint64 size = input.size();
    // The document must end with its element's end tag and blanks only.
    const qint64 tailStart = std::max<qint64>(0, size - 256);
    if (!input.seek(tailStart))
        return {};
    const QByteArray tail = input.read(size - tailStart);
    const qsizetype rootEnd = tail.lastIndexOf(RootEnd);
    if (rootEnd < 0 || !IsBlank(QByteArrayView(tail).sliced(rootEnd + RootEnd.size())))
        return {};
    result.End = tailStart + rootEnd;
    result.Starts.push_back(0);
    for (int i = 1; i < parts; ++i) {
        const qint64 even = result.End / parts * i;
        if (even <= result.Starts.back() || !input.seek(even))
            continue;
        const QByteArray window = input.read(std::min(Window, result.End - even));
        const qsizetype at = window.indexOf(FolderStart);
        if (at >= 0)
            result.Starts.push_back(even + at + 1);
    }
    if (result.Starts.size() < 2)
        return {};
    return result;
}

TRoot* ReadReportInParts(TRoots& roots, const TOpenReport& open, const TReportParts& parts,
                         const TReportProgress& progress, bool* cancelled)
{
    TReportReader::TShared shared;
    const size_t count = parts.Starts.size();
    std::vector<std::unique_ptr<TReportReader>> readers;
    // Declared after what the later parts use: however this function is
    // left, the futures of std::async wait for the parts first.
    std::vector<std::future<bool>> results;
    for (size_t i = 1; i < count; ++i) {
        readers.push_back(std::make_unique<TReportReader>(roots, TReportProgress(), &shared));
        const qint64 start = parts.Starts[i];
        const qint64 length = (i + 1 < count ? parts.Starts[i + 1] : parts.End) - start;
        results.push_back(std::async(std::launch::async, [&open, &shared, reader = readers.back().get(), start, length] {
            if (length >= (4 << 20))
                PrepareThreadHeap(); // a large part builds a large tree of its own
            std::unique_ptr<QIODevice> input = open(nullptr);
            const bool ok = input && input->seek(start) && reader->ReadLaterPart(*input, length);
            if (!ok)
                shared.Stop = true; // the others need not go on
            return ok;
        }));
    }
    TReportReader first(roots, progress, &shared);
    std::unique_ptr<QIODevice> input = open(nullptr);
    bool ok = input && first.ReadFirstPart(*input, parts.Starts[1]);
    shared.SetRoot(nullptr); // parts still waiting for a root give up
    if (!ok)
        shared.Stop = true;
    for (size_t i = 0; i < results.size(); ++i) {
        // Keep the progress moving (and cancellable) while the others finish.
        while (results[i].wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (progress && !shared.Stop && !progress(first.Done() + shared.Done.load(), 10)) {
                shared.Cancelled = true;
                shared.Stop = true;
            }
        ok = results[i].get() && ok && first.Adopt(*readers[i], i + 1 == results.size());
    }
    *cancelled = shared.Cancelled;
    return ok ? first.Finish(nullptr) : nullptr;
}

} // namespace kelvane
