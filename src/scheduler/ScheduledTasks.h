#pragma once
#include "Crontab.h"
#include "TaskTrigger.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvane {

// A task of this program, wherever it is kept: a crontab line, or for
// "at log-on" an autostart entry of the desktop.
struct TScheduledTask {
    QString Name;
    QStringList Arguments; // without the program
    QString Schedule;      // in words
    QString RunAs;         // the user whose crontab or session runs it
    bool AtLogOn = false;
    QString Program;
};

// The program's tasks: listed, added, changed and deleted. Nothing else in
// the crontab or the autostart folder is touched.
class TScheduledTasks {
public:
    // program: what the tasks start (the running program's full path).
    explicit TScheduledTasks(QString program);

    // Reads the crontab and the autostart folder; returns an empty text or
    // the error (the list then holds what could be read).
    QString Load();
    const std::vector<TScheduledTask>& Tasks() const { return FTasks; }

    // Adds a task; its name is made from the trigger, with "(1)", "(2)" ...
    // up to "(101)" appended when taken. Returns an empty text or the error;
    // name receives the name given.
    QString Add(const TTaskTrigger& trigger, const QStringList& arguments, QString* name = nullptr);
    QString Delete(const QString& name);
    // A crontab task gets new cron fields and arguments; an autostart task
    // new arguments.
    QString Change(const QString& name, const QString& cronFields, const QStringList& arguments);

    // The folder of autostart entries ($XDG_CONFIG_HOME/autostart).
    static QString AutostartFolder();
    // The cron fields of a task; empty for one started at log-on.
    QString CronFields(const QString& name) const;

private:
    QString UniqueName(const QString& base) const;
    bool Exists(const QString& name) const;
    QString WriteAutostart(const QString& name, const QStringList& arguments) const;

    QString FProgram;
    TCrontab FCrontab;
    bool FCrontabRead = false;
    std::vector<TScheduledTask> FTasks;
};

} // namespace kelvane
