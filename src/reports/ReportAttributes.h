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
    std::optional<std::string_view> Find(const char* name, int position = -1) const
    {
        const int index = IndexOf(name, position);
        if (index < 0)
            return std::nullopt;
        return Value(index);
    }
    // Where Find finds the attribute, or -1.
    int IndexOf(const char* name, int position = -1) const
    {
        // Inline: a report holds millions of attributes, each looked up once.
        if (position >= 0 && position < FCount && Is(position, name))
            return position;
        for (int i = 0; i < FCount; ++i)
            if (Is(i, name))
                return i;
        return -1;
    }
    std::string_view Value(int index) const
    {
        if (FPairs)
            return std::string_view(FPairs[index].Value, Length(FPairs[index].Value));
        const unsigned char* const* attribute = FRaw + 5 * index;
        return std::string_view(reinterpret_cast<const char*>(attribute[3]), size_t(attribute[4] - attribute[3]));
    }
    // The value's first byte when the value ends with a NUL (as pugixml
    // keeps them): numbers are read without measuring them first.
    const char* TerminatedValue(int index) const { return FPairs ? FPairs[index].Value : nullptr; }

private:
    // Names and values are a few bytes long: a loop beats a call.
    static bool Equal(const char* a, const char* b)
    {
        while (*a == *b && *a)
            ++a, ++b;
        return *a == *b;
    }
    static size_t Length(const char* text)
    {
        const char* end = text;
        while (*end)
            ++end;
        return size_t(end - text);
    }
    bool Is(int index, const char* name) const
    {
        if (FPairs)
            return Equal(FPairs[index].Name, name); // a prefix is part of the name here
        const unsigned char* const* attribute = FRaw + 5 * index;
        return attribute[1] == nullptr && Equal(reinterpret_cast<const char*>(attribute[0]), name);
    }

    const unsigned char* const* FRaw = nullptr;
    const TPair* FPairs = nullptr;
    int FCount;
};

} // namespace kelvane
