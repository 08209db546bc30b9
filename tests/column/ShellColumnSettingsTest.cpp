/*
 * Tests how the shell column settings are read from an INI-style file. It covers the defaults when
 * the file is missing, values taken from the "[Shell%20Column]" section beside unrelated sections,
 * invalid or vanished values keeping what was held before, a source that reads the file again once
 * it is replaced, and the settings file's location under XDG_CONFIG_HOME. Refresh updates an
 * existing object, so the values it held before a call matter.
 */
#include "column/ShellColumnSettings.h"

#include "ColumnFixture.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace pelmark;

namespace {

class ShellColumnSettingsFile : public ::testing::Test {
protected:
    TShellColumnSettings Read(const std::string& content)
    {
        // Empty content writes no file at all, so Refresh sees a missing file.
        if (!content.empty())
            WriteFile(Path, content);
        TShellColumnSettings s;
        s.Refresh(Path);
        return s;
    }

    TTempFolder Folder;
    // The file name contains a blank, so the path must be passed through whole.
    std::string Path = Folder.Path() + "/Kelvane Professional.conf";
};

TEST_F(ShellColumnSettingsFile, MissingFileKeepsDefaults)
{
    const TShellColumnSettings s = Read({});
    // The defaults are enabled, one decimal, MB and logical size.
    EXPECT_EQ(std::tie(s.Enabled, s.Decimals, s.Unit, s.AllocatedSpace), std::make_tuple(true, 1, Mega, false));
}

TEST_F(ShellColumnSettingsFile, ValuesAsTheProgramWritesThem)
{
    const TShellColumnSettings s = Read("[General]\nDecimals=1\nExcludePatterns\\size=0\n\n"
                                        "[Media0]\nExportFullBranch=false\n\n"
                                        "[Shell%20Column]\nAllocatedSpace=1\nDecimals=3\nEnabled=false\nUnit=3\n");
    // Only the "[Shell%20Column]" section counts: Decimals=1 under [General] is ignored, Unit=3
    // maps to Giga and AllocatedSpace=1 is true.
    EXPECT_EQ(std::tie(s.Enabled, s.Decimals, s.Unit, s.AllocatedSpace), std::make_tuple(false, 3, Giga, true));
}

TEST_F(ShellColumnSettingsFile, InvalidValuesLeaveTheSettingAsItWas)
{
    TShellColumnSettings s;
    s.Decimals = 2;
    s.Unit = Kilo;
    // Each value is either unreadable for its type or outside the range, so all four keep their
    // earlier values.
    WriteFile(Path, "[Shell%20Column]\nDecimals=many\nUnit=7\nEnabled=perhaps\nAllocatedSpace=\n");
    s.Refresh(Path);
    EXPECT_EQ(s.Decimals, 2);
    EXPECT_EQ(s.Unit, Kilo);
    EXPECT_TRUE(s.Enabled);
    EXPECT_FALSE(s.AllocatedSpace);
    // Negative numbers are refused like unreadable ones.
    WriteFile(Path, "[Shell%20Column]\nDecimals=-1\nUnit=-2\n");
    s.Refresh(Path);
    EXPECT_EQ(s.Decimals, 2);
    EXPECT_EQ(s.Unit, Kilo);
    // A value that disappears keeps what was read before.
    WriteFile(Path, "[Shell%20Column]\nDecimals=0\n");
    s.Refresh(Path);
    WriteFile(Path, "[Shell%20Column]\n");
    s.Refresh(Path);
    // Decimals is absent from the last file, yet it stays at the 0 read before instead of
    // returning to the default.
    EXPECT_EQ(s.Decimals, 0);
}

TEST_F(ShellColumnSettingsFile, SourceReadsAgainWhenTheFileChanges)
{
    WriteFile(Path, "[Shell%20Column]\nDecimals=2\n");
    TSettingsSource source(Path);
    EXPECT_EQ(source.Current().Decimals, 2);
    // Written the way the program saves: a new file put in place.
    WriteFile(Path + ".new", "[Shell%20Column]\nDecimals=4\nEnabled=false\n");
    // rename puts a different file in place in one step, so the source must notice the new file
    // and not only writes to the old one.
    ASSERT_EQ(::rename((Path + ".new").c_str(), Path.c_str()), 0);
    const TShellColumnSettings s = source.Current();
    EXPECT_EQ(s.Decimals, 4);
    EXPECT_FALSE(s.Enabled);
}

TEST(ShellColumnSettings, FileOfTheProgram)
{
    // The test main points XDG_CONFIG_HOME at a folder of its own.
    EXPECT_EQ(SettingsFilePath(), std::string(::getenv("XDG_CONFIG_HOME")) + "/Brask Software/Kelvane Professional.conf");
}

} // namespace
