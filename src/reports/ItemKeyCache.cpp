/*
 * Caches key ids of short names in 256 slots: a name of up to 15 bytes is packed into two words
 * with its length and kind, hashed to one slot, and looked up through TFileAggregates only on a
 * miss.
 */
#include "ItemKeyCache.h"

#include "scan/FileAggregates.h"

#include <cstring>

namespace kelvane {

uint32_t TItemKeyCache::Key(bool extensions, std::string_view name)
{
    if (name.size() > MaximumLength)
        return TFileAggregates::ItemKey(extensions, name);
    uint64_t words[2] = {0, 0};
    std::memcpy(words, name.data(), name.size());
    const auto tag = uint8_t(name.size() | (extensions ? 0x80 : 0));
    // Byte 15 lies past every cached name, so "ab" as extension and "ab" as owner differ only
    // here.
    std::memcpy(reinterpret_cast<char*>(words) + MaximumLength, &tag, 1);
    TSlot& slot = FSlots[((words[0] ^ (words[1] * 0x9E3779B97F4A7C15u)) * 0xD6E8FEB86659FD93u) >> 56];
    if (!slot.Used || slot.Words[0] != words[0] || slot.Words[1] != words[1]) {
        slot.Words[0] = words[0];
        slot.Words[1] = words[1];
        slot.Used = true;
        slot.Key = TFileAggregates::ItemKey(extensions, name);
    }
    return slot.Key;
}

} // namespace kelvane
