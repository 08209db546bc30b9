/*
 * Starts the built program, or another executable, as a child process inside a temporary home, so
 * that its settings, data and history stay apart from the caller's, and gathers its exit code and
 * output. Run, RunProgram and RunBytes each hand over to Start, RunBytes only once its script is
 * written. Start builds the environment, waits up to the timeout and kills a run that overstays.
 * RunUnprivileged and AppendStandardOutputTo change how later runs start, so they must be called
 * before those runs.
 */
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

TProgramRunner::TProgramRunner() = default;

void TProgramRunner::RunUnprivileged()
{
    // Only a run as root switches to the unprivileged user; otherwise later runs start the program
    // directly. The home then gets every read, write and execute flag for owner, group and others,
    // so the other user can write its settings and history there.
    FUnprivileged = ::geteuid() == 0;
    QFile::setPermissions(FHome.path(), QFileDevice::Permissions(0x7777));
}

QString TProgramRunner::SettingsFile() const
{
    return QDir(FHome.path()).filePath(QStringLiteral("config/Brask Software/Kelvane Professional.conf"));
}

TProgramResult TProgramRunner::Run(const QStringList& arguments, int timeoutMs, const QProcessEnvironment* extra)
{
    // setpriv changes the real and effective user and group and clears the supplementary groups
    // before it starts the program with the given arguments.
    if (FUnprivileged)
        return Start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", DROMLET_PATH} + arguments,
                     timeoutMs, extra);
    return Start(QStringLiteral(DROMLET_PATH), arguments, timeoutMs, extra);
}

TProgramResult TProgramRunner::RunBytes(const QList<QByteArray>& arguments, int timeoutMs)
{
    QByteArray script = "exec '" DROMLET_PATH "'";
    // The argument is taken by value because replace changes it in place. Each one is put in
    // single quotes, with every quote closed, escaped and reopened: a'b becomes 'a'\''b', so the
    // shell passes the bytes on unchanged.
    for (QByteArray argument : arguments)
        script += " '" + argument.replace('\'', "'\\''") + "'";
    const QString scriptFile = QDir(FHome.path()).filePath(QStringLiteral("run-with-bytes.sh"));
    QFile file(scriptFile);
    // A script that cannot be fully written yields a default result, with Finished false and
    // ExitCode -1.
    if (!file.open(QIODevice::WriteOnly) || file.write(script + '\n') != script.size() + 1)
        return {};
    file.close();
    return Start(QStringLiteral("/bin/sh"), {scriptFile}, timeoutMs, nullptr);
}

TProgramResult TProgramRunner::Start(const QString& program, const QStringList& arguments, int timeoutMs,
                                     const QProcessEnvironment* extra)
{
    // Starts from the caller's environment and points HOME and the XDG folders into the private
    // home, which is where SettingsFile and the tests' history paths look. Removing the display
    // variables makes every run windowless.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), FHome.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(FHome.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(FHome.path()).filePath(QStringLiteral("data")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // English numbers and dates in UTC unless a test asks for another locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("LANG"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // Variables from extra are inserted last, so they override the home, locale and time zone set
    // above.
    if (extra)
        for (const QString& key : extra->keys())
            env.insert(key, extra->value(key));
    QProcess process;
    process.setProcessEnvironment(env);
    // When standard output goes to a file, Out stays empty.
    if (!FOutputFile.isEmpty())
        process.setStandardOutputFile(FOutputFile, QIODevice::Append);
    process.start(program, arguments);
    TProgramResult result;
    // waitForFinished also returns false when the program could not start. After a timeout the
    // process is killed and waited for, so it does not keep running after the result is returned.
    result.Finished = process.waitForFinished(timeoutMs);
    if (!result.Finished) {
        process.kill();
        process.waitForFinished();
    }
    // A killed or crashed program reports -1 instead of an exit code.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.Err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}
