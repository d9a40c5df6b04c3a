// Runs a fuzz target over the files of its seed folders, once each, as an
// ordinary test: a parser that crashes, trips a sanitizer, fails one of the
// target's own checks or spends more memory than the program's budget on a
// known input fails the test command. With libFuzzer the same target
// explores from these seeds.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzMemoryBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(__SANITIZE_ADDRESS__)
#define QM_SEED_MEMORY_WATCH 1
// The sanitizer's allocator calls these on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace
{
// The live heap, its peak and the largest block since the last Restart.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_largest{0};

void RaiseTo(std::atomic<std::int64_t>& mark, std::int64_t value)
{
    std::int64_t seen = mark.load(std::memory_order_relaxed);
    while (value > seen && !mark.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

#if QM_SEED_MEMORY_WATCH
void OnAllocate(const volatile void*, size_t size)
{
    const auto bytes = static_cast<std::int64_t>(size);
    RaiseTo(g_peak, g_live.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    RaiseTo(g_largest, bytes);
}

void OnRelease(const volatile void* pointer)
{
    g_live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)), std::memory_order_relaxed);
}
#endif

// Starts the counts of one input over.
void Restart()
{
    g_peak.store(g_live.load());
    g_largest.store(0);
}

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error))
        {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        }
        else
            inputs.emplace_back(argv[i]);
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty())
    {
        std::fprintf(stderr, "no seed inputs given\n");
        return 1;
    }
#if QM_SEED_MEMORY_WATCH
    __sanitizer_install_malloc_and_free_hooks(&OnAllocate, &OnRelease);
#else
    std::printf("no allocation hooks in this build: the memory budget is not checked\n");
#endif
    for (const auto& path : inputs)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)", path.filename().c_str(), bytes.size());
        std::fflush(stdout);
        const std::int64_t before = g_live.load();
        Restart();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        const std::int64_t peak = g_peak.load() - before;
        const std::int64_t largest = g_largest.load();
        std::printf(": heap peak %.1f MiB, largest block %.1f MiB\n", double(peak) / kMiB, double(largest) / kMiB);
        std::fflush(stdout);
        if (peak > qm::fuzz::kPeakHeapMiB * kMiB || largest > qm::fuzz::kLargestBlockMiB * kMiB)
        {
            std::fprintf(stderr, "%s spent more than the memory budget (%lld MiB of heap, blocks of %lld MiB)\n",
                         path.c_str(), static_cast<long long>(qm::fuzz::kPeakHeapMiB),
                         static_cast<long long>(qm::fuzz::kLargestBlockMiB));
            return 1;
        }
    }
    std::printf("%zu inputs ran clean\n", inputs.size());
    return 0;
}
