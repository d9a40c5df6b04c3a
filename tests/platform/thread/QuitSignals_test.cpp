#include "platform/thread/QuitSignals.h"

#include <csignal>
#include <poll.h>

#include <gtest/gtest.h>

namespace
{
// Whether the wake-up pipe has something to read, waiting up to the time.
bool Readable(int milliseconds)
{
    pollfd watched{qm::platform::messageWakeFd(), POLLIN, 0};
    return ::poll(&watched, 1, milliseconds) == 1 && (watched.revents & POLLIN) != 0;
}
} // namespace

// A quit signal is noted once and wakes whoever watches the pipe; so does a
// thread's wake-up without a signal. Draining leaves nothing to read.
TEST(QuitSignals, SignalsAndWakeUpsReachTheWatcher)
{
    qm::platform::installQuitSignalHandlers();
    ASSERT_GE(qm::platform::messageWakeFd(), 0);
    qm::platform::drainMessageWake();
    (void)qm::platform::takeQuitSignal();
    EXPECT_FALSE(Readable(0));

    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(Readable(10000));
        qm::platform::drainMessageWake();
        EXPECT_FALSE(Readable(0));
        EXPECT_TRUE(qm::platform::takeQuitSignal());
        EXPECT_FALSE(qm::platform::takeQuitSignal());
    }

    qm::platform::wakeMessageLoop();
    EXPECT_TRUE(Readable(10000));
    qm::platform::drainMessageWake();
    EXPECT_FALSE(qm::platform::takeQuitSignal()) << "a wake-up is no quit request";
}
