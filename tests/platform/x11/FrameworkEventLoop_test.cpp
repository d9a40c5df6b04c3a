// The framework's Linux event loop as the program builds it (with the patches
// of cmake/juce-patches/), re-entered from its own callbacks: every modal
// dialog, chooser and question runs a nested loop from inside a click's or a
// key's callback, while the pass that called it is still going through the
// descriptors it found ready. No window is needed: pipes stand in for the X
// connection and the message queue.

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "tests/support/MessageLoop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A pipe watched by the message loop; its callback is set per test.
struct WatchedPipe
{
    int ends[2] = {-1, -1};

    WatchedPipe() { EXPECT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0); }
    ~WatchedPipe()
    {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    int fd() const { return ends[0]; }
    void makeReady() const
    {
        const char byte = 1;
        EXPECT_EQ(::write(ends[1], &byte, 1), 1);
    }
    void drain() const
    {
        char bytes[64];
        while (::read(ends[0], bytes, sizeof bytes) > 0)
        {
        }
    }
};

// The passes of the loop in the order they call back: the nesting depth and
// the name of the pipe whose callback ran.
struct CallLog
{
    int depth = 0;
    std::vector<std::string> calls;

    void note(const std::string& name) { calls.push_back(std::to_string(depth) + ":" + name); }

    // Runs one pass of the loop from inside a callback, as a modal loop does.
    void nestedPass()
    {
        ++depth;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        --depth;
    }
};

// The calls that came from the given depth, in order.
std::vector<std::string> CallsAt(const CallLog& log, int depth)
{
    const std::string prefix = std::to_string(depth) + ":";
    std::vector<std::string> found;
    for (const auto& call : log.calls)
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call.substr(prefix.size()));
    return found;
}

class FrameworkEventLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        // Nothing of the framework's own waits: the passes below see only the
        // test's pipes.
        ASSERT_TRUE(qm::test::PumpPosted());
    }

    // One pass of the loop, as the outermost loop runs it.
    static void onePass() { juce::MessageManager::getInstance()->runDispatchLoopUntil(0); }
};

// The first callback of a pass runs a nested pass that finds more, as many or
// fewer descriptors ready than the outer one: the outer pass goes on with
// exactly the callbacks it found, each once, whatever the nested pass found
// and called. (The loop kept one list for every pass: a nested pass refilled
// it under the outer one, which then called the nested pass's callbacks, or
// went on through a freed list when the nested pass needed a larger one.)
TEST_F(FrameworkEventLoop, ANestedPassLeavesTheOuterPassItsOwnCallbacks)
{
    struct Case
    {
        const char* what;
        int readyLater; // pipes first ready once the nested pass runs
    };
    // The case that needs a larger list comes last: the old loop's list kept
    // its room from pass to pass, and crashed there.
    for (const Case& c :
         {Case{"as many ready inside", 1}, Case{"fewer ready inside", 0}, Case{"more ready inside", 12}})
    {
        SCOPED_TRACE(c.what);
        CallLog log;
        WatchedPipe first, second, third;
        std::vector<std::unique_ptr<WatchedPipe>> later;
        for (int i = 0; i < c.readyLater; ++i)
            later.push_back(std::make_unique<WatchedPipe>());

        // The first pipe's callback runs the nested pass, after making the
        // later pipes ready; the third is ready for the outer pass only when
        // the nested pass should find fewer.
        juce::LinuxEventLoop::registerFdCallback(first.fd(), [&](int) {
            log.note("first");
            first.drain();
            for (auto& pipe : later)
                pipe->makeReady();
            if (c.readyLater == 0)
                third.drain();
            log.nestedPass();
        });
        juce::LinuxEventLoop::registerFdCallback(second.fd(), [&](int) {
            log.note("second");
            second.drain();
        });
        juce::LinuxEventLoop::registerFdCallback(third.fd(), [&](int) {
            log.note("third");
            third.drain();
        });
        for (size_t i = 0; i < later.size(); ++i)
        {
            const std::string name = "later" + std::to_string(i);
            WatchedPipe& pipe = *later[i];
            juce::LinuxEventLoop::registerFdCallback(pipe.fd(), [&log, &pipe, name](int) {
                log.note(name);
                pipe.drain();
            });
        }

        first.makeReady();
        second.makeReady();
        if (c.readyLater == 0)
            third.makeReady();
        onePass();

        std::vector<std::string> outer = {"first", "second"};
        if (c.readyLater == 0)
            outer.push_back("third");
        EXPECT_EQ(CallsAt(log, 0), outer);
        // The nested pass found what was ready by then: the second pipe (the
        // outer pass had not reached it) and the later ones.
        std::vector<std::string> inner = {"second"};
        for (int i = 0; i < c.readyLater; ++i)
            inner.push_back("later" + std::to_string(i));
        std::sort(inner.begin(), inner.end());
        std::vector<std::string> innerCalls = CallsAt(log, 1);
        std::sort(innerCalls.begin(), innerCalls.end());
        EXPECT_EQ(innerCalls, inner);

        for (auto& pipe : later)
            juce::LinuxEventLoop::unregisterFdCallback(pipe->fd());
        juce::LinuxEventLoop::unregisterFdCallback(third.fd());
        juce::LinuxEventLoop::unregisterFdCallback(second.fd());
        juce::LinuxEventLoop::unregisterFdCallback(first.fd());
    }
}

// Passes nested three deep, each from the first callback of the pass above,
// while every pipe stays ready: each pass calls each of its callbacks once,
// and the outermost still reaches its last one.
TEST_F(FrameworkEventLoop, PassesNestAtAnyDepth)
{
    CallLog log;
    constexpr int pipes = 6;
    std::vector<std::unique_ptr<WatchedPipe>> all;
    for (int i = 0; i < pipes; ++i)
        all.push_back(std::make_unique<WatchedPipe>());
    for (int i = 0; i < pipes; ++i)
    {
        const std::string name = "pipe" + std::to_string(i);
        juce::LinuxEventLoop::registerFdCallback(all[size_t(i)]->fd(), [&log, name, i](int) {
            log.note(name);
            // The pipes stay ready; the first one nests while not too deep.
            if (i == 0 && log.depth < 3)
                log.nestedPass();
        });
    }
    for (auto& pipe : all)
        pipe->makeReady();
    onePass();

    std::vector<std::string> every;
    for (int i = 0; i < pipes; ++i)
        every.push_back("pipe" + std::to_string(i));
    for (int depth = 0; depth <= 3; ++depth)
    {
        SCOPED_TRACE("depth " + std::to_string(depth));
        std::vector<std::string> calls = CallsAt(log, depth);
        std::sort(calls.begin(), calls.end());
        EXPECT_EQ(calls, every);
    }
    for (auto& pipe : all)
        juce::LinuxEventLoop::unregisterFdCallback(pipe->fd());
}

// A callback that ends another descriptor's watch (here from inside a nested
// pass, as a dialog that closes a connection does) keeps the pass from
// calling that descriptor's callback afterwards, though the pass had found it
// ready: what the callback would use may be gone.
TEST_F(FrameworkEventLoop, AWatchEndedDuringThePassIsNotCalledAgain)
{
    for (bool nested : {false, true})
    {
        SCOPED_TRACE(nested ? "ended in a nested pass" : "ended by an earlier callback");
        CallLog log;
        WatchedPipe first, second;
        bool secondWatched = true;
        juce::LinuxEventLoop::registerFdCallback(first.fd(), [&](int) {
            log.note("first");
            first.drain();
            auto end = [&] {
                juce::LinuxEventLoop::unregisterFdCallback(second.fd());
                secondWatched = false;
            };
            if (nested)
                juce::MessageManager::callAsync(end);
            else
                end();
            if (nested)
                log.nestedPass();
        });
        juce::LinuxEventLoop::registerFdCallback(second.fd(), [&](int) {
            log.note("second");
            EXPECT_TRUE(secondWatched) << "called after its watch ended";
            second.drain();
        });
        first.makeReady();
        second.makeReady();
        onePass();
        // In the nested case the nested pass delivers the posted end before
        // it reaches the second pipe (the message queue's descriptor is older).
        EXPECT_FALSE(secondWatched);
        EXPECT_EQ(CallsAt(log, 1), std::vector<std::string>{});
        const std::vector<std::string> outer = CallsAt(log, 0);
        EXPECT_EQ(outer, std::vector<std::string>{"first"});
        juce::LinuxEventLoop::unregisterFdCallback(first.fd());
        ASSERT_TRUE(qm::test::PumpPosted());
    }
}
} // namespace
