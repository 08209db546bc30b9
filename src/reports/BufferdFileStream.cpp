/*
 * Writes a file through a memory buffer. A new target is opened as a QSaveFile, written aside and
 * committed only by Commit; an existing file opened for appending is written in place through
 * QFile. Bytes gather in FPending, and Flush writes the used part to the file. A short write
 * latches FFailed. For new files, write-back is started in 8 MB steps. An uncommitted save file is
 * cancelled on destruction, so the target is left untouched.
 */
#include "BufferdFileStream.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <fcntl.h>

namespace kelvane {

TBufferdFileStream::~TBufferdFileStream()
{
    // FFile is null when the file was never opened or Commit already reset it; dynamic_cast then
    // yields null and nothing is cancelled.
    if (auto* save = dynamic_cast<QSaveFile*>(FFile.get()))
        save->cancelWriting();
}

QString TBufferdFileStream::Open(const QString& fileName, bool append)
{
    // Appending to a missing file is treated like writing a new one.
    FNewFile = !append || !QFile::exists(fileName);
    if (FNewFile) {
        auto file = std::make_unique<QSaveFile>(fileName);
        if (!file->open(QIODevice::WriteOnly))
            return file->errorString();
        FFile = std::move(file);
    } else {
        auto file = std::make_unique<QFile>(fileName);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
            return file->errorString();
        FFile = std::move(file);
    }
    // The buffer gets 4096 bytes of headroom beyond the limit: with the default 1 MB limit that is
    // 1,052,672 bytes.
    FPending.resize(size_t(FLimit) + 4096);
    return {};
}

bool TBufferdFileStream::Flush()
{
    // With nothing to write, only an earlier failure is reported.
    if (!FFile || FUsed == 0)
        return !FFailed;
    // After a short write the pending bytes are still dropped, and the failure stays latched.
    if (FFile->write(FPending.data(), qint64(FUsed)) != qint64(FUsed))
        FFailed = true;
    FUsed = 0;
    if (FNewFile && !FFailed)
        StartWriteBack();
    return !FFailed;
}

void TBufferdFileStream::Grow(size_t count)
{
    // Takes the largest of the bytes needed, double the size and 4096. Example: 100 bytes used
    // plus 50 more with a size of 3000 grows the buffer to 6000.
    FPending.resize(std::max({FUsed + count, 2 * FPending.size(), size_t(4096)}));
}

std::string TBufferdFileStream::TakeWritten()
{
    // Trims to the used bytes before handing them over, which leaves the stream empty.
    FPending.resize(FUsed);
    FUsed = 0;
    return std::move(FPending);
}

void TBufferdFileStream::UseBuffer(std::string buffer)
{
    FPending = std::move(buffer);
    // Sizing to capacity makes the whole allocation usable room.
    FPending.resize(FPending.capacity());
    FUsed = 0;
}

void TBufferdFileStream::WriteThrough(const char* bytes, qsizetype count)
{
    // Pending bytes reach the file first so the order is kept; after a failure the block is
    // skipped.
    if (!Flush())
        return;
    if (FFile->write(bytes, count) != count)
        FFailed = true;
    else if (FNewFile)
        StartWriteBack();
}

void TBufferdFileStream::StartWriteBack()
{
    // The disk starts on what is written while the rest is still being
    // made, so the sync before the new file replaces the old one has little
    // left to wait for.
    constexpr qint64 Step = 8 * 1024 * 1024;
    // The Qt buffer is flushed first so the range covers bytes that really reached the descriptor.
    // Example: with write-back at 0 and end at 10 MB, 10 MB are submitted; at 15 MB the 5 MB gap
    // is under the step and waits.
    const qint64 end = FFile->pos();
    if (end - FWrittenBack < Step || !FFile->flush())
        return;
    (void)sync_file_range(FFile->handle(), FWrittenBack, end - FWrittenBack, SYNC_FILE_RANGE_WRITE);
    FWrittenBack = end;
}

void TBufferdFileStream::SetBufferLimit(qsizetype limit)
{
    // The limit is at least 1; setting it below the bytes already held flushes them at once.
    FLimit = qMax<qsizetype>(1, limit);
    if (qsizetype(FUsed) >= FLimit)
        Flush();
}

QString TBufferdFileStream::Commit()
{
    if (!FFile)
        return QStringLiteral("The file is not open");
    Flush();
    // The error text is captured before commit or cancel.
    QString error = FFailed ? FFile->errorString() : QString();
    if (auto* save = dynamic_cast<QSaveFile*>(FFile.get())) {
        // After a failure the save file is cancelled and the target stays as it was; a failed
        // commit supplies its own error text.
        if (FFailed)
            save->cancelWriting();
        else if (!save->commit())
            error = save->errorString();
    } else {
        FFile->close();
    }
    // After the reset, a second Commit reports "not open" and the destructor has nothing to
    // cancel.
    FFile.reset();
    return error;
}

} // namespace kelvane
