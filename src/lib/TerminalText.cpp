/*
 * Makes text safe to show on a terminal by writing control bytes as \xNN. WriteText does this only
 * when the stream is a terminal, so pipes and files get the bytes unchanged, and it flushes after
 * every write.
 */
#include "TerminalText.h"

#include <unistd.h>

namespace kelvane {

QByteArray TerminalText(QByteArray text)
{
    // Done first, so that the carriage return of a line end is dropped rather than escaped.
    text.replace("\r\n", "\n");
    QByteArray safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass through, keeping UTF-8 sequences whole; ESC (0x1B) becomes
        // "\x1B".
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            safe.append("\\x").append(hex[byte >> 4]).append(hex[byte & 15]);
        } else {
            safe.append(c);
        }
    }
    return safe;
}

void WriteText(std::FILE* stream, const QByteArray& text)
{
    const QByteArray bytes = ::isatty(::fileno(stream)) ? TerminalText(text) : text;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace kelvane
