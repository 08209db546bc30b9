#include "KeyOrder.h"

#include "AggregateKeys.h"
#include "lib/AsciiCase.h"

#include <algorithm>
#include <numeric>

namespace kelvane {

TKeyOrder::TKeyOrder()
    : FKeys(TAggregateKeys::AllKeys())
    , FRanks(FKeys.size())
{
    std::vector<uint32_t> ids(FKeys.size());
    std::iota(ids.begin(), ids.end(), 0u);
    // Stable, as lists sorted one by one are: ties (none are expected) keep
    // the order of their ids.
    std::stable_sort(ids.begin(), ids.end(), [this](uint32_t a, uint32_t b) { return Less(*FKeys[a], *FKeys[b]); });
    for (uint32_t rank = 0; rank < ids.size(); ++rank)
        FRanks[ids[rank]] = rank;
}

bool TKeyOrder::Less(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char c, char d) {
        return static_cast<unsigned char>(LowerAscii(c)) < static_cast<unsigned char>(LowerAscii(d));
    });
}

} // namespace kelvane
