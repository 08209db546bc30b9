/*
 * Loads libsmbclient the first time Load is called and resolves each function the program calls
 * into one TSmbClientLibrary. The outcome is kept in a function-local static. When the library is
 * missing or any function cannot be found, every Load returns null with the same reason.
 */
#include "SmbClientLibrary.h"

#include <cerrno>
#include <dlfcn.h>

namespace kelvane {
namespace {

template <typename F>
bool Resolve(void* library, const char* name, F& function, std::string& missing)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    // Only the first missing name is kept as the reason. Resolution goes on, so every function
    // that does exist is still filled in.
    if (!function && missing.empty())
        missing = std::string("libsmbclient.so.0 has no ") + name;
    return function != nullptr;
}

struct TLoaded {
    TSmbClientLibrary Functions;
    bool Complete = false;
    std::string Why;

    TLoaded()
    {
        void* library = dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            Why = dlerror();
            return;
        }
        TSmbClientLibrary& f = Functions;
        Resolve(library, "smbc_new_context", f.NewContext, Why);
        Resolve(library, "smbc_init_context", f.InitContext, Why);
        Resolve(library, "smbc_free_context", f.FreeContext, Why);
        Resolve(library, "smbc_setDebug", f.SetDebug, Why);
        Resolve(library, "smbc_setTimeout", f.SetTimeout, Why);
        Resolve(library, "smbc_setFunctionAuthDataWithContext", f.SetAuthentication, Why);
        Resolve(library, "smbc_setOptionUseCCache", f.SetUseCCache, Why);
        Resolve(library, "smbc_setOptionFullTimeNames", f.SetFullTimeNames, Why);
        Resolve(library, "smbc_getFunctionPurgeCachedServers", f.PurgeCachedServers, Why);
        Resolve(library, "smbc_getFunctionOpendir", f.Opendir, Why);
        Resolve(library, "smbc_getFunctionReaddir", f.Readdir, Why);
        Resolve(library, "smbc_getFunctionReaddirPlus2", f.ReaddirPlus2, Why);
        Resolve(library, "smbc_getFunctionClosedir", f.Closedir, Why);
        Resolve(library, "smbc_getFunctionStat", f.Stat, Why);
        Resolve(library, "smbc_getFunctionStatVFS", f.StatVFS, Why);
        Resolve(library, "smbc_getFunctionGetxattr", f.Getxattr, Why);
        // The library stays loaded to the end of the run, whatever was found.
        Complete = Why.empty();
    }
};

} // namespace

const TSmbClientLibrary* TSmbClientLibrary::Load(std::string* why)
{
    // A function-local static is built once, even when several threads call at the same time, so a
    // failed load is never tried again.
    static const TLoaded loaded;
    if (loaded.Complete)
        return &loaded.Functions;
    if (why)
        *why = loaded.Why;
    // errno is set so that callers which report errno have a cause to show.
    errno = ELIBACC;
    return nullptr;
}

} // namespace kelvane
