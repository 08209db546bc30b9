/*
 * Tests for TFileSearch that run it over a real folder tree built with the FileFixture. Each test
 * writes its files (sparse, with set times, symlinked or deeply nested) and turns on only the
 * search type it checks, starting from Options(). It runs the search through the Qt event loop
 * until Finished, then compares one page's report-sorted rows as paths relative to the fixture
 * folder. Page 0 holds the biggest files, 1 the oldest, 2 the temporary files, 3 browser caches
 * and 4 duplicates, as the tests use them. The account resolver that one test installs in a
 * process-wide singleton is cleared in TearDown.
 */
#include "FileFixture.h"

#include "lib/platform/OwnerNames.h"
#include "search/CacheFolders.h"
#include "search/FileSearch.h"
#include "search/SearchResults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimeZone>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace kelvane;

namespace {

// The search's "now": the fixture's files are written at the real time, so
// the tests measure their times from it.
const int64_t NowSeconds = QDateTime::currentSecsSinceEpoch() + 60;
// One day in seconds, used to move file times back from NowSeconds; for example, 400 * Day is
// 34,560,000 seconds.
constexpr int64_t Day = 86400;

class FileSearchTest : public FileFixture {
protected:
    void TearDown() override
    {
        // The resolver lives in a singleton that outlives the test, so it is cleared before the
        // fixture's own teardown. Otherwise the "no account for anyone" resolver would carry into
        // later tests.
        TSID2Username::Instance().SetResolver(nullptr);
        FileFixture::TearDown();
    }

    // Every search type off and no recent-change rule: a test turns on
    // what it tests. The tree searched is "tree".
    std::unique_ptr<TFileSearchOptions> Options() const
    {
        // The options are built with Now(), so the search's present matches NowSeconds, which the
        // fixture's file times are measured from.
        auto o = std::make_unique<TFileSearchOptions>(Now());
        o->BiggestActive = o->OldestActive = o->TempActive = o->InternetActive = false;
        o->ExcludeChangedPastHours = 0;
        // Anything older than a year counts as old: a file 400 days back is reported, and one 360
        // days back is not.
        o->OldestDate = DateTimeToDays(Now().addDays(-365));
        o->ScanPaths = {QString::fromStdString(Path("tree"))};
        return o;
    }

    static QDateTime Now() { return QDateTime::fromSecsSinceEpoch(NowSeconds, QTimeZone::utc()); }

    // Runs the search to its end; the rows come sorted as a report has them.
    TSearchResults Search(const TFileSearchOptions& options, int threads = 0)
    {
        TFileSearch search;
        // A limit of 0 leaves the search's own thread count in place.
        if (threads > 0)
            search.SetThreadLimit(threads);
        TSearchSettings settings;
        settings.Now = Now();
        // Points the cache home into the fixture, away from the running user's home.
        settings.CacheHome = QString::fromStdString(Path("home/.cache"));
        bool finished = false;
        // The lambda captures the flag by reference. The connection ends when the search object is
        // destroyed at the end of this method.
        QObject::connect(&search, &TFileSearch::Finished, [&] { finished = true; });
        EXPECT_TRUE(search.Start(options, settings));
        QElapsedTimer timer;
        timer.start();
        // The flag is polled between 5 ms event-processing slices. The 60 s bound keeps a hung
        // search from blocking the suite, and EXPECT_TRUE below records the timeout.
        while (!finished && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(finished);
        TSearchResults results;
        results.Add(search.TakeResults(), true);
        results.SetDuplicateGroups(search.TakeDuplicateGroups(), true);
        // Sorting gives a fixed row order whatever order the threads found the files in, so rows
        // can be compared as vectors.
        results.SortForReport();
        return results;
    }

    // A page's rows as paths below the fixture folder.
    std::vector<std::string> Rows(const TSearchResults& results, int page) const
    {
        std::vector<std::string> rows;
        // Path() with no argument is the fixture folder. A row whose path lacks that prefix, such
        // as a duplicate group row named "same.dat", is kept as it is.
        const std::string base = Path();
        results.ForEachRow(page, [&](const TFileData& row, bool) {
            std::string path = row.GetFullPathBytes();
            if (path.starts_with(base))
                path.erase(0, base.size());
            rows.push_back(path);
        });
        return rows;
    }

    // Sets the two times of a file (whole seconds since the Unix epoch).
    void SetTimes(const std::string& relative, int64_t access, int64_t write) const
    {
        // utimensat takes the access time first and the modification time second.
        // AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's.
        const struct timespec times[2] = {{access, 0}, {write, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << relative;
    }

    void Sparse(const std::string& relative, int64_t size) const
    {
        Write(relative, "");
        // truncate grows the empty file to the given size without writing data. Its logical size
        // is then the size asked for, while its on-disk size stays near zero, which is what the
        // compressed-size case tells apart.
        ASSERT_EQ(::truncate(Path(relative).c_str(), size), 0);
    }
};

TEST_F(FileSearchTest, BiggestFilesFromTheThresholdOn)
{
    const int64_t MiB = 1024 * 1024;
    // One byte below the 5 MiB threshold, so it is left out; exact.bin at exactly 5 MiB is
    // reported.
    Sparse("tree/below.bin", 5 * MiB - 1);
    Sparse("tree/exact.bin", 5 * MiB);
    Sparse("tree/sub/huge.bin", 5LL * 1024 * MiB); // 5 GiB: above 32 bits
    Write("tree/sub/dense.bin", std::string(size_t(5 * MiB), 'x'));
    auto o = Options();
    o->BiggestActive = true;
    const struct {
        bool Compressed;
        std::vector<std::string> Expected;
    } cases[] = {
        {false, {"tree/sub/huge.bin", "tree/exact.bin", "tree/sub/dense.bin"}},
        // On-disk sizes: the sparse files take (next to) nothing.
        {true, {"tree/sub/dense.bin"}},
    };
    for (const auto& c : cases) {
        // With on-disk sizes, only the file written byte by byte still reaches 5 MiB.
        o->BiggestUseCompressedSize = c.Compressed;
        const TSearchResults r = Search(*o);
        EXPECT_EQ(Rows(r, 0), c.Expected) << c.Compressed;
    }
    // Reset so that the last run reports logical sizes again.
    o->BiggestUseCompressedSize = false;
    const TSearchResults r = Search(*o);
    ASSERT_EQ(r.Page(0).size(), 3u);
    EXPECT_EQ(r.Page(0)[0]->Size, 5368709120LL);
    EXPECT_EQ(r.Page(0)[0]->ListIndex, TSearchList::Biggest);
}

TEST_F(FileSearchTest, OldFilesByTheDateAsked)
{
    Write("tree/read-long-ago.txt", "a");
    Write("tree/written-long-ago.txt", "b");
    Write("tree/new.txt", "c");
    Write("tree/just-after.txt", "d");
    // SetTimes takes the access time, then the write time. This file was read 400 days ago but
    // written yesterday, so only the last-access check finds it.
    SetTimes("tree/read-long-ago.txt", NowSeconds - 400 * Day, NowSeconds - Day);
    SetTimes("tree/written-long-ago.txt", NowSeconds - Day, NowSeconds - 400 * Day);
    SetTimes("tree/new.txt", NowSeconds - Day, NowSeconds - Day);
    // 360 days back is newer than OldestDate (365 days back), so neither date check reports it.
    SetTimes("tree/just-after.txt", NowSeconds - 360 * Day, NowSeconds - 360 * Day);
    auto o = Options();
    o->OldestActive = true;
    o->OldestDateToCheck = TFileSearchOptions::dtLastAccess;
    EXPECT_EQ(Rows(Search(*o), 1), std::vector<std::string>{"tree/read-long-ago.txt"});
    o->OldestDateToCheck = TFileSearchOptions::dtLastChange;
    EXPECT_EQ(Rows(Search(*o), 1), std::vector<std::string>{"tree/written-long-ago.txt"});
}

// A branch whose files are all old is one row, at its top, however many
// threads walk it; the search path itself and empty folders never are.
TEST_F(FileSearchTest, OldFoldersAreReportedAtTheirTopOnly)
{
    const int64_t old = NowSeconds - 500 * Day;
    Write("tree/top.txt", "0", old);
    Write("tree/old/a.txt", "12", old);
    Write("tree/old/sub/b.txt", "345", old - Day);
    Write("tree/old/sub/deeper/c.txt", "6789", old);
    // Twenty subfolders give a 64-thread search several pieces of the branch to share out, yet the
    // branch must still be one row.
    for (int i = 0; i < 20; ++i)
        Write("tree/old/many/f" + std::to_string(i) + "/x.txt", "x", old);
    Write("tree/mixed/new.txt", "n", NowSeconds - Day);
    Write("tree/mixed/oldsub/d.txt", "d", old);
    Write("tree/mixed/oldsub/inner/e.txt", "e", old);
    // A folder with no files is never reported as old.
    std::filesystem::create_directories(Path("tree/mixed/empty"));
    auto o = Options();
    o->OldestActive = true;
    o->OldestFoldersOnly = true;
    o->OldestDateToCheck = TFileSearchOptions::dtLastChange;
    for (int threads : {1, 64}) {
        const TSearchResults r = Search(*o, threads);
        // "tree/top.txt" is old, but the search path itself is not a row. "tree/mixed" holds a new
        // file, so only its old subfolder is reported.
        EXPECT_EQ(Rows(r, 1), (std::vector<std::string>{"tree/mixed/oldsub", "tree/old"})) << threads << " threads";
        ASSERT_EQ(r.Page(1).size(), 2u);
        const TFileData& top = *r.Page(1)[1];
        EXPECT_TRUE(top.IsFolder());
        // The folder's size is the sum of its files' bytes: 2 + 3 + 4 for a, b and c, plus 20
        // one-byte files, giving 29.
        EXPECT_EQ(top.Size, 2 + 3 + 4 + 20);
        // The newest date below it, kept to its upper 32 bits.
        const TFileTime newest = FileTimeFromUnix(old, 0);
        // The low 32 bits of the time are cleared, so the expected value is the high half shifted
        // back up.
        EXPECT_EQ(top.LastWriteTime, TFileTime(FileTimeHigh(newest)) << 32);
    }
}

TEST_F(FileSearchTest, TemporaryFilesWithTheirReasons)
{
    Write("tree/a.TMP", "1");
    Write("tree/notes.txt", "2");
    Write("tree/backup~", "3");
    Write("tree/Temp/deep/inside.txt", "4");
    Write("tree/Temp/x.txt", "5");
    for (int i = 0; i < 12; ++i) // walked by other threads as well
        Write("tree/Temp/b" + std::to_string(i) + "/y.txt", "6");
    // A hotfix uninstall folder is one row whose size is its content, 5 + 3 = 8 bytes.
    Write("tree/$NtUninstallKB123$/one.dll", "12345");
    Write("tree/$NtUninstallKB123$/sub/two.dll", "123");
    // A link whose target does not exist is reported, while "fine" points at notes.txt and is not.
    ASSERT_EQ(::symlink("/no/such/target", Path("tree/gone").c_str()), 0);
    ASSERT_EQ(::symlink("notes.txt", Path("tree/fine").c_str()), 0);
    auto o = Options();
    o->TempActive = true;
    o->TempPatternList.SetPatternArray(DefaultTempPatterns());
    const TSearchResults r = Search(*o, 64);
    // In byte order of their paths.
    const std::vector<std::string> expected{
        "tree/$NtUninstallKB123$", "tree/Temp/b0/y.txt",  "tree/Temp/b1/y.txt",        "tree/Temp/b10/y.txt",
        "tree/Temp/b11/y.txt",     "tree/Temp/b2/y.txt",  "tree/Temp/b3/y.txt",        "tree/Temp/b4/y.txt",
        "tree/Temp/b5/y.txt",      "tree/Temp/b6/y.txt",  "tree/Temp/b7/y.txt",        "tree/Temp/b8/y.txt",
        "tree/Temp/b9/y.txt",      "tree/Temp/deep/inside.txt", "tree/Temp/x.txt",     "tree/a.TMP",
        "tree/backup~",            "tree/gone"};
    EXPECT_EQ(Rows(r, 2), expected);

    // The thirteen "y.txt" rows share one key, so later ones overwrite earlier ones. They all
    // carry the same reason, so the check still holds.
    std::map<std::string, std::pair<int, QString>> reasons;
    for (const auto& row : r.Page(2))
        reasons[row->Name] = {row->MatchReason, MatchReasonToString(*row, o->TempPatternList)};
    EXPECT_EQ(reasons["a.TMP"], std::make_pair(1, QString("The name matched \"*.TMP\"")));
    EXPECT_EQ(reasons["backup~"], std::make_pair(1, QString("The name matched \"*~.*\"")));
    EXPECT_EQ(reasons["inside.txt"], std::make_pair(2, QString("A parent object matched \"TEMP\"")));
    EXPECT_EQ(reasons["y.txt"], std::make_pair(2, QString("A parent object matched \"TEMP\"")));
    EXPECT_EQ(reasons["gone"], std::make_pair(5, QString("Link with invalid target")));
    EXPECT_EQ(reasons["$NtUninstallKB123$"], std::make_pair(7, QString("Uninstall folder of Windows Hotfix")));
    const auto hotfix = std::find_if(r.Page(2).begin(), r.Page(2).end(), [](const auto& row) { return row->MatchReason == 7; });
    EXPECT_EQ((*hotfix)->Size, 8) << "the folder's content, which is not entered";
}

TEST_F(FileSearchTest, FilesOfMissingAccountsOnlyWhenAsked)
{
    Write("tree/orphan.txt", "1");
    // The resolver reports no failure and no name, so every owner counts as a missing account.
    TSID2Username::Instance().SetResolver([](uint32_t, bool& failed) -> std::optional<QString> {
        failed = false;
        return std::nullopt; // no account for anyone
    });
    auto o = Options();
    o->TempActive = true;
    // With no temp patterns and invalid accounts off, nothing is temporary.
    EXPECT_TRUE(Rows(Search(*o), 2).empty());
    o->TempInvalidAccounts = true;
    const TSearchResults r = Search(*o);
    ASSERT_EQ(Rows(r, 2), std::vector<std::string>{"tree/orphan.txt"});
    EXPECT_EQ(MatchReasonToString(*r.Page(2)[0], o->TempPatternList), "Account does not exist");
}

TEST_F(FileSearchTest, BrowserCachesAndCookieStores)
{
    Write("tree/.cache/mozilla/firefox/ab12.default/cache2/entries/E1", "1");
    Write("tree/.cache/chromium/Default/Cache/Cache_Data/data_1", "2");
    Write("tree/.cache/google-chrome/Profile 1/Cache/f_0001", "3");
    Write("tree/.cache/epiphany/page", "4");
    // A font cache is not a browser cache and is left out, as the Preferences file is among the
    // cookies.
    Write("tree/.cache/fontconfig/x.cache", "5");
    Write("tree/.mozilla/firefox/ab12.default/cookies.sqlite", "6");
    Write("tree/.config/chromium/Default/Cookies", "7");
    Write("tree/.config/chromium/Default/Preferences", "8");
    auto o = Options();
    o->InternetActive = true;
    const std::vector<std::string> caches{"tree/.cache/chromium/Default/Cache/Cache_Data/data_1", "tree/.cache/epiphany/page",
                                          "tree/.cache/google-chrome/Profile 1/Cache/f_0001",
                                          "tree/.cache/mozilla/firefox/ab12.default/cache2/entries/E1"};
    TSearchResults r = Search(*o);
    EXPECT_EQ(Rows(r, 3), caches);
    std::vector<int> types;
    for (const auto& row : r.Page(3))
        types.push_back(row->ImageIndex);
    // ImageIndex holds each row's browser type, in the same order as the rows.
    EXPECT_EQ(types, (std::vector<int>{ctChromium, ctEpiphany, ctChrome, ctFirefox}));

    o->InternetIncludeCookies = true;
    r = Search(*o);
    std::vector<std::string> withCookies = caches;
    // "tree/.config" sorts after every "tree/.cache" entry, so the Chromium cookie store lands at
    // index 4, after the four caches. "tree/.mozilla" sorts after both.
    withCookies.insert(withCookies.begin() + 4, "tree/.config/chromium/Default/Cookies");
    withCookies.push_back("tree/.mozilla/firefox/ab12.default/cookies.sqlite");
    EXPECT_EQ(Rows(r, 3), withCookies);
}

// Excluded names and folders (by their path) never appear; with the
// duplicates' exclude filter an excluded folder is not even walked.
TEST_F(FileSearchTest, ExcludedNamesAndFolders)
{
    Write("tree/keep.txt", "1");
    Write("tree/setup.exe", "2");
    Write("tree/old desktop.ini.bak", "3");
    Write("tree/Templates/t.txt", "4");
    Write("tree/sub/keep2.txt", "5");
    auto o = Options();
    o->BiggestActive = true;
    // A minimum size of 0 lets the one-byte files qualify.
    o->BiggestMinSize = 0;
    // Matching ignores case: setup.exe falls to "*.EXE". "old desktop.ini.bak" is also left out by
    // the "DESKTOP.INI" pattern.
    o->ExcludePatternList.SetPatternArray({"*/TEMPL*", "*.EXE", "DESKTOP.INI"});
    EXPECT_EQ(Rows(Search(*o), 0), (std::vector<std::string>{"tree/keep.txt", "tree/sub/keep2.txt"}));

    Write("tree/same.dat", std::string(100, 'd'));
    Write("tree/Templates/same.dat", std::string(100, 'd'));
    o->BiggestActive = false;
    o->DuplicatesActive = true;
    o->DuplicatesMinSize = 50;
    o->DuplicatesCompareType = 1;
    EXPECT_EQ(Rows(Search(*o), 4), (std::vector<std::string>{"same.dat", "tree/same.dat", "tree/Templates/same.dat"}))
        << "a group row (its name, no folder) and its two members";
    o->DuplicatesUseExcludeFilter = true;
    // With the Templates folder excluded, only one "same.dat" remains, so no group forms.
    EXPECT_TRUE(Rows(Search(*o), 4).empty());
}

// Files written within the hours before the search are left out; with 0
// hours only those written in the future.
TEST_F(FileSearchTest, RecentlyChangedFilesAreLeftOut)
{
    Write("tree/hour-ago.txt", "1", NowSeconds - 3600);
    Write("tree/two-days-ago.txt", "2", NowSeconds - 2 * Day);
    Write("tree/tomorrow.txt", "3", NowSeconds + Day);
    auto o = Options();
    o->BiggestActive = true;
    o->BiggestMinSize = 0;
    // 24 hours leaves out the file written an hour ago. The file dated tomorrow is left out in
    // both runs.
    o->ExcludeChangedPastHours = 24;
    EXPECT_EQ(Rows(Search(*o), 0), std::vector<std::string>{"tree/two-days-ago.txt"});
    o->ExcludeChangedPastHours = 0;
    EXPECT_EQ(Rows(Search(*o), 0), (std::vector<std::string>{"tree/hour-ago.txt", "tree/two-days-ago.txt"}));
}

// A folder given twice, or inside another given folder, is searched once.
TEST_F(FileSearchTest, NestedSearchPathsAreSearchedOnce)
{
    Write("tree/a/x.txt", "1");
    auto o = Options();
    o->BiggestActive = true;
    o->BiggestMinSize = 0;
    // The folder is given inside another given folder, and that folder is given twice (with and
    // without a trailing slash), yet x.txt must appear once.
    o->ScanPaths = {QString::fromStdString(Path("tree/a")), QString::fromStdString(Path("tree")),
                    QString::fromStdString(Path("tree/"))};
    EXPECT_EQ(Rows(Search(*o), 0), std::vector<std::string>{"tree/a/x.txt"});
    o->ScanPaths = {QString::fromStdString(Path("missing"))};
    TFileSearch search;
    // Start returns false when none of the paths exists, and no search is left running.
    EXPECT_FALSE(search.Start(*o)) << "no folder to search";
    EXPECT_FALSE(search.IsRunning());
}

// A stopped search ends without waiting for its walks and keeps what they
// found; the status names the folder being searched.
TEST_F(FileSearchTest, StopAndStatus)
{
    for (int i = 0; i < 200; ++i)
        Write("tree/f" + std::to_string(i) + "/x.TMP", "1");
    auto o = Options();
    o->TempActive = true;
    o->TempPatternList.SetPatternArray({"*.TMP"});
    for (bool stopAtOnce : {false, true}) {
        TFileSearch search;
        QStringList status;
        bool finished = false;
        QObject::connect(&search, &TFileSearch::StatusChanged, [&](const QString& text) { status.append(text); });
        QObject::connect(&search, &TFileSearch::Finished, [&] { finished = true; });
        TSearchSettings settings;
        settings.Now = Now();
        ASSERT_TRUE(search.Start(*o, settings));
        if (stopAtOnce) {
            // Finished is already set when Stop returns, without processing any events. Whatever
            // the walks found by then is kept, at most 200 rows.
            search.Stop();
            EXPECT_TRUE(finished) << "the end comes at once";
            EXPECT_TRUE(search.WasStopped());
            EXPECT_LE(search.TakeResults().size(), 200u);
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        while (!finished && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(finished);
        EXPECT_FALSE(search.WasStopped());
        EXPECT_EQ(search.TakeResults().size(), 200u);
        ASSERT_FALSE(status.isEmpty());
        // The first status line is the thread count, five spaces, then the folder being searched.
        EXPECT_TRUE(status[0].contains(QRegularExpression("^\\d+ thread\\(s\\) running     " + QRegularExpression::escape(QString::fromStdString(Path("tree/")))))) << status[0].toStdString();
        // A second Stop after the end must change nothing.
        search.Stop(); // nothing runs: nothing happens
    }
}

// A branch deeper than a path may be long is walked (by descriptors, then
// by paths in pieces) without running out of stack or descriptors.
TEST_F(FileSearchTest, DeepBranches)
{
    std::string relative = "tree";
    std::filesystem::create_directories(Path(relative));
    // Each level is made relative to an open descriptor because 1400 "dd" levels add 1400 × 3 =
    // 4200 characters, beyond what one path may hold.
    int fd = ::open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 1400; ++level) {
        ::mkdirat(fd, "dd", 0755);
        const int next = ::openat(fd, "dd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        relative += "/dd";
    }
    ::close(::openat(fd, "bottom.TMP", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ::close(fd);
    auto o = Options();
    o->TempActive = true;
    o->TempPatternList.SetPatternArray({"*.TMP"});
    // The expected row holds the whole 1400-level path below the fixture folder.
    EXPECT_EQ(Rows(Search(*o), 2), std::vector<std::string>{relative + "/bottom.TMP"});
}

} // namespace
