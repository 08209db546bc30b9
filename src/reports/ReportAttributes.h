#pragma once
#include <optional>
#include <string_view>

namespace kelvane {

// One element's attributes as an XML parser hands them over, read in place:
// values are decoded but never copied.
class TReportAttributes {
public:
    // libxml2's five pointers each (name, prefix, namespace, value, end of
    // value); values are not terminated.
    TReportAttributes(const unsigned char* const* raw, int count) : FRaw(raw), FCount(count) {}

    // Terminated names and values, as pugixml keeps them.
    struct TPair {
        const char* Name;
        const char* Value;
    };
    TReportAttributes(const TPair* pairs, int count) : FPairs(pairs), FCount(count) {}

    // The value of the unprefixed attribute name. Attributes come in the
    // writer's order: position (counted from 0) is where the writer puts it,
    // looked at before the others.
    std::optional<std::string_view> Find(const char* name, int position = -1) const;

private:
    bool Is(int index, const char* name) const;
    std::string_view Value(int index) const;

    const unsigned char* const* FRaw = nullptr;
    const TPair* FPairs = nullptr;
    int FCount;
};

} // namespace kelvane
