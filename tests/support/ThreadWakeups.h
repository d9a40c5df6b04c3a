#pragma once

// Voluntary context switches of this process's threads, read from
// /proc/self/task: how often a thread went to sleep and was woken again.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qm::test
{
// The voluntary context switches so far of this process's first thread
// named `name` (its "comm"); -1 when there is none.
inline long long threadWakeups(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        if (!std::getline(comm, taskName) || taskName != name)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atoll(line.c_str() + line.find(':') + 1);
    }
    return -1;
}
} // namespace qm::test
