// The picture decoder takes JPEG and PNG bytes from picture files and tags'
// pictures. Whatever the bytes, it returns a result without a crash or a
// sanitizer report, an image only with Decoded, and never more pixels than
// the budget or than the picture declares, nor, asked for the size of a
// picture box, larger than the box.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/picture/PictureDecoder.h"

namespace
{
// Decodes as large as the budget allows (no box), or at the size of a small
// picture box, as the picture views ask for it.
void decodeAndCheck(const uint8_t* data, size_t size, qm::platform::PictureBox box)
{
    using qm::platform::PictureDecodeResult;
    qm::platform::DecodedPictureImage decoded;
    const PictureDecodeResult result = qm::platform::decodePicture(data, size, decoded, {}, box);
    if (decoded.format != qm::platform::pictureFormatOf(data, size))
        std::abort();
    if (result != PictureDecodeResult::Decoded)
    {
        if (decoded.image.isValid())
            std::abort();
        return;
    }
    const int width = decoded.image.getWidth();
    const int height = decoded.image.getHeight();
    if (width <= 0 || height <= 0 || width > decoded.declaredWidth || height > decoded.declaredHeight ||
        static_cast<std::int64_t>(width) * height > qm::platform::kPicturePixelBudget)
        std::abort();
    if (box.width > 0 && (width > box.width || height > box.height))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    decodeAndCheck(data, size, {});
    decodeAndCheck(data, size, {7, 5});
    return 0;
}
