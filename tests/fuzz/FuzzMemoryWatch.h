#pragma once

// Counts the heap one fuzz input spends, through AddressSanitizer's allocation
// hooks, so that an input past the memory budget (FuzzMemoryBudget.h) is a
// failure like a crash: in the seed runs (FuzzSeedMain.cpp) and in the
// libFuzzer programs (FuzzBudgetHarness.cpp). Only a build with
// AddressSanitizer has the hooks, whichever compiler made it.
//
// Single-threaded use: one input at a time, started and ended by the thread
// that runs it. The counts themselves are atomic, since the code under test
// may allocate on threads of its own.

#include <cstdint>

namespace qm::fuzz
{
enum class [[nodiscard]] MemoryWatch{
    Active,
    // This build has no AddressSanitizer: nothing counts the heap.
    NotInThisBuild,
    // The sanitizer has no room for one more pair of hooks.
    Refused,
};

// Installs the hooks; call once, before the first input.
MemoryWatch watchMemory();

// What one input spent, in bytes: the most live heap above what was live when
// it started, and the largest single block.
struct InputMemory
{
    std::int64_t peakHeap = 0;
    std::int64_t largestBlock = 0;

    bool overBudget() const;
};

// Starts the counts of one input over.
void startInput();

// The counts since startInput.
InputMemory endInput();

// The budget in a line for failure messages ("256 MiB of heap, blocks of 96 MiB").
const char* budgetText();
} // namespace qm::fuzz
