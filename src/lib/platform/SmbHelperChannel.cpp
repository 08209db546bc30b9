/*
 * Frames messages on a socket as a header (type and length, in host layout) followed by the
 * payload. TMessageWriter and TMessageReader code records as fields in a fixed order, with text
 * prefixed by its length, so both sides must use the same field order. The reader never goes past
 * its bytes: a short read marks it not Ok and moves it to the end, so every later read also fails.
 */
#include "SmbHelperChannel.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvane {
namespace {

struct THeader {
    uint32_t Type;
    uint32_t Length;
};

bool ReadAll(int fd, char* into, size_t size)
{
    // EINTR retries the read; a return of 0 (the other end closed) or any other error fails.
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= size_t(n);
    }
    return true;
}

bool SendAll(int fd, const char* from, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, from, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

std::string TSmbHelperChannel::Signature()
{
    // The program version is part of the text, so the signature differs between versions.
    return "dromlet-smb " KELVANE_VERSION " 1";
}

bool TSmbHelperChannel::Send(EType type, std::string_view payload)
{
    // The header is sent as raw memory, so both ends must agree on its layout and byte order.
    const THeader header{uint32_t(type), uint32_t(payload.size())};
    return SendAll(FFd, reinterpret_cast<const char*>(&header), sizeof header) && SendAll(FFd, payload.data(), payload.size());
}

bool TSmbHelperChannel::Receive(uint32_t& type, std::string& payload)
{
    THeader header;
    if (!ReadAll(FFd, reinterpret_cast<char*>(&header), sizeof header))
        return false;
    type = header.Type;
    // The payload is sized to the announced length before it is read.
    payload.resize(header.Length);
    return ReadAll(FFd, payload.data(), payload.size());
}

void TMessageWriter::PutText(std::string_view text)
{
    Put(uint32_t(text.size()));
    FBytes.append(text);
}

void TMessageWriter::PutRecord(const TFindRecord& r)
{
    // This field order must match GetRecord exactly.
    PutText(r.Name);
    Put(r.Attributes);
    Put(r.CreationTime);
    Put(r.LastAccessTime);
    Put(r.LastWriteTime);
    Put(r.LastWriteNs);
    Put(r.Size);
    Put(r.AllocatedSize);
    Put(r.Device);
    Put(r.Inode);
    Put(r.LinkCount);
    Put(r.Uid);
    Put(r.Gid);
    Put(r.Mode);
}

TFindRecord TMessageReader::GetRecord()
{
    TFindRecord r;
    r.Name = GetText();
    r.Attributes = Get<uint32_t>();
    r.CreationTime = Get<TFileTime>();
    r.LastAccessTime = Get<TFileTime>();
    r.LastWriteTime = Get<TFileTime>();
    r.LastWriteNs = Get<int64_t>();
    r.Size = Get<int64_t>();
    r.AllocatedSize = Get<int64_t>();
    r.Device = Get<uint64_t>();
    r.Inode = Get<uint64_t>();
    r.LinkCount = Get<uint32_t>();
    r.Uid = Get<uint32_t>();
    r.Gid = Get<uint32_t>();
    r.Mode = Get<uint32_t>();
    return r;
}

void TMessageReader::Take(void* into, size_t size)
{
    // On overrun the destination is left untouched, FOk becomes false, and FPos jumps to the end.
    if (FPos + size > FBytes.size()) {
        FOk = false;
        FPos = FBytes.size();
        return;
    }
    std::memcpy(into, FBytes.data() + FPos, size);
    FPos += size;
}

std::string_view TMessageReader::GetText()
{
    const uint32_t size = Get<uint32_t>();
    // The announced length is checked against the bytes left. The returned view points into FBytes
    // and is valid only while those bytes live.
    if (FPos + size > FBytes.size()) {
        FOk = false;
        FPos = FBytes.size();
        return {};
    }
    const std::string_view text = FBytes.substr(FPos, size);
    FPos += size;
    return text;
}

} // namespace kelvane
