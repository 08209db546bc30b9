#include "ReportPartParser.h"

#include "XMLReportParser.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <pugixml.hpp>

namespace kelvane {

namespace {

// Ends every chunk; pugixml then reports its parent as left open.
constexpr std::string_view Marker = "<m/>";

constexpr unsigned ParseOptions = pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol
    // An element's text that is all blanks is kept; blanks between elements
    // are nobody's text.
    | pugi::parse_ws_pcdata_single
    // Kept to be seen and refused (CDATA, document types) or allowed outside
    // the document element only (comments, processing instructions).
    | pugi::parse_cdata | pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi;

// pugixml's handles wrap one pointer, null when empty (see its header); its
// tests are calls, and this one is made for every node and attribute.
template <typename THandle>
bool IsEmpty(THandle handle)
{
    static_assert(sizeof(THandle) == sizeof(void*) && std::is_trivially_copyable_v<THandle>);
    return std::bit_cast<const void*>(handle) == nullptr;
}

} // namespace

TReportPartParser::TReportPartParser(TReportParser& events, size_t chunkSize)
    : FEvents(events)
    , FChunkSize(std::max<size_t>(chunkSize, 1))
    , FDocument(std::make_unique<pugi::xml_document>())
{
}

TReportPartParser::~TReportPartParser() = default;

size_t TReportPartParser::FindCut(std::string_view text)
{
    // Blanks before a start tag belong to no element's text, so nothing
    // that matters is split; a cut inside a comment, a section or an
    // attribute leaves one of them unterminated and the chunk fails.
    for (size_t at = text.rfind("\n<"); at != std::string_view::npos && at > 0; at = text.rfind("\n<", at - 1)) {
        if (at + 2 < text.size() && text[at + 2] != '/' && text[at + 2] != '!' && text[at + 2] != '?')
            return at + 1;
    }
    return std::string_view::npos;
}

bool TReportPartParser::Parse(QIODevice& input, qint64 length, std::string_view prefix,
                              const std::function<std::optional<std::string>()>& suffix)
{
    FPrefix = prefix;
    FOpen.clear();
    FDocumentStarted = false;
    std::string leftover; // read past the last cut
    qint64 left = length;
    try {
        do {
            // The chunk is read straight behind the prefix and parsed where it lies.
            FBuffer.assign(FPrefix);
            const size_t start = FBuffer.size();
            FBuffer.append(leftover);
            size_t cut = std::string_view::npos;
            for (qint64 want = qint64(FChunkSize); cut == std::string_view::npos; want = qint64(FBuffer.size() - start)) {
                if (FBuffer.size() - start > MaximumChunkSize)
                    return false; // no line begins with a start tag: the streaming one pass reads it
                const qint64 n = std::min(left, want);
                const size_t old = FBuffer.size();
                FBuffer.resize(old + size_t(n));
                if (n > 0 && input.read(FBuffer.data() + old, n) != n)
                    return false;
                left -= n;
                cut = left == 0 ? FBuffer.size() - start : FindCut(std::string_view(FBuffer).substr(start));
            }
            leftover.assign(FBuffer, start + cut);
            FBuffer.resize(start + cut);
            FBuffer.append(Marker);
            FBuffer.append(TReportAttributes::ReadAhead, '\0'); // unseen by pugixml
            if (!ParseChunk(start))
                return false;
        } while (left > 0 || !leftover.empty());
    } catch (const TReportStop&) {
        return false;
    }
    const std::optional<std::string> closing = suffix();
    std::string expected;
    for (auto name = FOpen.rbegin(); name != FOpen.rend(); ++name)
        expected.append("</").append(*name).append(">");
    return closing && *closing == expected;
}

bool TReportPartParser::ParseChunk(size_t start)
{
    const char* const seen = FBuffer.data() + start;
    const size_t parsed = FBuffer.size() - TReportAttributes::ReadAhead;
    const char* const marker = FBuffer.data() + parsed - Marker.size() + 1; // its name
    const pugi::xml_parse_result result = FDocument->load_buffer_inplace(FBuffer.data(), parsed, ParseOptions, pugi::encoding_utf8);
    // The marker's parent is left open; with nothing open all of it parses.
    if (result.status != pugi::status_ok && (result.status != pugi::status_end_element_mismatch || size_t(result.offset) != parsed - 1))
        return false;
    // pugixml's accessors are calls: each is asked once per node, and the
    // depth says whether a node is at the top.
    const pugi::xml_node document = *FDocument;
    pugi::xml_node parent = document;
    pugi::xml_node node = document.first_child();
    int depth = 0; // of parent, below the document
    for (;;) {
        if (IsEmpty(node)) {
            // The parent's end tag was in this chunk's text.
            if (depth <= 1)
                return false; // the document element may not end inside a part
            FEvents.EndElement(parent.name());
            node = parent.next_sibling();
            parent = parent.parent();
            --depth;
            continue;
        }
        const bool top = depth == 0;
        switch (node.type()) {
        case pugi::node_element: {
            const char* const name = node.name();
            if (name == marker) {
                if (top)
                    return FOpen.empty() && FPrefix.empty() && !FDocumentStarted; // only the prolog so far
                FOpen.clear();
                for (pugi::xml_node open = parent; open != document; open = open.parent())
                    FOpen.emplace_back(open.name());
                std::reverse(FOpen.begin(), FOpen.end());
                FPrefix.clear();
                for (const std::string& open : FOpen)
                    FPrefix.append("<").append(open).append(">");
                return true;
            }
            FDocumentStarted = FDocumentStarted || top;
            const std::string_view nameText(name);
            if (name >= seen) {
                FAttributes.clear();
                for (pugi::xml_attribute a = node.first_attribute(); !IsEmpty(a); a = a.next_attribute())
                    FAttributes.push_back({a.name(), a.value()});
                FEvents.StartElement(nameText, TReportAttributes(FAttributes.data(), int(FAttributes.size()), true));
            }
            if (const pugi::xml_node child = node.first_child(); !IsEmpty(child)) {
                parent = node;
                node = child;
                ++depth;
                continue;
            }
            if (top)
                return false;
            FEvents.EndElement(nameText);
            break;
        }
        case pugi::node_pcdata:
            if (top)
                return false;
            FEvents.AppendText(node.value());
            break;
        case pugi::node_comment:
        case pugi::node_pi:
            // Inside an element they would split its text where pugixml
            // drops blanks the one pass keeps.
            if (!top)
                return false;
            break;
        default: // CDATA sections and document types: only the one pass reads them
            return false;
        }
        node = node.next_sibling();
    }
}

} // namespace kelvane
