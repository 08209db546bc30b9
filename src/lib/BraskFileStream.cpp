/*
 * Writes text files as UTF-8 or UTF-16LE through the device from OpenOutputFile, turning Qt file
 * errors into stored error codes. Open picks the encoding and whether a byte-order mark is due,
 * the writes only set a failure flag, and Commit passes that flag to FinishOutputFile. WriteFile
 * runs this sequence for one-shot writes.
 */
#include "BraskFileStream.h"

#include "platform/ErrorCodes.h"
#include "platform/OutputFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <utility>

namespace kelvane {
namespace {

int32_t ErrorOf(const QFileDevice& file)
{
    // An errno kept by the local file wins over Qt's coarser error kinds, which are otherwise
    // mapped onto the nearest errno.
    if (const auto* local = dynamic_cast<const TLocalFile*>(&file); local && local->LastErrno())
        return ErrorCodeFromErrno(local->LastErrno());
    switch (file.error()) {
    case QFileDevice::NoError:
        return 0;
    case QFileDevice::PermissionsError:
        return ErrorCodeFromErrno(EACCES);
    case QFileDevice::ResourceError:
        return ErrorCodeFromErrno(ENOSPC);
    case QFileDevice::OpenError:
        // Open clears errno before opening, so a nonzero value here comes from that open;
        // otherwise ENOENT is assumed.
        return ErrorCodeFromErrno(errno ? errno : ENOENT);
    default:
        return ErrorCodeFromErrno(EIO);
    }
}

} // namespace

TBraskFileStream::~TBraskFileStream() = default; // an uncommitted replacing file goes with it

TBraskFileStream::TEncoding TBraskFileStream::EncodingFor(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? UTF8 : UTF16;
}

int32_t TBraskFileStream::Open(const QString& fileName, bool append)
{
    FEncoding = EncodingFor(fileName);
    FFailed = false;
    errno = 0;
    auto file = OpenOutputFile(fileName, append);
    if (!file->isOpen())
        return ErrorOf(*file);
    // Decided once: a pipe or terminal stays at position 0 however much is
    // written to it.
    FMarkPending = file->pos() == 0;
    FFile = std::move(file);
    return 0;
}

int32_t TBraskFileStream::Commit()
{
    if (!FFile)
        return ErrorCodeFromErrno(EBADF);
    int32_t result = FFailed ? ErrorCodeFromErrno(EIO) : 0;
    // An earlier write failure is reported as EIO and also passed to FinishOutputFile. Only when
    // the writes went well does a finishing failure supply the file's own error, or EIO when it
    // has none.
    if (!FinishOutputFile(*FFile, result != 0) && result == 0)
        result = ErrorOf(*FFile) ? ErrorOf(*FFile) : ErrorCodeFromErrno(EIO);
    FFile.reset();
    return result;
}

void TBraskFileStream::WriteAnsi(const QByteArray& bytes)
{
    // A short write sets FFailed, which stays set until the next Open; writes without an open file
    // are dropped.
    if (FFile && FFile->write(bytes) != bytes.size())
        FFailed = true;
}

void TBraskFileStream::WriteAnsiLine(const QByteArray& bytes)
{
    WriteAnsi(bytes + "\r\n");
}

void TBraskFileStream::WriteText(const QString& text)
{
    if (!FFile)
        return;
    // The mark goes out once, before the first text, and only if Open found the position at 0.
    if (std::exchange(FMarkPending, false))
        WriteAnsi(FEncoding == UTF8 ? QByteArray("\xEF\xBB\xBF") : QByteArray("\xFF\xFE", 2));
    if (FEncoding == UTF8) {
        WriteAnsi(text.toUtf8());
    } else {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // Each UTF-16 unit goes low byte first, so 'A' becomes 0x41 0x00; a character outside
            // the BMP is written as its two surrogate units.
            bytes[2 * i] = char(c & 0xFF);
            bytes[2 * i + 1] = char(c >> 8);
        }
        WriteAnsi(bytes);
    }
}

void TBraskFileStream::WriteTextLine(const QString& text)
{
    WriteText(text + QStringLiteral("\r\n"));
}

namespace {

template <typename Write>
int32_t WriteFile(const QString& path, bool append, Write write)
{
    const QString folder = ExtractFileDir(path);
    // Error 3 covers both a path with no folder part and a folder that cannot be created.
    if (folder.isEmpty() || !ForceDirectories(folder))
        return 3;
    TBraskFileStream stream;
    if (const int32_t error = stream.Open(path, append))
        return error;
    write(stream);
    return stream.Commit();
}

} // namespace

int32_t WriteTextToFile(const QString& path, const QByteArray& bytes, bool append)
{
    return WriteFile(path, append, [&](TBraskFileStream& s) { s.WriteAnsi(bytes); });
}

int32_t WriteWideTextToFile(const QString& path, const QString& text, bool append)
{
    return WriteFile(path, append, [&](TBraskFileStream& s) { s.WriteText(text); });
}

bool StreamsEqual(QIODevice& a, QIODevice& b)
{
    if (a.size() != b.size())
        return false;
    constexpr qint64 Block = 2056192;
    a.seek(0);
    b.seek(0);
    while (!a.atEnd()) {
        const QByteArray x = a.read(Block);
        const QByteArray y = b.read(Block);
        if (x != y)
            return false;
        // An empty read ends the loop even if the device does not report its end. Both devices
        // were rewound first, so their earlier positions do not matter.
        if (x.isEmpty())
            break;
    }
    return b.atEnd();
}

} // namespace kelvane
