/*
 * Checks a scheduled task end to end. A weekly trigger and an XML report choice go through
 * TScheduledTasks into a fake crontab. The job line is then taken apart the way cron would and run
 * under /bin/sh, and the report it writes is checked. Load must succeed before Add, and the job is
 * read from the second line of the crontab text.
 */
#include "../scheduler/FakeCrontab.h"
#include "scheduler/ScheduleChoices.h"
#include "scheduler/ScheduledTasks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvane;

// A task's crontab line runs as cron runs it: cron takes the text after the
// five schedule fields, turns "\%" into "%", and hands it to /bin/sh with a
// bare environment and no display.
TEST(ScheduledRunE2ETest, CrontabLineWritesItsReport)
{
    TFakeCrontab crontab;
    QTemporaryDir home;
    const QDir dir(home.path());
    // Names a shell or cron would break: a quote, a blank, a percent sign.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("it's a tree/sub")));
    // The 5,000-byte file sits below a folder with a quote and blanks, and its own name holds a
    // percent sign, so the command works only if every such character survives shell quoting and
    // cron's percent handling.
    QFile file(dir.filePath(QStringLiteral("it's a tree/sub/data 100%.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    const QString report = dir.filePath(QStringLiteral("reports 50%/weekly \"run\".xml"));

    TScheduleChoices choices;
    choices.Xml = {true, report};
    choices.Path = dir.filePath(QStringLiteral("it's a tree"));
    TTaskTrigger trigger;
    trigger.Kind = TTaskTrigger::tkWeekly;
    trigger.Date = QDate(2026, 12, 13);
    trigger.Time = QTime(3, 30);
    trigger.Weekday = 6;
    TScheduledTasks tasks(QStringLiteral(DROMLET_PATH));
    ASSERT_EQ(tasks.Load(), QString());
    ASSERT_EQ(tasks.Add(trigger, choices.Arguments()), QString());

    const QList<QByteArray> lines = crontab.Text().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The trigger's time of 3:30 becomes minute 30 and hour 3, and Weekday 6 lands in the
    // day-of-week field; the capture is the command that follows.
    const QRegularExpression job(QStringLiteral("^30 3 \\* \\* 6 (.*)$"));
    const auto match = job.match(QString::fromUtf8(lines[1]));
    ASSERT_TRUE(match.hasMatch()) << lines[1].toStdString();
    QString command = match.captured(1);
    command.replace(QStringLiteral("\\%"), QStringLiteral("%"));

    QProcess cron;
    cron.setProgram(QStringLiteral("/usr/bin/env"));
    // HOME points into the temporary folder, so whatever the run writes under the home folder
    // stays inside it.
    cron.setArguments({QStringLiteral("-i"), QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("SHELL=/bin/sh"),
                       QStringLiteral("HOME=") + home.path(), QStringLiteral("/bin/sh"), QStringLiteral("-c"), command});
    cron.start();
    ASSERT_TRUE(cron.waitForFinished(120000));
    EXPECT_EQ(cron.exitCode(), 0) << cron.readAllStandardError().toStdString();
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << report.toStdString();
    const QByteArray xml = written.readAll();
    EXPECT_TRUE(xml.contains("data 100%.bin")) << xml.left(2000).toStdString();
    EXPECT_TRUE(xml.contains("it&apos;s a tree") || xml.contains("it's a tree"));
}
