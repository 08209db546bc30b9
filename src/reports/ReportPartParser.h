#pragma once
#include "ReportAttributes.h"

#include <QIODevice>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace kelvane {

class TReportParser;

// Reads one part of a report with pugixml, which parses a buffer in place
// several times faster than a streaming parser, and hands the parser's
// events over in document order. The part is parsed in chunks that stay in
// the processor's cache, each cut before a start tag: a chunk repeats the
// tags of the elements open where it starts, unseen, and ends with a marker
// element that shows which elements are still open. pugixml is less strict
// than the one pass (it does not check characters, names or unknown
// entities), so anything a report of ours never holds ends the part: the
// caller then reads the whole report in one pass.
class TReportPartParser {
public:
    // chunkSize: bytes of a chunk before it is cut; a chunk grows past it
    // only when no start tag begins a line.
    explicit TReportPartParser(TReportParser& events, size_t chunkSize = ChunkSize);
    ~TReportPartParser();

    // As TReportParser::ParsePart.
    bool Parse(QIODevice& input, qint64 length, std::string_view prefix,
               const std::function<std::optional<std::string>()>& suffix);

    static constexpr size_t ChunkSize = 1 << 18; // larger chunks read no faster
    // A chunk with no place to cut grows no larger: the part gives up.
    static constexpr size_t MaximumChunkSize = 16 << 20;

private:
    // Parses the buffer (the prefix, the chunk's text from start on, the
    // marker) and hands the events over; notes the elements still open.
    bool ParseChunk(size_t start);
    // Where text may be cut: after a line break followed by a start tag.
    static size_t FindCut(std::string_view text);

    TReportParser& FEvents;
    size_t FChunkSize;
    std::unique_ptr<pugi::xml_document> FDocument;
    std::string FPrefix;             // the open elements' start tags
    std::vector<std::string> FOpen;  // their names, outermost first
    bool FDocumentStarted = false;
    std::string FBuffer; // keeps its capacity from chunk to chunk
    std::vector<TReportAttributes::TPair> FAttributes;
};

} // namespace kelvane
