#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace qm::platform
{

// What became of a decode.
enum class [[nodiscard]] PictureDecodeResult{
    Decoded = 0,     // the image holds the picture
    NotAPicture = 1, // the bytes begin with neither a JPEG nor a PNG signature
    Damaged = 2,     // a JPEG or PNG that its library could not decode
    TooLarge = 3,    // a declared size that no scaling fits into the pixel budget
};

// The picture formats the decoder knows.
enum class PictureFormat
{
    Unknown,
    Jpeg,
    Png,
};

// The most pixels a decoded picture may have (16 Mi): above almost any cover
// or scan, and at 4 bytes a pixel far below a memory risk. One budget holds
// for every caller.
inline constexpr std::int64_t kPicturePixelBudget = std::int64_t{16} * 1024 * 1024;

struct DecodedPictureImage
{
    PictureFormat format = PictureFormat::Unknown; // known once the signature was read
    int declaredWidth = 0;                         // as the file states it, once its header was read
    int declaredHeight = 0;
    juce::Image image; // valid only with Decoded; RGB, or ARGB (premultiplied) where the picture has alpha
};

// Decodes JPEG or PNG bytes from outside the program (picture files, tag
// pictures) into pixels, over libjpeg-turbo and libpng with their documented
// error handling: a library error leaves its decoder by longjmp, so a damaged
// file never goes on from a broken state.
//
// The declared width and height are read before anything is allocated for
// pixels. A JPEG above the budget is decoded scaled by libjpeg's own 1/2, 1/4
// or 1/8, the largest that fits; a PNG above it, or a JPEG that 1/8 does not
// bring inside it, is refused as TooLarge. The libraries' own working memory
// is capped too (a progressive JPEG keeps its coefficients at full size), as
// are the number of progressive scans and PNG's ancillary chunks.
//
// Pure function of its bytes; any thread, no shared state.
PictureDecodeResult decodePicture(const void* data, std::size_t size, DecodedPictureImage& out);

// The format the bytes' signature names (Unknown for neither).
PictureFormat pictureFormatOf(const void* data, std::size_t size);

// "JPEG", "PNG" or an empty text, for showing the user.
const char* pictureFormatName(PictureFormat format);

} // namespace qm::platform
