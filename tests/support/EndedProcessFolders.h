#pragma once

// Folders a process names after its own process id ("<prefix><pid>-...") so
// that those it could not remove (killed, or crashed) are found again: a later
// process sweeps the folders whose owner has ended. Shared by the test folders
// and the fuzz input folders.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test
{
// Calls `remove` with the path of each folder of `base` named `prefix`, a
// process id and '-', that belongs to this user and whose process has ended.
// Folders of running processes, and names without a process id, are left alone.
inline void sweepFoldersOfEndedProcesses(const char* base, const char* prefix, void (*remove)(const char* path))
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        char* end = nullptr;
        const long owner = std::strtol(name.c_str() + std::strlen(prefix), &end, 10);
        struct stat status = {};
        if (owner <= 0 || end == nullptr || *end != '-' || ::lstat(entry.path().c_str(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
            continue;
        if (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)
            remove(entry.path().c_str());
    }
}
} // namespace qm::test
