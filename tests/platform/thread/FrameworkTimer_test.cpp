// The framework's timers as the program builds them (with the patches of
// cmake/juce-patches/): the timer thread posts a firing and sleeps on
// without waiting for the callbacks, and the timers keep their periods all
// the same.

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

namespace
{
using Clock = std::chrono::steady_clock;

class RecordingTimer final : public juce::Timer
{
public:
    void timerCallback() override
    {
        calls.push_back(Clock::now());
        if (onCall)
            onCall();
    }
    std::vector<Clock::time_point> calls;
    std::function<void()> onCall;
};

// A period is counted from the call: a call that comes late because the
// message thread was busy is not followed by a second one to catch up.
// A timer started from a callback with a shorter period than the thread
// sleeps for is called on its own time, not at the thread's next wake.
TEST(FrameworkTimer, PeriodsAreCountedFromTheCallAndNewTimersWakeTheThread)
{
    juce::ScopedJuceInitialiser_GUI framework;
    constexpr int kPeriodMs = 30;
    RecordingTimer timer;
    timer.onCall = [&] {
        // Every third call, the message thread is then busy for longer than
        // three periods.
        if (timer.calls.size() % 3 == 1)
            juce::MessageManager::callAsync([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    };
    timer.startTimer(kPeriodMs);
    ASSERT_TRUE(qm::test::PumpUntil([&] { return timer.calls.size() >= 12; }, 20));
    timer.stopTimer();
    for (size_t i = 1; i < timer.calls.size(); ++i)
        EXPECT_GE(timer.calls[i] - timer.calls[i - 1], std::chrono::milliseconds(kPeriodMs - 2))
            << "call " << i << " came too soon after the one before";

    RecordingTimer slow;
    RecordingTimer started;
    slow.onCall = [&] {
        if (slow.calls.size() == 1)
            started.startTimer(10);
    };
    slow.startTimer(400);
    ASSERT_TRUE(qm::test::PumpUntil([&] { return slow.calls.size() >= 2 && !started.calls.empty(); }, 20));
    EXPECT_LT(started.calls.front(), slow.calls[1]) << "the timer started from a callback waited for the next firing";
}
} // namespace
