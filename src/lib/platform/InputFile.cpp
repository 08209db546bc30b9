#include "InputFile.h"

#include "LocalPath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {

std::unique_ptr<QFile> OpenRegularFile(const QString& fileName, QString* why)
{
    auto fail = [why](const QString& reason) -> std::unique_ptr<QFile> {
        if (why)
            *why = reason;
        return nullptr;
    };
    // Opened without waiting (a FIFO with no writer would hold the opening
    // up), then looked at through the descriptor: the name may change meanwhile.
    const int fd = ::open(ToLocalPath(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("%1 is not a regular file").arg(fileName));
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file->errorString());
    }
    return file;
}

} // namespace kelvane
