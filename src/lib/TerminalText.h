#pragma once
#include <QByteArray>
#include <cstdio>

namespace kelvane {

// Text for a terminal: names of files may hold control characters (an
// escape sequence in a folder name would drive the terminal), so every
// control byte but line feed and tab is written as \xNN; "\r\n" becomes "\n".
QByteArray TerminalText(QByteArray text);

// Writes text to stream, made terminal-safe when the stream is a terminal.
void WriteText(std::FILE* stream, const QByteArray& text);

} // namespace kelvane
