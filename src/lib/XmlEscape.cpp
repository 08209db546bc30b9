/*
 * Turns arbitrary bytes into text that XML keeps intact, and back again. AppendEscaped, built with
 * and without entities, copies runs of plain printable ASCII whole and handles every other byte on
 * its own: XML specials as entities or character references, valid UTF-8 sequences as they stand,
 * anything else as a four-character "\xNN". XmlUnescapeBytes undoes only the "\xNN" form, so a
 * backslash followed by "x" is itself escaped to keep the round trip exact: "\x41" becomes
 * "\x5Cx41" and unescapes back to "\x41".
 */
#include "XmlEscape.h"

#include <array>

namespace kelvane {

namespace {

// Length of the valid UTF-8 sequence at p, or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    // The lead byte fixes the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; a continuation byte or 0xF8 and above gives 0, as does a sequence cut off by the end
    // of the input.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left)
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    // Lead bytes 0xC0 and 0xC1 can only encode values below 0x80, which have a one-byte form.
    if (n == 2 && c < 0xC2)
        return 0; // overlong
    if (n == 3) {
        const unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        // Overlong forms, UTF-16 surrogates and U+FFFE/U+FFFF are refused: ED A0 80 decodes to
        // 0xD800 and is escaped byte by byte.
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return 0;
    }
    if (n == 4) {
        const unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        // Lead bytes F5 to F7 pass the length test but decode above U+10FFFF, so they are refused
        // here.
        if (cp < 0x10000 || cp > 0x10FFFF)
            return 0;
    }
    return n;
}

void AppendByteEscape(std::string& out, unsigned char byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out.append("\\x");
    // High nibble first, in upper case: byte 0x1B becomes "\x1B".
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 0xF]);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray XmlEscape(std::string_view bytes)
{
    std::string out;
    AppendXmlEscaped(out, bytes);
    return QByteArray(out.data(), qsizetype(out.size()));
}

namespace {

// Printable ASCII that XML takes as it is ("\\" only when no "x" follows);
// without entities also the characters an XML library escapes itself.
template <bool Entities>
constexpr std::array<bool, 256> PlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[size_t(c)] = c != '\\' && (!Entities || (c != '&' && c != '<' && c != '>' && c != '"'));
    // Without entities, the XML library that writes the text turns tab, line feed and carriage
    // return into references itself, so they pass as they are.
    if (!Entities)
        plain['\t'] = plain['\n'] = plain['\r'] = true;
    return plain;
}();

template <bool Entities>
void AppendEscaped(std::string& out, std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    for (size_t i = 0; i < size;) {
        // Runs of plain characters (most of any name) go in one piece.
        size_t run = i;
        while (run < size && PlainBytes<Entities>[p[run]])
            ++run;
        if (run > i) {
            out.append(bytes.data() + i, run - i);
            i = run;
            continue;
        }
        const unsigned char c = p[i];
        switch (c) { // without entities only the last two cases are reached
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\t':
            out.append("&#9;");
            break;
        case '\n':
            out.append("&#10;");
            break;
        case '\r':
            out.append("&#13;");
            break;
        case '\\':
            // Only a backslash followed by "x" could be read back as an escape, so only that one
            // becomes "\x5C".
            if (i + 1 < size && p[i + 1] == 'x')
                AppendByteEscape(out, c);
            else
                out.push_back('\\');
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                AppendByteEscape(out, c);
            } else if (c < 0x80) {
                out.push_back(char(c));
            } else if (const size_t n = Utf8SequenceLength(p + i, size - i)) {
                out.append(reinterpret_cast<const char*>(p + i), n);
                i += n;
                continue;
            } else {
                AppendByteEscape(out, c);
            }
        }
        ++i;
    }
}

} // namespace

void AppendXmlEscaped(std::string& out, std::string_view bytes)
{
    AppendEscaped<true>(out, bytes);
}

std::string XmlByteEscaped(std::string_view bytes)
{
    std::string out;
    AppendEscaped<false>(out, bytes);
    return out;
}

QString ByteEscapedText(std::string_view bytes)
{
    const std::string escaped = XmlByteEscaped(bytes);
    return QString::fromUtf8(escaped.data(), qsizetype(escaped.size()));
}

QByteArray XmlEscape(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return XmlEscape(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::string XmlUnescapeBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must lie inside the text: "\x4" at the end is copied as three plain
        // characters, and "\xZZ" is also copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int hi = HexValue(text[i + 2]);
            const int lo = HexValue(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace kelvane
