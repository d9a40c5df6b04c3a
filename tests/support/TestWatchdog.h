#pragma once

// Ends a GUI test that runs past a limit, with a message, before the test
// runner's own time-out kills the process without one. Past the limit it
// prints what is modal, fails the test and ends every modal loop (a box that
// nobody answers is the usual reason); when the test still runs a grace
// period later (its thread waits without running the message loop), it
// prints that and aborts the process.
//
// The limit is QM_TEST_LIMIT_SECONDS from the environment, else
// kDefaultLimitSeconds. Installed once, before the tests run.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/ModalStack.h"

namespace qm::test
{
class TestWatchdog final : public ::testing::EmptyTestEventListener
{
public:
    static constexpr int kDefaultLimitSeconds = 300;
    static constexpr int kGraceSeconds = 30;

    explicit TestWatchdog(std::chrono::seconds limit)
        : m_limit(limit),
          m_thread([this] { run(); })
    {
    }
    ~TestWatchdog() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The limit from the environment; the default when unset or not a
    // positive number.
    static std::chrono::seconds limitFromEnvironment()
    {
        const char* text = std::getenv("QM_TEST_LIMIT_SECONDS");
        const int seconds = text != nullptr ? std::atoi(text) : 0;
        return std::chrono::seconds(seconds > 0 ? seconds : kDefaultLimitSeconds);
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_name = std::string(test.test_suite_name()) + "." + test.name();
        m_start = std::chrono::steady_clock::now();
        m_running = true;
        m_warned = false;
        ++m_serial;
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop)
        {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_stop || !m_running)
                continue;
            const auto elapsed = std::chrono::steady_clock::now() - m_start;
            if (!m_warned && elapsed > m_limit)
            {
                m_warned = true;
                std::fprintf(stderr, "%s has run past %d s: ending every modal loop\n", m_name.c_str(),
                             static_cast<int>(m_limit.count()));
                const long serial = m_serial;
                juce::MessageManager::callAsync([this, serial] { endModalLoops(serial); });
            }
            else if (m_warned && elapsed > m_limit + std::chrono::seconds(kGraceSeconds))
            {
                std::fprintf(stderr,
                             "%s still runs %d s after its limit and the message loop has not ended it: "
                             "aborting the run\n",
                             m_name.c_str(), kGraceSeconds);
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    // On the message thread, only while the test that ran over still runs.
    void endModalLoops(long serial)
    {
        std::string name;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_running || m_serial != serial)
                return;
            name = m_name;
        }
        const std::string stack = DescribeModalStack();
        std::fprintf(stderr, "%s\n", stack.c_str());
        ADD_FAILURE() << name << " ran past " << m_limit.count() << " s\n" << stack;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_name;
    std::chrono::steady_clock::time_point m_start;
    bool m_running = false;
    bool m_warned = false;
    bool m_stop = false;
    long m_serial = 0;
    std::thread m_thread;
};
} // namespace qm::test
