#pragma once
#include <optional>
#include <string>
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
    template <typename TName>
    std::optional<std::string_view> Find(const TName& name, int position = -1) const
    {
        const int index = IndexOf(name, position);
        if (index < 0)
            return std::nullopt;
        return Value(index);
    }
    // Where Find finds the attribute, or -1. Inline, and with the length of
    // a literal name known: a report holds millions of attributes, each
    // looked up once.
    template <size_t N>
    int IndexOf(const char (&name)[N], int position = -1) const
    {
        return IndexWhere([&name](const char* candidate) { return EqualLiteral(candidate, name); }, position);
    }
    int IndexOf(const std::string& name, int position = -1) const
    {
        return IndexWhere([&name](const char* candidate) { return Equal(candidate, name.c_str()); }, position);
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
    // Unrolled for the literal's length, its NUL included; it stops at the
    // first difference, so never reads past a shorter candidate's end.
    template <size_t N>
    static bool EqualLiteral(const char* candidate, const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            if (candidate[i] != name[i])
                return false;
        return true;
    }
    static size_t Length(const char* text)
    {
        const char* end = text;
        while (*end)
            ++end;
        return size_t(end - text);
    }
    template <typename TEqual>
    int IndexWhere(TEqual equal, int position) const
    {
        if (position >= 0 && position < FCount && Is(position, equal))
            return position;
        for (int i = 0; i < FCount; ++i)
            if (Is(i, equal))
                return i;
        return -1;
    }
    template <typename TEqual>
    bool Is(int index, TEqual equal) const
    {
        if (FPairs)
            return equal(FPairs[index].Name); // a prefix is part of the name here
        const unsigned char* const* attribute = FRaw + 5 * index;
        return attribute[1] == nullptr && equal(reinterpret_cast<const char*>(attribute[0]));
    }

    const unsigned char* const* FRaw = nullptr;
    const TPair* FPairs = nullptr;
    int FCount;
};

} // namespace kelvane
