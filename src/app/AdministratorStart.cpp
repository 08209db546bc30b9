/*
 * Offers a second instance of the program running as root through pkexec. Launcher finds pkexec on
 * the path. LauncherArguments passes the session's display variables through env, because pkexec
 * clears the environment. Start launches the program detached, so the current instance keeps
 * running.
 */
#include "AdministratorStart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace kelvane {

bool TAdministratorStart::IsAdministrator()
{
    // Uses the effective user id, so a set-user-id root process also counts as administrator.
    return geteuid() == 0;
}

QString TAdministratorStart::Launcher()
{
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

QStringList TAdministratorStart::LauncherArguments(const QString& program)
{
    // pkexec runs env, which sets each NAME=value and then starts the program; for example, with
    // only DISPLAY set to :0 the list is "env DISPLAY=:0 program". Variables that are not set are
    // left out rather than passed empty.
    QStringList arguments{QStringLiteral("env")};
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"})
        if (qEnvironmentVariableIsSet(name))
            arguments.append(QLatin1String(name) + QLatin1Char('=') + qEnvironmentVariable(name));
    arguments.append(program);
    return arguments;
}

QString TAdministratorStart::Start()
{
    const QString launcher = Launcher();
    if (launcher.isEmpty())
        return QStringLiteral("pkexec is not installed: the program cannot ask for administrator rights");
    // startDetached fails only when the launcher itself cannot be started; whether the user grants
    // the rights is not seen here.
    if (!QProcess::startDetached(launcher, LauncherArguments(QCoreApplication::applicationFilePath())))
        return QStringLiteral("Cannot start %1").arg(launcher);
    return {};
}

} // namespace kelvane
