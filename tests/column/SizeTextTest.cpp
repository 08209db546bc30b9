#include "column/SizeText.h"

#include <gtest/gtest.h>

using namespace pelmark;

namespace {

struct TTextCase {
    std::int64_t Bytes;
    bool Complete;
    TUnitType Unit;
    int Decimals;
    const char* Separator;
    const char* Expected;
};

class SizeTextCases : public ::testing::TestWithParam<TTextCase> {};

TEST_P(SizeTextCases, Text)
{
    const TTextCase& c = GetParam();
    TShellColumnSettings settings;
    settings.Unit = c.Unit;
    settings.Decimals = c.Decimals;
    EXPECT_EQ(SizeText(c.Bytes, c.Complete, settings, c.Separator), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Column, SizeTextCases,
    ::testing::Values(
        // The defaults: MB with one decimal.
        TTextCase{0, true, Mega, 1, ".", "0.0 MB"},
        TTextCase{51 * 1024, true, Mega, 1, ".", "< 0.1 MB"},
        TTextCase{3 * 1048576, true, Mega, 1, ".", "3.0 MB"},
        TTextCase{1572864, true, Mega, 1, ".", "1.5 MB"},
        TTextCase{104858, true, Mega, 1, ".", "0.1 MB"},
        // Decimals 0: the threshold is 1.
        TTextCase{100 * 1024, true, Mega, 0, ".", "< 1 MB"},
        TTextCase{1048576, true, Mega, 0, ".", "1 MB"},
        TTextCase{5 * 1024, true, Kilo, 2, ".", "5.00 KB"},
        TTextCase{5, true, Kilo, 2, ".", "< 0.01 KB"},
        TTextCase{1234, true, Byte, 1, ".", "1234.0 Byte"},
        TTextCase{4294967296LL, true, Giga, 1, ".", "4.0 GB"},
        TTextCase{1099511627776LL * 3 / 2, true, Tera, 3, ".", "1.500 TB"},
        // The user's decimal separator.
        TTextCase{1572864, true, Mega, 1, ",", "1,5 MB"},
        TTextCase{51 * 1024, true, Mega, 1, ",", "< 0,1 MB"},
        // Plain numbers: the byte count.
        TTextCase{123456, true, None, 1, ".", "123456"},
        // A walk stopped at its bound gives a lower bound.
        TTextCase{3 * 1048576, false, Mega, 1, ".", "> 3.0 MB"},
        TTextCase{51 * 1024, false, Mega, 1, ".", "> 0.0 MB"},
        // A size that could not be read shows nothing, whatever the unit.
        TTextCase{-1, true, Mega, 1, ".", ""},
        TTextCase{-1, true, Mixed, 1, ".", ""}));

TEST(SizeText, MixedUnitsAreTheDesktopsFormat)
{
    TShellColumnSettings settings;
    settings.Unit = Mixed;
    EXPECT_EQ(SizeText(532, true, settings, "."), "532 bytes");
    // The desktop keeps number and unit together with a no-break space.
    EXPECT_EQ(SizeText(1500000, true, settings, "."), "1.5\u00a0MB");
    EXPECT_EQ(SizeText(1500000, false, settings, "."), "> 1.5\u00a0MB");
}

TEST(SizeText, ThresholdPerDecimals)
{
    TShellColumnSettings settings;
    const std::pair<int, double> cases[] = {{0, 1.0}, {1, 0.1}, {2, 0.01}, {3, 0.001}};
    for (const auto& [decimals, threshold] : cases) {
        settings.Decimals = decimals;
        EXPECT_DOUBLE_EQ(settings.Threshold(), threshold) << decimals;
    }
}

} // namespace
