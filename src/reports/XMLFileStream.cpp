/*
 * Builds XML text as it is written, with no document in memory. TXMLAttributes collects escaped '
 * name="value"' pairs in a string borrowed from a per-thread stock of spare buffers.
 * TXMLFileStream writes through a buffered file stream and leaves each start tag open (FTagOpen),
 * so the next call decides whether to close it with ">", follow it with text, or end it as "/>".
 * For a file, Open comes before any write and Close commits what was written.
 */
#include "XMLFileStream.h"

#include "lib/platform/Paths.h"

#include <QDir>
#include <array>
#include <charconv>
#include <limits>
#include <vector>

namespace kelvane {

namespace {

// Per thread, so buffers are shared without locking; the destructor keeps at most eight.
thread_local std::vector<std::string> t_attributeTexts;

// The decimal text of a number, in buffer.
template <typename T>
std::string_view Digits(char (&buffer)[24], T value)
{
    // 24 bytes hold any long long (sign plus 19 digits) or unsigned long long (20 digits).
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string_view(buffer, size_t(end - buffer));
}

} // namespace

TXMLAttributes::TXMLAttributes()
{
    // clear() empties the borrowed string but keeps its capacity, which is the point of borrowing
    // it.
    if (!t_attributeTexts.empty()) {
        FText = std::move(t_attributeTexts.back());
        t_attributeTexts.pop_back();
        FText.clear();
    }
}

TXMLAttributes::~TXMLAttributes()
{
    // Only a buffer that grew past 15 bytes is worth keeping, and the stock stays at eight or
    // fewer.
    if (FText.capacity() > 15 && t_attributeTexts.size() < 8)
        t_attributeTexts.push_back(std::move(FText));
}

TXMLAttributes& TXMLAttributes::Add(std::string_view name, std::string_view value)
{
    // Add("Size", "a<b") appends ' Size="a&lt;b"'.
    Name(name);
    AppendXmlEscaped(FText, value);
    FText.push_back('"');
    return *this;
}

void TXMLAttributes::Name(std::string_view name)
{
    FText.push_back(' ');
    FText.append(name);
    FText.append("=\"");
}

TXMLAttributes& TXMLAttributes::Add(std::string_view name, const QString& value)
{
    // Converted to UTF-8 first because the escaping works on bytes.
    const QByteArray utf8 = value.toUtf8();
    return Add(name, std::string_view(utf8.constData(), size_t(utf8.size())));
}

template <typename T>
TXMLAttributes& TXMLAttributes::AddNumber(std::string_view name, T value)
{
    Name(name);
    char digits[24];
    FText.append(Digits(digits, value));
    FText.push_back('"');
    return *this;
}

TXMLAttributes& TXMLAttributes::Add(std::string_view name, long long value)
{
    return AddNumber(name, value);
}

TXMLAttributes& TXMLAttributes::AddUnsigned(std::string_view name, unsigned long long value)
{
    return AddNumber(name, value);
}

TXMLFileStream::TXMLFileStream(QString fileName, QString encoding, bool overwrite)
    : Encoding(std::move(encoding))
    , FFileName(std::move(fileName))
    , FOverwrite(overwrite)
{
}

TXMLFileStream::TXMLFileStream(TWrittenBytes buffer)
    : FOverwrite(true)
{
    // An unlimited buffer never flushes, so TakeWritten gets everything written.
    FStream.SetBufferLimit(std::numeric_limits<qsizetype>::max());
    FStream.UseBuffer(std::move(buffer));
}

QString TXMLFileStream::Open()
{
    const QString folder = ExtractFileDir(FFileName);
    if (!folder.isEmpty() && !ForceDirectories(folder))
        return QStringLiteral("Unable to create directory");
    // Applied here, so BufferLimit may be changed any time before Open.
    FStream.SetBufferLimit(BufferLimit);
    // Not overwriting means appending to an existing file.
    if (const QString error = FStream.Open(FFileName, !FOverwrite); !error.isEmpty())
        return error;
    // An append to an existing file gets no declaration, which would otherwise land in the middle
    // of the document.
    if (WriteHeader && FStream.IsNewFile()) {
        Put(QStringLiteral("<?xml version=\"%1\" encoding=\"%2\" standalone=\"%3\"?>")
                .arg(Version, Encoding, Standalone ? QStringLiteral("yes") : QStringLiteral("no"))
                .toUtf8());
        Break();
    }
    return {};
}

QString TXMLFileStream::Close()
{
    return FStream.Commit();
}

void TXMLFileStream::StartElement(std::string_view name, const TXMLAttributes* attributes)
{
    // A start tag still open is closed first; the new element becomes its child.
    if (FTagOpen) {
        Put(">");
        Break();
    }
    Put("<");
    Put(name);
    if (attributes)
        Put(attributes->Text());
    // Remembered so EndElement can tell whether the open tag is this element's own.
    FLastStarted = name;
    FTagOpen = true;
}

void TXMLFileStream::Attribute(std::string_view name, std::string_view value)
{
    // FEscaped is reused from call to call, so escaping needs no new buffer.
    FEscaped.clear();
    AppendXmlEscaped(FEscaped, value);
    EscapedAttribute(name, FEscaped);
}

void TXMLFileStream::EscapedAttribute(std::string_view name, std::string_view escapedValue)
{
    // Only meaningful while a start tag is still open, right after StartElement or another
    // attribute; later it would land in the content.
    Put(" ");
    Put(name);
    Put("=\"");
    Put(escapedValue);
    Put("\"");
}

void TXMLFileStream::WriteText(const QByteArray& escapedText)
{
    WriteText(std::string_view(escapedText.constData(), size_t(escapedText.size())));
}

void TXMLFileStream::WriteText(std::string_view escapedText)
{
    // After text the tag is closed, so EndElement writes a full end tag.
    if (FTagOpen)
        Put(">");
    Put(escapedText);
    FTagOpen = false;
}

void TXMLFileStream::EndElement(std::string_view name)
{
    // With StartElement("a") then EndElement("a"): "<a/>" when ShortEmptyTags is on, "<a></a>"
    // when off; after content, just "</a>".
    if (!FTagOpen) {
        Put("</");
        Put(name);
        Put(">");
    } else if (!ShortEmptyTags || FLastStarted != name) {
        Put("></");
        Put(name);
        Put(">");
    } else {
        Put("/>");
    }
    Break();
    FTagOpen = false;
}

void TXMLFileStream::WriteEmptyElement(std::string_view name, const TXMLAttributes& attributes)
{
    StartElement(name, &attributes);
    EndElement(name);
}

void TXMLFileStream::WriteTextElement(std::string_view name, const QByteArray& escapedText, const TXMLAttributes* attributes)
{
    WriteTextElement(name, std::string_view(escapedText.constData(), size_t(escapedText.size())), attributes);
}

void TXMLFileStream::WriteTextElement(std::string_view name, std::string_view escapedText, const TXMLAttributes* attributes)
{
    StartElement(name, attributes);
    WriteText(escapedText);
    EndElement(name);
}

void TXMLFileStream::WriteNumberElement(std::string_view name, long long value)
{
    char digits[24];
    WriteTextElement(name, Digits(digits, value));
}

void TXMLFileStream::WriteProcessingInstruction(const char* target, const QByteArray& data)
{
    // Closes an open start tag first, so the instruction sits in content.
    if (FTagOpen)
        Put(">");
    Put("<?");
    Put(target);
    Put(" ");
    Put(data);
    Put("?>");
    Break();
    FTagOpen = false;
}

void TXMLFileStream::WriteFileTimeElement(std::string_view name, TFileTime time)
{
    // The time goes out as an element with two unsigned attributes, Low and High, and no content.
    StartElement(name);
    AttributeUnsigned("Low", FileTimeLow(time));
    AttributeUnsigned("High", FileTimeHigh(time));
    EndElement(name);
}

} // namespace kelvane
