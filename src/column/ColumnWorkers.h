#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmark {

// A few threads that take jobs in the order they came, so the file
// manager's own thread never waits for a folder walk.
class TColumnWorkers {
public:
    explicit TColumnWorkers(unsigned threads);
    // Waits for the running jobs; jobs not started yet are dropped.
    ~TColumnWorkers();

    TColumnWorkers(const TColumnWorkers&) = delete;
    TColumnWorkers& operator=(const TColumnWorkers&) = delete;

    void Post(std::function<void()> job);

private:
    void Work();

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

} // namespace pelmark
