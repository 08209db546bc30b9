#pragma once
#include "DirectoryLister.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

// Messages between the program and an SMB helper process over one stream
// socket: a type, a length and that many bytes. Sending never raises
// SIGPIPE; a peer that went away shows as a failed call.
class TSmbHelperChannel {
public:
    enum EType : uint32_t {
        mtReady = 'H',       // helper: the library is loaded, requests may come (payload: Signature())
        mtUnable = 'U',      // helper: it cannot list (payload: why)
        mtList = 'L',        // program: list a folder
        mtAskCredentials = 'A', // helper: the library asks for a server's credentials
        mtCredentials = 'C', // program: the answer
        mtListing = 'R',     // helper: the folder's entries or its error
    };

    // What a helper of this very program says when it is ready: a helper of
    // another version (the program was upgraded while it ran) is not used.
    static std::string Signature();

    explicit TSmbHelperChannel(int fd) : FFd(fd) {}
    int Fd() const { return FFd; }

    bool Send(EType type, std::string_view payload);
    // False at the peer's end or on an error; payload holds the message.
    bool Receive(uint32_t& type, std::string& payload);

private:
    int FFd;
};

// Builds a message's payload: fixed-size numbers as they are in memory (both
// ends are the same build), texts with their length before them.
class TMessageWriter {
public:
    template <typename T>
    void Put(const T& value)
    {
        FBytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutText(std::string_view text);
    // An entry of a listing, field by field.
    void PutRecord(const TFindRecord& record);
    std::string& Bytes() { return FBytes; }

private:
    std::string FBytes;
};

// Reads what a TMessageWriter wrote; a message cut short leaves Ok() false
// and zeros in what was asked for.
class TMessageReader {
public:
    explicit TMessageReader(std::string_view bytes) : FBytes(bytes) {}
    template <typename T>
    T Get()
    {
        T value{};
        Take(&value, sizeof value);
        return value;
    }
    std::string_view GetText();
    // What PutRecord wrote; its name points into the bytes read.
    TFindRecord GetRecord();
    std::string_view Rest() const { return FBytes.substr(FPos); }
    bool Ok() const { return FOk; }

private:
    void Take(void* into, size_t size);
    std::string_view FBytes;
    size_t FPos = 0;
    bool FOk = true;
};

} // namespace kelvane
