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
                     // picture whose decoding needs more than the decode memory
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

// The size a picture is shown at, in the display's pixels. A picture larger
// than the box is decoded no larger than it takes to fill the box with its
// proportions kept; a smaller one at its own size. Without a box (a side of 0
// or less) a picture is decoded as large as the budget allows.
struct PictureBox
{
    int width = 0;
    int height = 0;
};

struct DecodedPictureImage
{
    PictureFormat format = PictureFormat::Unknown; // known once the signature was read
    int declaredWidth = 0;                         // as the file states it, once its header was read
    int declaredHeight = 0;
    juce::Image image; // valid only with Decoded; RGB, or ARGB (premultiplied) where the picture has
                       // alpha; its size may be smaller than declared (see decodePicture)
};

// Decodes JPEG or PNG bytes from outside the program (picture files, tag
// pictures) into pixels, over libjpeg-turbo and libpng with their documented
// error handling: a library error leaves its decoder by longjmp, so a damaged
// file never goes on from a broken state.
//
// The declared width and height are read before anything is allocated for
// pixels. With a box, the picture is decoded at the size it is shown at: a
// JPEG by libjpeg at the smallest of its scales 1/8 to 8/8 that still fills
// the box, both it and a PNG then reduced to the box by averaging, row by
// row (an interlaced PNG's passes are not merged at full size first).
// Without one, a JPEG above the pixel budget is decoded scaled by libjpeg's
// own 1/2, 1/4 or 1/8, the largest that fits; a PNG above it, or a JPEG
// that 1/8 does not bring inside it, is refused as TooLarge.
//
// Everything a decode holds at once is counted from the header before it is
// allocated, and kept within kPictureDecodeMemory: the bytes given, the
// libraries' working memory and rows, and the pixels. Where it does not fit
// the picture is decoded smaller; where even the smallest size does not (a
// progressive JPEG keeps its coefficients at full resolution, whatever the
// scale) it is refused as TooLarge before the large parts are allocated.
// The number of progressive scans and PNG's ancillary chunks are capped as
// well.
//
// Pure function of its bytes; any thread, no shared state. `stop`, when
// given, lets a caller that no longer waits for the picture end the decode.
PictureDecodeResult decodePicture(const void* data, std::size_t size, DecodedPictureImage& out,
                                  const PictureDecodeStop& stop = {}, PictureBox box = {});

// The format the bytes' signature names (Unknown for neither).
PictureFormat pictureFormatOf(const void* data, std::size_t size);

// "JPEG", "PNG" or an empty text, for showing the user.
const char* pictureFormatName(PictureFormat format);

} // namespace qm::platform
