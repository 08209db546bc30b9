#pragma once
#include "ItemKeyCache.h"
#include "ReportAttributes.h"
#include "scan/FileAgeDistribution.h"
#include "scan/SizeData.h"
#include "lib/platform/FileTime.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct _xmlParserCtxt;

namespace kelvane {

struct TFileAggregates;

// Thrown by a handler to stop the parse with a message.
struct TReportStop {
    QString Message;
};

// Element starts and ends of a report go to the derived reader, with an
// element's own text at its end (empty when it holds elements). One pass
// streams with libxml2's push parser, which knows every rule of XML and says
// where a report breaks one; parts of a large report are read with pugixml
// (see TReportPartParser). Document types are refused, so no entity is ever
// declared, expanded or fetched. Nesting is not limited: neither parser
// recurses per level.
class TReportParser {
public:
    virtual ~TReportParser() = default;
    // Returns an empty text or the error, with line and column. The input is
    // read in slices: a report of any size never needs a copy of itself in
    // memory.
    QString Parse(QIODevice& input);
    QString Parse(const QByteArray& data);

    // One part of a report read on its own (parts of a large report are read
    // side by side): the next length bytes of input, after prefix, which
    // opens the elements around the part unseen by the handlers. Then
    // suffix() must close exactly what is open, unseen as well; it returns
    // nothing when the part ends in a state it cannot close. True when all
    // of it parsed; an error leaves no message (the caller reads the whole
    // report again in one pass to report it).
    bool ParsePart(QIODevice& input, qint64 length, std::string_view prefix,
                   const std::function<std::optional<std::string>()>& suffix);
    // Elements open, counted from the part's start (negative when the part
    // closed elements of its prefix), and the most open at any time.
    int Depth() const { return FDepth; }
    // The name of the outermost element.
    const std::string& DocumentElement() const { return FDocumentElement; }

protected:
    virtual void OnStart(std::string_view name, const TReportAttributes& attributes) = 0;
    // text: the element's own text.
    virtual void OnEnd(std::string_view name, const std::string& text) = 0;

    // Position: where the writer puts the attribute (see Find); a missing
    // number reads as 0.
    // Inline: counters are most of a report, and a literal name's length is
    // then known to the compiler.
    [[gnu::always_inline]] static long long Number(const TReportAttributes& attributes, std::string_view name, long long minimum,
                                                   long long maximum, int position = -1)
    {
        const int index = attributes.IndexOf(name, position);
        if (index < 0)
            return 0;
        long long value = 0;
        if (minimum <= 0 && attributes.PlainNumber(index, value) && value <= maximum)
            return value;
        return CheckedNumber(attributes.Value(index), name, minimum, maximum);
    }
    // Counters from position on. A scan's are never negative; differences
    // (of a compared tree) may be, within the 64-bit range either way.
    static TSizeData Counters(const TReportAttributes& attributes, bool differences, int position = 0);
    static TFileAgeDistribution Ages(const TReportAttributes& attributes);
    // Adds an "Item" of an extension or owner list to its entry.
    void AddItem(TFileAggregates& aggregates, bool extensions, bool differences, const TReportAttributes& attributes);
    // Stops reading at a value whose sum or difference leaves the counters' range.
    [[noreturn]] static void OutOfRange();
    // A time in two 32-bit halves.
    [[gnu::always_inline]] static TFileTime Time(const TReportAttributes& attributes, std::string_view low = "Low",
                                                 std::string_view high = "High", int position = 0)
    {
        return (uint64_t(Number(attributes, high, 0, UINT32_MAX, position + 1)) << 32) | uint64_t(Number(attributes, low, 0, UINT32_MAX, position));
    }
    static std::string Trimmed(const std::string& text);
    static long long ToNumber(const std::string& text, const char* what);
    static bool ToBool(const std::string& text);

private:
    friend class TReportPartParser;
    // Any other number: blanks around it and a plus sign are allowed, the
    // range is checked.
    static long long CheckedNumber(std::string_view text, std::string_view name, long long minimum, long long maximum);
    // What both parsers hand over; a handler's TReportStop is thrown on.
    void StartElement(std::string_view name, const TReportAttributes& attributes);
    void EndElement(std::string_view name);
    void AppendText(std::string_view text) { FText.append(text); }
    void Reset();

    using TName = const unsigned char*;
    static void Start(void* self, TName name, TName prefix, TName, int, TName*, int count, int, TName* attributes);
    static void End(void* self, TName name, TName prefix, TName);
    static void Characters(void* self, TName text, int length);
    static void Doctype(void* self, TName, TName, TName);
    template <typename F>
    void Guard(F f);
    bool Create();
    void Free();
    // Feeds all of input. False when the parser stopped.
    bool Feed(QIODevice& input);
    // Stops the parse with message, noting where it stood.
    void Stop(const QString& message);
    std::string_view ElementName(TName name, TName prefix);

    _xmlParserCtxt* FParser = nullptr;
    std::string FName; // a prefixed element's name
    int FStopLine = 0;
    int FStopColumn = 0;
    // The parser's first fatal error, if any.
    QString FFatalMessage;
    int FFatalLine = 0;
    int FFatalColumn = 0;
    std::string FText;
    TItemKeyCache FItemKeys;
    bool FOwnText = false; // no element started inside the open element yet
    QString FStopMessage;
    int FDepth = 0;
    int FPeakDepth = 0;
    std::string FDocumentElement;
};

} // namespace kelvane
