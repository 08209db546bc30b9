#pragma once
#include <QFile>
#include <QString>
#include <memory>

namespace kelvane {

// Opens a file to be read whole (a report, the history). Only a regular file
// is read: a FIFO would block for ever, a device such as /dev/zero never
// ends. Returns null with the reason in why.
std::unique_ptr<QFile> OpenRegularFile(const QString& fileName, QString* why);

} // namespace kelvane
