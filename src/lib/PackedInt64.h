#pragma once
#include <cstdint>
#include <cstring>

namespace kelvane {

// A 64-bit counter that needs only 4-byte alignment, so that a record of
// one 32-bit field and several counters takes no padding. Read and written
// by value: no reference to a misaligned 64-bit integer ever exists.
class TPackedInt64 {
public:
    TPackedInt64() = default;
    explicit TPackedInt64(int64_t value) { Set(value); }
    operator int64_t() const
    {
        int64_t value;
        std::memcpy(&value, FBytes, sizeof value);
        return value;
    }
    TPackedInt64& operator=(int64_t value)
    {
        Set(value);
        return *this;
    }
    TPackedInt64& operator+=(int64_t value) { return *this = int64_t(*this) + value; }
    TPackedInt64& operator-=(int64_t value) { return *this = int64_t(*this) - value; }
    bool operator==(const TPackedInt64& other) const = default;

private:
    void Set(int64_t value) { std::memcpy(FBytes, &value, sizeof value); }
    alignas(4) unsigned char FBytes[8] = {};
};
static_assert(sizeof(TPackedInt64) == 8 && alignof(TPackedInt64) == 4);

} // namespace kelvane
