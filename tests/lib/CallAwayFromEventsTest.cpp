#include "lib/CallAwayFromEvents.h"

#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvane;

// On the event loop's thread the work runs elsewhere while timers keep
// firing; the call returns only once the work has ended.
TEST(CallAwayFromEvents, EventsFlowWhileTheWorkRunsElsewhere)
{
    std::atomic<bool> timerFired = false;
    bool waitingSeen = false;
    std::atomic<bool> workEnded = false;
    std::thread::id workThread;
    QTimer::singleShot(0, [&] {
        waitingSeen = IsCallingAwayFromEvents();
        timerFired = true;
    });
    CallAwayFromEvents([&] {
        workThread = std::this_thread::get_id();
        // Ends only once the event loop has served the timer meanwhile.
        for (int i = 0; i < 2000 && !timerFired; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        workEnded = true;
    });
    EXPECT_TRUE(workEnded);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(waitingSeen);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_FALSE(IsCallingAwayFromEvents());
}

// Away from the event loop's thread there are no events to keep flowing:
// the work runs in place.
TEST(CallAwayFromEvents, OtherThreadsRunTheWorkInPlace)
{
    std::thread::id caller;
    std::thread::id ran;
    std::thread other([&] {
        caller = std::this_thread::get_id();
        CallAwayFromEvents([&] { ran = std::this_thread::get_id(); });
    });
    other.join();
    EXPECT_EQ(ran, caller);
}
