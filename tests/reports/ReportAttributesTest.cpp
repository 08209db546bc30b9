/*
 * Checks that TReportAttributes finds attribute names and reads plain decimal values identically
 * in three memory layouts. The first two are NUL-terminated pairs, with and without the promise
 * that padding may be read ahead. The third is libxml2's five pointers per attribute, with the
 * value's end given. TAttributeLayouts builds all three over the same stored bytes, and each check
 * loops over Layouts() and labels failures with LayoutNames in the same order.
 */
#include "reports/ReportAttributes.h"

#include <gtest/gtest.h>
#include <deque>
#include <vector>

using namespace kelvane;

namespace {

// Attributes laid out three ways: terminated and followed by bytes that may
// be read ahead, terminated without that promise, and as libxml2 hands them
// over (not terminated). The bytes after each string are digits, so reading
// past its end would change a number.
class TAttributeLayouts {
public:
    // Each raw entry is libxml2's startElementNs attribute record: local name, no prefix, no
    // namespace URI, value start, and value end pointing at the terminating NUL.
    explicit TAttributeLayouts(const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        for (const auto& [name, value] : attributes) {
            const char* n = Stored(name);
            const char* v = Stored(value);
            FPairs.push_back({n, v});
            const auto* bytes = reinterpret_cast<const unsigned char*>(n);
            const auto* valueBytes = reinterpret_cast<const unsigned char*>(v);
            FRaw.insert(FRaw.end(), {bytes, nullptr, nullptr, valueBytes, valueBytes + value.size()});
        }
    }
    // Returned in the order of LayoutNames, with only the first promising read-ahead. All three
    // point into FStore, so they must not outlive this object.
    std::vector<TReportAttributes> Layouts() const
    {
        const int count = int(FPairs.size());
        return {TReportAttributes(FPairs.data(), count, true), TReportAttributes(FPairs.data(), count),
                TReportAttributes(FRaw.data(), count)};
    }

private:
    const char* Stored(const std::string& text)
    {
        // After its NUL each string is followed by ReadAhead digit bytes, so a read that ran past
        // the end would take in more digits and give a wrong number rather than stop.
        FStore.push_back(text + '\0' + std::string(TReportAttributes::ReadAhead, '5'));
        return FStore.back().c_str();
    }
    // A deque never moves its elements on push_back, so the c_str pointers already handed out stay
    // valid where a vector's growth could move them.
    std::deque<std::string> FStore;
    std::vector<TReportAttributes::TPair> FPairs;
    std::vector<const unsigned char*> FRaw;
};

const char* const LayoutNames[] = {"read ahead", "terminated", "libxml2"};

} // namespace

TEST(ReportAttributes, PlainNumbersAreReadTheSameWayInEveryLayout)
{
    struct {
        std::string Text;
        bool Plain;
        long long Value;
    } const cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"10", true, 10},
        {"0012", true, 12},
        {"12345678", true, 12345678},
        {"123456789", true, 123456789},
        {"9999999999999999", true, 9999999999999999},
        {"12345678901234567", true, 12345678901234567},
        {"999999999999999999", true, 999999999999999999},
        {"1234567890123456789", false, 0}, // might overflow: checked elsewhere
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"12a", false, 0},
        {"1234567/", false, 0},
        {"12345678:", false, 0},
        {"123456789012345\xb9", false, 0},
        {"1\x80", false, 0},
        {"1\xff" "2", false, 0},
    };
    for (const auto& c : cases) {
        const TAttributeLayouts attributes({{"Size", c.Text}});
        int layout = 0;
        for (const TReportAttributes& a : attributes.Layouts()) {
            // Starting at -1 shows a success that never wrote the value.
            long long value = -1;
            EXPECT_EQ(a.PlainNumber(0, value), c.Plain) << '"' << c.Text << "\", " << LayoutNames[layout];
            if (c.Plain) {
                EXPECT_EQ(value, c.Value) << '"' << c.Text << "\", " << LayoutNames[layout];
            }
            ++layout;
        }
    }
}

TEST(ReportAttributes, NamesAreFoundWholeWhereverTheyStand)
{
    // The names differ from each other only by a prefix or a last character, so a match must cover
    // the whole name.
    const TAttributeLayouts attributes({{"Siz", "0"},
                                        {"Sizes", "1"},
                                        {"SizeData", "2"},
                                        {"Size", "3"},
                                        {"Days_214748364", "4"},
                                        {"Days_2147483647", "5"},
                                        {"UserDefinedClusterSiz", "6"},
                                        {"UserDefinedClusterSize", "7"}});
    struct {
        std::string Name;
        int Position;
        int Index;
    } const cases[] = {
        {"Size", 3, 3},   {"Size", 0, 3},   {"Size", -1, 3},  {"Sizes", 3, 1},
        {"Si", 0, -1},    {"SizeDat", 2, -1}, {"Days_2147483647", 4, 5},
        {"UserDefinedClusterSize", 6, 7}, {"UserDefinedClusterSizes", 7, -1},
    };
    for (const auto& c : cases) {
        int layout = 0;
        for (const TReportAttributes& a : attributes.Layouts()) {
            EXPECT_EQ(a.IndexOf(c.Name, c.Position), c.Index) << c.Name << " at " << c.Position << ", " << LayoutNames[layout];
            ++layout;
        }
    }
    for (const TReportAttributes& a : attributes.Layouts()) {
        EXPECT_EQ(a.IndexOf("Size", 0), 3); // a literal: its length is known
        // Find returns a view of the value of the named attribute.
        EXPECT_EQ(a.Find("SizeData", 2), std::optional<std::string_view>("2"));
    }
}
