/*
 * Keeps the current user's folder menu entry for the file manager in step with a wanted state: a
 * desktop entry file that starts the program with /CONTEXT and the chosen folder. Text builds the
 * entry from the command chosen at construction, and IsRegistered reads the file back.
 * SetRegistered writes the file, or removes it, only when the state differs, and afterwards asks
 * the desktop database to notice the change.
 */
#include "FolderMenuEntry.h"

#include "lib/ApplicationInfo.h"
#include "lib/DesktopExec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kelvane {
namespace {

const char* const DesktopId = "dromlet-folder.desktop";

// Lets the desktop see the changed entry now; a missing tool only delays it.
void RefreshDesktopDatabase(const QString& folder)
{
    // Without the tool the function does nothing; desktops still pick up the change later, so this
    // is not an error.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty())
        return;
    QProcess process;
    process.start(tool, {QStringLiteral("-q"), folder});
    // Waits at most ten seconds, and the tool's result is ignored, so a slow or failing refresh
    // never turns into an error from SetRegistered.
    process.waitForFinished(10000);
}

} // namespace

TFolderMenuEntry::TFolderMenuEntry(QString command)
    : FCommand(std::move(command))
{
}

QString TFolderMenuEntry::FileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/")
        + QLatin1String(DesktopId);
}

QString TFolderMenuEntry::ProgramCommand()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("dromlet"));
    // The bare name is used when the running executable cannot be resolved, or when the name found
    // on the search path resolves to this very file. Otherwise the entry would depend on wherever
    // the program happens to be found first.
    if (self.isEmpty() || (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self))
        return QStringLiteral("dromlet");
    return self;
}

QString TFolderMenuEntry::Text() const
{
    // In the Exec line, the file manager puts the chosen folder in place of %f. IsRegistered looks
    // only for "/CONTEXT %f", so an entry written with another command still counts as registered.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Show what fills the space of this folder\n"
                          "Icon=dromlet\n"
                          "Exec=%2 /CONTEXT %f\n"
                          "MimeType=inode/directory;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(ApplicationTitle(), DesktopExecArgument(FCommand));
}

bool TFolderMenuEntry::IsRegistered() const
{
    QFile file(FileName());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("/CONTEXT %f");
}

QString TFolderMenuEntry::SetRegistered(bool on) const
{
    const QString name = FileName();
    if (!on) {
        // Turning off an entry that does not exist is a success and returns no error.
        if (!QFileInfo::exists(name))
            return {};
        if (!QFile::remove(name))
            return QStringLiteral("Cannot remove %1").arg(name);
        RefreshDesktopDatabase(QFileInfo(name).path());
        return {};
    }
    QFile current(name);
    // When the file already holds exactly these bytes, nothing is written and the database is not
    // refreshed.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == Text().toUtf8())
        return {};
    current.close();
    if (!QDir().mkpath(QFileInfo(name).path()))
        return QStringLiteral("Cannot create the folder of %1").arg(name);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry whole.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text().toUtf8()) < 0 || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(name, file.errorString());
    RefreshDesktopDatabase(QFileInfo(name).path());
    return {};
}

} // namespace kelvane
