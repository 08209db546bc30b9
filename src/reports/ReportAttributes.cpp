/*
 * Looks up an element's attributes by name in either form the parser hands over: terminated pairs
 * when FPairs is set, otherwise five pointers per attribute. Find tries the writer's position
 * first, then scans from the start, and returns the first matching value or nothing.
 */
#include "ReportAttributes.h"

#include <cstring>

namespace kelvane {

namespace {

// Names and values are a few bytes long: a loop beats a call.
bool Equal(const char* a, const char* b)
{
    // Stops at the first differing byte or at a's NUL; the strings are equal only if both end
    // together, so "Size" does not match "Size_1".
    while (*a == *b && *a)
        ++a, ++b;
    return *a == *b;
}

size_t Length(const char* text)
{
    const char* end = text;
    while (*end)
        ++end;
    return size_t(end - text);
}

} // namespace

bool TReportAttributes::Is(int index, const char* name) const
{
    if (FPairs)
        return Equal(FPairs[index].Name, name); // a prefix is part of the name here
    const unsigned char* const* attribute = FRaw + 5 * index;
    return attribute[1] == nullptr && std::strcmp(reinterpret_cast<const char*>(attribute[0]), name) == 0;
}

std::string_view TReportAttributes::Value(int index) const
{
    if (FPairs)
        return std::string_view(FPairs[index].Value, Length(FPairs[index].Value));
    const unsigned char* const* attribute = FRaw + 5 * index;
    return std::string_view(reinterpret_cast<const char*>(attribute[3]), size_t(attribute[4] - attribute[3]));
}

std::optional<std::string_view> TReportAttributes::Find(const char* name, int position) const
{
    // With position 2 and attribute 2 matching, the scan is skipped; an out-of-range or
    // non-matching position falls back to the loop, which stops at its first match.
    int index = position >= 0 && position < FCount && Is(position, name) ? position : -1;
    for (int i = 0; index < 0 && i < FCount; ++i)
        if (Is(i, name))
            index = i;
    if (index < 0)
        return std::nullopt;
    return Value(index);
}

} // namespace kelvane
