#pragma once
#include <string>

namespace kelvane {

// The byte with an ASCII capital letter lower-cased, whatever the locale.
inline char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Lower-cases the ASCII letters of UTF-8 bytes in place. Returns false when
// the text holds other characters, which need Unicode's case rules.
inline bool LowerAsciiBytes(std::string& text)
{
    bool ascii = true;
    for (char& c : text) {
        c = LowerAscii(c);
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    return ascii;
}

} // namespace kelvane
