#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

// The order in which lists show extension and owner keys: by their bytes,
// ignoring the case of ASCII letters, the same whatever the locale. A
// snapshot ranks every key known when it is taken, so that a writer going
// through thousands of folders sorts each list by numbers, without texts
// and without the key table's lock.
class TKeyOrder {
public:
    // Ranks the keys known now.
    TKeyOrder();

    static bool Less(const std::string& a, const std::string& b);

    // Keys interned after the snapshot are unknown to it.
    bool Knows(uint32_t id) const { return id < FRanks.size(); }
    uint32_t Rank(uint32_t id) const { return FRanks[id]; }
    const std::string& Key(uint32_t id) const { return *FKeys[id]; }

private:
    std::vector<const std::string*> FKeys; // by id
    std::vector<uint32_t> FRanks;          // by id
};

} // namespace kelvane
