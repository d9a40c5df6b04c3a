#pragma once

#include <cstdint>

namespace qm::platform
{
// One budget for every picture from outside the program (picture files, and
// the covers in ID3, WMA and MP4 tags), whoever reads or decodes it.

// The most pixels a decoded picture may have (16 Mi): above almost any cover
// or scan, and at 4 bytes a pixel far below a memory risk.
inline constexpr std::int64_t kPicturePixelBudget = std::int64_t{16} * 1024 * 1024;

// The most bytes a picture may take in its file or tag (64 MiB). A reader
// checks the size the file declares against it before it copies a byte.
inline constexpr std::uint32_t kPictureByteBudget = std::uint32_t{64} << 20;

// The most working memory a picture's decoder may take beside the decoded
// pixels: what a picture inside the pixel budget needs. A progressive JPEG
// keeps every coefficient of the whole picture, whatever the scale it is
// shown at: 2 bytes a pixel for each component at full resolution, 6 for a
// colour picture without subsampling (4:2:0 takes 3). A few MiB more hold
// the decoder's own tables and rows.
inline constexpr std::int64_t kPictureWorkingMemory = kPicturePixelBudget * 6 + (std::int64_t{8} << 20);
} // namespace qm::platform
