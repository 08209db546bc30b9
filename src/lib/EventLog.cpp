/*
 * Sends messages either to syslog and standard error or to a sink that a window installs. One
 * mutex guards both the sink and the whole openlog, syslog and closelog sequence.
 */
#include "EventLog.h"

#include "ApplicationInfo.h"
#include "TerminalText.h"
#include "platform/LocalPath.h"

#include <QMutex>
#include <cstdio>
#include <syslog.h>

namespace kelvane {
namespace {

QMutex g_mutex;
TMessageSink g_sink;

} // namespace

void WriteEventLog(EEventType type, const QString& text)
{
    // Static, so the bytes handed to openlog stay alive for the whole run.
    static const QByteArray ident = ApplicationTitle().toUtf8();
    const QByteArray line = QByteArray::fromStdString(ToLocalPath(text)); // names as their bytes
    const int priority = type == EEventType::Error ? LOG_ERR : type == EEventType::Warning ? LOG_WARNING : LOG_INFO;
    // Held across the whole sequence so that threads do not reopen the log under each other or
    // interleave their lines.
    QMutexLocker lock(&g_mutex);
    openlog(ident.constData(), LOG_PID, LOG_USER);
    syslog(priority, "%s", line.constData());
    closelog();
    WriteText(stderr, line + '\n');
}

void SetMessageSink(TMessageSink sink)
{
    QMutexLocker lock(&g_mutex);
    g_sink = std::move(sink);
}

void ShowMessage(EEventType type, const QString& text)
{
    TMessageSink sink;
    {
        QMutexLocker lock(&g_mutex);
        // Copied under the lock and called outside it, so a sink may itself call SetMessageSink,
        // or a path that takes the non-recursive mutex, without deadlock.
        sink = g_sink;
    }
    if (sink)
        sink(type, text);
    else
        WriteEventLog(type, text);
}

} // namespace kelvane
