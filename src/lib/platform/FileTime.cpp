/*
 * Converts between TFileTime ticks, UTC QDateTime values and a local day count from 30 December
 * 1899, and formats ticks as local short dates; the day count goes through DayZero both ways.
 */
#include "FileTime.h"

#include <QLocale>
#include <QTimeZone>

namespace kelvane {

QDateTime FileTimeToDateTime(TFileTime t)
{
    if (t == 0)
        return {};
    // Ticks since 1601 minus the 1970 offset, at 10000 ticks per millisecond: FileTimeUnixEpoch +
    // 10000 gives 1 ms after 1970.
    const int64_t ms = (int64_t(t) - int64_t(FileTimeUnixEpoch)) / 10000;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

TFileTime DateTimeToFileTime(const QDateTime& t)
{
    if (!t.isValid())
        return 0;
    const int64_t ms = t.toMSecsSinceEpoch();
    // Seconds are floored and the remainder kept non-negative: -1500 ms becomes -2 s plus
    // 500000000 ns.
    return FileTimeFromUnix(ms / 1000 - (ms % 1000 < 0 ? 1 : 0), uint32_t(((ms % 1000) + 1000) % 1000) * 1000000u);
}

namespace {

const QDateTime& DayZero()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

} // namespace

double FileTimeToDate(TFileTime t)
{
    const QDateTime moment = FileTimeToDateTime(t);
    return moment.isValid() ? DateTimeToDays(moment) : 0;
}

double DateTimeToDays(const QDateTime& moment)
{
    // Counted in local wall-clock time, as the dates of the options are.
    const QDateTime local = moment.toLocalTime();
    return double(DayZero().msecsTo(QDateTime(local.date(), local.time()))) / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    // Rounded to the nearest millisecond, halves away from zero.
    return DayZero().addMSecs(qint64(days * 86400000.0 + (days >= 0 ? 0.5 : -0.5)));
}

QString FormatFileTime(TFileTime t, bool withTime)
{
    if (FileTimeHigh(t) == 0)
        return {};
    const QDateTime local = FileTimeToDateTime(t).toLocalTime();
    if (!local.isValid())
        return {};
    const QLocale locale;
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    if (withTime)
        text += QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
    return text;
}

} // namespace kelvane
