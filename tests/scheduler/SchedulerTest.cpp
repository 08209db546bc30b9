/*
 * Tests the scheduler. Choices become a command line and are checked for the first broken rule,
 * and triggers become task names, cron fields, guards and text. A task list adds jobs, reads them
 * back and deletes them. Crontab cases each get their own TFakeCrontab, so every case starts from
 * its own spool, while log-on tasks go to the autostart folder instead. The tests call Load before
 * Add or Delete, and after a failed Load, Add returns that same error.
 */
#include "FakeCrontab.h"
#include "scheduler/Crontab.h"
#include "scheduler/ScheduleChoices.h"
#include "scheduler/ScheduledTasks.h"
#include "scheduler/TaskTrigger.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// Gives a ticked file choice. With the default empty text it is ticked but names nothing, which
// the validation cases rely on.
TScheduleChoices::TFileChoice On(const char* text = "")
{
    return {true, QString::fromUtf8(text)};
}

// The date and time are fixed so task names and cron fields come out the same on every run. The
// interval and weekday only matter for daily and weekly kinds.
TTaskTrigger Trigger(TTaskTrigger::TKind kind, int every = 1, int weekday = 1)
{
    TTaskTrigger t;
    t.Kind = kind;
    t.Date = QDate(2026, 12, 13);
    t.Time = QTime(10, 5);
    t.EveryDays = every;
    t.Weekday = weekday;
    return t;
}

} // namespace

TEST(ScheduleChoicesTest, CommandLinesFollowTheFixedOrder)
{
    struct TCase {
        const char* What;
        std::function<void(TScheduleChoices&)> Choose;
        const char* Expected;
    };
    // Each case checks the exact text, that splitting the text gives the arguments, and that
    // joining the arguments gives the text back.
    const TCase cases[] = {
        {"report of a path", [](TScheduleChoices& c) { c.Xml = On("/r/a b.xml"); c.Path = "/home/x"; }, " /XML \"/r/a b.xml\" \"/home/x\""},
        {"megabytes win over levels", [](TScheduleChoices& c) {
             // A level count and a size are both set, and only the size appears, with its MB
             // suffix.
             c.Expand = true;
             c.ExpandLevels = "3";
             c.ExpandMB = "250";
             c.Path = "/p";
         }, " /EXPAND 250MB \"/p\""},
        {"levels", [](TScheduleChoices& c) { c.Expand = true; c.ExpandLevels = "3"; c.Path = "/p"; }, " /EXPAND 3 \"/p\""},
        {"expand without values", [](TScheduleChoices& c) { c.Expand = true; c.Path = "/p"; }, " \"/p\""},
        {"first page only", [](TScheduleChoices& c) { c.Print = true; c.PrintAllPages = false; c.Path = "/p"; }, " /PRINT1 \"/p\""},
        {"search with its target", [](TScheduleChoices& c) {
             c.Search = true;
             c.SearchKind = TScheduleChoices::skInternet;
             c.MoveTo = On("Trash");
         }, " /SEARCH:Internet /MOVETO \"Trash\""},
        {"unticked and empty choices", [](TScheduleChoices& c) {
             // An unticked choice is dropped even when it has text, and a ticked one holding only
             // spaces counts as empty.
             c.Html = {false, "/x.html"};
             c.Text = On("  ");
             c.Path = "/p";
         }, " \"/p\""},
        {"every choice", [](TScheduleChoices& c) {
             // The switches come out in a fixed order with the path last. Text is written as
             // /SAVE, and Print with its default page choice gives plain /PRINT.
             c.Archive = On();
             c.Compare = On("/old.xml");
             c.Date = On();
             c.Exclude = On("*.tmp;my docs");
             c.Expand = true;
             c.ExpandLevels = "2";
             c.Filter = On("*.doc");
             c.BarChart = On("/b.jpg");
             c.Excel = On("/e.xlsx");
             c.ExtensionList = On("/ext.csv");
             c.Html = On("/h.html");
             c.Print = true;
             c.Text = On("/t.txt");
             c.Title = On("Weekly");
             c.UsersList = On("/u.csv");
             c.Xml = On("/x.xml");
             c.Path = "/srv";
         },
         " /ARCHIVEBITFILESONLY /COMPARE \"/old.xml\" /DATE /EXCLUDE \"*.tmp;my docs\" /EXPAND 2 /FILTER \"*.doc\""
         " /BARCHART \"/b.jpg\" /EXCEL \"/e.xlsx\" /EXTENSIONSLIST \"/ext.csv\" /HTML \"/h.html\" /PRINT /SAVE \"/t.txt\""
         " /TITLE \"Weekly\" /USERSLIST \"/u.csv\" /XML \"/x.xml\" \"/srv\""},
    };
    for (const TCase& c : cases) {
        TScheduleChoices choices;
        c.Choose(choices);
        EXPECT_EQ(choices.ParameterText().toStdString(), c.Expected) << c.What;
        // The arguments are the same words, the quotation marks taken off.
        EXPECT_EQ(choices.Arguments(), SplitParameterText(choices.ParameterText())) << c.What;
        // A listed task shows its arguments as they were chosen.
        EXPECT_EQ(ParameterTextOf(choices.Arguments()), choices.ParameterText()) << c.What;
    }
}

TEST(ScheduleChoicesTest, FirstBrokenRuleIsReported)
{
    struct TCase {
        std::function<void(TScheduleChoices&)> Choose;
        bool TriggerChosen;
        const char* Expected;
    };
    // Each case satisfies the rules checked before the one it breaks, so the message names that
    // rule. With HTML and Excel both ticked without text, the message names Excel.
    const TCase cases[] = {
        {[](TScheduleChoices& c) { c.Xml = On("/x.xml"); }, true, "No path to scan specified!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Html = On(); c.Excel = On(); }, true, "No path and filename found to export the Excel file!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.UsersList = On(); c.PieChart = On(); }, true, "No path and filename found to export the pie chart!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Title = On(); }, true, "No title for the report found!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Print = true; c.PrintChoiceMade = false; }, true, "No print option found!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Compare = On(); }, true, "No saved XML report specified!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Exclude = On(); }, true, "No pattern to exclude found!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Filter = On(); }, true, "No pattern to filter found!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; c.Date = On(); }, false, "No time scheduling selected!"},
        {[](TScheduleChoices& c) { c.Path = "/p"; }, true, "No settings to export or options selected!"},
        {[](TScheduleChoices& c) { c.Search = true; }, true, ""}, // a search needs no path
    };
    for (const TCase& c : cases) {
        TScheduleChoices choices;
        c.Choose(choices);
        // Date needs no text, so when no trigger is chosen the scheduling rule is the first one
        // broken. A path alone breaks only the rule that asks for some option.
        EXPECT_EQ(choices.ValidationMessage(c.TriggerChosen).toStdString(), c.Expected);
    }
}

TEST(TaskTriggerTest, NamesAndCronSchedules)
{
    struct TCase {
        TTaskTrigger Trigger;
        const char* Name;
        const char* Fields;
        const char* Guard;
        const char* Text;
    };
    // 13 December 2026 is day 20800 since 1970: 20800 % 3 == 1.
    const TCase cases[] = {
        {Trigger(TTaskTrigger::tkOnce), "dromlet_once_261213-1005", "5 10 13 12 *", "[ \"$(date +\\%Y)\" = 2026 ]", "Once at 10:05 on 2026-12-13"},
        {Trigger(TTaskTrigger::tkDaily), "dromlet_daily_261213-1005", "5 10 * * *", "", "At 10:05 every day"},
        {Trigger(TTaskTrigger::tkDaily, 3), "dromlet_daily_261213-1005", "5 10 * * *",
         "[ $(( $(date +\\%s) / 86400 \\% 3 )) -eq 1 ]", "At 10:05 every 3 days"},
        {Trigger(TTaskTrigger::tkWeekly, 1, 7), "dromlet_weekly_261213-1005", "5 10 * * 0", "", "At 10:05 every Sunday"},
        {Trigger(TTaskTrigger::tkWeekly, 1, 3), "dromlet_weekly_261213-1005", "5 10 * * 3", "", "At 10:05 every Wednesday"},
    };
    // A once trigger also gets a year guard, since cron fields have no year. Every 3 days adds a
    // guard on days since 1970 modulo 3. Weekday 7 becomes cron's 0, and 3 stays 3. The name base
    // leaves out the day interval, and the guard escapes % because cron treats a bare % specially.
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Trigger.TaskNameBase().toStdString(), c.Name);
        EXPECT_EQ(c.Trigger.CronFields().toStdString(), c.Fields);
        EXPECT_EQ(c.Trigger.CronGuard().toStdString(), c.Guard);
        EXPECT_EQ(c.Trigger.Text().toStdString(), c.Text);
        // The list shows the same words for what it reads back.
        EXPECT_EQ(CronScheduleText(c.Trigger.CronFields(), c.Trigger.CronGuard()).toStdString(), c.Text);
    }
}

TEST(CrontabTest, ForeignLinesSurviveByteForByte)
{
    // The foreign tables are one with comments, variables, a blank line and @reboot, one whose
    // last line lacks its end, and an empty one.
    const QByteArray foreign[] = {
        "# m h dom mon dow command\nMAILTO=admin@example.org\nSHELL=/bin/bash\n\n*/5 * * * * /usr/bin/backup --quiet 2>&1 | logger\n"
        "@reboot  echo 'up'   # a comment after\n0 3 * * * date +\\%F > /tmp/day\n",
        "PATH=/usr/bin\n# no line end at the end\n30 1 * * 0 run\tweekly", // the last line lacks its end
        "",
    };
    for (const QByteArray& original : foreign) {
        TFakeCrontab crontab;
        // With no spool, crontab -l fails with its no-crontab message. Load still succeeds, so
        // that message counts as an empty table.
        if (!original.isEmpty())
            crontab.SetText(original);
        TScheduledTasks tasks(QStringLiteral("/opt/kelvane/dromlet"));
        ASSERT_EQ(tasks.Load(), QString());
        QString first, second;
        // Both tasks share a trigger, so the second takes the name with counter (1). Each argument
        // is single-quoted, with an apostrophe written as '\'' and a percent sign preceded by a
        // backslash.
        ASSERT_EQ(tasks.Add(Trigger(TTaskTrigger::tkDaily), {"/XML", "/r/it's 100%.xml", "/srv"}, &first), QString());
        ASSERT_EQ(tasks.Add(Trigger(TTaskTrigger::tkDaily), {"/SAVE", "/r/t.txt", "/srv"}, &second), QString());
        EXPECT_EQ(first, "dromlet_daily_261213-1005");
        EXPECT_EQ(second, "dromlet_daily_261213-1005(1)");
        // Each task is a marker comment naming it, then its job line, appended after the foreign
        // lines.
        const QByteArray ours = "# dromlet task: dromlet_daily_261213-1005\n"
                                "5 10 * * * '/opt/kelvane/dromlet' '/XML' '/r/it'\\''s 100\\%.xml' '/srv'\n"
                                "# dromlet task: dromlet_daily_261213-1005(1)\n"
                                "5 10 * * * '/opt/kelvane/dromlet' '/SAVE' '/r/t.txt' '/srv'\n";
        // A last line without its end gets one before our lines are added, and it keeps that end
        // after both deletes.
        const QByteArray ended = original.isEmpty() || original.endsWith('\n') ? original : original + '\n';
        EXPECT_EQ(crontab.Text(), ended + ours);

        // Read again by a new dialog: the tasks with their arguments.
        TScheduledTasks again(QStringLiteral("/opt/kelvane/dromlet"));
        ASSERT_EQ(again.Load(), QString());
        ASSERT_EQ(again.Tasks().size(), 2u);
        EXPECT_EQ(again.Tasks()[0].Arguments, (QStringList{"/XML", "/r/it's 100%.xml", "/srv"}));
        EXPECT_EQ(again.Tasks()[0].Schedule, "At 10:05 every day");
        // Deleting removes exactly each marker and its job line, and the foreign bytes remain.
        ASSERT_EQ(again.Delete(first), QString());
        ASSERT_EQ(again.Delete(second), QString());
        EXPECT_EQ(crontab.Text(), ended);
    }
}

TEST(CrontabTest, UnreadableCrontabIsLeftAlone)
{
    struct TCase {
        const char* What;
        std::function<void(TFakeCrontab&)> Break;
        const char* Error;
    };
    // The first two tables fail in Load because a marker is not followed directly by a job line; a
    // commented job does not count, and line numbers start at 1. The read failure also fails Load.
    // The write failure passes Load and fails in Add.
    const TCase cases[] = {
        {"mark without its line", [](TFakeCrontab& c) { c.SetText("0 1 * * * a\n# dromlet task: dromlet_once_250101-0000\n"); },
         "The crontab is left unchanged: line 2 marks the task dromlet_once_250101-0000, but no job line of it follows"},
        {"mark before a comment", [](TFakeCrontab& c) { c.SetText("# dromlet task: x\n# 0 1 * * * 'a'\n"); },
         "The crontab is left unchanged: line 1 marks the task x, but no job line of it follows"},
        {"crontab -l fails", [](TFakeCrontab& c) { c.SetText("0 1 * * * a\n"); c.FailReading(); },
         "Cannot read the crontab: crontab: cannot open your crontab"},
        {"crontab - fails", [](TFakeCrontab& c) { c.SetText("0 1 * * * a\n"); c.FailWriting(); },
         "The crontab was not changed: crontab: errors in crontab file, can't install."},
    };
    for (const TCase& c : cases) {
        TFakeCrontab crontab;
        c.Break(crontab);
        const QByteArray before = crontab.Text();
        TScheduledTasks tasks(QStringLiteral("/bin/dromlet"));
        QString error = tasks.Load();
        // Whichever call fails, the spool keeps its bytes.
        if (error.isEmpty())
            error = tasks.Add(Trigger(TTaskTrigger::tkWeekly), {"/XML", "/x.xml", "/p"});
        else
            EXPECT_EQ(tasks.Add(Trigger(TTaskTrigger::tkWeekly), {"/XML", "/x.xml", "/p"}), error) << c.What;
        EXPECT_EQ(error.toStdString(), c.Error) << c.What;
        EXPECT_EQ(crontab.Text(), before) << c.What;
    }
}

TEST(CrontabTest, NamesRunOutAfterTheHundredAndFirstCounter)
{
    TFakeCrontab crontab;
    QByteArray text;
    // Writes the bare name and counters 1 through 101, all taken, each with a job line so that
    // Load accepts it.
    for (int i = 0; i <= 101; ++i) {
        const QString name = i == 0 ? QStringLiteral("dromlet_once_261213-1005") : QStringLiteral("dromlet_once_261213-1005(%1)").arg(i);
        text += "# dromlet task: " + name.toUtf8() + "\n5 10 13 12 * 'dromlet' '/p'\n";
    }
    crontab.SetText(text);
    TScheduledTasks tasks(QStringLiteral("dromlet"));
    ASSERT_EQ(tasks.Load(), QString());
    // The counter stops at 101, the error names that last name tried, and nothing is written.
    EXPECT_EQ(tasks.Add(Trigger(TTaskTrigger::tkOnce), {"/p"}), "A task with the name dromlet_once_261213-1005(101) already exists.");
    EXPECT_EQ(crontab.Text(), text);
}

TEST(AutostartTest, LogOnTasksAreAutostartEntriesOfTheirOwn)
{
    TFakeCrontab crontab;
    // Log-on tasks are .desktop files in the autostart folder. A foreign entry whose name starts
    // like ours is written first to show that it is neither listed nor changed.
    const QDir folder(TScheduledTasks::AutostartFolder());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
    QFile foreign(folder.filePath(QStringLiteral("dromlet-notes.desktop")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(other);
    foreign.close();

    TScheduledTasks tasks(QStringLiteral("/usr/bin/dromlet"));
    ASSERT_EQ(tasks.Load(), QString());
    EXPECT_TRUE(tasks.Tasks().empty()); // an entry that is not a task of ours
    QString name;
    // In the Exec line an argument with spaces is double-quoted and a percent sign is doubled,
    // while other arguments stay bare.
    ASSERT_EQ(tasks.Add(Trigger(TTaskTrigger::tkLogOn), {"/XML", "/home/u/r 50%.xml", "/home/u"}, &name), QString());
    EXPECT_EQ(name, "dromlet_logon_261213-1005");
    QFile entry(folder.filePath(name + QStringLiteral(".desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=/usr/bin/dromlet /XML \"/home/u/r 50%%.xml\" /home/u\n"));
    EXPECT_FALSE(crontab.HasSpool()); // the crontab stays untouched

    TScheduledTasks again(QStringLiteral("/usr/bin/dromlet"));
    ASSERT_EQ(again.Load(), QString());
    ASSERT_EQ(again.Tasks().size(), 1u);
    // Reading back removes the quotes and the doubled percent sign.
    EXPECT_EQ(again.Tasks()[0].Arguments, (QStringList{"/XML", "/home/u/r 50%.xml", "/home/u"}));
    EXPECT_EQ(again.Tasks()[0].Schedule, "At log-on");
    // Delete removes only our entry file, and the foreign one keeps its bytes.
    ASSERT_EQ(again.Delete(name), QString());
    EXPECT_FALSE(entry.exists());
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), other);
}
