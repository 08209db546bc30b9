#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kelvane {

// A task of this program in the user's crontab: a comment line that names it,
// then its job line.
struct TCronTask {
    QString Name;
    QString Fields;      // "15 10 * * 1"
    QString Guard;       // a shell test run before the program, or empty
    QStringList Command; // the program and its arguments
};

// The user's crontab as the crontab program gives it. Lines this program
// did not write are kept byte for byte; a task mark without its job line
// makes the crontab unreadable for us, and it is then never written.
class TCrontab {
public:
    // The crontab program: $KELVANE_CRONTAB when set, else "crontab".
    static QString Program();

    // Reads the crontab ("crontab -l"); no crontab yet is an empty one.
    // Returns an empty text or the error.
    QString Read();
    // Takes a crontab's text; returns an empty text or the error.
    QString Parse(const QByteArray& text);
    // Installs the text ("crontab -"); returns an empty text or the error.
    QString Write() const;

    const std::vector<TCronTask>& Tasks() const { return FTasks; }
    void Add(const TCronTask& task);
    bool Remove(const QString& name);
    bool Replace(const QString& name, const TCronTask& task);
    QByteArray Text() const;

    // The job line of a task: fields, guard and the command, each argument
    // single-quoted for the shell and "%" escaped for cron.
    static QByteArray JobLine(const TCronTask& task);
    // The command as cron hands it to the shell (escaped "%" taken back).
    static QString ShellCommand(const QByteArray& jobLine);

private:
    static QByteArray MarkLine(const QString& name);
    int MarkIndex(const QString& name) const;

    std::vector<QByteArray> FLines;
    bool FFinalNewline = true;
    std::vector<TCronTask> FTasks;
};

} // namespace kelvane
