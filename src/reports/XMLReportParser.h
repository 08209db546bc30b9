#pragma once
#include "scan/FileAgeDistribution.h"
#include "scan/SizeData.h"
#include "lib/platform/FileTime.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <expat.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

struct TFileAggregates;

// Thrown by a handler to stop the parse with a message.
struct TReportStop {
    QString Message;
};

// One streaming pass over a report with expat: element starts and ends go
// to the derived reader, text is collected per element (every chunk, cleared
// at each start and end). Document types are refused, so no entity is ever
// expanded or fetched, and nesting is limited.
class TReportParser {
public:
    virtual ~TReportParser() = default;
    // Returns an empty text or the error, with line and column. The input is
    // read in slices straight into expat's buffer: a report of any size
    // never needs a copy of itself in memory.
    QString Parse(QIODevice& input);
    QString Parse(const QByteArray& data);

    static constexpr int MaximumDepth = 4096;

    // One part of a report read on its own (parts of a large report are read
    // side by side): the next length bytes of input, after prefix, which
    // opens the elements around the part unseen by the handlers. Then
    // suffix() closes what is open, unseen as well, and ends the document;
    // it returns nothing when the part ends in a state it cannot close.
    // True when all of it parsed; an error leaves no message (the caller
    // reads the whole report again to report it).
    bool ParsePart(QIODevice& input, qint64 length, std::string_view prefix,
                   const std::function<std::optional<std::string>()>& suffix);
    // Elements open, counted from the part's start (negative when the part
    // closed elements of its prefix), and the most open at any time.
    int Depth() const { return FDepth; }
    int PeakDepth() const { return FPeakDepth; }
    // The name of the outermost element.
    const std::string& DocumentElement() const { return FDocumentElement; }

protected:
    virtual void OnStart(std::string_view name, const XML_Char** attributes) = 0;
    // text: the element's own text.
    virtual void OnEnd(std::string_view name, const std::string& text) = 0;

    // Attributes come in the writer's order: position (counted from 0) is
    // where the writer puts the attribute, looked at before the others.
    static const char* Attribute(const XML_Char** attributes, const char* name, int position = -1);
    static long long Number(const XML_Char** attributes, const char* name, long long minimum, long long maximum, int position = -1);
    // Counters from position on.
    static TSizeData Counters(const XML_Char** attributes, int position = 0);
    static TFileAgeDistribution Ages(const XML_Char** attributes);
    // Adds an "Item" of an extension or owner list to its entry.
    static void AddItem(TFileAggregates& aggregates, bool extensions, const XML_Char** attributes);
    static TFileTime Time(const XML_Char** attributes, const char* low = "Low", const char* high = "High", int position = 0);
    static std::string Trimmed(const std::string& text);
    static long long ToNumber(const std::string& text, const char* what);
    static bool ToBool(const std::string& text);

private:
    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL End(void* self, const XML_Char* name);
    static void XMLCALL Characters(void* self, const XML_Char* text, int length);
    static void XMLCALL Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);
    template <typename F>
    void Guard(F f);
    void Create();
    void Free();
    // Feeds up to limit bytes of input (all with a negative limit).
    XML_Status Feed(QIODevice& input, qint64 limit, bool final);
    XML_Status FeedUnseen(std::string_view text, bool final);

    XML_Parser FParser = nullptr;
    std::string FText;
    QString FStopMessage;
    int FDepth = 0;
    int FPeakDepth = 0;
    std::string FDocumentElement;
};

} // namespace kelvane
