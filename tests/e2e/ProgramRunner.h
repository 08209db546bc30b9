#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the built program in a private home (settings and data folders of its
// own) and collects what it printed.
struct TProgramResult {
    int ExitCode = -1;
    bool Finished = false;
    QString Out;
    QString Err;
};

class TProgramRunner {
public:
    TProgramRunner();
    TProgramResult Run(const QStringList& arguments, int timeoutMs = 60000, const QProcessEnvironment* extra = nullptr);
    // Runs another build of the program (a copy elsewhere) the same way.
    TProgramResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
    {
        return Start(program, arguments, timeoutMs, nullptr);
    }
    // Passes the arguments as the exact bytes given (QProcess would encode
    // them as UTF-8 text), through a shell script in the home folder.
    TProgramResult RunBytes(const QList<QByteArray>& arguments, int timeoutMs = 60000);
    // Later runs append their standard output to file, as "program >> file" does.
    void AppendStandardOutputTo(const QString& file) { FOutputFile = file; }
    QString SettingsFile() const;
    QString Home() const { return FHome.path(); }
    // Runs the program as an ordinary user (nobody) when the tests run as
    // root, so that permissions hold; its home is then open to everyone.
    void RunUnprivileged();

private:
    TProgramResult Start(const QString& program, const QStringList& arguments, int timeoutMs, const QProcessEnvironment* extra);
    QTemporaryDir FHome;
    QString FOutputFile;
    bool FUnprivileged = false;
};
