#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Room that is always written before it is read needs no clearing: a
// buffer with this allocator grows without zeroing what it adds.
template <typename T>
struct TUnclearedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TUnclearedAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... TArgs>
    void construct(U* p, TArgs&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
    }
};

// Bytes written into memory.
using TWrittenBytes = std::vector<char, TUnclearedAllocator<char>>;

inline std::string_view View(const TWrittenBytes& bytes)
{
    return std::string_view(bytes.data(), bytes.size());
}

// A file written through a large buffer. A new file replaces the target only
// when Commit succeeds (it is written under a temporary name and renamed),
// so a failed or cancelled write leaves an earlier file as it was; an
// appended file is written in place.
class TBufferedFileStream {
public:
    TBufferedFileStream() = default;
    ~TBufferedFileStream(); // without Commit: a new file is discarded

    // Returns an empty text or the reason the file could not be opened.
    QString Open(const QString& fileName, bool append);
    void WriteBuffered(const char* bytes, qsizetype count)
    {
        if (count >= FLimit && FFile) {
            WriteThrough(bytes, count);
            return;
        }
        // Tags and numbers come a few bytes at a time: the common case is
        // one inline copy.
        if (size_t(count) > FPending.size() - FUsed)
            Grow(size_t(count));
        std::memcpy(FPending.data() + FUsed, bytes, size_t(count));
        FUsed += size_t(count);
        if (qsizetype(FUsed) >= FLimit)
            Flush();
    }
    void WriteBuffered(const QByteArray& bytes) { WriteBuffered(bytes.constData(), bytes.size()); }
    // Room for count bytes written in place, then Advance past what was
    // written there: numbers are formatted straight into the buffer.
    char* Room(size_t count)
    {
        if (count > FPending.size() - FUsed)
            Grow(count);
        return FPending.data() + FUsed;
    }
    void Advance(const char* end)
    {
        FUsed = size_t(end - FPending.data());
        if (qsizetype(FUsed) >= FLimit)
            Flush();
    }
    bool Flush();
    void SetBufferLimit(qsizetype limit);
    // Returns an empty text or the reason the file could not be finished.
    QString Commit();
    bool Failed() const { return FFailed; }
    // What a stream that was never opened holds: it keeps every byte.
    TWrittenBytes TakeWritten();
    // Written bytes go into buffer from now on (its room is reused).
    void UseBuffer(TWrittenBytes buffer);
    bool IsNewFile() const { return FNewFile; }

private:
    // Large blocks go to the file without a copy into the buffer.
    void WriteThrough(const char* bytes, qsizetype count);
    bool WritePending();
    void StartWriteBack();
    // Room for count more bytes.
    void Grow(size_t count);

    std::unique_ptr<QFileDevice> FFile;
    qint64 FSyncedUpTo = 0;
    TWrittenBytes FPending; // all of it is room; the first FUsed bytes are written
    size_t FUsed = 0;
    qsizetype FLimit = 0x100000;
    bool FFailed = false;
    bool FNewFile = true;
    // The sync in flight, if any; destroyed first, it waits before the file
    // is closed.
    std::future<void> FSyncing;
};

} // namespace kelvane
