/*
 * Drives libxml2's SAX2 push parser over a QIODevice and turns its callbacks into StartElement and
 * EndElement calls, which reach the derived reader's OnStart and OnEnd. Parse creates a parser
 * context, feeds the input slice by slice and then frees the context, always in that order. It
 * turns the first stop or fatal error into a single message with its line and column. A handler
 * stops the parse by throwing TReportStop; Guard catches it inside each callback, records it
 * through Stop and makes every later callback do nothing. The number helpers check attribute
 * values and ranges, and throw TReportStop on any invalid one.
 */
#include "XMLReportParser.h"

#include "ReportAgeNames.h"
#include "ReportPartParser.h"
#include "XMLFileStream.h"
#include "scan/FileAggregates.h"

#include <QBuffer>
#include <algorithm>
#include <charconv>
#include <climits>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <memory>
#include <mutex>

namespace kelvane {

QString TReportParser::Parse(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return Parse(buffer);
}

bool TReportParser::Create()
{
    static std::once_flag initialised; // before parsers run on several threads
    std::call_once(initialised, [] { xmlInitParser(); });
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &Start;
    handler.endElementNs = &End;
    handler.characters = &Characters;
    handler.ignorableWhitespace = &Characters;
    handler.cdataBlock = &Characters;
    handler.internalSubset = &Doctype;
    handler.serror = [](void* self, xmlErrorPtr error) {
        // Noted, never printed: the first fatal error is the one reported.
        auto* p = static_cast<TReportParser*>(self);
        // Warnings and recoverable errors are ignored, and a later fatal error never replaces the
        // first.
        if (error && error->level == XML_ERR_FATAL && p->FFatalMessage.isEmpty()) {
            p->FFatalMessage = QString::fromUtf8(error->message ? error->message : "").trimmed();
            // An empty message falls back to the error code, so a fatal error never leaves
            // FFatalMessage empty, which Feed relies on to notice it.
            if (p->FFatalMessage.isEmpty())
                p->FFatalMessage = QStringLiteral("Error %1").arg(error->code);
            p->FFatalLine = error->line;
            p->FFatalColumn = error->int2;
        }
    };
    // Each Parse starts clean: text, depth, stop and fatal state from an earlier run are all
    // cleared.
    Reset();
    FFatalMessage.clear();
    FFatalLine = FFatalColumn = 0;
    // this is the user data every callback receives. No initial bytes and no file name are given.
    FParser = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
    if (!FParser) {
        FFatalMessage = QStringLiteral("Out of memory");
        return false;
    }
    // Predefined entities and character references are replaced in values;
    // nothing is fetched; the bytes are UTF-8 whatever the declaration says;
    // deep trees and long paths are read whole (without "huge", libxml2
    // limits both).
    xmlCtxtUseOptions(FParser, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
    return true;
}

void TReportParser::Free()
{
    if (FParser)
        xmlFreeParserCtxt(FParser);
    FParser = nullptr;
}

void TReportParser::Reset()
{
    FText.clear();
    FOwnText = false;
    FStopMessage.clear();
    FStopLine = FStopColumn = 0;
    FDepth = FPeakDepth = 0;
    FDocumentElement.clear();
}

bool TReportParser::Feed(QIODevice& input)
{
    constexpr qint64 Slice = 1 << 18; // the parser copies it: small enough to stay in the cache
    // No bigger than the input: small reports need no large buffer.
    const qint64 size = input.isSequential() ? Slice : std::clamp<qint64>(input.size() - input.pos(), 1, Slice);
    std::unique_ptr<char[]> buffer(new char[size_t(size)]);
    for (;;) {
        const qint64 n = input.read(buffer.get(), size);
        // A read error stops the parser the way a handler would, so its message carries the
        // position reached.
        if (n < 0) {
            Stop(QStringLiteral("Could not read the file: %1").arg(input.errorString()));
            return false;
        }
        // A read of 0 bytes marks the end, and that last call is made with terminate set, so
        // libxml2 checks that the document is complete.
        xmlParseChunk(FParser, buffer.get(), int(n), n == 0 ? 1 : 0);
        // Either message ends feeding at once.
        if (!FFatalMessage.isEmpty() || !FStopMessage.isEmpty())
            return false;
        if (n == 0)
            return true;
    }
}

QString TReportParser::Parse(QIODevice& input)
{
    // If Create fails it leaves only a fatal message ("Out of memory"), so the failure is reported
    // like a parse error.
    const bool ok = Create() && Feed(input);
    // A handler's stop takes precedence over a fatal error, since Feed returns false for both.
    QString message = FStopMessage;
    int line = FStopLine;
    int column = FStopColumn;
    if (!ok && message.isEmpty()) {
        message = QStringLiteral("Fatal error\r\n\r\n%1").arg(FFatalMessage);
        line = FFatalLine;
        column = FFatalColumn;
    }
    if (!message.isEmpty())
        message += QStringLiteral("\r\nLine: %1; Column: %2").arg(line).arg(column);
    // The context is freed on every path, so each Parse creates its own.
    Free();
    return message;
}

bool TReportParser::ParsePart(QIODevice& input, qint64 length, std::string_view prefix,
                              const std::function<std::optional<std::string>()>& suffix)
{
    // Reset clears text and depth so that Depth and DocumentElement describe only this part.
    Reset();
    return TReportPartParser(*this).Parse(input, length, prefix, suffix);
}

void TReportParser::Stop(const QString& message)
{
    // An empty message becomes "Stopped", because an empty stop message would read as no stop at
    // all.
    FStopMessage = message.isEmpty() ? QStringLiteral("Stopped") : message;
    FStopLine = xmlSAX2GetLineNumber(FParser);
    FStopColumn = xmlSAX2GetColumnNumber(FParser);
    // Halts the parser. Guard also ignores any callback that still arrives.
    xmlStopParser(FParser);
}

template <typename F>
void TReportParser::Guard(F f)
{
    // After a stop, every later handler call is skipped, so nothing past the stopping element is
    // applied.
    if (!FStopMessage.isEmpty())
        return;
    // The exception is caught here, before it can unwind through libxml2's C code.
    try {
        f();
    } catch (const TReportStop& stop) {
        Stop(stop.Message);
    }
}

std::string_view TReportParser::ElementName(TName name, TName prefix)
{
    const char* local = reinterpret_cast<const char*>(name);
    // An unprefixed name points at libxml2's own string. A prefixed one is built in FName as
    // "prefix:local" and stays valid only until the next call.
    if (!prefix)
        return local;
    FName.assign(reinterpret_cast<const char*>(prefix)).append(1, ':').append(local);
    return FName;
}

void TReportParser::StartElement(std::string_view name, const TReportAttributes& attributes)
{
    FText.clear();
    FOwnText = true;
    // No limit on nesting: a report is as deep as the tree it was written
    // from, and the push parser keeps its open elements on the heap.
    if (++FDepth > FPeakDepth) {
        FPeakDepth = FDepth;
        // Only the first element opened at depth 1 becomes the document element, since later ones
        // never raise the peak there.
        if (FDepth == 1)
            FDocumentElement = name;
    }
    OnStart(name, attributes);
}

void TReportParser::EndElement(std::string_view name)
{
    --FDepth;
    if (!FOwnText)
        FText.clear(); // text between elements is nobody's
    FOwnText = false;
    // OnEnd sees an element's own text only when no child element opened inside it. For example,
    // <a>x<b/>y</a> gives b empty text and also gives a empty text.
    OnEnd(name, FText);
    FText.clear(); // keeps its buffer for the next
}

void TReportParser::Start(void* self, TName name, TName prefix, TName, int, TName*, int count, int, TName* attributes)
{
    auto* p = static_cast<TReportParser*>(self);
    // libxml2 passes count attributes, and TReportAttributes reads them from its attribute array.
    p->Guard([&] { p->StartElement(p->ElementName(name, prefix), TReportAttributes(attributes, count)); });
}

void TReportParser::End(void* self, TName name, TName prefix, TName)
{
    auto* p = static_cast<TReportParser*>(self);
    p->Guard([&] { p->EndElement(p->ElementName(name, prefix)); });
}

void TReportParser::Characters(void* self, TName text, int length)
{
    // Entities and references arrive as chunks of their own: keep them all.
    static_cast<TReportParser*>(self)->AppendText(std::string_view(reinterpret_cast<const char*>(text), size_t(length)));
}

void TReportParser::Doctype(void* self, TName, TName, TName)
{
    // internalSubset fires on any DOCTYPE, so a report that declares one is refused before its
    // content is read.
    static_cast<TReportParser*>(self)->Guard(
        [] { throw TReportStop{QStringLiteral("Document type declarations are not allowed in reports")}; });
}

long long TReportParser::CheckedNumber(std::string_view found, std::string_view name, long long minimum, long long maximum)
{
    const char* text = found.data();
    const char* end = text + found.size();
    // Only ASCII blanks are trimmed, and at most one leading plus sign is dropped.
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
        ++text;
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    if (text < end && *text == '+')
        ++text;
    long long value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    // A value is refused if characters remain after the digits, if it is empty, or if it lies
    // outside minimum..maximum. So " +42 " reads as 42, while "4x" and "" are errors.
    if (error != std::errc() || stop != end || text == end || value < minimum || value > maximum)
        throw TReportStop{QStringLiteral("Invalid value \"%1\" of the attribute %2").arg(QString::fromUtf8(text, qsizetype(end - text)), QString::fromLatin1(name))};
    return value;
}

TSizeData TReportParser::Counters(const TReportAttributes& a, bool differences, int position)
{
    // -LLONG_MAX: a difference must have a negation.
    const long long minimum = differences ? -LLONG_MAX : 0;
    TSizeData d;
    d.Size = Number(a, "Size", minimum, LLONG_MAX, position);
    d.Allocated = Number(a, "Allocated", minimum, LLONG_MAX, position + 1);
    d.Wasted = Number(a, "Wasted", minimum, LLONG_MAX, position + 2);
    // Integer division truncates: 5000 reads as 2.
    d.CDRom = Number(a, "CDRom", minimum, LLONG_MAX, position + 3) / 2048; // written in bytes
    d.Files = Number(a, "Files", minimum, LLONG_MAX, position + 4);
    d.Folders = Number(a, "Folders", minimum, LLONG_MAX, position + 5);
    // Compression is a small code limited to 0 through 3.
    d.Compression = uint32_t(Number(a, "Compression", 0, 3, position + 6));
    return d;
}

TFileAgeDistribution TReportParser::Ages(const TReportAttributes& a)
{
    TFileAgeDistribution ages;
    // Unrolled, each name is a constant: it is compared a word at a time.
#pragma GCC unroll 8
    for (size_t i = 0; i < TFileAgeDistribution::ClassCount; ++i) {
        // Counts sit at even positions and sizes at odd ones; class 2, for example, reads its
        // count at 4 and its size at 5. Both may be negative.
        ages.Counts[i] = int32_t(Number(a, ReportAgeNames::Counts[i], INT32_MIN, INT32_MAX, int(2 * i)));
        ages.Sizes[i] = Number(a, ReportAgeNames::Sizes[i], LLONG_MIN, LLONG_MAX, int(2 * i + 1));
    }
    return ages;
}

void TReportParser::OutOfRange()
{
    throw TReportStop{QStringLiteral("A counter is out of range")};
}

void TReportParser::AddItem(TFileAggregates& aggregates, bool extensions, bool differences, const TReportAttributes& a)
{
    // The name is expected as the first attribute, and a missing name reads as empty.
    const std::string_view name = a.Find("name", 0).value_or("");
    // Names without escaped bytes (nearly all) are looked up where they lie.
    TAssocSizeArray::TEntry& entry = name.find('\\') == std::string_view::npos
        ? aggregates.Item(extensions, FItemKeys.Key(extensions, name))
        : aggregates.Item(extensions, std::string_view(XmlUnescapeBytes(name)));
    // Counters start at position 1, right after the name.
    if (!entry.CheckedAdd(Counters(a, differences, 1)))
        OutOfRange(); // the same name twice
}

std::string TReportParser::Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // A text of blanks only, or an empty text, gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

long long TReportParser::ToNumber(const std::string& text, const char* what)
{
    bool ok = false;
    // toLongLong reads base 10 and fails on empty text, on any other character and on overflow.
    const long long value = QByteArray::fromStdString(Trimmed(text)).toLongLong(&ok);
    if (!ok)
        throw TReportStop{QStringLiteral("Invalid value \"%1\" of %2").arg(QString::fromStdString(text), QString::fromLatin1(what))};
    return value;
}

bool TReportParser::ToBool(const std::string& text)
{
    const std::string t = Trimmed(text);
    // Any other text, including "0" and "false", reads as false.
    return t == "-1" || t == "1" || t == "True" || t == "true";
}

} // namespace kelvane
