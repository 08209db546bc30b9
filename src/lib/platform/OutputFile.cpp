#include "OutputFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {
namespace {

// /dev/stdout and its kin name a descriptor the program already holds.
// Opened again by name, a log the shell appends to would be written from
// its start (or truncated): the descriptor itself is written to instead, with
// the shell's offset and append mode.
int InheritedDescriptor(const QString& fileName)
{
    if (fileName == QLatin1String("/dev/stdout"))
        return STDOUT_FILENO;
    if (fileName == QLatin1String("/dev/stderr"))
        return STDERR_FILENO;
    static const QRegularExpression numbered(QStringLiteral("^/(?:dev|proc/self)/fd/(\\d{1,9})$"));
    const QRegularExpressionMatch match = numbered.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

std::unique_ptr<QFileDevice> OpenOutputFile(const QString& fileName, bool append)
{
    const int inherited = InheritedDescriptor(fileName);
    if (inherited >= 0) {
        auto file = std::make_unique<QFile>(fileName);
        const int fd = ::fcntl(inherited, F_DUPFD_CLOEXEC, 0);
        if (fd < 0 || !file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            file->open(QIODevice::WriteOnly | QIODevice::Append); // fails as the name does
        }
        return file;
    }
    struct stat target;
    const bool exists = ::stat(QFile::encodeName(fileName).constData(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        auto file = std::make_unique<QFile>(fileName);
        file->open(QIODevice::WriteOnly); // the truncation Qt asks for leaves a device or FIFO alone
        return file;
    }
    if (append && exists) {
        auto file = std::make_unique<QFile>(fileName);
        file->open(QIODevice::WriteOnly | QIODevice::Append);
        return file;
    }
    auto file = std::make_unique<QSaveFile>(fileName);
    file->open(QIODevice::WriteOnly);
    return file;
}

} // namespace kelvane
