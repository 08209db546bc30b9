#pragma once
#include <string>

namespace kelvane {

// The folder of the running program, with a final "/", wherever it was
// started from.
std::string ProgramFolder();

// A function of a module that lives beside the program (windows, office
// documents): the libraries it needs are loaded only by the runs that use it.
// Returns null with the reason in why when the module or the function is
// missing. A module, once loaded, stays.
void* ProgramModuleFunction(const char* module, const char* function, std::string* why);

} // namespace kelvane
