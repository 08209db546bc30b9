/*
 * Checks the column service's answers for files, folders, links, missing paths and pseudo file
 * systems, under the defaults and under settings written to the file the service reads. The
 * fixture builds a small tree for each test and can replace the settings file with a
 * "[Shell%20Column]" section. Text asks the service synchronously and also expects the answer to
 * be shown. Other tests cover a switched-off column, the locale's decimal separator, a cancel flag
 * raised before the call, and the asynchronous Ask path, whose callback runs on another thread.
 */
#include "column/ColumnService.h"

#include "ColumnFixture.h"

#include <clocale>
#include <future>

#include <gtest/gtest.h>

using namespace pelmark;

namespace {

class ColumnAnswers : public ::testing::Test {
protected:
    // tree/a holds 3 MiB and tree/sub/b 512 KiB, so tree totals 3670016 bytes. small holds 51 KiB,
    // below the 0.1 MB threshold that one decimal gives.
    ColumnAnswers()
    {
        MakeFolder(Folder.Path("tree"));
        MakeFile(Folder.Path("tree/a"), 3 << 20);
        MakeFolder(Folder.Path("tree/sub"));
        MakeFile(Folder.Path("tree/sub/b"), 1 << 19);
        MakeFile(Folder.Path("small"), 51 * 1024);
        MakeFile(Folder.Path("one byte"), 1);
        // The link points at the 3.5 MB folder, but its own answer is expected to stay below the
        // threshold.
        MakeLink(Folder.Path("tree"), Folder.Path("link to tree"));
    }

    // Each call rewrites the whole file, so a value from an earlier call is gone unless it is
    // repeated.
    void Settings(const std::string& values) { WriteFile(SettingsPath, "[Shell%20Column]\n" + values); }

    std::string Text(const std::string& relative)
    {
        // An empty optional means no answer at all; Text flags it and returns "(none)" so the
        // comparison fails visibly.
        const std::optional<TColumnAnswer> answer = Service.Answer(Folder.Path(relative));
        EXPECT_TRUE(answer && answer->Show) << relative;
        return answer ? answer->Text : "(none)";
    }

    TTempFolder Folder;
    std::string SettingsPath = Folder.Path("settings.conf");
    // The service is built on the settings path, so a file written later in a test affects the
    // answers that follow.
    TColumnService Service{SettingsPath, 2};
};

TEST_F(ColumnAnswers, FilesAndFoldersWithTheDefaults)
{
    // 3 MiB + 0.5 MiB = 3.5 MiB, shown with the default single decimal.
    EXPECT_EQ(Text("tree"), "3.5 MB");
    EXPECT_EQ(Text("tree/sub"), "0.5 MB");
    EXPECT_EQ(Text("small"), "< 0.1 MB");
    // A link shows its own size: it holds no files.
    EXPECT_EQ(Text("link to tree"), "< 0.1 MB");
    // A path that does not exist still gets a shown answer, but with empty text.
    EXPECT_EQ(Text("no such item"), "");
}

TEST_F(ColumnAnswers, SettingsOfTheProgram)
{
    Settings("Unit=1\nDecimals=0\n");
    // Unit=1 gives KB: 3670016 / 1024 = 3584. With no decimals, 51 KiB shows as 51 rather than in
    // the below-threshold form.
    EXPECT_EQ(Text("tree"), "3584 KB");
    EXPECT_EQ(Text("small"), "51 KB");
    Settings("Unit=2\nDecimals=2\nAllocatedSpace=1\n");
    // A single file counts whole sectors in its own row.
    EXPECT_EQ(Text("one byte"), "< 0.01 MB");
    Settings("Unit=0\nDecimals=0\nAllocatedSpace=1\n");
    // Unit=0 gives bytes, and the one-byte file counted by allocated space becomes a whole
    // 512-byte sector.
    EXPECT_EQ(Text("one byte"), "512 Byte");
}

TEST_F(ColumnAnswers, SwitchedOffShowsNothing)
{
    Settings("Enabled=false\n");
    // Switched off, the service still answers, but with Show false and empty text, for a folder
    // and a file alike.
    for (const char* item : {"tree", "small"}) {
        const std::optional<TColumnAnswer> answer = Service.Answer(Folder.Path(item));
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->Show);
        EXPECT_EQ(answer->Text, "");
    }
    // Settings() returns what the service last read, so this confirms the file was taken in.
    EXPECT_FALSE(Service.Settings().Enabled);
}

TEST_F(ColumnAnswers, DecimalSeparatorOfTheLocale)
{
    // setlocale returns null when the locale is not installed; the test then skips instead of
    // failing.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    const std::string text = Text("tree");
    // The locale is restored before the check, so a failed expectation cannot leave the German
    // locale to later tests.
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(text, "3,5 MB");
}

TEST_F(ColumnAnswers, PseudoFileSystemsShowNothing)
{
    // A pseudo file system gets a shown answer with empty text, not a size.
    const std::optional<TColumnAnswer> answer = Service.Answer("/proc");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Show);
    EXPECT_EQ(answer->Text, "");
}

TEST_F(ColumnAnswers, CancelledFolderGivesNoAnswer)
{
    // The flag is already raised when Answer starts, so the folder gives no answer at all, unlike
    // the switched-off case, which answers with Show false.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(Service.Answer(Folder.Path("tree"), &cancel));
}

TEST_F(ColumnAnswers, AnswersComeFromTheWorkers)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<std::pair<std::string, std::thread::id>> answered;
    // The promise carries the callback's text and thread id back to the test; get() blocks until
    // the callback has run.
    Service.Ask(Folder.Path("tree"), [&](const TColumnAnswer& answer) {
        answered.set_value({answer.Text, std::this_thread::get_id()});
    });
    const auto [text, thread] = answered.get_future().get();
    EXPECT_EQ(text, "3.5 MB");
    EXPECT_NE(thread, caller);
}

} // namespace
