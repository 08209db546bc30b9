#pragma once
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace kelvane {

// Escapes a text for XML content or attributes so that every name survives:
// "&", "<", ">" and '"' as entities, tab, line feed and carriage return as
// character references, other control characters and bytes that are not
// UTF-8 as "\xNN" (a backslash followed by "x" is written "\x5C").
QByteArray XmlEscape(std::string_view bytes);
void AppendXmlEscaped(std::string& out, std::string_view bytes);
QByteArray XmlEscape(const QString& text);
// Only the "\xNN" escapes, for text an XML library escapes further itself:
// it would turn a control character into a reference XML 1.0 does not allow.
std::string XmlByteEscaped(std::string_view bytes);
// A name's bytes as text that keeps every byte: the "\xNN" escapes above,
// for names written to text and CSV files (which protect line breaks,
// quotes and separators themselves).
QString ByteEscapedText(std::string_view bytes);
// The reverse of the "\xNN" escapes (entities are the XML reader's).
std::string XmlUnescapeBytes(std::string_view text);

} // namespace kelvane
