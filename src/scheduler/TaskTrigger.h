#pragma once
#include <QDate>
#include <QString>
#include <QTime>

namespace kelvane {

// When a scheduled task runs: once, every n days, weekly on a day, or at
// the user's log-on.
struct TTaskTrigger {
    enum TKind { tkOnce, tkDaily, tkWeekly, tkLogOn };
    TKind Kind = tkOnce;
    QDate Date;          // once: the day; daily and weekly: the first day
    QTime Time;
    int EveryDays = 1;   // daily: 1 to 999
    int Weekday = 1;     // weekly: 1 Monday ... 7 Sunday

    // "dromlet_daily_261213-1015": the kind, the start day and the time.
    QString TaskNameBase() const;
    // The schedule as cron writes it ("15 10 * * 1") and the shell test that
    // narrows it further (the year of a single run, every n-th day), if any.
    QString CronFields() const;
    QString CronGuard() const;
    // The schedule in words, for the list of tasks.
    QString Text() const;
};

// The schedule in words of a crontab line's fields and guard as this program
// writes them; other schedules are shown as cron has them.
QString CronScheduleText(const QString& fields, const QString& guard);

} // namespace kelvane
