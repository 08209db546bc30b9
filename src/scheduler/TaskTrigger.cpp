/*
 * Builds what a crontab line needs from a TTaskTrigger (five cron fields plus an optional shell
 * guard), along with a task name and the schedule in words. CronScheduleText goes the other way:
 * it reads fields and a guard back into the same words Text produces, and shows anything it does
 * not recognise as raw cron text. The guard strings built here and the regular expressions that
 * parse them must change together.
 */
#include "TaskTrigger.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace kelvane {
namespace {

const char* const KindNames[] = {"once", "daily", "weekly", "logon"};

QString WeekdayName(int day)
{
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // Adding 7 before the modulo maps both 7 and cron's 0 to index 6, Sunday, so either numbering
    // works; 1 gives index 0, Monday.
    return QLatin1String(names[(day - 1 + 7) % 7]);
}

QString Clock(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Days since 1 January 1970 of a day: the number the guard of an every-n-days
// task compares, as the shell gets it from date +%s at that day's run.
qint64 EpochDay(const QDate& date, const QTime& time)
{
    // The local date and time become UTC seconds, and integer division gives the UTC day, the same
    // value the guard's date +%s / 86400 yields when the run fires.
    return QDateTime(date, time).toSecsSinceEpoch() / 86400;
}

} // namespace

QString TTaskTrigger::TaskNameBase() const
{
    // KindNames is indexed by Kind, so its order must follow the TKind enum.
    return QStringLiteral("dromlet_") + QLatin1String(KindNames[Kind]) + QLatin1Char('_') + Date.toString(QStringLiteral("yyMMdd"))
        + QLatin1Char('-') + Time.toString(QStringLiteral("HHmm"));
}

QString TTaskTrigger::CronFields() const
{
    const QString clock = QStringLiteral("%1 %2").arg(Time.minute()).arg(Time.hour());
    switch (Kind) {
    case tkOnce:
        return clock + QStringLiteral(" %1 %2 *").arg(Date.day()).arg(Date.month());
    case tkDaily:
        return clock + QStringLiteral(" * * *");
    case tkWeekly:
        // Weekday 7 (Sunday) becomes 0; 1 to 6 stay as they are.
        return clock + QStringLiteral(" * * %1").arg(Weekday % 7); // cron counts Sunday as 0
    case tkLogOn:
        break;
    }
    return {};
}

QString TTaskTrigger::CronGuard() const
{
    // Percent signs are cron's line breaks: written escaped.
    if (Kind == tkOnce)
        return QStringLiteral("[ \"$(date +\\%Y)\" = %1 ]").arg(Date.year());
    if (Kind == tkDaily && EveryDays > 1)
        return QStringLiteral("[ $(( $(date +\\%s) / 86400 \\% %1 )) -eq %2 ]").arg(EveryDays).arg(EpochDay(Date, Time) % EveryDays);
    return {};
}

QString TTaskTrigger::Text() const
{
    const QString clock = Clock(Time.hour(), Time.minute());
    switch (Kind) {
    case tkOnce:
        return QStringLiteral("Once at %1 on %2").arg(clock, Date.toString(Qt::ISODate));
    case tkDaily:
        return EveryDays == 1 ? QStringLiteral("At %1 every day").arg(clock) : QStringLiteral("At %1 every %2 days").arg(clock).arg(EveryDays);
    case tkWeekly:
        return QStringLiteral("At %1 every %2").arg(clock, WeekdayName(Weekday));
    case tkLogOn:
        return QStringLiteral("At log-on");
    }
    return {};
}

QString CronScheduleText(const QString& fields, const QString& guard)
{
    const QStringList f = fields.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool minuteOk = false, hourOk = false;
    const int minute = f.value(0).toInt(&minuteOk);
    const int hour = f.value(1).toInt(&hourOk);
    if (f.size() == 5 && minuteOk && hourOk) {
        const QString clock = Clock(hour, minute);
        static const QRegularExpression year(QStringLiteral("^\\[ \"\\$\\(date \\+\\\\%Y\\)\" = (\\d+) \\]$"));
        static const QRegularExpression nth(QStringLiteral("^\\[ \\$\\(\\( \\$\\(date \\+\\\\%s\\) / 86400 \\\\% (\\d+) \\)\\) -eq \\d+ \\]$"));
        const auto y = year.match(guard);
        // Month and day come from fields 3 and 2 and are zero-padded to match Text's ISO date.
        if (y.hasMatch() && f[4] == QLatin1String("*"))
            return QStringLiteral("Once at %1 on %2-%3-%4").arg(clock, y.captured(1)).arg(f[3].toInt(), 2, 10, QLatin1Char('0')).arg(f[2].toInt(), 2, 10, QLatin1Char('0'));
        if (f[2] == QLatin1String("*") && f[3] == QLatin1String("*")) {
            if (f[4] == QLatin1String("*")) {
                if (guard.isEmpty())
                    return QStringLiteral("At %1 every day").arg(clock);
                if (const auto n = nth.match(guard); n.hasMatch())
                    return QStringLiteral("At %1 every %2 days").arg(clock, n.captured(1));
            } else if (bool ok = false; f[4].toInt(&ok), ok && guard.isEmpty()) {
                return QStringLiteral("At %1 every %2").arg(clock, WeekdayName(f[4].toInt() == 0 ? 7 : f[4].toInt()));
            }
        }
    }
    return QStringLiteral("cron: ") + fields + (guard.isEmpty() ? QString() : QStringLiteral(" if ") + guard);
}

} // namespace kelvane
