#pragma once

// The folder a fuzz process writes its inputs into, made once on first use
// and removed again when the process ends: at exit, and from the seed
// runner's handlers of an abort and of a sanitizer's report (FuzzSeedMain).
// A process that ends without either (killed, or libFuzzer's own crash and
// interrupt handlers, which end the process at once) leaves its folder; the
// next fuzz process sweeps away every such folder whose owner has gone, so
// a long session's large inputs do not stay in memory until the machine
// restarts. The folder's name carries the owner's process id for that.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/EndedProcessFolders.h"

namespace qm::fuzz
{
namespace detail
{
constexpr const char* kFolderPrefix = "quillmark-fuzz-";

// The folder's path; empty until it is made. A fixed buffer, so that a
// signal handler can read it.
inline char g_inputFolder[256] = {};

// Removes the entry `name` of the open folder `parent` and, for a folder,
// everything in it. Only calls a signal handler may make (no allocation, no
// lock): it also runs from an abort's handler and a sanitizer's death
// callback, where the allocator's state is not to be trusted.
inline void removeTree(int parent, const char* name, int depth = 0)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > 16)
        return;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    // Entries are read in batches; after a batch has removed some, the
    // folder is read again from its start until nothing is left to remove.
    alignas(8) char entries[2048];
    bool removedSome = true;
    while (removedSome)
    {
        removedSome = false;
        ::lseek(folder, 0, SEEK_SET);
        ssize_t got = 0;
        while ((got = ::getdents64(folder, entries, sizeof entries)) > 0)
            for (ssize_t at = 0; at < got;)
            {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                removeTree(folder, entry->d_name, depth + 1);
                removedSome = true;
            }
    }
    ::close(folder);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace detail

// Removes the process's input folder, if it has made one. Safe in a signal
// handler; may run more than once.
inline void removeInputFolder()
{
    if (detail::g_inputFolder[0] != '\0')
        detail::removeTree(AT_FDCWD, detail::g_inputFolder);
}

// The process's input folder, made on the first call: on a memory file
// system when there is one, which keeps the per-input writes off the disk.
// Aborts when it cannot be made.
inline const std::string& inputFolder()
{
    static const std::string folder = [] {
        const auto removeFolder = [](const char* path) { detail::removeTree(AT_FDCWD, path); };
        qm::test::sweepFoldersOfEndedProcesses("/dev/shm", detail::kFolderPrefix, removeFolder);
        qm::test::sweepFoldersOfEndedProcesses("/tmp", detail::kFolderPrefix, removeFolder);
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/" + detail::kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
        if (pattern.size() >= sizeof detail::g_inputFolder || ::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::memcpy(detail::g_inputFolder, pattern.c_str(), pattern.size() + 1);
        std::atexit(&removeInputFolder);
        return pattern;
    }();
    return folder;
}
} // namespace qm::fuzz
