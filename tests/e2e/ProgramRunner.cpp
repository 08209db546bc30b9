#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

TProgramRunner::TProgramRunner() = default;

void TProgramRunner::RunUnprivileged()
{
    FUnprivileged = ::geteuid() == 0;
    QFile::setPermissions(FHome.path(), QFileDevice::Permissions(0x7777));
}

QString TProgramRunner::SettingsFile() const
{
    return QDir(FHome.path()).filePath(QStringLiteral("config/Brask Software/Kelvane Professional.conf"));
}

TProgramResult TProgramRunner::Run(const QStringList& arguments, int timeoutMs, const QProcessEnvironment* extra)
{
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
    if (extra)
        for (const QString& key : extra->keys())
            env.insert(key, extra->value(key));
    QProcess process;
    process.setProcessEnvironment(env);
    if (!FOutputFile.isEmpty())
        process.setStandardOutputFile(FOutputFile, QIODevice::Append);
    if (FUnprivileged)
        process.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", DROMLET_PATH} + arguments);
    else
        process.start(QStringLiteral(DROMLET_PATH), arguments);
    TProgramResult result;
    result.Finished = process.waitForFinished(timeoutMs);
    if (!result.Finished) {
        process.kill();
        process.waitForFinished();
    }
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.Err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}
