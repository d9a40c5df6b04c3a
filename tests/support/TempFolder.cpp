/*
 * Makes and removes the tests' temporary folders and runs shell commands for fixtures. Each folder
 * name joins the prefix, the process id and mkdtemp's random suffix; sweepFoldersOfEndedProcesses
 * matches on the prefix and the id when it clears folders left behind. Both runners go through the
 * shell, so any path put into a command line must first pass through shellQuote.
 */
#include "tests/support/TempFolder.h"

#include "tests/support/EndedProcessFolders.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>

namespace qm::test
{
namespace
{
constexpr const char* kPrefix = "quillmark-test-";
} // namespace

TempFolder::TempFolder()
{
    // The static's initialiser runs the sweep once per process, at the first construction.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Those of test processes killed at a time-out.
    static const bool swept = (sweepFoldersOfEndedProcesses(base.c_str(), kPrefix,
                                                            [](const char* path) {
                                                                std::error_code error;
                                                                std::filesystem::remove_all(path, error);
                                                            }),
                               true);
    (void)swept;
    // mkdtemp replaces the XXXXXX in place, writing into the string's buffer.
    std::string pattern = (base / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

int runCommand(const std::string& commandLine)
{
    const int status = std::system(commandLine.c_str());
    // A shell that cannot start, or a command ended by a signal, gives -1.
    if (status == -1)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string runCommandOutput(const std::string& commandLine)
{
    std::string out;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        // A single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted;
}
} // namespace qm::test
