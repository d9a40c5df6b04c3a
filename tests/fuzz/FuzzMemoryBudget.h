#pragma once

#include <cstdint>

// The memory one input may cost a fuzz target: what the program allows
// itself for one file from outside. A picture takes at most 64 MiB of pixels
// and about 100 MiB of decoder working memory; the decoding layer's largest
// block is a cover of 64 MiB and some padding. An input past either figure
// is a memory bomb, a finding like a crash.
//
// libFuzzer runs take the same figures (see CMakeLists.txt here):
//   -malloc_limit_mb=96 -rss_limit_mb=768, with ASAN_OPTIONS=quarantine_size_mb=16
// so that the freed blocks AddressSanitizer keeps do not count.
namespace qm::fuzz
{
// The largest single allocation.
inline constexpr std::int64_t kLargestBlockMiB = 96;
// The most live heap above what was live before the input.
inline constexpr std::int64_t kPeakHeapMiB = 256;
} // namespace qm::fuzz
