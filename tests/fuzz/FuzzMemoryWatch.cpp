/*
 * Keeps process-wide counts of the live heap, its peak and the largest block, fed by the
 * sanitizer's allocation and release hooks once watchMemory installs them. startInput takes the
 * live heap as the input's baseline and resets the peak and largest block. endInput reports the
 * peak above that baseline and the largest block. Without the sanitizer the counts stay at zero,
 * so every input is within budget. The order is watchMemory once, then startInput and endInput
 * around each input.
 */
#include "tests/fuzz/FuzzMemoryWatch.h"

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "tests/fuzz/FuzzAsan.h"
#include "tests/fuzz/FuzzMemoryBudget.h"

#if defined(QM_FUZZ_ASAN)
// The sanitizer's allocator calls these on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
// The release hook gets no size, so the allocator is asked the size of the block being freed.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace qm::fuzz
{
namespace
{
constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// The live heap, its peak and the largest block since the last startInput.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_largest{0};

#if defined(QM_FUZZ_ASAN)
// Only ever lifts the mark; a failed compare_exchange_weak reloads seen, so the loop ends once the
// mark is at least value, even when another thread raised it meanwhile.
void raiseTo(std::atomic<std::int64_t>& mark, std::int64_t value)
{
    std::int64_t seen = mark.load(std::memory_order_relaxed);
    while (value > seen && !mark.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

void onAllocate(const volatile void*, size_t size)
{
    const auto bytes = static_cast<std::int64_t>(size);
    // fetch_add returns the live heap before this block, so adding bytes gives it just after: 10
    // MiB live plus a 2 MiB block raises the peak to at least 12 MiB.
    raiseTo(g_peak, g_live.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    raiseTo(g_largest, bytes);
}

void onRelease(const volatile void* pointer)
{
    g_live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)), std::memory_order_relaxed);
}
#endif

// The live heap when the current input started.
std::int64_t g_before = 0;
} // namespace

MemoryWatch watchMemory()
{
#if defined(QM_FUZZ_ASAN)
    return __sanitizer_install_malloc_and_free_hooks(&onAllocate, &onRelease) != 0 ? MemoryWatch::Active
                                                                                   : MemoryWatch::Refused;
#else
    return MemoryWatch::NotInThisBuild;
#endif
}

bool InputMemory::overBudget() const
{
    // The comparisons are strict: a peak of exactly 256 MiB passes, 257 MiB or a 97 MiB block
    // fails.
    return peakHeap > kPeakHeapMiB * kMiB || largestBlock > kLargestBlockMiB * kMiB;
}

void startInput()
{
    g_before = g_live.load();
    // The peak starts at the baseline rather than zero, so endInput's subtraction leaves only what
    // this input added.
    g_peak.store(g_before);
    g_largest.store(0);
}

InputMemory endInput()
{
    return InputMemory{g_peak.load() - g_before, g_largest.load()};
}

const char* budgetText()
{
    // Static, so the returned pointer stays valid after the call; each call rewrites the same
    // text.
    static char text[64];
    std::snprintf(text, sizeof text, "%lld MiB of heap, blocks of %lld MiB", static_cast<long long>(kPeakHeapMiB),
                  static_cast<long long>(kLargestBlockMiB));
    return text;
}
} // namespace qm::fuzz
