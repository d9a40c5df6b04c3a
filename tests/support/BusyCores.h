#pragma once

// Keeps the machine busy while it lives, as a user's machine is while it
// builds or encodes: a few threads of the test itself spin without pause,
// beside the program's own threads, the X server and the window manager.

#include <atomic>
#include <thread>
#include <vector>

namespace qm::test
{
class BusyCores
{
public:
    explicit BusyCores(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                unsigned long long count = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    m_sink.store(++count, std::memory_order_relaxed);
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned long long> m_sink{0};
    std::vector<std::thread> m_threads;
};
} // namespace qm::test
