// The libFuzzer side of a fuzz target: runs the target under the program's
// memory budget, as the seed runs do. Every input's heap is counted and one
// past the budget stops the run as a crash (libFuzzer keeps it as a crash-*
// file); the budget's limits are passed to libFuzzer itself (one block and
// the process's resident memory) unless the command line gives its own.
//
// CMakeLists.txt compiles the target's source with its entry renamed to
// qmFuzzTargetOneInput, so that the entry libFuzzer calls is the one below.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzMemoryBudget.h"
#include "tests/fuzz/FuzzMemoryWatch.h"

#undef LLVMFuzzerTestOneInput

extern "C" int qmFuzzTargetOneInput(const uint8_t* data, size_t size);

namespace
{
// AddressSanitizer keeps freed blocks in a quarantine of 256 MiB by default,
// which would count against the resident limit without being the input's;
// the default here is the budget's (ASAN_OPTIONS in the environment still
// override it). Written at compile time: the sanitizer reads it before any
// constructor has run.
constexpr auto kSanitizerOptions = [] {
    std::array<char, 48> text{};
    std::size_t length = 0;
    for (const char c : "quarantine_size_mb=")
        if (c != '\0')
            text[length++] = c;
    char digits[20] = {};
    int count = 0;
    for (std::int64_t value = qm::fuzz::kFuzzerQuarantineMiB; value > 0 || count == 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0)
        text[length++] = digits[--count];
    return text;
}();

// The most any one input has spent so far, told when the run ends.
qm::fuzz::InputMemory g_mostSpent;

void tellMostSpent()
{
    std::fprintf(stderr, "most memory spent by one input: heap peak %.1f MiB, largest block %.1f MiB (budget: %s)\n",
                 double(g_mostSpent.peakHeap) / (1 << 20), double(g_mostSpent.largestBlock) / (1 << 20),
                 qm::fuzz::budgetText());
}
} // namespace

extern "C" const char* __asan_default_options()
{
    return kSanitizerOptions.data();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    switch (qm::fuzz::watchMemory())
    {
    case qm::fuzz::MemoryWatch::Active:
        break;
    case qm::fuzz::MemoryWatch::NotInThisBuild:
        std::fprintf(stderr, "no allocation hooks in this build: the heap budget is not checked\n");
        break;
    case qm::fuzz::MemoryWatch::Refused:
        std::fprintf(stderr, "the sanitizer refused the allocation hooks: the memory budget cannot be checked\n");
        std::abort();
    }

    std::atexit(&tellMostSpent);

    // The budget's limits go right after the program's name: libFuzzer takes
    // the last of repeated flags, so limits given on the command line win.
    static std::vector<std::string> limits{
        "-malloc_limit_mb=" + std::to_string(qm::fuzz::kLargestBlockMiB),
        "-rss_limit_mb=" + std::to_string(qm::fuzz::kFuzzerRssLimitMiB),
    };
    static std::vector<char*> arguments;
    arguments.push_back((*argv)[0]);
    for (std::string& limit : limits)
        arguments.push_back(limit.data());
    for (int i = 1; i < *argc; ++i)
        arguments.push_back((*argv)[i]);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qm::fuzz::startInput();
    const int result = qmFuzzTargetOneInput(data, size);
    const qm::fuzz::InputMemory spent = qm::fuzz::endInput();
    g_mostSpent.peakHeap = std::max(g_mostSpent.peakHeap, spent.peakHeap);
    g_mostSpent.largestBlock = std::max(g_mostSpent.largestBlock, spent.largestBlock);
    if (spent.overBudget())
    {
        std::fprintf(stderr,
                     "input of %zu bytes spent more than the memory budget (%s): heap peak %.1f MiB, "
                     "largest block %.1f MiB\n",
                     size, qm::fuzz::budgetText(), double(spent.peakHeap) / (1 << 20),
                     double(spent.largestBlock) / (1 << 20));
        std::abort();
    }
    return result;
}
