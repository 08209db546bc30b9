#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace kelvane {

// A desktop application as its desktop entry (the freedesktop ".desktop"
// file) describes it.
struct TDesktopApplication {
    QString Id;   // "org.gnome.gedit.desktop"; a subfolder's "/" becomes "-"
    QString File; // the desktop entry's path
    QString Name;
    QString Icon;
    QString Exec;
    bool InTerminal = false; // runs in the desktop's terminal emulator
};

// The applications that open files of a MIME type, best first: the user's
// and the system's defaults and added associations (mimeapps.list), then the
// entries that name the type, then those that name one of the types it
// derives from (text/plain for source code). Removed associations, hidden
// entries, programs that are not installed (TryExec) and terminal programs
// without a terminal emulator (x-terminal-emulator) are left out. The
// folders are those of the XDG base directories, the user's first.
std::vector<TDesktopApplication> DesktopApplicationsFor(const QString& mimeType);

// The program and arguments that open path with the application: the Exec
// line's field codes replaced (%f %F the path, %u %U its file URL, %i the
// icon, %c the name, %k the entry's path; the deprecated ones dropped), the
// path added at the end when the line names no file; a terminal program
// runs in the terminal emulator. Never a shell string.
QStringList ApplicationCommand(const TDesktopApplication& application, const QString& path);

} // namespace kelvane
