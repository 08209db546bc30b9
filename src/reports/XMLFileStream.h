#pragma once
#include "BufferedFileStream.h"
#include "lib/platform/FileTime.h"

#include <QString>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace kelvane {

// The attribute text of one start tag: ' name="value"' pairs in order.
class TXMLAttributes {
public:
    // The text's buffer comes from a per-thread stock and goes back to it:
    // a report writes a few attribute lists per folder.
    TXMLAttributes();
    ~TXMLAttributes();
    TXMLAttributes(const TXMLAttributes&) = default;
    TXMLAttributes& operator=(const TXMLAttributes&) = default;

    // Names are plain ASCII, as the writer's literals are.
    TXMLAttributes& Add(std::string_view name, std::string_view value);
    TXMLAttributes& Add(std::string_view name, const QString& value);
    TXMLAttributes& Add(std::string_view name, long long value);
    TXMLAttributes& AddUnsigned(std::string_view name, unsigned long long value);
    void Clear() { FText.clear(); }
    const std::string& Text() const { return FText; }

private:
    void Name(std::string_view name);
    template <typename T>
    TXMLAttributes& AddNumber(std::string_view name, T value);
    std::string FText;
};

// Escapes a text for XML content or attributes so that every name survives:
// "&", "<", ">" and '"' as entities, tab, line feed and carriage return as
// character references, other control characters and bytes that are not
// UTF-8 as "\xNN" (a backslash followed by "x" is written "\x5C").
QByteArray XmlEscape(std::string_view bytes);
void AppendXmlEscaped(std::string& out, std::string_view bytes);
QByteArray XmlEscape(const QString& text);
// The reverse of the "\xNN" escapes (entities are the XML reader's).
std::string XmlUnescapeBytes(std::string_view text);

// A streaming XML writer: no document in memory, no indentation, at most
// one start tag open at a time.
class TXMLFileStream {
public:
    TXMLFileStream(QString fileName, QString encoding, bool overwrite);
    // A stream into memory: never opened, it keeps what is written for
    // TakeWritten, in buffer (emptied; its room is reused).
    explicit TXMLFileStream(TWrittenBytes buffer = {});

    // Returns an empty text or the reason the file could not be created.
    QString Open();
    QString Close(); // finishes the file; empty or the error
    void StartElement(std::string_view name, const TXMLAttributes* attributes = nullptr);
    // Attributes of the start tag just written, added one by one: a long
    // run of tags needs no attribute lists.
    void Attribute(std::string_view name, std::string_view value);
    void EscapedAttribute(std::string_view name, std::string_view escapedValue);
    // Inline wherever a name is a literal: its bytes are then copied as
    // constants, not by a call. A report holds millions of numbers.
    [[gnu::always_inline]] void Attribute(std::string_view name, long long value) { NumberAttribute(name, value); }
    [[gnu::always_inline]] void AttributeUnsigned(std::string_view name, unsigned long long value) { NumberAttribute(name, value); }
    void EndElement(std::string_view name);
    void WriteText(const QByteArray& escapedText);
    void WriteText(std::string_view escapedText);
    void WriteEmptyElement(std::string_view name, const TXMLAttributes& attributes);
    void WriteTextElement(std::string_view name, const QByteArray& escapedText, const TXMLAttributes* attributes = nullptr);
    void WriteTextElement(std::string_view name, std::string_view escapedText, const TXMLAttributes* attributes = nullptr);
    void WriteNumberElement(std::string_view name, long long value);
    void WriteProcessingInstruction(const char* target, const QByteArray& data);
    void WriteFileTimeElement(std::string_view name, TFileTime time);
    // Bytes another stream wrote between complete elements.
    void WriteWritten(std::string_view written) { Put(written); }
    TWrittenBytes TakeWritten() { return FStream.TakeWritten(); }

    bool ShortEmptyTags = false;
    bool WriteHeader = true;
    bool LineBreak = false; // CR LF after tags
    bool Standalone = false;
    QString Version = QStringLiteral("1.0");
    QString Encoding;
    qsizetype BufferLimit = 0x100000;

private:
    void Put(const char* text) { FStream.WriteBuffered(text, qsizetype(std::char_traits<char>::length(text))); }
    void Put(const QByteArray& text) { FStream.WriteBuffered(text); }
    void Put(std::string_view text) { FStream.WriteBuffered(text.data(), qsizetype(text.size())); }
    void Break()
    {
        if (LineBreak)
            Put("\r\n");
    }
    template <typename T>
    [[gnu::always_inline]] void NumberAttribute(std::string_view name, T value)
    {
        char* p = FStream.Room(name.size() + 26);
        *p++ = ' ';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '=';
        *p++ = '"';
        // Nearly half of a report's numbers are one digit.
        if (static_cast<unsigned long long>(value) < 10)
            *p++ = char('0' + value);
        else
            p = std::to_chars(p, p + 21, value).ptr;
        *p++ = '"';
        FStream.Advance(p);
    }

    QString FFileName;
    bool FOverwrite;
    TBufferedFileStream FStream;
    std::string FLastStarted; // keeps its buffer from tag to tag
    std::string FEscaped; // the same
    bool FTagOpen = false;
};

} // namespace kelvane
