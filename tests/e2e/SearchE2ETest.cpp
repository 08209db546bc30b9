/*
 * Runs the program end to end through TProgramRunner with a settings file written per test and a
 * file tree built in a temporary folder, then reads back what it saved, moved or printed. Saved
 * text results are decoded (UTF-16LE for ".txt", UTF-8 for ".csv") and split into pages of rows,
 * and folders are shortened to "~" for comparison. Each test writes its settings before Run,
 * because the fixture starts with none. Exit code 0 means success, 1 a search or move that failed,
 * and 2 a rejected command line.
 */
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seconds in a 365-day year, 31,536,000, ignoring leap days; it is only used to age files well
// past any recent limit.
constexpr int64_t Year = 365 * 86400;

QByteArray ReadBytes(const QString& name)
{
    QFile file(name);
    // A missing file reads as "<missing>" rather than as empty bytes, so a failed comparison shows
    // that the file was never written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A results file as text: UTF-16 for ".txt", UTF-8 for ".csv", without its
// byte-order mark.
QString ResultsText(const QString& name)
{
    const QByteArray bytes = ReadBytes(name);
    // The first three bytes are the UTF-8 byte-order mark EF BB BF.
    if (name.endsWith(".csv"))
        return QString::fromUtf8(bytes.mid(3));
    // For text files the two skipped bytes are the UTF-16LE mark FF FE, and the rest is decoded as
    // UTF-16LE.
    QStringDecoder decode(QStringDecoder::Utf16LE);
    return decode(bytes.mid(2));
}

// The rows of each page of a saved text file, by page caption: every line
// after a page's column captions up to the next "Save Search Results".
std::map<QString, QStringList> Pages(const QString& text)
{
    std::map<QString, QStringList> pages;
    const QStringList lines = text.split("\r\n");
    QString page;
    for (int i = 0; i < lines.size(); ++i) {
        // The caption is three lines after the header and the column captions five, e.g. header at
        // 0, empty lines at 1 and 2, caption at 3, empty at 4, column captions at 5, rows from 6;
        // the bound keeps a truncated header from reading past the end.
        if (lines[i] == "Save Search Results" && i + 5 < lines.size()) {
            page = lines[i + 3];
            // Creating the entry here makes a page without rows still count, which the internet
            // test relies on.
            pages[page];
            // With the loop's ++i, scanning resumes at the first row, six lines after the header.
            i += 5; // the empty lines, the caption and the column captions
        } else if (!lines[i].isEmpty() && !page.isEmpty()) {
            pages[page].append(lines[i]);
        }
    }
    return pages;
}

// The first two cells (name and folder) of each row.
QStringList NamesAndFolders(const QStringList& rows, const QString& base)
{
    QStringList result;
    for (const QString& row : rows)
        result.append(row.section('\t', 0, 0) + " in " + row.section('\t', 1, 1).replace(base, "~"));
    return result;
}

class SearchE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the paths are set; the tree folder is made by Write on demand, and
        // HostileNamesInSavedResults relies on it not existing yet.
        Tree = Dir.filePath("tree");
        Out = Dir.filePath("out");
        QDir().mkpath(Out);
    }

    void TearDown() override
    {
        std::error_code ignored;
        // Errors are ignored, so a cleanup failure never fails a test.
        std::filesystem::remove_all(Dir.path().toStdString(), ignored);
    }

    // The search's settings: the given values in "FileSearch", every other
    // search type off, nothing left out for being recent.
    void Settings(const QStringList& values)
    {
        // The settings file's folder may not exist yet on the first call.
        QDir().mkpath(QFileInfo(Runner.SettingsFile()).path());
        QFile file(Runner.SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every search type starts off and HoursSpin=0 so new files are not skipped; the given
        // values are appended after these defaults in the same group.
        QStringList lines{"[FileSearch]", "HoursSpin=0", "Biggest=0", "Oldest=0", "Temporary=0", "Internet=0", "Duplicates=0"};
        lines.append(values);
        file.write(lines.join('\n').toUtf8() + '\n');
    }

    void Write(const QString& relative, const QByteArray& content, int64_t ageSeconds = 0)
    {
        const QString path = Tree + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Both the access and the modification time are set back by ageSeconds; with flags 0 a
        // symbolic link would be followed.
        if (ageSeconds > 0) {
            const int64_t when = QDateTime::currentSecsSinceEpoch() - ageSeconds;
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
    }

    void MakeEveryKind()
    {
        // 2 MiB, 2,097,152 bytes, for the biggest-files search with MinSize=1.
        Write("big.bin", QByteArray(2 * 1024 * 1024, 'b'));
        Write("old.txt", "old", 2 * Year);
        Write("sub/a.tmp", "temporary");
        // A browser cache layout inside the tree, for the internet search.
        Write(".cache/mozilla/firefox/p1.default/cache2/entries/E1", "cached");
        // Two files with equal content in different folders make one duplicate pair.
        Write("one/same.dat", "duplicate content");
        Write("two/same.dat", "duplicate content");
        Write("plain.txt", "plain");
    }

    TProgramRunner Runner;
    QTemporaryDir Dir;
    QString Tree;
    QString Out;
};

// Each search type alone finds its files, and only its page is written.
TEST_F(SearchE2E, EachSearchTypeAlone)
{
    MakeEveryKind();
    const struct {
        const char* Setting;
        const char* Page;
        QStringList Rows;
    } cases[] = {
        {"Biggest=1\nMinSize=1", "Biggest Files", {"big.bin in ~/"}},
        {"Oldest=1", "Oldest Files", {"old.txt in ~/"}},
        {"Temporary=1", "Temporary Files", {"a.tmp in ~/sub/"}},
        {"Internet=1", "Internet Files", {"E1 in ~/.cache/mozilla/firefox/p1.default/cache2/entries/"}},
        {"Duplicates=1\nDuplicatesMinSize=0", "Duplicate Files", {"same.dat in ~/one/", "same.dat in ~/two/"}},
    };
    for (const auto& c : cases) {
        // A case's setting may hold several lines joined by "\n"; it is written as is, so it
        // becomes separate INI lines.
        Settings({c.Setting});
        // The same file is reused for every case, so the single-page check also requires each run
        // to replace its content rather than add to it.
        const QString file = Out + "/results.txt";
        const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", file});
        ASSERT_TRUE(r.Finished);
        EXPECT_EQ(r.ExitCode, 0) << c.Page << ": " << r.Err.toStdString();
        EXPECT_EQ(r.Err, "") << c.Page;
        const auto pages = Pages(ResultsText(file));
        // Exactly one page proves that the other search types wrote nothing.
        ASSERT_EQ(pages.size(), 1u) << c.Page << "\n" << ResultsText(file).toStdString();
        ASSERT_EQ(pages.begin()->first, c.Page);
        EXPECT_EQ(NamesAndFolders(pages.begin()->second, Tree), c.Rows) << c.Page;
    }
    // The row of a file in full: name, folder, size, dates, why it matched, owner.
    Settings({"Temporary=1"});
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", Out + "/t.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // value(0) yields an empty string when the page has no row, which then fails the cell-count
    // check with its contents shown.
    const QStringList row = Pages(ResultsText(Out + "/t.txt"))["Temporary Files"].value(0).split('\t');
    // Eight cells: name, folder, size, last change, last access, matching criteria, owner, and an
    // empty one after the trailing tab.
    ASSERT_EQ(row.size(), 8) << row.join('|').toStdString();
    // The file holds 9 bytes, and 9 / 1024 ≈ 0.009 KB shows as 0.0 KB.
    EXPECT_EQ(row[2], "0.0 KB");
    EXPECT_EQ(row[5], "The name matched \"*.TMP\"");
    // The owner is the name of the account the test runs as, since that account created the file.
    EXPECT_EQ(row[6], QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)) << "the account that wrote it";
    EXPECT_EQ(row[7], "");
}

// A CSV file is UTF-8 with its byte-order mark; names, folders and texts
// are quoted, sizes and dates that start with a digit are not.
TEST_F(SearchE2E, ResultsAsCsv)
{
    Write("sub/a.tmp", "x");
    const int64_t written = 1704189600; // 2 January 2024, 10:00 UTC
    const struct timespec times[2] = {{written, 0}, {written, 0}};
    // Access and modification times are set alike so both date columns show the same short date.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Tree + "/sub/a.tmp").constData(), times, 0), 0);
    Settings({"Temporary=1"});
    const QString file = Out + "/r.csv";
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", file});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // One byte-order mark, CRLF line ends, quoted text with inner quotes doubled, unquoted size
    // and dates, and a trailing comma on every row.
    EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBFSave Search Results\r\n\r\n\r\nTemporary Files\r\n\r\n"
                               "\"Name\",\"Path\",\"Size\",\"Last Change\",\"Last Access\",\"Matching Criteria\",\"Owner\",\r\n"
                               "\"a.tmp\",\""
                                   + QFile::encodeName(Tree) + "/sub/\",0.0 KB,1/2/24,1/2/24,\"The name matched \"\"*.TMP\"\"\",\""
                                   + QByteArray(::getpwuid(::geteuid())->pw_name) + "\",\r\n");
}

// The switches and the settings together: an options file replaces the
// criteria it holds, /FILTER keeps only its temporary patterns.
TEST_F(SearchE2E, OptionsFileAndFilter)
{
    Write("x.tmp", "1");
    Write("y.log", "2");
    Write("z.bak", "3");
    // The settings turn the biggest-files search on; the options file's BiggestActive=False must
    // override it for only one page to appear.
    Settings({"Biggest=1", "MinSize=0"});
    const QString options = Dir.filePath("criteria.xml");
    QFile xml(options);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<GlobalOptions Type=\"TFileSearchOptions\"><BiggestActive>False</BiggestActive>"
              "<ExcludeChangedPastHours>0</ExcludeChangedPastHours></GlobalOptions>");
    xml.close();
    // The patterns follow /FILTER before the folder and the options file; "*.BAK" matching z.bak
    // means the match ignores case, and x.tmp being absent shows the default temporary patterns
    // are dropped.
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", "/FILTER", "*.log", "*.BAK", Tree, options, "/SAVE", Out + "/f.txt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const auto pages = Pages(ResultsText(Out + "/f.txt"));
    ASSERT_EQ(pages.size(), 1u);
    // at() throws if the page is missing, failing the test.
    EXPECT_EQ(NamesAndFolders(pages.at("Temporary Files"), Tree), (QStringList{"y.log in ~/", "z.bak in ~/"}));
}

TEST_F(SearchE2E, MoveToFolderKeepsTheStructure)
{
    Write("sub/a.tmp", "first file");
    Write("sub/deeper/b.tmp", QByteArray(300000, 'q'));
    Write("keep.txt", "kept");
    Settings({"Temporary=1"});
    const QString target = Out + "/moved";
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/MOVETO", target});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // 300,010 bytes is the 10 bytes of "first file" plus the 300,000 of b.tmp; keep.txt is not a
    // temporary file and is not counted.
    EXPECT_EQ(r.Err, "Moved to \"" + target + "\": 2 item(s), 300,010 bytes freed\n");
    // The full absolute source path is recreated below the target, e.g.
    // "<target><Tree>/sub/a.tmp".
    EXPECT_EQ(ReadBytes(target + Tree + "/sub/a.tmp"), "first file");
    EXPECT_EQ(ReadBytes(target + Tree + "/sub/deeper/b.tmp"), QByteArray(300000, 'q'));
    EXPECT_FALSE(QFile::exists(Tree + "/sub/a.tmp"));
    EXPECT_FALSE(QFile::exists(Tree + "/sub/deeper/b.tmp"));
    EXPECT_EQ(ReadBytes(Tree + "/keep.txt"), "kept");
}

// What cannot be moved stays where it is and makes the run fail.
TEST_F(SearchE2E, FailedMovesAreReported)
{
    Write("a.tmp", "new content");
    Settings({"Temporary=1"});
    const QString target = Out + "/moved";
    // A file already at the destination forces the move of a.tmp to fail.
    QDir().mkpath(target + Tree);
    QFile existing(target + Tree + "/a.tmp");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("already there");
    existing.close();
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/MOVETO", target});
    // Exit code 1 marks a failed move, as opposed to 2 for a rejected command line.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(Tree + "/a.tmp: already exists at the destination")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(": 0 item(s), 0 bytes freed")) << r.Err.toStdString();
    EXPECT_EQ(ReadBytes(Tree + "/a.tmp"), "new content");
    EXPECT_EQ(ReadBytes(target + Tree + "/a.tmp"), "already there");
}

TEST_F(SearchE2E, MoveIntoZipArchive)
{
    Write("sub/a.tmp", "zipped one");
    // 70,000 bytes, large enough to be more than a trivial archive entry.
    Write("b.tmp", QByteArray(70000, 'z'));
    Settings({"Temporary=1"});
    const QString zip = Out + "/old files.zip";
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/MOVETOZIP", zip});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Tree + "/sub/a.tmp"));
    EXPECT_FALSE(QFile::exists(Tree + "/b.tmp"));
    // Read back by another program: every byte is there.
    QProcess python;
    // Python's zipfile reads the archive independently and prints, in sorted order, each entry's
    // name, length and first ten characters.
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "for n in sorted(z.namelist()):\n"
                             "    d = z.read(n)\n"
                             "    print(n, len(d), d[:10].decode())\n",
                             zip});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Entries are stored without the leading "/" of the absolute path.
    const QString tree = Tree.mid(1);
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              tree + "/b.tmp 70000 zzzzzzzzzz\n" + tree + "/sub/a.tmp 10 zipped one\n")
        << python.readAllStandardError().toStdString();
}

// "Trash" as the target: the freedesktop trash of the user's data folder.
TEST_F(SearchE2E, MoveToTheTrash)
{
    Write("a.tmp", "to the trash");
    Settings({"Temporary=1"});
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/MOVETO", "trash"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Tree + "/a.tmp"));
    // The trash is looked for under the data folder of the runner's Home().
    const QString trash = Runner.Home() + "/data/Trash";
    EXPECT_EQ(ReadBytes(trash + "/files/a.tmp"), "to the trash");
    // The ".trashinfo" record beside the moved file must name its former location in a "Path="
    // line.
    EXPECT_TRUE(ReadBytes(trash + "/info/a.tmp.trashinfo").contains("Path=")) << trash.toStdString();
}

// /SEARCH:Internet looks for browser caches only and deletes them.
TEST_F(SearchE2E, InternetSearchDeletesTheCaches)
{
    Write(".cache/mozilla/firefox/p1.default/cache2/entries/E1", "cached 1");
    Write(".cache/chromium/Default/Cache/data_1", "cached 2");
    // A 6 MiB temporary file and a two-year-old file, both matching the settings, must survive
    // because /SEARCH:Internet ignores those search types.
    Write("big.tmp", QByteArray(6 * 1024 * 1024, 'k'));
    Write("old.txt", "old", 2 * Year);
    Settings({"Biggest=1", "Oldest=1", "Temporary=1"});
    const QString file = Out + "/i.txt";
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Internet", Tree, "/SAVE", file});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // 16 bytes is the 8 bytes of "cached 1" plus the 8 of "cached 2".
    EXPECT_EQ(r.Err, "Deleted browser cache files: 2 item(s), 16 bytes freed\n");
    EXPECT_FALSE(QFile::exists(Tree + "/.cache/mozilla/firefox/p1.default/cache2/entries/E1"));
    EXPECT_FALSE(QFile::exists(Tree + "/.cache/chromium/Default/Cache/data_1"));
    EXPECT_TRUE(QFile::exists(Tree + "/big.tmp"));
    EXPECT_TRUE(QFile::exists(Tree + "/old.txt"));
    const auto pages = Pages(ResultsText(file));
    ASSERT_EQ(pages.size(), 1u) << "only the internet page";
    // The page is still written, but without rows.
    EXPECT_TRUE(pages.at("Internet Files").isEmpty()) << "its rows went with their files";
}

// Names with line breaks, quotes, bytes that are not UTF-8 and the longest
// names there are come out whole in both formats.
TEST_F(SearchE2E, HostileNamesInSavedResults)
{
    const QByteArray tree = QFile::encodeName(Tree);
    // The folder and files are made with raw system calls so names like "bad\xff.tmp", which are
    // not UTF-8, reach the disk byte for byte.
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    // 251 + 4 = 255 bytes, the usual longest file name on Linux file systems.
    const QByteArray longName = QByteArray(251, 'n') + ".tmp";
    for (const QByteArray& name : {QByteArray("new\nline.tmp"), QByteArray("quo\"te, and.tmp"), QByteArray("bad\xff.tmp"),
                                   QByteArray("tab\there.tmp"), longName}) {
        const int fd = ::open((tree + "/" + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    }
    Settings({"Temporary=1"});
    const auto csv = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", Out + "/h.csv"});
    ASSERT_EQ(csv.ExitCode, 0) << csv.Err.toStdString();
    const QByteArray text = ReadBytes(Out + "/h.csv");
    // In CSV a line break stays inside its quoted cell, a quote is doubled, and the byte that is
    // not UTF-8 is written as the text "\xFF".
    for (const QByteArray& cell : {QByteArray("\r\n\"bad\\xFF.tmp\","), QByteArray("\r\n\"new\nline.tmp\","),
                                   QByteArray("\r\n\"quo\"\"te, and.tmp\","), QByteArray("\r\n\"tab\there.tmp\","),
                                   QByteArray("\r\n\"" + longName + "\",")})
        EXPECT_TRUE(text.contains(cell)) << cell.toStdString() << "\n" << text.toStdString();

    const auto txt = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", Out + "/h.txt"});
    ASSERT_EQ(txt.ExitCode, 0) << txt.Err.toStdString();
    QStringList names;
    const auto pages = Pages(ResultsText(Out + "/h.txt"));
    for (const QString& row : pages.at("Temporary Files"))
        names.append(row.section('\t', 0, 0));
    // In the text format the line break and the tab become spaces, since tab separates cells, and
    // rows are sorted by the bytes of their names: "bad" < "new" < "nnn…" < "quo" < "tab".
    EXPECT_EQ(names, (QStringList{"bad\\xFF.tmp", "new line.tmp", QString::fromLatin1(longName), "quo\"te, and.tmp", "tab here.tmp"}))
        << "in the byte order of their names";
}

// Results written to standard output (a pipe here) carry one byte-order mark,
// at their start.
TEST_F(SearchE2E, ResultsToStandardOutput)
{
    Write("a.tmp", "x");
    Settings({"Temporary=1"});
    const QString captured = Out + "/stdout.bin";
    // The program's standard output is collected into captured, which the checks then read.
    Runner.AppendStandardOutputTo(captured);
    const auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", "/dev/stdout"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QByteArray bytes = ReadBytes(captured);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << bytes.toHex().left(40).toStdString();
    // Exactly one FF FE pair shows that no further mark was written after the start.
    EXPECT_EQ(bytes.count("\xFF\xFE"), 1);
    EXPECT_EQ(NamesAndFolders(Pages(ResultsText(captured))["Temporary Files"], Tree), QStringList{"a.tmp in ~/"});
}

// A command line with an error searches nothing and writes nothing.
TEST_F(SearchE2E, CommandLineErrorsStopBeforeAnyWork)
{
    Write("a.tmp", "x");
    Settings({"Temporary=1"});
    const QString out = Out + "/never.txt";
    const struct {
        QStringList Arguments;
        const char* Message;
    } cases[] = {
        {{"/SEARCH"}, "Error: /SEARCH waits for the user to start the search: without a window, use /SEARCH:Start"},
        {{"/SEARCH:Start", "/MOVETO"}, "Error: Missing value for /MOVETO"},
        {{"/SEARCH:Start", "/XML", "r.xml"}, "Error: /XML is no switch of the file search"},
        {{"/SEARCH:Start", "--frobnicate"}, "Error: Unknown switch --frobnicate"},
        {{"/SEARCH:Start", "/FILTER"}, "Error: Missing value for /FILTER"},
        {{"/SEARCH:Start", Dir.filePath("missing.xml")}, "Error: Could not load search options from file"},
    };
    for (const auto& c : cases) {
        // The valid arguments come first, so each error is caught even after a complete search
        // command.
        QStringList arguments{"/NOGUI", "/SAVE", out, Tree};
        arguments.append(c.Arguments);
        const auto r = Runner.Run(arguments);
        ASSERT_TRUE(r.Finished);
        EXPECT_EQ(r.ExitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(r.Err.startsWith(c.Message)) << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << arguments.join(' ').toStdString();
        // a.tmp still being there shows that no search or move ran.
        EXPECT_TRUE(QFile::exists(Tree + "/a.tmp"));
    }
}

// A search that cannot run fails without writing anything: no search type,
// or a path that is no folder (the others are still searched).
TEST_F(SearchE2E, NothingToSearch)
{
    Write("a.tmp", "x");
    // No values: every search type stays off.
    Settings({});
    auto r = Runner.Run({"/NOGUI", "/SEARCH:Start", Tree, "/SAVE", Out + "/n.txt"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "No search type selected!\n");
    EXPECT_FALSE(QFile::exists(Out + "/n.txt"));

    Settings({"Temporary=1"});
    const QString missing = Dir.filePath("no/such/folder");
    // The missing folder comes first and the tree is still searched, so results are saved even
    // though the run exits with 1.
    r = Runner.Run({"/NOGUI", "/SEARCH:Start", missing, Tree, "/SAVE", Out + "/m.txt"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "Path \"" + missing + "\": no such folder\n");
    EXPECT_EQ(NamesAndFolders(Pages(ResultsText(Out + "/m.txt"))["Temporary Files"], Tree), QStringList{"a.tmp in ~/"});
}

// A search that saves its results at the end is unattended: even with a
// display it runs without a window (this display does not even exist).
TEST_F(SearchE2E, WithADisplayAnUnattendedSearchRunsWithoutAWindow)
{
    Write("a.tmp", "x");
    Settings({"Temporary=1"});
    QProcessEnvironment display;
    // No server answers on display ":97", and /NOGUI is left out, so the run succeeds only if no
    // window is opened.
    display.insert("DISPLAY", ":97");
    const auto r = Runner.Run({"/SEARCH:Start", Tree, "/SAVE", Out + "/d.txt"}, 60000, &display);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(Pages(ResultsText(Out + "/d.txt"))["Temporary Files"].size(), 1);
}

TEST_F(SearchE2E, HelpNamesTheSearchSwitches)
{
    const auto r = Runner.Run({"--help"});
    EXPECT_EQ(r.ExitCode, 0);
    // The help text is expected on standard output.
    for (const char* text : {"/SEARCH:Start", "/SEARCH:Internet", "/MOVETO folder", "/MOVETOZIP file", "options.xml"})
        EXPECT_TRUE(r.Out.contains(text)) << text;
}

} // namespace
