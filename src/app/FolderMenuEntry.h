#pragma once
#include <QString>

namespace kelvane {

// The file manager's folder menu entry of the current user: a desktop entry
// for folders in $XDG_DATA_HOME/applications that starts the program with
// /CONTEXT and the folder. Only this one file is ever written or removed.
class TFolderMenuEntry {
public:
    // command: how the entry starts the program ("dromlet" when it is found
    // on the search path, else its full path).
    explicit TFolderMenuEntry(QString command = ProgramCommand());

    static QString FileName(); // the entry's file, by its desktop id
    static QString ProgramCommand();

    bool IsRegistered() const;
    // Writes or removes the entry; nothing is done when the state already
    // matches. Returns an empty text or the error.
    QString SetRegistered(bool on) const;
    // The entry's text as it is written.
    QString Text() const;

private:
    QString FCommand;
};

} // namespace kelvane
