/*
 * Replaces the crontab program for a test: the constructor writes a shell script into a temporary
 * folder and points KELVANE_CRONTAB at it, and the destructor puts the earlier value back. The
 * script keeps the table in a spool file beside itself. The accessors read and write that file
 * directly, without the script.
 */
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A crontab program for tests: keeps the table in a spool file of a
// temporary folder, answers "no crontab for" without one, and fails reading
// or installing when told to. KELVANE_CRONTAB points at it while it lives.
class TFakeCrontab {
public:
    TFakeCrontab()
    {
        FProgram = FDir.filePath(QStringLiteral("crontab"));
        QFile script(FProgram);
        script.open(QIODevice::WriteOnly);
        // With -l the script prints the spool, or fails as a missing table would. With - it writes
        // standard input to spool.new and renames that over the spool, so a failed write leaves
        // the old spool whole. The write-failure branch reads its input to the end before failing.
        // Any other argument exits with 2.
        script.write("#!/bin/sh\n"
                     "spool=\"$(dirname \"$0\")/spool\"\n"
                     "case \"$1\" in\n"
                     "-l) if [ -f \"$spool.fail-read\" ]; then echo 'crontab: cannot open your crontab' >&2; exit 1; fi\n"
                     "    if [ -f \"$spool\" ]; then cat \"$spool\"; else echo \"no crontab for tester\" >&2; exit 1; fi ;;\n"
                     "-)  if [ -f \"$spool.fail-write\" ]; then cat >/dev/null; echo \"crontab: errors in crontab file, can't install.\" >&2; exit 1; fi\n"
                     "    cat > \"$spool.new\" && mv \"$spool.new\" \"$spool\" ;;\n"
                     "*)  exit 2 ;;\n"
                     "esac\n");
        script.close();
        // The owner needs the execute bit to run the script directly as the crontab program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEarlier = qgetenv("KELVANE_CRONTAB");
        qputenv("KELVANE_CRONTAB", FProgram.toLocal8Bit());
    }
    ~TFakeCrontab()
    {
        // An earlier value that was empty is treated as unset, so the variable is removed.
        if (FEarlier.isEmpty())
            qunsetenv("KELVANE_CRONTAB");
        else
            qputenv("KELVANE_CRONTAB", FEarlier);
    }

    QString Spool() const { return FDir.filePath(QStringLiteral("spool")); }
    bool HasSpool() const { return QFile::exists(Spool()); }
    QByteArray Text() const
    {
        QFile f(Spool());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void SetText(const QByteArray& text) const
    {
        QFile f(Spool());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    // Opening for writing creates the empty marker file that the script tests for. The marker
    // stays until the temporary folder goes.
    void FailReading() const { QFile(Spool() + QStringLiteral(".fail-read")).open(QIODevice::WriteOnly); }
    void FailWriting() const { QFile(Spool() + QStringLiteral(".fail-write")).open(QIODevice::WriteOnly); }

private:
    QTemporaryDir FDir;
    QString FProgram;
    QByteArray FEarlier;
};
