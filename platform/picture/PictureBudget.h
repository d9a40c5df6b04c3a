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

// The most memory one picture's decode may hold at once (80 MiB): the
// picture's bytes it decodes from, the decoded pixels and the decoders'
// working memory, counted before any of it is allocated. The largest part of
// the working memory is a progressive JPEG's coefficients, which libjpeg
// keeps for the whole picture at full resolution whatever the scale it is
// decoded at: 2 bytes a pixel for each component, 6 for a colour picture
// without subsampling (4:2:0 takes 3). A decode that does not fit, at the
// smallest size the picture can be decoded at, is refused. With what the
// view showing the picture keeps beside it, one picture costs the program
// well under 100 MB.
inline constexpr std::int64_t kPictureDecodeMemory = std::int64_t{80} << 20;
} // namespace qm::platform
