#pragma once

#include "platform/picture/PictureBudget.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qm::platform
{

// What became of a decode.
enum class [[nodiscard]] PictureDecodeResult{
    Decoded = 0,     // the image holds the picture
    NotAPicture = 1, // the bytes begin with neither a JPEG nor a PNG signature
    Damaged = 2,     // a JPEG or PNG that its library could not decode
    TooLarge = 3,    // a declared size that no scaling fits into the pixel budget, or a
                     // picture whose decoding needs more than the working memory
    Stopped = 4,     // the caller asked the decode to stop before it ended
};

// Asked on the decoding thread between a JPEG's scans and rows and between a
// PNG's rows: true ends the decode (Stopped) within a fraction of a second.
// Must be cheap and must not throw.
using PictureDecodeStop = std::function<bool()>;

// The picture formats the decoder knows.
enum class PictureFormat
{
    Unknown,
    Jpeg,
    Png,
};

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
// is capped too (kPictureWorkingMemory): a progressive JPEG whose full-size
// coefficients pass it is refused as TooLarge when decoding starts, before
// they are allocated. The number of progressive scans and PNG's ancillary
// chunks are capped as well.
//
// Pure function of its bytes; any thread, no shared state. `stop`, when
// given, lets a caller that no longer waits for the picture end the decode.
PictureDecodeResult decodePicture(const void* data, std::size_t size, DecodedPictureImage& out,
                                  const PictureDecodeStop& stop = {});

// The format the bytes' signature names (Unknown for neither).
PictureFormat pictureFormatOf(const void* data, std::size_t size);

// "JPEG", "PNG" or an empty text, for showing the user.
const char* pictureFormatName(PictureFormat format);

} // namespace qm::platform
