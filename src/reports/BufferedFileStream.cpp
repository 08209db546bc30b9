#include "BufferedFileStream.h"

#include "lib/platform/FileSystem.h"
#include "lib/platform/OutputFile.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace kelvane {

TBufferedFileStream::~TBufferedFileStream() = default; // an uncommitted replacing file goes with it

QString TBufferedFileStream::Open(const QString& fileName, bool append)
{
    if (FSyncing.valid())
        FSyncing.wait(); // on the file opened before, if any
    FSyncedUpTo = 0;
    FNewFile = !append || !PathExists(fileName);
    auto file = OpenOutputFile(fileName, append);
    if (!file->isOpen())
        return file->errorString();
    FFile = std::move(file);
    // Only a file that replaces another is synced on the way: a device or a
    // pipe has nothing to sync, an appended file keeps its old part anyway.
    FSyncsOnTheWay = FNewFile && dynamic_cast<TReplacingFile*>(FFile.get());
    FPending.resize(size_t(FLimit) + 4096);
    return {};
}

bool TBufferedFileStream::Flush()
{
    const bool wrote = FFile && FUsed > 0;
    if (WritePending() && wrote && FSyncsOnTheWay)
        StartWriteBack();
    return !FFailed;
}

bool TBufferedFileStream::WritePending()
{
    if (!FFile || FUsed == 0)
        return !FFailed;
    if (FFile->write(FPending.data(), qint64(FUsed)) != qint64(FUsed))
        FFailed = true;
    FUsed = 0;
    return !FFailed;
}

void TBufferedFileStream::Grow(size_t count)
{
    // Only the written bytes move, in one copy.
    TWrittenBytes larger;
    larger.reserve(std::max({FUsed + count, 2 * FPending.size(), size_t(4096)}));
    larger.resize(larger.capacity());
    if (FUsed > 0) // an empty buffer may have no memory at all
        std::memcpy(larger.data(), FPending.data(), FUsed);
    FPending.swap(larger);
}

TWrittenBytes TBufferedFileStream::TakeWritten()
{
    FPending.resize(FUsed);
    FUsed = 0;
    return std::move(FPending);
}

void TBufferedFileStream::UseBuffer(TWrittenBytes buffer)
{
    FPending = std::move(buffer);
    FPending.resize(FPending.capacity());
    FUsed = 0;
}

void TBufferedFileStream::WriteThrough(const char* bytes, qsizetype count)
{
    if (!WritePending())
        return;
    if (FFile->write(bytes, count) != count)
        FFailed = true;
    else if (FSyncsOnTheWay)
        StartWriteBack();
}

void TBufferedFileStream::StartWriteBack()
{
    // The file is synced a few megabytes at a time on another thread while
    // the rest is still being made, so the sync before the new file replaces
    // the old one has little left to wait for. One sync at a time: a slow
    // disk gets fewer of them.
    constexpr qint64 Step = 4 * 1024 * 1024;
    const qint64 end = FFile->pos();
    if (end - FSyncedUpTo < Step || (FSyncing.valid() && FSyncing.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return;
    if (!FFile->flush())
        return;
    FSyncing = std::async(std::launch::async, [handle = FFile->handle()] { (void)fdatasync(handle); });
    FSyncedUpTo = end;
}

void TBufferedFileStream::SetBufferLimit(qsizetype limit)
{
    FLimit = qMax<qsizetype>(1, limit);
    if (qsizetype(FUsed) >= FLimit)
        Flush();
}

QString TBufferedFileStream::Commit()
{
    if (!FFile)
        return QStringLiteral("The file is not open");
    WritePending(); // the last bytes are the final sync's
    if (FSyncing.valid())
        FSyncing.wait(); // before the file is closed
    QString error = FFailed ? FFile->errorString() : QString();
    if (!FinishOutputFile(*FFile, FFailed) && error.isEmpty())
        error = FFile->errorString();
    FFile.reset();
    return error;
}

} // namespace kelvane
