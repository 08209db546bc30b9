#pragma once
#include <libsmbclient.h>
#include <string>

namespace kelvane {

// libsmbclient, loaded by the first run that reaches a server: it brings
// some ninety libraries of Samba, whose loading would cost every start of
// the program tens of milliseconds (more on a cold disk) that a scan of
// local folders never needs. Only the functions the program calls.
struct TSmbClientLibrary {
    // Null when the library cannot be loaded (errno set to ELIBACC; the
    // reason in why).
    static const TSmbClientLibrary* Load(std::string* why = nullptr);

    decltype(&smbc_new_context) NewContext = nullptr;
    decltype(&smbc_init_context) InitContext = nullptr;
    decltype(&smbc_free_context) FreeContext = nullptr;
    decltype(&smbc_setDebug) SetDebug = nullptr;
    decltype(&smbc_setTimeout) SetTimeout = nullptr;
    decltype(&smbc_setFunctionAuthDataWithContext) SetAuthentication = nullptr;
    decltype(&smbc_setOptionUseCCache) SetUseCCache = nullptr;
    decltype(&smbc_setOptionFullTimeNames) SetFullTimeNames = nullptr;
    decltype(&smbc_getFunctionPurgeCachedServers) PurgeCachedServers = nullptr;
    decltype(&smbc_getFunctionOpendir) Opendir = nullptr;
    decltype(&smbc_getFunctionReaddir) Readdir = nullptr;
    decltype(&smbc_getFunctionReaddirPlus2) ReaddirPlus2 = nullptr;
    decltype(&smbc_getFunctionClosedir) Closedir = nullptr;
    decltype(&smbc_getFunctionStat) Stat = nullptr;
    decltype(&smbc_getFunctionStatVFS) StatVFS = nullptr;
    decltype(&smbc_getFunctionGetxattr) Getxattr = nullptr;
};

} // namespace kelvane
