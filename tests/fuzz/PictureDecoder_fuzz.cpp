// The picture decoder takes JPEG and PNG bytes from picture files and tags'
// pictures. Whatever the bytes, it returns a result without a crash or a
// sanitizer report, an image only with Decoded, and never more pixels than
// the budget or than the picture declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/picture/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qm::platform::PictureDecodeResult;
    qm::platform::DecodedPictureImage decoded;
    const PictureDecodeResult result = qm::platform::decodePicture(data, size, decoded);
    if (decoded.format != qm::platform::pictureFormatOf(data, size))
        std::abort();
    if (result != PictureDecodeResult::Decoded)
    {
        if (decoded.image.isValid())
            std::abort();
        return 0;
    }
    const int width = decoded.image.getWidth();
    const int height = decoded.image.getHeight();
    if (width <= 0 || height <= 0 || width > decoded.declaredWidth || height > decoded.declaredHeight ||
        static_cast<std::int64_t>(width) * height > qm::platform::kPicturePixelBudget)
        std::abort();
    return 0;
}
