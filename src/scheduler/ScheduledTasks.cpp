/*
 * Lists, adds, changes and deletes the program's scheduled tasks, which live in two places. Timed
 * tasks are marked entries in the user's crontab, handled through TCrontab; log-on tasks are
 * desktop entries in the autostart folder. Load fills FTasks from both, and the other methods
 * change the crontab or the entry file first and update FTasks only when that succeeded. Crontab
 * edits are made on a copy of FCrontab that replaces it only after a successful Write, so FCrontab
 * keeps matching what was last read or installed.
 */
#include "ScheduledTasks.h"

#include "lib/DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <unistd.h>
#include <pwd.h>

namespace kelvane {
namespace {

// After the bare base name, UniqueName tries base(1) up to base(101).
constexpr int MaximumNameCounter = 101;
const char* const TaskKey = "X-Kelvane-Task";

QString UserName()
{
    // Falls back to the numeric user id when there is no passwd entry.
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

QString AutostartFile(const QString& name)
{
    return TScheduledTasks::AutostartFolder() + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

} // namespace

TScheduledTasks::TScheduledTasks(QString program)
    : FProgram(std::move(program))
{
}

QString TScheduledTasks::AutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString TScheduledTasks::Load()
{
    FTasks.clear();
    const QString error = FCrontab.Read();
    // A failed read is remembered so that Add reads the crontab again before changing it, rather
    // than writing out a crontab that was never read.
    FCrontabRead = error.isEmpty();
    for (const TCronTask& c : FCrontab.Tasks())
        FTasks.push_back({c.Name, c.Command.mid(1), CronScheduleText(c.Fields, c.Guard), UserName(), false, c.Command.value(0)});
    TTaskTrigger logOn;
    logOn.Kind = TTaskTrigger::tkLogOn;
    const QDir folder(AutostartFolder());
    for (const QString& file : folder.entryList({QStringLiteral("dromlet*.desktop")}, QDir::Files, QDir::Name)) {
        // Desktop entries quote differently from INI files: read by line.
        QFile entry(folder.filePath(file));
        if (!entry.open(QIODevice::ReadOnly))
            continue;
        QString exec;
        bool ours = false;
        // An entry is accepted only with a line that reads exactly X-Kelvane-Task=true after
        // trimming. Other autostart files matching the pattern are left out.
        for (const QByteArray& line : entry.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                exec = QString::fromUtf8(line.mid(5));
            ours = ours || line.trimmed() == QByteArray(TaskKey) + "=true";
        }
        if (!ours)
            continue; // not one of ours
        const QStringList command = SplitDesktopExec(exec);
        // chopped(8) removes ".desktop" to give the task name.
        FTasks.push_back({file.chopped(8), command.mid(1), logOn.Text(), UserName(), true, command.value(0)});
    }
    // Only the crontab error is returned; log-on tasks are listed even when the crontab could not
    // be read.
    return error;
}

bool TScheduledTasks::Exists(const QString& name) const
{
    for (const TScheduledTask& t : FTasks)
        if (t.Name == name)
            return true;
    // An autostart file of that name counts even when it is not one of ours, so a new entry never
    // overwrites it.
    return QFile::exists(AutostartFile(name));
}

QString TScheduledTasks::UniqueName(const QString& base) const
{
    if (!Exists(base))
        return base;
    for (int counter = 1; counter <= MaximumNameCounter; ++counter)
        if (const QString name = QStringLiteral("%1(%2)").arg(base).arg(counter); !Exists(name))
            return name;
    // An empty name tells Add that all 102 names are taken.
    return {};
}

QString TScheduledTasks::WriteAutostart(const QString& name, const QStringList& arguments) const
{
    if (!QDir().mkpath(AutostartFolder()))
        return QStringLiteral("Cannot create %1").arg(AutostartFolder());
    QSaveFile file(AutostartFile(name));
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=Scheduled Kelvane task\n"
                                        "Exec=%2\nTerminal=false\nNoDisplay=true\n%3=true\n")
                             .arg(name, DesktopExecLine(QStringList{FProgram} + arguments), QLatin1String(TaskKey));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    return {};
}

QString TScheduledTasks::Add(const TTaskTrigger& trigger, const QStringList& arguments, QString* givenName)
{
    const QString name = UniqueName(trigger.TaskNameBase());
    if (name.isEmpty())
        return QStringLiteral("A task with the name %1 already exists.").arg(trigger.TaskNameBase() + QStringLiteral("(%1)").arg(MaximumNameCounter));
    if (trigger.Kind == TTaskTrigger::tkLogOn) {
        if (const QString error = WriteAutostart(name, arguments); !error.isEmpty())
            return error;
    } else {
        if (!FCrontabRead)
            if (const QString error = FCrontab.Read(); !error.isEmpty())
                return error;
        FCrontabRead = true;
        TCrontab changed = FCrontab;
        changed.Add({name, trigger.CronFields(), trigger.CronGuard(), QStringList{FProgram} + arguments});
        if (const QString error = changed.Write(); !error.isEmpty())
            return error;
        FCrontab = changed;
    }
    if (givenName)
        *givenName = name;
    FTasks.push_back({name, arguments, trigger.Text(), UserName(), trigger.Kind == TTaskTrigger::tkLogOn, FProgram});
    return {};
}

QString TScheduledTasks::Delete(const QString& name)
{
    for (const TScheduledTask& t : FTasks) {
        if (t.Name != name)
            continue;
        if (t.AtLogOn) {
            if (!QFile::remove(AutostartFile(name)))
                return QStringLiteral("Cannot remove %1").arg(AutostartFile(name));
        } else {
            TCrontab changed = FCrontab;
            // A task missing from the crontab gets the same message as an unknown name.
            if (!changed.Remove(name))
                return QStringLiteral("Could not query information for Task '%1'!").arg(name);
            if (const QString error = changed.Write(); !error.isEmpty())
                return error;
            FCrontab = changed;
        }
        std::erase_if(FTasks, [&](const TScheduledTask& x) { return x.Name == name; });
        return {};
    }
    return QStringLiteral("Could not query information for Task '%1'!").arg(name);
}

QString TScheduledTasks::CronFields(const QString& name) const
{
    for (const TCronTask& c : FCrontab.Tasks())
        if (c.Name == name)
            return c.Fields;
    return {};
}

QString TScheduledTasks::Change(const QString& name, const QString& cronFields, const QStringList& arguments)
{
    for (TScheduledTask& t : FTasks) {
        if (t.Name != name)
            continue;
        if (t.AtLogOn) {
            if (const QString error = WriteAutostart(name, arguments); !error.isEmpty())
                return error;
        } else {
            // This counts blank-separated fields. simplified then collapses the blanks, so "0  3 *
            // * 1" is stored as "0 3 * * 1".
            if (cronFields.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() != 5)
                return QStringLiteral("A schedule has five fields: minute, hour, day, month and weekday");
            TCronTask task;
            for (const TCronTask& c : FCrontab.Tasks())
                if (c.Name == name)
                    task = c;
            task.Fields = cronFields.simplified();
            // The program already in the job line is kept. FProgram is used only when the crontab
            // had no such task and the copied command is empty.
            task.Command = QStringList{task.Command.value(0, FProgram)} + arguments;
            TCrontab changed = FCrontab;
            changed.Replace(name, task);
            if (const QString error = changed.Write(); !error.isEmpty())
                return error;
            FCrontab = changed;
            t.Schedule = CronScheduleText(task.Fields, task.Guard);
        }
        // For a log-on task cronFields is ignored and the schedule text stays as it was.
        t.Arguments = arguments;
        return {};
    }
    return QStringLiteral("Could not query information for Task '%1'!").arg(name);
}

} // namespace kelvane
