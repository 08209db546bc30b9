#include "LocalPath.h"

namespace kelvane {
namespace {

constexpr char16_t EscapeBase = 0xDC00; // U+DC80..U+DCFF carry the bytes 0x80..0xFF

bool IsEscapedByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not).
size_t SequenceLength(std::string_view s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    const size_t left = s.size() - i;
    auto continuation = [&](size_t k) { return k < left && (byte(i + k) & 0xC0) == 0x80; };
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        const unsigned char b1 = byte(i + 1);
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
            return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        const unsigned char b1 = byte(i + 1);
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

bool IsAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString FromLocalPath(std::string_view path)
{
    if (IsAscii(path))
        return QString::fromLatin1(path.data(), qsizetype(path.size()));
    QString text;
    text.reserve(qsizetype(path.size()));
    size_t i = 0;
    while (i < path.size()) {
        size_t run = i; // the longest well-formed stretch, decoded at once
        while (run < path.size()) {
            const size_t length = SequenceLength(path, run);
            if (length == 0)
                break;
            run += length;
        }
        if (run > i)
            text.append(QString::fromUtf8(path.data() + i, qsizetype(run - i)));
        if (run < path.size())
            text.append(QChar(char16_t(EscapeBase + static_cast<unsigned char>(path[run++]))));
        i = run;
    }
    return text;
}

std::string ToLocalPath(const QString& path)
{
    bool escaped = false;
    for (const QChar c : path)
        escaped = escaped || IsEscapedByte(c.unicode());
    if (!escaped)
        return path.toStdString();
    std::string bytes;
    bytes.reserve(size_t(path.size()) * 3);
    qsizetype start = 0; // the start of the text not yet written
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const bool atEnd = i == path.size();
        const char16_t c = atEnd ? 0 : path.at(i).unicode();
        // An escape is a low surrogate without its high half before it.
        const bool lone = !atEnd && IsEscapedByte(c) && (i == 0 || !path.at(i - 1).isHighSurrogate());
        if (atEnd || lone) {
            bytes += QStringView(path).mid(start, i - start).toUtf8().toStdString();
            if (lone)
                bytes += static_cast<char>(c - EscapeBase);
            start = i + 1;
        }
    }
    return bytes;
}

} // namespace kelvane
