#pragma once
#include "SmbHelperChannel.h"

namespace kelvane {

// The work of an SMB helper process: answers the program's listing requests
// on the socket it was given, one at a time, through the process's own
// libsmbclient context, and asks the program for credentials when the
// library needs them. Ends when the program closes the socket.
class TSmbHelperServer {
public:
    explicit TSmbHelperServer(int fd) : FChannel(fd) {}
    // Returns the process's exit status.
    int Run();

private:
    void Answer(std::string_view request);
    TSmbHelperChannel FChannel;
    uint64_t FGeneration = 0;
};

} // namespace kelvane
