// dromlet-smb: lists folders of SMB shares for the program that starts it,
// on the socket it gets as standard input (see TSmbHelperPool).
#include "lib/platform/SmbHelperServer.h"

#include <unistd.h>

int main()
{
    const int status = kelvane::TSmbHelperServer(0).Run();
    // libsmbclient keeps its caches to the end of the process; nothing
    // needs to run at exit.
    _exit(status);
}
