#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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
    // With readAhead, at least ReadAhead bytes of the same buffer follow the
    // NUL of every name and value: short names and numbers are then read
    // eight bytes at a time.
    static constexpr size_t ReadAhead = 16;
    TReportAttributes(const TPair* pairs, int count, bool readAhead = false)
        : FPairs(pairs)
        , FCount(count)
        , FWords(readAhead && std::endian::native == std::endian::little)
    {
    }

    // The value of the unprefixed attribute name. Attributes come in the
    // writer's order: position (counted from 0) is where the writer puts it,
    // looked at before the others.
    std::optional<std::string_view> Find(std::string_view name, int position = -1) const
    {
        const int index = IndexOf(name, position);
        if (index < 0)
            return std::nullopt;
        return Value(index);
    }
    // Where Find finds the attribute, or -1. The look at the writer's
    // position is inline, so a literal name's length is known to the
    // compiler: a report holds millions of attributes, each looked up once.
    [[gnu::always_inline]] int IndexOf(std::string_view name, int position = -1) const
    {
        if (position >= 0 && position < FCount && Is(position, name))
            return position;
        return Search(name);
    }

    std::string_view Value(int index) const
    {
        if (FPairs)
            return std::string_view(FPairs[index].Value, Length(FPairs[index].Value));
        const unsigned char* const* attribute = FRaw + 5 * index;
        return std::string_view(reinterpret_cast<const char*>(attribute[3]), size_t(attribute[4] - attribute[3]));
    }

    // The value as the writer writes numbers: 1 to 18 plain digits (which
    // cannot overflow) and nothing else.
    [[gnu::always_inline]] bool PlainNumber(int index, long long& value) const
    {
        if (!FPairs) {
            const std::string_view text = Value(index);
            return DigitLoop(text.data(), text.data() + text.size(), value);
        }
        const char* digits = FPairs[index].Value;
        if (FWords) {
            uint64_t high = 0;
            const unsigned count = WordDigits(Load(digits), high);
            if (count < 8) {
                value = static_cast<long long>(high);
                return count > 0 && digits[count] == 0;
            }
            uint64_t low = 0;
            const unsigned more = WordDigits(Load(digits + 8), low);
            if (more < 8) {
                value = static_cast<long long>(high * Powers[more] + low);
                return digits[8 + more] == 0;
            }
            // Sixteen digits or more: rare enough for the loop.
        }
        return DigitLoop(digits, nullptr, value);
    }

private:
    static constexpr uint64_t Powers[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

    int Search(std::string_view name) const
    {
        for (int i = 0; i < FCount; ++i)
            if (Is(i, name))
                return i;
        return -1;
    }
    [[gnu::always_inline]] bool Is(int index, std::string_view name) const
    {
        if (FPairs) {
            // A prefix is part of the name here.
            if (FWords && name.size() < ReadAhead)
                return WordsEqual(FPairs[index].Name, name);
            return Equal(FPairs[index].Name, name);
        }
        const unsigned char* const* attribute = FRaw + 5 * index;
        return attribute[1] == nullptr && Equal(reinterpret_cast<const char*>(attribute[0]), name);
    }
    // A terminated candidate and a name: both a few bytes long, so a loop
    // beats a call. A shorter candidate's NUL differs from name's byte there.
    static bool Equal(const char* candidate, std::string_view name)
    {
        for (size_t i = 0; i < name.size(); ++i)
            if (candidate[i] != name[i])
                return false;
        return candidate[name.size()] == 0;
    }
    // The same a word at a time: the name's bytes, then a NUL.
    [[gnu::always_inline]] static bool WordsEqual(const char* candidate, std::string_view name)
    {
        for (size_t at = 0; at <= name.size(); at += 8) {
            const size_t compared = std::min<size_t>(name.size() + 1 - at, 8);
            uint64_t expected = 0;
            std::memcpy(&expected, name.data() + at, std::min(compared, name.size() - at));
            uint64_t found = Load(candidate + at);
            if (compared < 8)
                found &= (uint64_t(1) << (8 * compared)) - 1;
            if (found != expected)
                return false;
        }
        return true;
    }
    static uint64_t Load(const char* bytes)
    {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }
    // The digits that begin word (its first byte lowest): how many, up to
    // eight, and their value.
    static unsigned WordDigits(uint64_t word, uint64_t& value)
    {
        uint64_t x = word ^ 0x3030303030303030u; // a digit's byte becomes its value
        // Every other byte gets its top bit set; carries only run past the
        // first byte that is no digit.
        const uint64_t others = ((x + 0x7676767676767676u) | x) & 0x8080808080808080u;
        const unsigned count = others ? unsigned(std::countr_zero(others)) / 8 : 8;
        if (count == 0)
            return 0;
        x <<= 8 * (8 - count); // zeros before the digits
        x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu; // pairs of digits
        x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu; // fours
        value = (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;
        return count;
    }
    // From digits to end, or to the NUL when end is null.
    static bool DigitLoop(const char* digits, const char* end, long long& value)
    {
        value = 0;
        int count = 0;
        for (; digits != end && unsigned(*digits - '0') < 10 && count < 18; ++digits, ++count)
            value = value * 10 + (*digits - '0');
        return count > 0 && (end ? digits == end : *digits == 0);
    }
    static size_t Length(const char* text)
    {
        const char* end = text;
        while (*end)
            ++end;
        return size_t(end - text);
    }

    const unsigned char* const* FRaw = nullptr;
    const TPair* FPairs = nullptr;
    int FCount;
    bool FWords = false;
};

} // namespace kelvane
