#include "reports/ItemKeyCache.h"
#include "scan/FileAggregates.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kelvane;
using namespace std::string_literals;

namespace {

TEST(ItemKeyCache, EveryNameGetsTheKeyTheListsGiveIt)
{
    // More names than slots, so slots are taken over; names that differ
    // only in length, in case, past eight bytes, or in the list they are
    // for; the longest cached names and longer ones; bytes beyond ASCII.
    std::vector<std::string> names{"", ".txt", ".TXT", ".txt\0"s, "(none)", "root", "0123456789abcde",
                                   "0123456789abcdE", "0123456789abcdef", ".\xC3\xA9t\xC3\xA9"};
    for (int i = 0; i < 600; ++i) {
        names.push_back("." + std::to_string(i * 7919));
        names.push_back("12345678." + std::to_string(i)); // alike in their first eight bytes
    }
    TItemKeyCache cache;
    for (int round = 0; round < 2; ++round)
        for (const std::string& name : names)
            for (bool extensions : {true, false})
                ASSERT_EQ(cache.Key(extensions, name), TFileAggregates::ItemKey(extensions, name))
                    << name << (extensions ? " (extension)" : " (owner)") << ", round " << round;
}

} // namespace
