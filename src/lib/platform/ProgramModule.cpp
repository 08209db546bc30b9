/*
 * Finds the folder of the running program through /proc/self/exe and loads modules from there with
 * dlopen, looking up one function in each.
 */
#include "ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

namespace kelvane {

std::string ProgramFolder()
{
    char self[4096];
    // readlink does not add a terminating zero, so only n bytes are used. On failure the path is
    // empty, rfind gives npos, and npos + 1 wraps to 0, giving an empty folder.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, size_t(n)) : std::string();
    return path.substr(0, path.rfind('/') + 1);
}

void* ProgramModuleFunction(const char* module, const char* function, std::string* why)
{
    const std::string path = ProgramFolder() + module;
    // The handle is never closed, so a loaded module stays for the rest of the run.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why)
            *why = dlerror();
        return nullptr;
    }
    void* address = dlsym(handle, function);
    if (!address && why)
        *why = path + " is not the module expected: " + function + " is missing";
    return address;
}

} // namespace kelvane
