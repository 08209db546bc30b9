#pragma once
#include <QFileDevice>
#include <QString>
#include <memory>

namespace kelvane {

// Opens a file to be written. A regular file or a new name is written under
// a temporary name that replaces the target on commit (a QSaveFile; through
// a symbolic link the target is replaced and the link stays). Anything else
// (a device, FIFO or socket, or the program's own standard output or error)
// is written into directly: renaming over it would replace it. appending
// writes a regular file in place. The device comes back open, or closed
// with its error set.
std::unique_ptr<QFileDevice> OpenOutputFile(const QString& fileName, bool append);

} // namespace kelvane
