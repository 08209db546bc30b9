/*
 * Tests TWorkerThreadPool, TThreadPool and the processor helpers. The fixture gives the pool a
 * TManualDispatcher, so posted calls queue up until the test runs them. It also gives a load
 * function and a CPU-time clock, which the test turns to steer when the pool starts more workers.
 * TLambdaItem runs a body the test supplies, TGate holds items until the test opens it, and
 * WaitFor polls with a time limit. A typical test adds items, waits until Outstanding is zero,
 * runs the posted calls and counts how often OnAllDone fired.
 */
#include "lib/ThreadPool.h"
#include "lib/WorkerThreadPool.h"
#include "lib/platform/Processor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace kelvane;
using namespace std::chrono_literals;

namespace {

// Collects posted calls; the test runs them as the user-interface thread would.
class TManualDispatcher : public IDispatcher {
public:
    void Post(std::function<void()> call) override
    {
        // Worker threads call this, so the list is guarded.
        std::lock_guard lock(FLock);
        FCalls.push_back(std::move(call));
    }
    int RunAll()
    {
        int n = 0;
        for (;;) {
            std::function<void()> call;
            {
                // One call at a time is taken under the lock and run outside it, so a call that
                // posts more is picked up in the same run. Calls run in the order they were
                // posted, and the number run is returned.
                std::lock_guard lock(FLock);
                if (FCalls.empty())
                    return n;
                call = std::move(FCalls.front());
                FCalls.erase(FCalls.begin());
            }
            call();
            ++n;
        }
    }

private:
    std::mutex FLock;
    std::vector<std::function<void()>> FCalls;
};

class TLambdaItem : public TBasicWorkItem {
public:
    explicit TLambdaItem(std::function<void(TLambdaItem&)> body, int tag = 0)
        : TBasicWorkItem(tag)
        , FBody(std::move(body))
    {
    }
    // The body gets the item itself so it can ask CheckCancelled. The tag goes to TBasicWorkItem,
    // and CancelWorkItems selects items by it.
    void Execute() override { FBody(*this); }

private:
    std::function<void(TLambdaItem&)> FBody;
};

// A door work items wait at until the test opens it.
class TGate {
public:
    void Open()
    {
        {
            std::lock_guard lock(FLock);
            // The flag is set under the lock so a waiter cannot check it and then miss the
            // notification.
            FOpen = true;
        }
        FOpened.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(FLock);
        // The predicate covers a gate opened before anyone waits, and spurious wakeups.
        FOpened.wait(lock, [this] { return FOpen; });
    }
    // Waits a little; whether the door is open.
    bool WaitAWhile()
    {
        std::unique_lock lock(FLock);
        // Returns after about 1 ms at most, so callers can check for cancellation between waits.
        return FOpened.wait_for(lock, 1ms, [this] { return FOpen; });
    }

private:
    std::mutex FLock;
    std::condition_variable FOpened;
    bool FOpen = false;
};

// Polls the condition; the limit only keeps a broken pool from hanging the suite.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 60s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct PoolFixture : ::testing::Test {
    // Declared before Pool, so the dispatcher and the two values the pool's functions read exist
    // when Pool is made. Members are destroyed in reverse order, so they also outlive it.
    std::shared_ptr<TManualDispatcher> Dispatcher = std::make_shared<TManualDispatcher>();
    std::atomic<int> Load{0};
    // How many processors' worth of time the process computes: 16 (the
    // workers compute), 0 (they wait: the time stands still), or the
    // machine's count (every core is taken).
    std::atomic<int> CpuRate{16};
    // The pool gets no owner, the dispatcher, the current load, and the process's CPU time, which
    // grows CpuRate times as fast as the steady clock.
    std::unique_ptr<TWorkerThreadPool> Pool = std::make_unique<TWorkerThreadPool>(
        nullptr, Dispatcher, [this] { return Load.load(); },
        [this] { return CpuRate * std::chrono::steady_clock::now().time_since_epoch().count(); });
    int AllDone = 0;

    void SetUp() override { Pool->SetOnAllDone([this] { ++AllDone; }); }

    // Waits until nothing is outstanding, then delivers the posted calls.
    void Drain()
    {
        // Waiting for zero first means every item has finished, so running the dispatcher then
        // delivers all completions and OnAllDone in one go.
        ASSERT_TRUE(WaitFor([&] { return Pool->Outstanding() == 0; }));
        Dispatcher->RunAll();
    }
};

TEST_F(PoolFixture, EveryItemRunsAndAllDoneComesOnce)
{
    std::atomic<int> ran{0};
    std::atomic<int> completed{0};
    for (int i = 0; i < 500; ++i) {
        auto item = std::make_shared<TLambdaItem>([&](TLambdaItem&) { ++ran; });
        item->SetOnFinished([&](TBasicWorkItem&) { ++completed; });
        Pool->AddWorkItem(item);
    }
    Drain();
    EXPECT_EQ(ran, 500);
    EXPECT_EQ(completed, 500) << "completions run on the dispatcher";
    EXPECT_EQ(AllDone, 1);
}

TEST_F(PoolFixture, ItemsThatAddItemsEndOnce)
{
    std::atomic<int> ran{0};
    std::function<void(int)> add = [&](int depth) {
        // Each item adds its three children while it runs, before it counts as finished, so the
        // outstanding count cannot reach zero until the last leaf ends, and OnAllDone fires once.
        // Depths 0 to 6 give 1 + 3 + ... + 729 = 1093 runs.
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&, depth](TLambdaItem&) {
            ++ran;
            if (depth < 6)
                for (int i = 0; i < 3; ++i)
                    add(depth + 1);
        }));
    };
    add(0);
    Drain();
    EXPECT_EQ(ran, 1 + 3 + 9 + 27 + 81 + 243 + 729);
    EXPECT_EQ(AllDone, 1);
}

TEST_F(PoolFixture, ThrowingItemCountsAsFinished)
{
    for (int i = 0; i < 20; ++i)
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([i](TLambdaItem&) {
            if (i % 2)
                throw std::runtime_error("broken");
        }));
    Drain();
    EXPECT_EQ(AllDone, 1);
    EXPECT_EQ(Pool->Outstanding(), 0);
}

TEST_F(PoolFixture, StopAllEndsOnceAndTheNextRunEndsOnceMore)
{
    auto gate = std::make_shared<TGate>();
    auto started = std::make_shared<std::atomic<int>>(0);
    auto returned = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 50; ++i)
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([gate, started, returned](TLambdaItem& self) {
            ++*started;
            // The item spins in 1 ms waits until the gate opens or it is cancelled.
            while (!gate->WaitAWhile() && !self.CheckCancelled()) {
            }
            ++*returned;
        }));
    ASSERT_TRUE(WaitFor([&] { return *started > 0; }));
    Pool->StopAll(true);
    EXPECT_EQ(AllDone, 1) << "raised directly by StopAll";
    EXPECT_EQ(Pool->Outstanding(), 0);
    gate->Open();
    // Every item that started must return before its posted calls are run below.
    ASSERT_TRUE(WaitFor([&] { return *returned == *started; }));
    Dispatcher->RunAll();
    EXPECT_EQ(Pool->Outstanding(), 0) << "late finishers never drive the count below zero";
    EXPECT_EQ(AllDone, 1);

    // The pool is reused after StopAll, and its next run reports OnAllDone again, which makes the
    // count 2.
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i)
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) { ++ran; }));
    Drain();
    EXPECT_EQ(ran, 10);
    EXPECT_EQ(AllDone, 2);
}

TEST_F(PoolFixture, StuckThreadIsAbandonedNotKilled)
{
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto gate = std::make_shared<TGate>();
    // The item below ignores cancellation, so StopAll gives up on its thread after this timeout.
    Pool->SetHardTerminateTimeout(50);
    // The item captures only shared pointers, so its data outlives Pool.reset() while its thread
    // is still running.
    Pool->AddWorkItem(std::make_shared<TLambdaItem>([started, finished, gate](TLambdaItem&) {
        *started = true;
        gate->Wait(); // a call that ignores cancellation
        *finished = true;
    }));
    ASSERT_TRUE(WaitFor([&] { return started->load(); }));
    Pool->StopAll(true); // returns although the item is still running: only the test opens its gate
    EXPECT_FALSE(*finished);
    EXPECT_EQ(AllDone, 1);
    Pool.reset(); // the pool goes; the abandoned thread must not touch it
    gate->Open();
    EXPECT_TRUE(WaitFor([&] { return finished->load(); }));
}

TEST_F(PoolFixture, IdleWorkersLeaveWithoutStrandingWork)
{
    // With the shortest idle timeout, workers leave almost as soon as the queue is empty.
    Pool->SetIdleTimeout(1);
    std::atomic<int> ran{0};
    for (int round = 0; round < 200; ++round) {
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) { ++ran; }));
        // On rounds 0, 7, 14 and so on, the test waits until the item has run and no worker is
        // left, so the next item must start a fresh worker. On the other rounds, items arrive
        // while workers may be leaving, and none may be stranded.
        if (round % 7 == 0) { // every worker leaves before the next item comes
            ASSERT_TRUE(WaitFor([&] { return ran == round + 1 && Pool->ThreadCount() == 0; })) << "round " << round;
        }
    }
    ASSERT_TRUE(WaitFor([&] { return ran == 200; })) << "ran " << ran;
    Drain();
    EXPECT_TRUE(WaitFor([&] { return Pool->ThreadCount() == 0; }));
}

TEST_F(PoolFixture, BusyProcessorStartsNoFurtherWorker)
{
    TGate gate;
    std::atomic<int> started{0};
    // A load of 100 counts as busy, and it is read when each item is added.
    Load = 100;
    // Whether a worker starts is decided as an item is added.
    for (int i = 0; i < 20; ++i)
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) {
            ++started;
            gate.Wait();
        }));
    // Only one item runs: it holds the single worker at the gate, and the other 19 wait in the
    // queue.
    ASSERT_TRUE(WaitFor([&] { return started == 1; }));
    Pool->AddWorkItem(std::make_shared<TLambdaItem>([](TLambdaItem&) {}));
    EXPECT_EQ(Pool->ThreadCount(), 1) << "one worker always starts, no more while busy";
    Load = 0;
    Pool->AddWorkItem(std::make_shared<TLambdaItem>([](TLambdaItem&) {}));
    EXPECT_EQ(Pool->ThreadCount(), 2) << "an idle processor starts another";
    gate.Open();
    Drain();
    EXPECT_EQ(AllDone, 1);
}

TEST_F(PoolFixture, WaitingWorkersGetCompanyWhateverTheLoad)
{
    TGate gate;
    std::atomic<int> started{0};
    Load = 100;
    // With CPU time standing still, the workers look as if they are waiting, so the pool keeps
    // adding workers, even at full load, until all 2 × cores + 2 items run.
    CpuRate = 0;
    // Items wait in the queue while every worker waits for its disk: the
    // pool starts more workers on its own, without new items coming.
    const int waiting = 2 * ProcessorCount() + 2;
    for (int i = 0; i < waiting; ++i)
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) {
            ++started;
            gate.Wait();
        }));
    EXPECT_TRUE(WaitFor([&] { return started == waiting; }, 2s)) << started << " of " << waiting << " started";
    // Now every core computes: more workers than cores only wait for a
    // core, which is no reason for company.
    CpuRate = ProcessorCount();
    std::this_thread::sleep_for(30ms);
    // A worker started as the last item was taken may stand idle: it takes
    // one of these, and the others wait in the queue with no company.
    const int workers = Pool->ThreadCount();
    // Enough items that at least four are left waiting beyond any idle worker; the thread count
    // must still stay at workers.
    for (int i = 0; i < workers - waiting + 4; ++i)
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) { gate.Wait(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Pool->ThreadCount(), workers);
    gate.Open();
    Drain();
    EXPECT_EQ(AllDone, 1);
}

TEST_F(PoolFixture, ThreadLimitHolds)
{
    // The default limit is eight workers per processor.
    EXPECT_EQ(Pool->ThreadLimit(), 8 * ProcessorCount());
    Pool->SetThreadLimit(3);
    TGate gate;
    std::atomic<int> running{0}, peak{0};
    const auto addBlocked = [&] {
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) {
            const int now = ++running;
            int old = peak;
            // Lock-free maximum: if another thread changed peak, a failed exchange reloads old,
            // and the loop retries until peak is at least now.
            while (now > old && !peak.compare_exchange_weak(old, now)) {
            }
            gate.Wait();
            --running;
        }));
    };
    // Workers start one by one as items come; keep them coming until three
    // run, then for a while longer, which would start a fourth without the limit.
    ASSERT_TRUE(WaitFor([&] {
        addBlocked();
        return running == 3;
    }));
    const auto full = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] {
        addBlocked();
        return std::chrono::steady_clock::now() - full > 1s;
    }));
    EXPECT_EQ(Pool->ThreadCount(), 3);
    gate.Open();
    Drain();
    EXPECT_EQ(peak, 3);
    EXPECT_EQ(AllDone, 1);
}

TEST_F(PoolFixture, CancelByTagDropsOnlyThatOwnersItems)
{
    TGate gate;
    std::atomic<int> ranTag1{0}, ranTag2{0};
    Pool->SetThreadLimit(1);
    Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) { gate.Wait(); }, 2));
    ASSERT_TRUE(WaitFor([&] { return Pool->ThreadCount() == 1; }));
    for (int i = 0; i < 5; ++i) {
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) { ++ranTag1; }, 1));
        Pool->AddWorkItem(std::make_shared<TLambdaItem>([&](TLambdaItem&) { ++ranTag2; }, 2));
    }
    Pool->CancelWorkItems(1);
    // Outstanding counts the running tag-2 item plus the five queued tag-2 items; the five tag-1
    // items are gone.
    EXPECT_EQ(Pool->Outstanding(), 6);
    gate.Open();
    Drain();
    EXPECT_EQ(ranTag1, 0);
    EXPECT_EQ(ranTag2, 5);
    EXPECT_EQ(AllDone, 1);
}

TEST(WorkerThreadPoolQt, AllDoneArrivesOnTheOwnersThread)
{
    // Built with default arguments, the pool delivers OnAllDone through the Qt event loop, which
    // this test turns by hand until the call arrives.
    TWorkerThreadPool pool;
    QThread* seen = nullptr;
    bool done = false;
    pool.SetOnAllDone([&] {
        seen = QThread::currentThread();
        done = true;
    });
    for (int i = 0; i < 10; ++i)
        pool.AddWorkItem(std::make_shared<TLambdaItem>([](TLambdaItem&) {}));
    QElapsedTimer timer; // only a safety net
    timer.start();
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done);
    EXPECT_EQ(seen, QCoreApplication::instance()->thread());
}

class TCountingThread : public TBraskThread {
public:
    TCountingThread(std::atomic<int>& running, std::atomic<int>& peak, TGate& gate)
        : FRunning(running)
        , FPeak(peak)
        , FGate(gate)
    {
    }

protected:
    void Execute() override
    {
        const int now = ++FRunning;
        int old = FPeak;
        while (now > old && !FPeak.compare_exchange_weak(old, now)) {
        }
        // Runs until the gate opens or CheckPaused returns true, and records the most threads
        // running at once.
        while (!FGate.WaitAWhile() && !CheckPaused()) {
        }
        --FRunning;
    }

private:
    std::atomic<int>& FRunning;
    std::atomic<int>& FPeak;
    TGate& FGate;
};

TEST(ThreadPool, ThreadsBeyondTheLimitWait)
{
    auto dispatcher = std::make_shared<TManualDispatcher>();
    TThreadPool pool(nullptr, dispatcher);
    // At most two of the six threads may run at once; the rest wait their turn.
    pool.ThreadLimit = 2;
    std::atomic<int> running{0}, peak{0};
    int ended = 0, empty = 0;
    QObject::connect(&pool, &TThreadPool::ThreadTerminated, [&] { ++ended; });
    QObject::connect(&pool, &TThreadPool::Empty, [&] { ++empty; });
    TGate gate;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pool.AddThread(std::make_shared<TCountingThread>(running, peak, gate)));
    ASSERT_TRUE(WaitFor([&] { return running == 2; }));
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return pool.Count() == 0; }));
    // The counts are read only after the dispatcher's calls have run: six ends and one Empty.
    dispatcher->RunAll();
    EXPECT_EQ(peak, 2);
    EXPECT_EQ(ended, 6);
    EXPECT_EQ(empty, 1);
}

TEST(Processor, CountAndLoad)
{
    EXPECT_GE(ProcessorCount(), 1);
    TCpuLoad load;
    const int first = load.Percent();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 100);
    EXPECT_EQ(load.Percent(), first) << "cached for 200 ms";
}

} // namespace
