#pragma once
#include <functional>

namespace kelvane {

// Runs work on a thread of its own and returns when it has ended. Called on
// the thread of the application's event loop, that thread goes on handling
// its events meanwhile (timers, repaints, other scans' ends; not the user's
// input), so a window stays drawn while a server takes its time to answer.
// Elsewhere work runs in place.
void CallAwayFromEvents(const std::function<void()>& work);

// Whether a CallAwayFromEvents is waiting on the event loop's thread: what
// the waiting caller holds must not be destroyed until it returns.
bool IsCallingAwayFromEvents();

} // namespace kelvane
