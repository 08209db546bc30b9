/*
 * Reads, edits and writes the user's crontab through the crontab program, keeping its lines as raw
 * bytes so lines written by others survive unchanged. Parse splits the text into lines and pairs
 * each mark line with the job line right after it, turning the pair into a TCronTask. Add, Remove
 * and Replace then edit both the lines and the task list, and Text joins the lines again for
 * Write. JobLine builds job lines with shell quoting and cron's % escape, and ShellCommand and
 * ShellWords undo those steps when reading.
 */
#include "Crontab.h"

#include <QProcess>

namespace kelvane {
namespace {

const QByteArray MarkPrefix = QByteArrayLiteral("# dromlet task: ");
constexpr int CrontabTimeoutMs = 30000;

QString ShellQuote(const QString& word)
{
    QString quoted = word;
    // Each single quote closes the quoted span, adds an escaped quote and reopens the span, so
    // it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The words of a command written by ShellQuote (plain words are taken too).
std::optional<QStringList> ShellWords(const QString& text)
{
    QStringList words;
    QString current;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Everything up to the next quote is taken literally. A quote with no closing one makes
        // the whole command unreadable.
        if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return std::nullopt;
            current += text.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text[++i];
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(current);
    return words;
}

std::optional<TCronTask> ParseJobLine(const QString& name, const QByteArray& line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A job line needs five time fields and at least one command word; a comment line here means
    // the mark has no job.
    if (parts.size() < 6 || text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    TCronTask task;
    task.Name = name;
    task.Fields = parts.mid(0, 5).join(QLatin1Char(' '));
    QString command = TCrontab::ShellCommand(line).trimmed();
    // The guard is whatever precedes the last " && ". It is escaped again for cron because JobLine
    // writes the guard as stored and escapes only the command, so a task that is read and
    // rewritten keeps its line.
    const qsizetype and_ = command.lastIndexOf(QLatin1String(" && "));
    if (and_ >= 0) {
        task.Guard = command.left(and_);
        task.Guard.replace(QLatin1Char('%'), QLatin1String("\\%"));
        command = command.mid(and_ + 4);
    }
    const auto words = ShellWords(command);
    if (!words || words->isEmpty())
        return std::nullopt;
    task.Command = *words;
    return task;
}

} // namespace

QString TCrontab::Program()
{
    const QString program = qEnvironmentVariable("KELVANE_CRONTAB");
    return program.isEmpty() ? QStringLiteral("crontab") : program;
}

QString TCrontab::Read()
{
    QProcess process;
    process.start(Program(), {QStringLiteral("-l")});
    if (!process.waitForStarted(CrontabTimeoutMs))
        return QStringLiteral("Cannot run %1: %2").arg(Program(), process.errorString());
    process.closeWriteChannel();
    if (!process.waitForFinished(CrontabTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 -l did not finish").arg(Program());
    }
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError().trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // crontab -l fails with this message when the user has no crontab; that case is read as an
        // empty crontab.
        if (errors.startsWith("no crontab for"))
            return Parse({});
        return QStringLiteral("Cannot read the crontab: %1").arg(QString::fromLocal8Bit(errors.isEmpty() ? "crontab -l failed" : errors));
    }
    return Parse(output);
}

QString TCrontab::Parse(const QByteArray& text)
{
    FLines.clear();
    FTasks.clear();
    // The final newline is dropped before splitting so it does not become an empty last line, and
    // remembered so Text can put it back. "a\nb\n" gives lines a and b with FFinalNewline true;
    // "a\nb" gives the same lines with it false.
    FFinalNewline = text.isEmpty() || text.endsWith('\n');
    if (!text.isEmpty())
        for (const QByteArray& line : text.chopped(FFinalNewline ? 1 : 0).split('\n'))
            FLines.push_back(line);
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (!FLines[i].startsWith(MarkPrefix))
            continue;
        const QString name = QString::fromUtf8(FLines[i].mid(MarkPrefix.size())).trimmed();
        // The job line must be the very next line. On failure everything read is dropped, so an
        // incomplete crontab can never be written back.
        const auto task = i + 1 < FLines.size() ? ParseJobLine(name, FLines[i + 1]) : std::nullopt;
        if (!task) {
            FLines.clear();
            FTasks.clear();
            return QStringLiteral("The crontab is left unchanged: line %1 marks the task %2, but no job line of it follows")
                .arg(i + 1)
                .arg(name);
        }
        FTasks.push_back(*task);
        // Skips the job line just consumed so it is not examined as a mark.
        ++i;
    }
    return {};
}

QByteArray TCrontab::Text() const
{
    QByteArray text;
    for (size_t i = 0; i < FLines.size(); ++i) {
        text += FLines[i];
        if (i + 1 < FLines.size() || FFinalNewline)
            text += '\n';
    }
    return text;
}

QString TCrontab::Write() const
{
    QProcess process;
    process.start(Program(), {QStringLiteral("-")});
    if (!process.waitForStarted(CrontabTimeoutMs))
        return QStringLiteral("Cannot run %1: %2").arg(Program(), process.errorString());
    process.write(Text());
    process.closeWriteChannel();
    if (!process.waitForFinished(CrontabTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 - did not finish").arg(Program());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QByteArray errors = process.readAllStandardError().trimmed();
        return QStringLiteral("The crontab was not changed: %1").arg(QString::fromLocal8Bit(errors.isEmpty() ? "crontab - failed" : errors));
    }
    return {};
}

QByteArray TCrontab::MarkLine(const QString& name)
{
    return MarkPrefix + name.toUtf8();
}

int TCrontab::MarkIndex(const QString& name) const
{
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i] == MarkLine(name))
            return int(i);
    return -1;
}

QByteArray TCrontab::JobLine(const TCronTask& task)
{
    QStringList words;
    for (const QString& w : task.Command)
        words.append(ShellQuote(w));
    QString command = words.join(QLatin1Char(' '));
    command.replace(QLatin1Char('%'), QLatin1String("\\%"));
    return (task.Fields + QLatin1Char(' ') + (task.Guard.isEmpty() ? QString() : task.Guard + QStringLiteral(" && ")) + command).toUtf8();
}

QString TCrontab::ShellCommand(const QByteArray& jobLine)
{
    QString line = QString::fromUtf8(jobLine).trimmed();
    // Five fields, then the command as written.
    qsizetype at = 0;
    // Each pass skips the blanks before a field and then the field itself, so any run of spaces or
    // tabs separates fields.
    for (int field = 0; field < 5; ++field) {
        while (at < line.size() && line[at].isSpace())
            ++at;
        while (at < line.size() && !line[at].isSpace())
            ++at;
    }
    QString command = line.mid(at).trimmed();
    command.replace(QLatin1String("\\%"), QLatin1String("%"));
    return command;
}

void TCrontab::Add(const TCronTask& task)
{
    // Text always puts a newline between lines, so this only decides that the new job line, now
    // last, also ends with one.
    if (!FLines.empty() && !FFinalNewline)
        FFinalNewline = true; // the last line gets its end before ours follow
    FLines.push_back(MarkLine(task.Name));
    FLines.push_back(JobLine(task));
    FTasks.push_back(task);
}

bool TCrontab::Remove(const QString& name)
{
    const int at = MarkIndex(name);
    if (at < 0)
        return false;
    // Removes the mark and the job line after it. Parse accepts a mark only when a job line
    // follows it, and Add always writes the two together.
    FLines.erase(FLines.begin() + at, FLines.begin() + at + 2);
    std::erase_if(FTasks, [&](const TCronTask& t) { return t.Name == name; });
    return true;
}

bool TCrontab::Replace(const QString& name, const TCronTask& task)
{
    const int at = MarkIndex(name);
    if (at < 0)
        return false;
    // The job line sits right after its mark, so it is the only line rewritten.
    FLines[size_t(at) + 1] = JobLine(task);
    for (TCronTask& t : FTasks)
        if (t.Name == name)
            t = task;
    return true;
}

} // namespace kelvane
