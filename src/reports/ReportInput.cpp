/*
 * Opens a report's content for reading, decompressing it on the fly when its first bytes mark zstd
 * or gzip data, and tells an ncdu export apart by its first non-blank character. OpenReportContent
 * peeks at the magic without consuming it, wraps the file in a sequential decoding device and
 * records which device readers should use. ReadError then reports the decoder's failure before the
 * file's. The two decoders share one read loop in the base class and differ only in how a single
 * decoding step runs.
 */
#include "ReportInput.h"

#include <QFileDevice>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace kelvane {

namespace {

// Compressed bytes read from the source per refill; the input buffer has exactly this size, so a
// refill never overruns it.
constexpr qint64 CompressedChunk = 128 * 1024;

// A read-only sequential device that decompresses what it reads from
// another device as it is asked for: memory stays at the decoder's window
// whatever the size of the file. Concatenated frames or members are read
// one after the other; data that ends inside one is an error.
class TDecompressingDevice : public QIODevice {
public:
    explicit TDecompressingDevice(QIODevice& source)
        : FSource(source)
        , FInput(size_t(CompressedChunk))
    {
    }
    bool isSequential() const override { return true; }
    // Why reading stopped before the end, or empty.
    const QString& Failure() const { return FFailure; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
    // Loops until at least one byte is produced, because a decoder step may consume input such as
    // headers or a frame boundary without any output, and a return of 0 is taken as the end.
    qint64 readData(char* data, qint64 maximum) override
    {
        qint64 produced = 0;
        while (produced == 0 && maximum > 0) {
            if (FAvailable == 0 && !FSourceEnded) {
                const qint64 n = FSource.read(FInput.data(), CompressedChunk);
                if (n < 0)
                    return Fail(FSource.errorString());
                FSourceEnded = n == 0;
                FOffset = 0;
                FAvailable = size_t(n);
            }
            // With the source exhausted and nothing buffered, ending between frames is the normal
            // end, while ending inside one means the data was cut short.
            if (FAvailable == 0) {
                if (!FAtBoundary)
                    return Fail(QStringLiteral("The compressed data ends before its end"));
                return produced; // the end: 0, as a file gives it
            }
            size_t consumed = 0;
            qint64 written = 0;
            if (!Decode(FInput.data() + FOffset, FAvailable, data, size_t(maximum), consumed, written))
                return -1;
            FOffset += consumed;
            FAvailable -= consumed;
            produced += written;
        }
        return produced;
    }

    // Decodes from input into output; false on corrupt data (error set).
    virtual bool Decode(const char* input, size_t size, char* output, size_t room, size_t& consumed, qint64& written) = 0;

    qint64 Fail(const QString& message)
    {
        FFailure = message;
        setErrorString(message);
        return -1;
    }

    bool FAtBoundary = true; // between frames or members: the data may end here

private:
    QString FFailure;
    QIODevice& FSource;
    std::vector<char> FInput;
    size_t FOffset = 0;
    size_t FAvailable = 0;
    bool FSourceEnded = false;
};

class TZstdDevice : public TDecompressingDevice {
public:
    using TDecompressingDevice::TDecompressingDevice;
    ~TZstdDevice() override { ZSTD_freeDStream(FStream); }

protected:
    bool Decode(const char* input, size_t size, char* output, size_t room, size_t& consumed, qint64& written) override
    {
        // The stream is created on the first Decode, so a device that is never read allocates no
        // decoder.
        if (!FStream && !(FStream = ZSTD_createDStream())) {
            Fail(QStringLiteral("Out of memory"));
            return false;
        }
        ZSTD_inBuffer in{input, size, 0};
        ZSTD_outBuffer out{output, room, 0};
        const size_t result = ZSTD_decompressStream(FStream, &out, &in);
        if (ZSTD_isError(result)) {
            Fail(QStringLiteral("Invalid zstd data: %1").arg(QString::fromLatin1(ZSTD_getErrorName(result))));
            return false;
        }
        // ZSTD_decompressStream returns 0 only once a frame is fully decoded and flushed, which is
        // the only point where the data may end.
        FAtBoundary = result == 0;
        consumed = in.pos;
        written = qint64(out.pos);
        return true;
    }

private:
    ZSTD_DStream* FStream = nullptr;
};

class TGzipDevice : public TDecompressingDevice {
public:
    using TDecompressingDevice::TDecompressingDevice;
    ~TGzipDevice() override
    {
        if (FStarted)
            inflateEnd(&FStream);
    }

protected:
    bool Decode(const char* input, size_t size, char* output, size_t room, size_t& consumed, qint64& written) override
    {
        if (!FStarted) {
            FStream = z_stream{};
            // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer.
            if (inflateInit2(&FStream, 15 + 16) != Z_OK) { // gzip members only
                Fail(QStringLiteral("Out of memory"));
                return false;
            }
            FStarted = true;
        }
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
        // zlib's counts are 32-bit, so larger sizes are clamped and whatever is left waits for the
        // next call.
        FStream.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
        FStream.next_out = reinterpret_cast<Bytef*>(output);
        FStream.avail_out = uInt(std::min<size_t>(room, UINT32_MAX));
        const int result = inflate(&FStream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means this call could make no progress, not that the data is corrupt,
        // so it is accepted.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            Fail(QStringLiteral("Invalid gzip data: %1").arg(QString::fromLatin1(FStream.msg ? FStream.msg : "corrupt")));
            return false;
        }
        consumed = size - FStream.avail_in;
        written = qint64(room - FStream.avail_out);
        FAtBoundary = result == Z_STREAM_END;
        if (result == Z_STREAM_END)
            inflateReset(&FStream); // another member may follow
        return true;
    }

private:
    z_stream FStream{};
    bool FStarted = false;
};

} // namespace

TReportContent::~TReportContent() = default;

QString TReportContent::ReadError() const
{
    // The decoder's failure comes first, since the file itself may read without error while its
    // content is corrupt or truncated.
    if (const auto* decompressor = dynamic_cast<const TDecompressingDevice*>(FDecompressor.get()); decompressor && !decompressor->Failure().isEmpty())
        return decompressor->Failure();
    if (const auto* file = dynamic_cast<const QFileDevice*>(File.get()); file && file->error() != QFileDevice::NoError)
        return file->errorString();
    return {};
}

TReportContent OpenReportContent(std::unique_ptr<QIODevice> file)
{
    TReportContent content;
    // peek leaves the bytes in the file, so the decoder or a direct reader still sees them from
    // the start.
    const QByteArray magic = file->peek(4);
    // The four-byte zstd frame magic or the two-byte gzip signature chooses the decoder; anything
    // else is read as it stands.
    if (magic.startsWith("\x28\xB5\x2F\xFD"))
        content.FDecompressor = std::make_unique<TZstdDevice>(*file);
    else if (magic.startsWith("\x1F\x8B"))
        content.FDecompressor = std::make_unique<TGzipDevice>(*file);
    if (content.FDecompressor) {
        content.FDecompressor->open(QIODevice::ReadOnly);
        content.Compressed = true;
    }
    content.File = std::move(file);
    content.Content = content.FDecompressor ? content.FDecompressor.get() : content.File.get();
    return content;
}

bool IsNcduExport(QIODevice& content)
{
    // Only the first 4096 bytes are examined: content that is empty or blank that far counts as no
    // ncdu export.
    const QByteArray head = content.peek(4096);
    for (const char c : head) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // An ncdu export is a JSON array, so its first non-blank byte must be '['.
        return c == '[';
    }
    return false;
}

} // namespace kelvane
