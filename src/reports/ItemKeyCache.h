#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kelvane {

// The key ids of the item names a report reader has met: a report names the
// same few extensions and owners in folder after folder, and a name found
// here needs no normalizing and no look-up in the program's key table.
// Short names only, each in the one slot its bytes pick; a name met later
// may take the slot over.
class TItemKeyCache {
public:
    // The id of the extension's or owner's key written as name (unescaped).
    uint32_t Key(bool extensions, std::string_view name);

private:
    static constexpr size_t MaximumLength = 15;
    struct TSlot {
        // The name's bytes, zeros after them; the last byte holds its length
        // and whether it names an extension.
        uint64_t Words[2] = {0, 0};
        bool Used = false;
        uint32_t Key = 0;
    };
    std::array<TSlot, 256> FSlots{};
};

} // namespace kelvane
