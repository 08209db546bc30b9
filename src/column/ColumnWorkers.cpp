/*
 * A fixed set of threads shares one first-in, first-out queue under FLock. Post appends a job and
 * wakes one thread; the destructor sets FStopping, clears the queue, wakes all threads and joins
 * them.
 */
#include "ColumnWorkers.h"

namespace pelmark {

TColumnWorkers::TColumnWorkers(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i)
        FThreads.emplace_back([this] { Work(); });
}

TColumnWorkers::~TColumnWorkers()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FJobs.clear();
    }
    FWake.notify_all();
    for (std::thread& t : FThreads)
        t.join();
}

void TColumnWorkers::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(FLock);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_one();
}

void TColumnWorkers::Work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
            // FStopping is checked before the queue, so a thread leaves even while jobs remain
            // queued.
            if (FStopping)
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        // The job runs outside the lock, so Post and the other threads never wait for a walk.
        job();
    }
}

} // namespace pelmark
