#pragma once
#include <QString>

namespace kelvane {

// A second instance of the program with administrator rights, through
// pkexec; the running instance stays open.
class TAdministratorStart {
public:
    // Already root: nothing to offer.
    static bool IsAdministrator();
    // The pkexec program, or empty when the system has none.
    static QString Launcher();
    // The arguments given to the launcher: the graphical session's variables
    // (pkexec clears the environment) and the program.
    static QStringList LauncherArguments(const QString& program);
    // Starts it; returns an empty text or the error.
    static QString Start();
};

} // namespace kelvane
