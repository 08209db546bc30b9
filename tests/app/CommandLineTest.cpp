/*
 * Tests the command-line interpreter by passing it argument lists together with a fixed context: a
 * clock, a set of paths that exist and the known option names. It then compares the ordered steps
 * it returns (scans, option overrides, report opens, exports and compares) along with the run-wide
 * flags, expand settings, errors and quit decisions. One parameterised test walks a table of lines
 * and their expected steps. The other tests each check one behaviour, such as date stamps, bad
 * values or search switches. The helpers build expected steps with only the fields that matter, so
 * any stray value fails the equality checks.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace kelvane;
using P = TPostProcessInformation;

namespace {

// Makes every test independent of the machine. The clock always returns one moment, so stamped
// file names can be predicted. Only the five listed strings count as existing paths. Option
// lookups ignore case.
TCommandLineContext FixedContext()
{
    TCommandLineContext c;
    c.Now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
    // The "/" rule relies on this list. "/tmp" is listed and becomes a scan, while "/nosuch" is
    // not listed and becomes an option override. "/no/such/folder" is not listed either, yet it is
    // still scanned because it is a deep path.
    c.PathExists = [](const QString& p) {
        return QStringList{"/data", "/tmp", "/p1", "/p2", "rel"}.contains(p);
    };
    // The name is lowercased before the lookup, so "/MaximumThreads" and "maximumthreads" match
    // the same entry. A sub-object option is written with a backslash, as in
    // "media2\includeheader".
    c.IsOption = [](const QString& n) {
        return QStringList{"maximumthreads", "groupusers", "groupextensions", "media2\\includeheader"}.contains(n.toLower());
    };
    c.IsBooleanOption = [](const QString& n) {
        return QStringList{"groupusers", "groupextensions", "media2\\includeheader"}.contains(n.toLower());
    };
    return c;
}

// Splits on single spaces and drops empty parts. A table line therefore cannot hold an empty
// argument or one that contains a space; tests that need those build the list themselves.
TCommandLineRun Interpret(const QString& line)
{
    return InterpretCommandLine(line.split(QLatin1Char(' '), Qt::SkipEmptyParts), FixedContext());
}

// Builds an expected scan step. Flags take P:: bits combined with "|", and the optional fill
// lambda sets the output file names that go with them.
TCommandStep Scan(const QString& path, uint16_t flags = 0, void (*fill)(P&) = nullptr)
{
    TCommandStep s;
    s.Kind = TCommandStep::ScanPath;
    s.Path = path;
    s.PostProcessing.Flags = flags;
    if (fill)
        fill(s.PostProcessing);
    return s;
}

TCommandStep Option(const QString& name, const QString& value)
{
    TCommandStep s;
    s.Kind = TCommandStep::SetOption;
    s.Name = name;
    s.Value = value;
    return s;
}

// Builds an expected export for a loaded report. The fill lambda is called without a null check,
// so every caller must pass one.
TCommandStep Export(uint16_t flag, void (*fill)(P&))
{
    TCommandStep s;
    s.Kind = TCommandStep::ExportNow;
    s.PostProcessing.Flags = flag;
    fill(s.PostProcessing);
    return s;
}

TCommandStep WithPath(TCommandStep::EKind kind, const QString& path)
{
    TCommandStep s;
    s.Kind = kind;
    s.Path = path;
    return s;
}

struct TStepsCase {
    const char* Line;
    QList<TCommandStep> Steps;
};

// Lets gtest name a failing table row by its command line.
void PrintTo(const TStepsCase& c, std::ostream* os)
{
    *os << c.Line;
}

class CommandLineSteps : public ::testing::TestWithParam<TStepsCase> {};

TEST_P(CommandLineSteps, ProducesTheSteps)
{
    const auto& c = GetParam();
    const TCommandLineRun run = Interpret(QString::fromUtf8(c.Line));
    // This is an ASSERT rather than an EXPECT, so the loop below never indexes past the end of
    // either list when the counts differ.
    ASSERT_EQ(run.Steps.size(), c.Steps.size()) << c.Line;
    for (qsizetype i = 0; i < c.Steps.size(); ++i) {
        const TCommandStep& got = run.Steps[i];
        const TCommandStep& want = c.Steps[i];
        EXPECT_EQ(got.Kind, want.Kind) << c.Line << " step " << i;
        EXPECT_EQ(got.Path, want.Path) << c.Line << " step " << i;
        EXPECT_EQ(got.Name, want.Name) << c.Line << " step " << i;
        EXPECT_EQ(got.Value, want.Value) << c.Line << " step " << i;
        // Post-processing settings are compared as a whole with ==. Only the flags are printed on
        // failure, to show which outputs were switched on.
        EXPECT_TRUE(got.PostProcessing == want.PostProcessing) << c.Line << " step " << i << " flags "
                                                                << got.PostProcessing.Flags;
    }
}

// Each row pairs one command line with every step it must produce, in order. Switches that set
// outputs carry forward to later paths and accumulate: "/XML a.xml /p1 /SAVE b.txt /p2" gives /p1
// XML only and /p2 both XML and text.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSteps,
    ::testing::Values(
        // Output switches apply to the paths after them only.
        TStepsCase{"/SAVE out.txt /data", {Scan("/data", P::ppText, [](P& p) { p.TextFile = "out.txt"; })}},
        TStepsCase{"/data /SAVE out.txt", {Scan("/data")}},
        TStepsCase{"/XML a.xml /p1 /SAVE b.txt /p2",
                   {Scan("/p1", P::ppXml, [](P& p) { p.XmlFile = "a.xml"; }),
                    Scan("/p2", P::ppXml | P::ppText, [](P& p) {
                        p.XmlFile = "a.xml";
                        p.TextFile = "b.txt";
                    })}},
        // Date stamps: style A for XML, B for HTML, at the end without extension.
        TStepsCase{"/DATE /XML r.xml /HTML out/r.htm /EXCEL r /data",
                   {Scan("/data", P::ppXml | P::ppHtml | P::ppExcel, [](P& p) {
                       // /DATE stamps only the outputs named after it. XML, Excel and NCDU use
                       // style A ("_yy-MM-dd_hhmm"), while HTML and /SAVE use style B
                       // ("_yyMMdd-hhmm"). The stamp goes before the extension, or at the end of a
                       // name that has none, such as "r" or "report".
                       p.XmlFile = "r_26-03-04_0506.xml";
                       p.HtmlFile = "out/r_260304-0506.htm";
                       p.ExcelFile = "r_26-03-04_0506";
                   })}},
        TStepsCase{"/XML r.xml /DATE /data", {Scan("/data", P::ppXml, [](P& p) { p.XmlFile = "r.xml"; })}},
        TStepsCase{"/DATE /NCDU out/host.ncdu /data",
                   {Scan("/data", P::ppNcdu, [](P& p) { p.NcduFile = "out/host_26-03-04_0506.ncdu"; })}},
        TStepsCase{"/DATE /SAVE /tmp/a.b/report /data",
                   {Scan("/data", P::ppText, [](P& p) { p.TextFile = "/tmp/a.b/report_260304-0506"; })}},
        // Option overrides: values, booleans, sub-objects, unknown names.
        TStepsCase{"/MaximumThreads 4 /data", {Option("MaximumThreads", "4"), Scan("/data")}},
        TStepsCase{"/GroupUsers /data", {Option("GroupUsers", "true"), Scan("/data")}},
        TStepsCase{"/GroupUsers no /data", {Option("GroupUsers", "no"), Scan("/data")}},
        TStepsCase{"/Media2\\IncludeHeader false", {Option("Media2\\IncludeHeader", "false")}},
        TStepsCase{"/NoSuchOption", {Option("NoSuchOption", "true")}},
        TStepsCase{"/MaximumThreads", {Option("MaximumThreads", "true")}},
        TStepsCase{"/MaximumThreads /XML r.xml /data",
                   {Option("MaximumThreads", "true"), Scan("/data", P::ppXml, [](P& p) { p.XmlFile = "r.xml"; })}},
        // The "/" rule: existing paths, deep paths, single names.
        TStepsCase{"/tmp", {Scan("/tmp")}},
        TStepsCase{"/no/such/folder", {Scan("/no/such/folder")}},
        TStepsCase{"/nosuch", {Option("nosuch", "true")}},
        TStepsCase{"rel", {Scan("rel")}},
        // Switches with "-" or "--", any case; /NONE is skipped.
        TStepsCase{"--xml r.xml -NONE /data", {Scan("/data", P::ppXml, [](P& p) { p.XmlFile = "r.xml"; })}},
        // Expand: an unreadable number consumes only the switch.
        // Loaded reports: outputs act at once; compare is immediate.
        TStepsCase{"/OPEN r.xml /EXCEL out.xls",
                   {WithPath(TCommandStep::OpenReport, "r.xml"), Export(P::ppExcel, [](P& p) { p.ExcelFile = "out.xls"; })}},
        TStepsCase{"/OPEN r.xml /XML out.xml",
                   {WithPath(TCommandStep::OpenReport, "r.xml"), Export(P::ppXml, [](P& p) { p.XmlFile = "out.xml"; })}},
        TStepsCase{"/OPEN host.ncdu.zst /NCDU copy.ncdu",
                   {WithPath(TCommandStep::OpenReport, "host.ncdu.zst"), Export(P::ppNcdu, [](P& p) { p.NcduFile = "copy.ncdu"; })}},
        TStepsCase{"/OPEN r.xml /COMPARE old.xml",
                   {WithPath(TCommandStep::OpenReport, "r.xml"), WithPath(TCommandStep::CompareNow, "old.xml")}},
        TStepsCase{"/COMPARE old.xml /data", {Scan("/data", P::ppCompare, [](P& p) { p.CompareFile = "old.xml"; })}},
        TStepsCase{"/data /COMPARE old.xml", {Scan("/data")}},
        // Lists turn their grouping on for the run.
        TStepsCase{"/EXTENSIONSLIST e.txt /data",
                   {Option("GroupExtensions", "true"),
                    Scan("/data", P::ppExtensionsList, [](P& p) { p.ExtensionsFile = "e.txt"; })}},
        // A search switch stops reading; /SETADMINFLAG ends at once.
        TStepsCase{"/data /SEARCH /p1", {Scan("/data")}},
        TStepsCase{"/SETADMINFLAG x.lnk /data", {}}));

// With no /EXPAND the level is 1 and the threshold 0. A plain number sets the level, and 0 is
// accepted. A size such as "500MB", in any case, sets the threshold to 500 and the level to 99.
TEST(CommandLine, ExpandLevels)
{
    struct {
        const char* Line;
        int Level;
        int Threshold;
    } cases[] = {{"/data", 1, 0}, {"/EXPAND 3 /data", 3, 0}, {"/EXPAND 500MB /data", 99, 500}, {"/EXPAND 20mb", 99, 20}, {"/EXPAND 0 /data", 0, 0}};
    for (const auto& c : cases) {
        const auto run = Interpret(QString::fromUtf8(c.Line));
        EXPECT_EQ(run.ExpandLevel, c.Level) << c.Line;
        EXPECT_EQ(run.ExpandThreshold, c.Threshold) << c.Line;
    }
}

TEST(CommandLine, FlagsOfTheRun)
{
    // A run with /SAVE is unattended even when the switch comes after the only path, although that
    // path then gets no output.
    EXPECT_TRUE(Interpret("/SAVE x.txt /data").Unattended);
    EXPECT_TRUE(Interpret("/data /SAVE x.txt").Unattended);
    // /FILELIST does not make the run unattended, but it does turn error display off.
    EXPECT_FALSE(Interpret("/FILELIST /data").Unattended);
    EXPECT_TRUE(Interpret("/FILELIST /data").ShowErrorsOff);
    EXPECT_TRUE(Interpret("-nogui").NoWindow);
    EXPECT_TRUE(Interpret("/restricted").Restricted);
    EXPECT_TRUE(Interpret("/CONTEXT").ContextFlag);
    // Giving a real path clears the context flag. A wildcard path does not count as given, so the
    // flag stays and NoPathsGiven is set.
    EXPECT_FALSE(Interpret("/CONTEXT /data").ContextFlag);
    EXPECT_TRUE(Interpret("/CONTEXT /data/*").ContextFlag) << "a wildcard path leaves the flag";
    EXPECT_TRUE(Interpret("/data/*").NoPathsGiven);
    EXPECT_FALSE(Interpret("/data").NoPathsGiven);
    EXPECT_EQ(Interpret("/LISTSEPARATOR ;").ListSeparator, QChar(';'));
    EXPECT_EQ(Interpret("/TITLE Weekly /data").Steps.front().Title, QStringLiteral("Weekly"));
    EXPECT_TRUE(Interpret("/SEARCH").SearchWindow);
    EXPECT_TRUE(Interpret("/SETADMINFLAG x.lnk").SetAdminFlag);
    // The parent folder of an output file is collected for creation. A bare file name adds no
    // folder.
    EXPECT_EQ(Interpret("/XML out/sub/r.xml /data").FoldersToCreate, QStringList{"out/sub"});
    EXPECT_TRUE(Interpret("/XML r.xml").FoldersToCreate.isEmpty());
}

// Each bad value gives exactly one error and still uses up the argument after the switch. The run
// therefore continues, and "/data" becomes its single step. For file switches, an empty or blank
// value counts as missing, and an empty argument is reported as an empty path.
TEST(CommandLine, BadValuesAreErrorsAndConsumeTheirValue)
{
    const struct {
        QStringList Arguments;
        QString Error;
    } cases[] = {
        {{"/EXPAND", "abc", "/data"}, "Invalid value \"abc\" for /EXPAND"},
        {{"/EXPAND", "-1", "/data"}, "Invalid value \"-1\" for /EXPAND"},
        {{"/EXPAND", "xMB", "/data"}, "Invalid value \"xMB\" for /EXPAND"},
        {{"/XML", "", "/data"}, "Missing value for /XML"},
        {{"/OPEN", " ", "/data"}, "Missing value for /OPEN"},
        {{"--frobnicate", "/data"}, "Unknown switch --frobnicate"},
        {{"", "/data"}, "An empty path was given"},
    };
    for (const auto& c : cases) {
        const auto run = InterpretCommandLine(c.Arguments, FixedContext());
        EXPECT_EQ(run.Errors, QStringList{c.Error}) << c.Arguments.join(' ').toStdString();
        // This is an ASSERT because front() on an empty list would be undefined.
        ASSERT_EQ(run.Steps.size(), 1) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(run.Steps.front().Path, QStringLiteral("/data"));
    }
    // The list separator must be one character, and both a double quote and a letter are refused.
    // After a refusal the separator stays null, so the run keeps its default.
    for (const char* separator : {"ab", "\"", "x", ""}) {
        const auto run = InterpretCommandLine({"/LISTSEPARATOR", separator}, FixedContext());
        ASSERT_EQ(run.Errors.size(), 1) << separator;
        EXPECT_TRUE(run.ListSeparator.isNull());
    }
    EXPECT_TRUE(InterpretCommandLine({"/TITLE", "", "/data"}, FixedContext()).Errors.isEmpty()) << "a title may be empty";
}

TEST(CommandLine, MissingValuesAreErrors)
{
    // A switch that needs a value reports it missing when the switch is last or when the next
    // argument is another switch.
    for (const char* line : {"/SAVE", "/SAVE /XML r.xml", "/TITLE", "/data /EXPAND"}) {
        const auto run = Interpret(QString::fromUtf8(line));
        ASSERT_FALSE(run.Errors.isEmpty()) << line;
        EXPECT_TRUE(run.Errors.front().startsWith("Missing value for /")) << line;
    }
    // The switch that follows is not used up as the value, so "/XML r.xml" still applies to
    // "/data".
    const auto run = Interpret("/SAVE /XML r.xml /data");
    EXPECT_EQ(run.Errors, QStringList{"Missing value for /SAVE"});
    ASSERT_EQ(run.Steps.size(), 1) << "the run carries on with the rest";
    EXPECT_EQ(run.Steps.front().PostProcessing.XmlFile, QStringLiteral("r.xml"));
}

// QuitAfterArguments decides from the parsed run and two flags.
TEST(CommandLine, QuitDecision)
{
    // After the arguments: windowless runs end when nothing scans.
    EXPECT_TRUE(QuitAfterArguments(Interpret("/NOGUI"), false, false));
    EXPECT_FALSE(QuitAfterArguments(Interpret("/NOGUI /data"), true, true));
    EXPECT_FALSE(QuitAfterArguments(Interpret("/data"), true, true));
    // If the window is allowed, an Excel export from a loaded report keeps the program open.
    // /NOGUI, or an XML export instead, ends it.
    EXPECT_FALSE(QuitAfterArguments(Interpret("/OPEN r.xml /EXCEL o.xls"), false, true));
    EXPECT_TRUE(QuitAfterArguments(Interpret("/NOGUI /OPEN r.xml /EXCEL o.xls"), false, true));
    EXPECT_TRUE(QuitAfterArguments(Interpret("/OPEN r.xml /XML o.xml"), false, true));
    EXPECT_TRUE(QuitAfterArguments(Interpret("/NOGUI /CONTEXT"), false, false));
    EXPECT_TRUE(QuitAfterArguments(Interpret("/CONTEXT"), false, false)) << "no folder given, none chosen";
    EXPECT_FALSE(QuitAfterArguments(Interpret("/CONTEXT"), false, true)) << "the window shows the folder chosen";
    EXPECT_TRUE(QuitAfterArguments(Interpret("/SETADMINFLAG x"), false, false));

    // After a root's scan.
    EXPECT_TRUE(QuitAfterScan(Interpret("/SAVE o.txt /data"), P::ppText, false));
    EXPECT_FALSE(QuitAfterScan(Interpret("/SAVE o.txt /data /p1"), P::ppText, true)) << "another root still scans";
    // A comparison alone keeps the window open for its result. Adding an XML output makes the run
    // end once the scan is done.
    EXPECT_FALSE(QuitAfterScan(Interpret("/COMPARE old.xml /data"), P::ppCompare, false));
    EXPECT_TRUE(QuitAfterScan(Interpret("/COMPARE old.xml /XML n.xml /data"), P::ppCompare | P::ppXml, false));
    // Here /SAVE follows the path, so the root has no outputs (flags 0) and the window stays even
    // though the run counts as unattended.
    EXPECT_FALSE(QuitAfterScan(Interpret("/data /SAVE o.txt"), 0, false)) << "no output for this root: window stays";
    EXPECT_TRUE(QuitAfterScan(Interpret("/NOGUI /data"), 0, false));
}

// Style A inserts "_yy-MM-dd_hhmm" and style B "_yyMMdd-hhmm". The stamp goes before the last
// extension only, so "a.tar.gz" becomes "a.tar_…_2359.gz". A dot inside a folder name, as in
// "dir.v2/r", is not treated as an extension.
TEST(CommandLine, StampStyles)
{
    const QDateTime t(QDate(2026, 12, 31), QTime(23, 59));
    EXPECT_EQ(StampFileName("r.xml", EStampStyle::A, t), "r_26-12-31_2359.xml");
    EXPECT_EQ(StampFileName("r.xml", EStampStyle::B, t), "r_261231-2359.xml");
    EXPECT_EQ(StampFileName("dir.v2/r", EStampStyle::B, t), "dir.v2/r_261231-2359");
    EXPECT_EQ(StampFileName("a.tar.gz", EStampStyle::A, t), "a.tar_26-12-31_2359.gz");
}

TEST(CommandLine, SearchSwitchAnywhere)
{
    // Matches a search switch in any position, with any prefix and any case, including forms with
    // a ":" suffix. A path that merely ends in "search" is not a switch.
    EXPECT_TRUE(HasSearchSwitch({"/data", "-search:start"}));
    EXPECT_TRUE(HasSearchSwitch({"/SEARCH:INTERNET"}));
    EXPECT_FALSE(HasSearchSwitch({"/data/search"}));
}

} // namespace
