#pragma once
#include <QString>
#include <QStringList>

namespace kelvane {

// Arguments of a desktop entry's Exec key: quoted when they hold a reserved
// character, "%" doubled so that no argument reads as a field code.
QString DesktopExecArgument(const QString& argument);
QString DesktopExecLine(const QStringList& arguments);
// The arguments of an Exec value written by DesktopExecLine.
QStringList SplitDesktopExec(const QString& exec);
// The words of an Exec value, quotes and escapes resolved, field codes
// ("%f", "%%") left as they are.
QStringList SplitDesktopExecWords(const QString& exec);

} // namespace kelvane
