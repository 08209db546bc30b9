#pragma once
#include <optional>
#include <string_view>

namespace kelvane {

// One element's attributes as the XML parser hands them over: five pointers
// each (name, prefix, namespace, value, end of value). Values are decoded but
// not terminated, so they are read in place, never copied.
class TReportAttributes {
public:
    TReportAttributes(const unsigned char* const* raw, int count) : FRaw(raw), FCount(count) {}

    // The value of the unprefixed attribute name. Attributes come in the
    // writer's order: position (counted from 0) is where the writer puts it,
    // looked at before the others.
    std::optional<std::string_view> Find(const char* name, int position = -1) const;

private:
    bool Is(int index, const char* name) const;

    const unsigned char* const* FRaw;
    int FCount;
};

} // namespace kelvane
