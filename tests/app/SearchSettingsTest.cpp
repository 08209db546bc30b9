/*
 * Tests how file-search criteria and settings move between the places they are kept: an XML
 * options file, the "FileSearch" settings group, the search window's values and the search command
 * line. `SaveSearchOptionsToFile` and `LoadSearchOptionsFromFile` report failure as a non-empty
 * message text. `TGlobalOptions` loads its stored values on construction and writes them back in
 * `Save`. `TSearchFormValues` loads from and saves to a `TGlobalOptions`, and `SearchOptions`
 * turns it into the criteria object a search runs with. Each fixture test starts and ends with the
 * default `QSettings` cleared, so stored values carry nothing from one test to the next.
 */
#include "app/CommandLine.h"
#include "app/GlobalOptions.h"
#include "app/SearchFormValues.h"
#include "app/SearchOptionsFile.h"
#include "search/FileSearchOptions.h"
#include "search/GlobalSearchOptions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// Returns an empty array when the file cannot be opened, so a file that was never written fails
// the comparison instead of aborting the test.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `ASSERT_TRUE` inside a void helper returns only from the helper; the calling test carries on
// after a failed open, with the failure already recorded.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// 4 March 2026, noon: a year before is day 45720 since 30 December 1899.
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));

// Clears the stored settings on both sides of each test so that one test's writes cannot satisfy
// another test's expectations.
class SearchSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
    // A fresh temporary folder per test holds the option files and is removed with the fixture.
    QTemporaryDir Dir;
};

// The saved file is compared byte for byte, so the element order, the indentation and the header
// line are all part of what is checked.
TEST_F(SearchSettingsTest, OptionsFileIsWrittenInPropertyOrder)
{
    // `Noon` is passed in as the current time, and the default `OldestDate` is derived from it;
    // the .5 in the expected 45720.5 is the noon part of that time.
    TFileSearchOptions o(Noon);
    // The patterns are written back upper-cased: "*.tmp" is stored as "*.TMP".
    o.TempPatternList.SetPatternArray({"TEMP", "*.tmp"});
    o.ExcludePatternList.SetPatternArray({"*/TEMPL*", "desktop.ini"});
    o.DuplicatesMinSize = 10240;
    // The "&" in the second path must come out escaped as "&amp;" in the XML.
    o.ScanPaths = {"/home", "/srv/a & b"};
    const QString file = Dir.filePath("criteria.xml");
    // An empty `QString` is the success result; any text would be the error message.
    ASSERT_EQ(SaveSearchOptionsToFile(o, file), QString());
    EXPECT_EQ(ReadAll(file), QByteArray("<?xml version=\"1.0\"?>\n"
                                        "<GlobalOptions Type=\"TFileSearchOptions\">\n"
                                        "  <BiggestActive>True</BiggestActive>\n"
                                        "  <BiggestMinSize>5242880</BiggestMinSize>\n"
                                        "  <BiggestUseCompressedSize>False</BiggestUseCompressedSize>\n"
                                        "  <OldestActive>True</OldestActive>\n"
                                        "  <OldestFoldersOnly>False</OldestFoldersOnly>\n"
                                        "  <OldestDateToCheck>0</OldestDateToCheck>\n"
                                        "  <OldestDate>45720.5</OldestDate>\n"
                                        "  <TempActive>True</TempActive>\n"
                                        "  <TempPatterns Type=\"TStringList\">\n"
                                        "    <String0>TEMP</String0>\n"
                                        "    <String1>*.TMP</String1>\n"
                                        "  </TempPatterns>\n"
                                        "  <TempByAttribute>True</TempByAttribute>\n"
                                        "  <TempInvalidAccounts>False</TempInvalidAccounts>\n"
                                        "  <TempObsoleteLinks>True</TempObsoleteLinks>\n"
                                        "  <TempRecentDocuments>True</TempRecentDocuments>\n"
                                        "  <InternetActive>True</InternetActive>\n"
                                        "  <InternetIncludeCookies>False</InternetIncludeCookies>\n"
                                        "  <DuplicatesActive>False</DuplicatesActive>\n"
                                        "  <DuplicatesMinSize>10240</DuplicatesMinSize>\n"
                                        "  <DuplicatesUseExcludeFilter>False</DuplicatesUseExcludeFilter>\n"
                                        "  <DuplicatesCompareType>0</DuplicatesCompareType>\n"
                                        "  <ExcludePatterns Type=\"TStringList\">\n"
                                        "    <String0>*/TEMPL*</String0>\n"
                                        "    <String1>*DESKTOP.INI*</String1>\n"
                                        "  </ExcludePatterns>\n"
                                        "  <ExcludeChangedPastHours>24</ExcludeChangedPastHours>\n"
                                        "  <ScanPaths Type=\"TStringList\">\n"
                                        "    <String0>/home</String0>\n"
                                        "    <String1>/srv/a &amp; b</String1>\n"
                                        "  </ScanPaths>\n"
                                        "</GlobalOptions>\n"));

    // Built with a different current time, so its default `OldestDate` differs and only a loaded
    // value can make it match the saved one.
    TFileSearchOptions back(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    ASSERT_EQ(LoadSearchOptionsFromFile(back, file), QString());
    // Properties are looked up by name through Qt's meta-object system, so these names must stay
    // equal to the declared property names; each value read back is compared with the one saved.
    for (const QMetaProperty& p : {back.metaObject()->property(back.metaObject()->indexOfProperty("OldestDate")),
                                   back.metaObject()->property(back.metaObject()->indexOfProperty("ScanPaths")),
                                   back.metaObject()->property(back.metaObject()->indexOfProperty("ExcludePatterns")),
                                   back.metaObject()->property(back.metaObject()->indexOfProperty("DuplicatesMinSize"))})
        EXPECT_EQ(p.read(&back), p.read(&o)) << p.name();
}

// A file changes only what it holds; a missing file or a refused value
// changes nothing.
TEST_F(SearchSettingsTest, LoadingAnOptionsFile)
{
    // A file holding only `DuplicatesActive` switches that on and leaves `BiggestActive` and
    // `BiggestMinSize` at their defaults (5242880 bytes, which is 5 MB).
    TFileSearchOptions o(Noon);
    const QString only = Dir.filePath("only.xml");
    WriteAll(only, "<GlobalOptions><DuplicatesActive>True</DuplicatesActive></GlobalOptions>");
    ASSERT_EQ(LoadSearchOptionsFromFile(o, only), QString());
    EXPECT_TRUE(o.DuplicatesActive);
    EXPECT_TRUE(o.BiggestActive);
    EXPECT_EQ(o.BiggestMinSize, 5242880);

    const QString missing = Dir.filePath("missing.xml");
    // Both a missing path and a folder path give the same "File not found" message, with the path
    // quoted.
    EXPECT_EQ(LoadSearchOptionsFromFile(o, missing), "Could not load search options from file \"" + missing + "\".\nFile not found");
    EXPECT_EQ(LoadSearchOptionsFromFile(o, Dir.path()), "Could not load search options from file \"" + Dir.path() + "\".\nFile not found");

    const QString refused = Dir.filePath("refused.xml");
    // `DuplicatesCompareType` 7 is refused, and `BiggestActive` False from the same file is
    // expected not to be applied, so a refused file is taken as a whole or not at all.
    WriteAll(refused, "<GlobalOptions><BiggestActive>False</BiggestActive><DuplicatesCompareType>7</DuplicatesCompareType></GlobalOptions>");
    const QString error = LoadSearchOptionsFromFile(o, refused);
    EXPECT_TRUE(error.contains("DuplicatesCompareType")) << error.toStdString();
    EXPECT_TRUE(o.BiggestActive) << "nothing of a refused file is taken";

    const QString broken = Dir.filePath("broken.xml");
    WriteAll(broken, "<GlobalOptions><BiggestActive>");
    // Cut-off XML must produce some error message; its wording is not checked.
    EXPECT_FALSE(LoadSearchOptionsFromFile(o, broken).isEmpty());
}

// The search's settings live in "FileSearch": the search process writes them
// and nothing else; the main program leaves them alone.
TEST_F(SearchSettingsTest, SearchSettingsGroupRoundTrip)
{
    {
        // The first scope plays the search process: defaults are checked, values changed, and
        // `SetSearchProcess(true)` makes `Save` write only the "FileSearch" group.
        TGlobalOptions options;
        TGlobalSearchOptions& s = options.SearchOptions();
        EXPECT_EQ(s.SizeUnit, viewtypes::Kilo);
        EXPECT_EQ(s.MovePath, QDir::homePath() + "/ObsoleteFiles");
        EXPECT_EQ(s.ZipPath, QDir::homePath() + "/ObsoleteFiles.zip");
        s.SizeUnit = viewtypes::Giga;
        s.Decimals = 3;
        s.SearchDrives = {"/home", "/srv"};
        s.SaveCheckedFilesOnly = true;
        // `AutoCheckResults` is kept for the run only; the checks below expect no key for it in
        // the stored settings.
        s.AutoCheckResults = true; // for this run only
        options.RefreshInterval = 999;
        options.SetSearchProcess(true);
        options.Save();
    }
    QSettings settings;
    // `Giga` is stored as its number, "3"; booleans are stored as "1" and lists as numbered
    // subkeys, so the second drive is "SearchDrives/1".
    EXPECT_EQ(settings.value("FileSearch/SizeUnit").toString(), "3");
    EXPECT_EQ(settings.value("FileSearch/Decimals").toString(), "3");
    // The key is spelled as shown; checks and code must use this exact spelling to find the stored
    // value.
    EXPECT_EQ(settings.value("FileSearch/SaveChekdedFilesOnly").toString(), "1");
    EXPECT_EQ(settings.value("FileSearch/SearchDrives/1").toString(), "/srv");
    EXPECT_FALSE(settings.contains("FileSearch/AutoCheckResults"));
    EXPECT_FALSE(settings.contains("RefreshInterval")) << "the search process writes only its own settings";
    {
        // A new `TGlobalOptions` reloads what the search process saved, which shows the values
        // survive a fresh load; `AutoCheckResults` comes back false.
        TGlobalOptions options;
        const TGlobalSearchOptions& s = options.SearchOptions();
        EXPECT_EQ(s.SizeUnit, viewtypes::Giga);
        EXPECT_EQ(s.SearchDrives, (QStringList{"/home", "/srv"}));
        EXPECT_TRUE(s.SaveCheckedFilesOnly);
        EXPECT_FALSE(s.AutoCheckResults);
        options.Save(); // the main program
    }
    // After the main program's `Save`, Decimals is still "3" and `RefreshInterval` is now present,
    // showing the main program writes its own keys.
    EXPECT_EQ(QSettings().value("FileSearch/Decimals").toString(), "3");
    EXPECT_TRUE(QSettings().contains("RefreshInterval"));
}

// The search window's values: the defaults give 12 checked temporary patterns, and changes
// round-trip through the settings.
TEST_F(SearchSettingsTest, WindowValuesRoundTripWithDefaultPatterns)
{
    TGlobalOptions options;
    {
        TSearchFormValues values;
        EXPECT_TRUE(values.Load(options).isEmpty());
        ASSERT_EQ(values.TempPatterns.Count(), 12);
        EXPECT_EQ(values.TempPatterns.Row(0)->Pattern, "TEMP");
        EXPECT_EQ(values.TempPatterns.Row(11)->Pattern, "$NTUninstall*$");
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(values.TempPatterns.Row(i)->Checked);
        values.HoursSpin = 0;
        values.Duplicates = true;
        values.TempPatterns.Row(1)->Checked = false;
        values.TempPatterns.Add("*.BAK", true);
        // Saving writes the window fields to "FileSearch" and the pattern rows to a separate
        // "TempPatternsList" group with a Count key: 12 defaults plus "*.BAK" gives 13.
        values.Save(options);
    }
    QSettings settings;
    EXPECT_EQ(settings.value("FileSearch/HoursSpin").toString(), "0");
    EXPECT_EQ(settings.value("FileSearch/Duplicates").toString(), "1");
    EXPECT_EQ(settings.value("TempPatternsList/Count").toString(), "13");
    TSearchFormValues back;
    back.Load(options);
    EXPECT_EQ(back.HoursSpin, 0);
    EXPECT_TRUE(back.Duplicates);
    ASSERT_EQ(back.TempPatterns.Count(), 13);
    EXPECT_FALSE(back.TempPatterns.Row(1)->Checked);
    EXPECT_EQ(back.TempPatterns.Row(12)->Pattern, "*.BAK");

    // A stored size beyond the spin box's range is refused on load: exactly one error naming
    // `MinSize` is reported, and the field keeps its default of 5.
    settings.setValue("FileSearch/MinSize", "100000"); // above the spin's range
    TSearchFormValues refused;
    const QStringList errors = refused.Load(options);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("MinSize")) << errors[0].toStdString();
    EXPECT_EQ(refused.MinSize, 5);
}

// The criteria a windowless search takes from the stored values.
TEST_F(SearchSettingsTest, CriteriaFromTheStoredValues)
{
    // In the morning: a year before rounds to day 45720.
    TGlobalSearchOptions global(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    // Filled with the default temporary patterns, all checked except "*.OLD", so that pattern must
    // be missing from the criteria below.
    TSearchFormValues values;
    for (const QString& pattern : DefaultTempPatterns())
        values.TempPatterns.Add(pattern, pattern != "*.OLD");
    const struct {
        int MinSize;
        int Unit;
        qint64 Bytes;
    } sizes[] = {{5, 1, 5242880}, {4096, 1, 4294967296LL}, {500, 0, 512000}, {0, 1, 0}};
    for (const auto& c : sizes) {
        values.MinSize = c.MinSize;
        values.MinSizeKbMb = c.Unit;
        EXPECT_EQ(values.SearchOptions(global)->BiggestMinSize, c.Bytes) << c.MinSize;
    }
    values.DuplicatesMinSize = 10;
    values.HoursSpin = 48;
    values.OldestType = 1;
    global.UseCompressedFileSize = true;
    auto o = values.SearchOptions(global);
    // `DuplicatesMinSize` is given in kilobytes: 10 becomes 10 × 1024 = 10240 bytes.
    EXPECT_EQ(o->DuplicatesMinSize, 10240);
    EXPECT_EQ(o->ExcludeChangedPastHours, 48);
    EXPECT_EQ(o->OldestDateToCheck, TFileSearchOptions::dtLastChange);
    // The date picker's value is a whole day, 45720.0, with no fraction from the 9:00 start time.
    EXPECT_EQ(o->OldestDate, 45720.0) << "the date picker's day";
    EXPECT_TRUE(o->BiggestUseCompressedSize);
    // The 11 checked defaults are expected upper-cased and in their original order, without
    // "*.OLD".
    EXPECT_EQ(o->TempPatternList.Patterns(), (QStringList{"TEMP", "*.TMP", "*~.*", "*.~*", "*.??~", "FILE*.CHK", "CHKDSK.CHK",
                                                          "*.$$$", "*.---", "~*", "$NTUNINSTALL*$"}));
    EXPECT_TRUE(o->TempPatternList.Matches(QString("temp")));
    EXPECT_FALSE(o->TempPatternList.Matches(QString("attempt"))) << "temporary patterns get no automatic wildcards";
    // With no exclude patterns of its own in the global options, the criteria carry the default
    // list, each pattern wrapped in wildcards where it lacks them.
    EXPECT_EQ(o->ExcludePatternList.Patterns(), (QStringList{"*/TEMPL*", "*DEFAULT.PIF", "*DESKTOP.INI*", "*INDEX.DAT*", "*FAT.DB*",
                                                             "*/SYSTEM*", "*.DLL", "*.EXE", "*/RECYCL*"}));
    // A user's exclude entry replaces the defaults and is upper-cased and wrapped: "my docs"
    // becomes "*MY DOCS*".
    global.ExcludePatterns = {"my docs"};
    EXPECT_EQ(values.SearchOptions(global)->ExcludePatternList.Patterns(), QStringList{"*MY DOCS*"});
    EXPECT_EQ(values.SearchOptions(global)->EnabledSearchTypeCount(), 4);

    values.Temporary = false;
    // `UseOnlyTempPatterns` switches the temporary search back on; afterwards the criteria hold
    // TEMP and "*.BAK", and "te" itself does not appear.
    values.UseOnlyTempPatterns({"*.bak", "te"});
    EXPECT_TRUE(values.Temporary);
    EXPECT_EQ(values.SearchOptions(global)->TempPatternList.Patterns(), (QStringList{"TEMP", "*.BAK"}));
}

TEST(SearchCommandLine, Grammar)
{
    // Decides which words count as existing paths; "/no/such" and "crit.XML" are deliberately not
    // in the list.
    const auto exists = [](const QString& p) { return QStringList{"/data", "/srv/x", "rel"}.contains(p); };
    using C = TSearchCommandLine;
    const struct {
        const char* Line;
        C::EMode Mode;
        QStringList Paths;
        const char* Results;
        const char* Target;
        bool Zip;
        QStringList Filter;
        QStringList Files;
    } cases[] = {
        {"/SEARCH:Start /data /SAVE out.txt", C::Start, {"/data"}, "out.txt", "", false, {}, {}},
        {"-search:internet --nogui", C::Internet, {}, "", "", false, {}, {}},
        {"/search /MOVETO /backup rel", C::Wait, {"rel"}, "", "/backup", false, {}, {}},
        {"/SEARCH:Start /MOVETOZIP old.zip /srv/x", C::Start, {"/srv/x"}, "", "old.zip", true, {}, {}},
        {"/SEARCH:Start /FILTER *.tmp *.bak /data", C::Start, {"/data"}, "", "", false, {"*.tmp", "*.bak"}, {}},
        {"/SEARCH:Start crit.XML /data /no/such", C::Start, {"/data", "/no/such"}, "", "", false, {}, {"crit.XML"}},
        {"/SEARCH:Internet /SEARCH:Start", C::Internet, {}, "", "", false, {}, {}},
    };
    for (const auto& c : cases) {
        // The line is split on single spaces, so each case must separate its words with exactly
        // one space.
        const C run = InterpretSearchCommandLine(QString(c.Line).split(' '), exists);
        // Each case lists every field, so an unexpected path, value or options file shows up as a
        // mismatch. The cases cover these rules: switches are case-insensitive and accept "-",
        // "--" or "/"; "/search" without a value gives `Wait`; only the first `/SEARCH` counts; a
        // word after `/MOVETO` is its value even if it does not exist; "crit.XML" becomes an
        // options file; "/no/such" is still kept as a path.
        EXPECT_TRUE(run.Errors.isEmpty()) << c.Line << ": " << run.Errors.join("; ").toStdString();
        EXPECT_EQ(run.Mode, c.Mode) << c.Line;
        EXPECT_EQ(run.Paths, c.Paths) << c.Line;
        EXPECT_EQ(run.ResultsFile, c.Results) << c.Line;
        EXPECT_EQ(run.MoveTarget, c.Target) << c.Line;
        EXPECT_EQ(run.MoveToZip, c.Zip) << c.Line;
        EXPECT_EQ(run.FilterPatterns, c.Filter) << c.Line;
        EXPECT_EQ(run.OptionsFiles, c.Files) << c.Line;
    }
    // `--nogui` sets `NoWindow` even when it comes before `/SEARCH`, and `/RESTRICTED` sets
    // `Restricted`.
    EXPECT_TRUE(InterpretSearchCommandLine({"--nogui", "/SEARCH:START"}, exists).NoWindow);
    EXPECT_TRUE(InterpretSearchCommandLine({"/SEARCH:START", "/RESTRICTED"}, exists).Restricted);

    const struct {
        const char* Line;
        const char* Error;
    } errors[] = {
        {"/SEARCH:Start /data /SAVE", "Missing value for /SAVE"},
        {"/SEARCH:Start /SAVE /NOGUI", "Missing value for /SAVE"},
        {"/SEARCH:Start /MOVETO", "Missing value for /MOVETO"},
        {"/SEARCH:Start /FILTER /data", "Missing value for /FILTER"},
        {"/SEARCH:Start /XML", "/XML is no switch of the file search"},
        {"/SEARCH:Start /data /EXPAND", "/EXPAND is no switch of the file search"},
        {"/SEARCH:Start --frob", "Unknown switch --frob"},
        {"/SEARCH:Start /nosuch", "Unknown switch /nosuch"},
    };
    // Each faulty line must produce exactly one error. A value-taking switch at the end, or
    // followed by another switch, lacks its value. `/XML` and `/EXPAND` are reported as not
    // belonging to the file search, and other switches are reported as unknown.
    for (const auto& c : errors)
        EXPECT_EQ(InterpretSearchCommandLine(QString(c.Line).split(' '), exists).Errors, QStringList{c.Error}) << c.Line;
}

} // namespace
