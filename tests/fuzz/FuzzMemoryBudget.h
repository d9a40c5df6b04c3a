#pragma once

#include <cstdint>

// The memory one input may cost a fuzz target: what the program allows
// itself for one file from outside. A picture takes at most 64 MiB of pixels
// and about 100 MiB of decoder working memory; the decoding layer's largest
// block is a cover of 64 MiB and some padding. An input past either figure
// is a memory bomb, a finding like a crash.
//
// The seed runs and the libFuzzer programs count every input's heap against
// these two figures (FuzzMemoryWatch.h). The libFuzzer programs also pass
// them to libFuzzer (FuzzBudgetHarness.cpp): the largest block as
// -malloc_limit_mb, and the resident limit below as -rss_limit_mb.
namespace qm::fuzz
{
// The largest single allocation.
inline constexpr std::int64_t kLargestBlockMiB = 96;
// The most live heap above what was live before the input.
inline constexpr std::int64_t kPeakHeapMiB = 256;

// What a libFuzzer program holds resident before its first input grows
// anything: the program's libraries, AddressSanitizer's shadow and
// allocator, libFuzzer's tables. Measured on an empty input (largest of
// the targets, rounded up).
inline constexpr std::int64_t kFuzzerBaselineRssMiB = 96;
// AddressSanitizer's quarantine of freed blocks in libFuzzer runs (its
// default, 256 MiB, would be resident memory that no input spent).
inline constexpr std::int64_t kFuzzerQuarantineMiB = 16;
// -rss_limit_mb: the baseline, the heap budget with the shadow memory that
// AddressSanitizer keeps for it (one byte in eight), and the quarantine.
inline constexpr std::int64_t kFuzzerRssLimitMiB =
    kFuzzerBaselineRssMiB + kPeakHeapMiB + kPeakHeapMiB / 8 + kFuzzerQuarantineMiB;
} // namespace qm::fuzz
