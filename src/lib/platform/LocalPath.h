#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace kelvane {

// File names on Linux are bytes; the program keeps them as text. Bytes that
// are not UTF-8 become the lone surrogates U+DC80..U+DCFF (one per byte) and
// turn back into the same bytes, so any name survives the round trip: a root
// given on the command line is found, an output is written under the name
// the user typed.
std::string ToLocalPath(const QString& path);
QString FromLocalPath(std::string_view path);

} // namespace kelvane
