#pragma once

// What a piece of work costs in resident memory, measured in a process of
// its own so that what the test process holds already (other tests' leftovers,
// the test framework) does not count. Two ways in:
// - MeasureInFork runs a function in a child made by fork(): for work that
//   needs no thread of the parent (a decoder, a parser).
// - RunTestInChild runs one test of the same executable again as a new
//   process (a GUI test with its timers and message loop), with an
//   environment variable telling it that it is the child; the child measures
//   itself (ProcessMemoryKiB of its own pid) and fails as any test does.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/HostileMedia.h"

namespace qm::test
{
// The options the measured processes run with under AddressSanitizer: it
// keeps freed memory resident to catch uses after free (256 MB by default)
// and hands its free pages back only every 5 s, so that what it keeps would
// be taken for the program's own. Kept at 1 MB and 100 ms here.
inline std::string SanitizerOptionsForMeasuring()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string before = options != nullptr ? options : "";
    return before + (before.empty() ? "" : ":") + "quarantine_size_mb=1:allocator_release_to_os_interval_ms=100";
}

// The options of a whole program a test starts and watches from outside:
// freed memory kept at 16 MB instead of 256 MB, so that the program's peak
// figures are its own.
inline std::string WithSmallQuarantine()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string before = options != nullptr ? options : "";
    return before + (before.empty() ? "" : ":") + "quarantine_size_mb=16";
}

struct ChildMemory
{
    bool ran = false;             // the child reported (it did not crash)
    int code = -1;                // what the function returned
    std::int64_t baseKiB = 0;     // resident when the function began
    std::int64_t peakRiseKiB = 0; // the peak during the function over baseKiB
    std::int64_t endRiseKiB = 0;  // resident when it returned, over baseKiB
};

// Runs work in a forked child: the peak starts over from the child's
// resident memory when the work begins. The child ends with _exit, running
// no destructor or exit handler of the parent's objects.
inline ChildMemory MeasureInFork(const std::function<int()>& work)
{
    ChildMemory result;
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        ChildMemory measured;
        const int self = static_cast<int>(getpid());
        ResetPeakResident(self);
        measured.baseKiB = ResidentKiB(self);
        measured.code = work();
        measured.peakRiseKiB = PeakResidentKiB(self) - measured.baseKiB;
        measured.endRiseKiB = ResidentKiB(self) - measured.baseKiB;
        measured.ran = true;
        const ssize_t written = write(channel[1], &measured, sizeof(measured));
        _exit(written == static_cast<ssize_t>(sizeof(measured)) ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0)
    {
        ChildMemory read{};
        if (::read(channel[0], &read, sizeof(read)) == static_cast<ssize_t>(sizeof(read)))
            result = read;
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result.ran = false;
    }
    close(channel[0]);
    return result;
}

inline int OwnPid()
{
    return static_cast<int>(getpid());
}

// The variable that tells a test it runs as the child of RunTestInChild.
constexpr const char* kChildTestVariable = "QM_CHILD_TEST";

// True in the child started by RunTestInChild for this test.
inline bool IsChildTest()
{
    const char* value = std::getenv(kChildTestVariable);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return value != nullptr && test != nullptr &&
           std::string(value) == std::string(test->test_suite_name()) + "." + test->name();
}

// Runs the test named suite.name of this executable in a new process (with
// the sanitizer options for measuring) and expects it to pass; its output is
// printed. The child test checks IsChildTest() and skips itself otherwise.
inline void RunTestInChild(const std::string& test, int timeoutSeconds = 120)
{
    const std::string executable =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    const std::string command = "env " + std::string(kChildTestVariable) + "=" + shellQuote(test) +
                                " ASAN_OPTIONS=" + shellQuote(SanitizerOptionsForMeasuring()) + " timeout " +
                                std::to_string(timeoutSeconds) + " " + shellQuote(executable) +
                                " --gtest_filter=" + shellQuote(test) + " 2>&1";
    const std::string output = runCommandOutput(command + "; echo \"child status $?\"");
    std::printf("%s\n", output.c_str());
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the child test " << test << " failed";
    EXPECT_NE(output.find("child status 0"), std::string::npos) << "the child test " << test << " failed";
}
} // namespace qm::test
