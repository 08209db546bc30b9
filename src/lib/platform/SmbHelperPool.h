#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvane {

// Folders of SMB shares are listed by helper processes (dromlet-smb beside
// the program), each with a libsmbclient context and connections of its own:
// this build of the library keeps per-call state in globals and offers no
// thread support, so one process can have only one request in flight, and
// a share's latency would be paid once per folder, one folder after another.
// Helpers start when the scan asks for more listings at once than are
// running, up to Limit(); a helper that dies is replaced.
class TSmbHelperPool {
public:
    static TSmbHelperPool& Instance();

    // Lists the folder path ("//server/share/folder/") in a helper. Returns
    // false when no helper can run (the caller lists in its own process);
    // otherwise error is 0 and answer holds the packed entries (see
    // TSmbDirectoryListing), or error is the stored error code and
    // systemError the errno behind it.
    bool List(const std::string& path, std::string& answer, int32_t& error, int& systemError);

    // At most this many helpers: the environment variable
    // KELVANE_SMB_HELPERS, else 4; 0 lists every folder in the program.
    int Limit() const { return FLimit; }
    // Whether listings go to helpers: the limit allows some, and some run or
    // none failed to start lately.
    bool Available();
    // Helpers running now.
    int Running();
    // Why the last helper failed to start, for a while after it did.
    std::string Why();

private:
    TSmbHelperPool();
    struct THelper {
        pid_t Pid = -1;
        int Fd = -1;
    };
    // An idle helper, or a new one (started true); false when none can run.
    bool Acquire(THelper& helper, bool& started);
    bool RecentlyFailed() const; // under FLock
    void Release(const THelper& helper);
    void Discard(const THelper& helper);
    bool Start(THelper& helper, std::string& why);
    // Sends one request and waits for its answer, relaying the helper's
    // questions for credentials. False when the helper died or broke the
    // protocol; answered says whether it had said anything.
    bool Ask(const THelper& helper, const std::string& path, std::string& answer, bool& answered, int32_t& error,
             int& systemError);
    using Clock = std::chrono::steady_clock;

    const int FLimit;
    std::mutex FLock;
    std::condition_variable FIdleChanged;
    std::vector<THelper> FIdle;
    int FCount = 0; // started and not discarded, idle or busy
    std::string FWhy; // of the last failed start
    Clock::time_point FFailedAt;
};

} // namespace kelvane
