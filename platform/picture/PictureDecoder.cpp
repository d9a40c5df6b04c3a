#include "platform/picture/PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

// Both libraries leave a failing decode by longjmp back to the setjmp of the
// phase that called them. Only plain C data lives in those phases and in the
// callbacks the libraries call: a longjmp skips destructors, so every C++
// object (the image, the bitmap access, the row buffer) is made in the caller
// of a phase, and handed in as plain pointers.

namespace qm::platform
{
namespace
{
constexpr unsigned char kJpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A progressive JPEG of thousands of tiny scans costs minutes of CPU for a
// few kilobytes of file; real encoders write about ten.
constexpr int kJpegMaxScans = 500;
// Corrupt entropy data can raise a warning per block: past this many the
// file is damaged beyond showing.
constexpr int kJpegMaxWarnings = 1000;
// libpng's cap on one ancillary chunk's (decompressed) size.
constexpr png_alloc_size_t kPngChunkMemory = 8 * 1024 * 1024;

// Any sides up to 2^32 - 1 (so no product overflows): whether the picture
// has pixels and no more than the budget.
bool fitsBudget(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kPicturePixelBudget && height <= kPicturePixelBudget &&
           width * height <= kPicturePixelBudget;
}

// ---- JPEG -----------------------------------------------------------------

enum class JpegFailure
{
    None,
    Damaged,
    TooLarge,
    Stopped,
};

struct JpegContext
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    int warnings;
    JpegFailure failure;
    bool created;
    const PictureDecodeStop* stop; // null: nobody stops the decode
};

PictureDecodeResult resultOf(JpegFailure failure)
{
    switch (failure)
    {
    case JpegFailure::TooLarge:
        return PictureDecodeResult::TooLarge;
    case JpegFailure::Stopped:
        return PictureDecodeResult::Stopped;
    case JpegFailure::None:
    case JpegFailure::Damaged:
        break;
    }
    return PictureDecodeResult::Damaged;
}

JpegContext* contextOf(j_common_ptr info)
{
    return reinterpret_cast<JpegContext*>(reinterpret_cast<char*>(info) - offsetof(JpegContext, info));
}

// libjpeg requires that error_exit never return.
[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    JpegContext* context = contextOf(info);
    const int code = info->err->msg_code;
    context->failure =
        (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) ? JpegFailure::TooLarge : JpegFailure::Damaged;
    std::longjmp(context->jump, 1);
}

// Warnings (level < 0) are counted, trace messages ignored; nothing is
// printed: a damaged picture is shown to the user as one.
void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    JpegContext* context = contextOf(info);
    if (++context->warnings > kJpegMaxWarnings)
    {
        context->failure = JpegFailure::Damaged;
        std::longjmp(context->jump, 1);
    }
}

void jpegOutputMessage(j_common_ptr) {}

// Called by libjpeg while it takes in a progressive picture's scans and
// for each row it puts out.
void jpegProgress(j_common_ptr info)
{
    JpegContext* context = contextOf(info);
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kJpegMaxScans)
        context->failure = JpegFailure::Damaged;
    else if (context->stop != nullptr && (*context->stop)())
        context->failure = JpegFailure::Stopped;
    else
        return;
    std::longjmp(context->jump, 1);
}

// The smallest of libjpeg's scales 1/1, 1/2, 1/4 and 1/8 that brings the
// picture inside the budget; 0 where none does.
unsigned int jpegScaleFor(std::int64_t width, std::int64_t height)
{
    for (unsigned int denominator = 1; denominator <= 8; denominator *= 2)
    {
        const std::int64_t w = (width + denominator - 1) / denominator;
        const std::int64_t h = (height + denominator - 1) / denominator;
        if (fitsBudget(w, h))
            return denominator;
    }
    return 0;
}

// Phase one: the header, the scale and the start of decompression. On
// success the output size is in context.info.
PictureDecodeResult jpegStart(JpegContext& context, const unsigned char* data, std::size_t size,
                              DecodedPictureImage& out, const PictureDecodeStop* stop)
{
    std::memset(&context, 0, sizeof(context));
    context.stop = stop;
    context.info.err = jpeg_std_error(&context.error);
    context.error.error_exit = jpegErrorExit;
    context.error.emit_message = jpegEmitMessage;
    context.error.output_message = jpegOutputMessage;
    if (setjmp(context.jump) != 0)
        return resultOf(context.failure);
    jpeg_create_decompress(&context.info);
    context.created = true;
    // Past this, libjpeg would need a backing store it does not have: it
    // refuses when decoding starts (JERR_NO_BACKING_STORE, TooLarge here),
    // having added up what the picture's arrays need before taking them.
    context.info.mem->max_memory_to_use = static_cast<long>(kPictureWorkingMemory);
    context.progress.progress_monitor = jpegProgress;
    context.info.progress = &context.progress;
    jpeg_mem_src(&context.info, data, static_cast<unsigned long>(size));
    (void)jpeg_read_header(&context.info, TRUE); // with require_image, anything but an image leaves by error_exit
    out.declaredWidth = static_cast<int>(context.info.image_width);
    out.declaredHeight = static_cast<int>(context.info.image_height);
    const unsigned int denominator = jpegScaleFor(context.info.image_width, context.info.image_height);
    if (denominator == 0)
        return PictureDecodeResult::TooLarge;
    context.info.scale_num = 1;
    context.info.scale_denom = denominator;
    const J_COLOR_SPACE source = context.info.jpeg_color_space;
    context.info.out_color_space = (source == JCS_CMYK || source == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&context.info);
    if (!fitsBudget(context.info.output_width, context.info.output_height))
        return PictureDecodeResult::TooLarge;
    (void)jpeg_start_decompress(&context.info); // a buffered source never suspends
    return PictureDecodeResult::Decoded;
}

// Where one decoded row goes.
struct PixelTarget
{
    unsigned char* pixels; // the first row's first pixel
    std::size_t lineStride;
    int pixelStride;
    unsigned char* scratch; // one row of the library's output where it differs from the target's
};

// CMYK as Adobe's encoders store it (inverted) or plainly, to BGR.
void cmykRowToBgr(const unsigned char* cmyk, unsigned char* bgr, int width, int pixelStride, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += pixelStride)
    {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<unsigned char>((y * k + 127) / 255);
        bgr[1] = static_cast<unsigned char>((m * k + 127) / 255);
        bgr[2] = static_cast<unsigned char>((c * k + 127) / 255);
    }
}

// Phase two: every output row into the target.
PictureDecodeResult jpegReadRows(JpegContext& context, const PixelTarget& target)
{
    if (setjmp(context.jump) != 0)
        return resultOf(context.failure);
    const bool cmyk = context.info.out_color_space == JCS_CMYK;
    const bool inverted = context.info.saw_Adobe_marker != 0;
    const int width = static_cast<int>(context.info.output_width);
    while (context.info.output_scanline < context.info.output_height)
    {
        unsigned char* line = target.pixels + target.lineStride * context.info.output_scanline;
        JSAMPROW row = target.scratch != nullptr ? target.scratch : line;
        if (jpeg_read_scanlines(&context.info, &row, 1) != 1)
            return PictureDecodeResult::Damaged; // cannot happen with a memory source; never loop on it
        if (cmyk)
            cmykRowToBgr(target.scratch, line, width, target.pixelStride, inverted);
        else if (target.scratch != nullptr)
            for (int x = 0; x < width; ++x)
                std::memcpy(line + x * target.pixelStride, target.scratch + x * 3, 3);
    }
    // The rest of the file (trailing markers) is not read: every pixel is here.
    return PictureDecodeResult::Decoded;
}

PictureDecodeResult decodeJpeg(const unsigned char* data, std::size_t size, DecodedPictureImage& out,
                               const PictureDecodeStop* stop)
{
    JpegContext context;
    PictureDecodeResult result = jpegStart(context, data, size, out, stop);
    if (result == PictureDecodeResult::Decoded)
    {
        const int width = static_cast<int>(context.info.output_width);
        const int height = static_cast<int>(context.info.output_height);
        juce::Image image(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        {
            const juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
            const bool direct = context.info.out_color_space != JCS_CMYK && bits.pixelStride == 3;
            std::vector<unsigned char> scratch(direct ? 0 : static_cast<std::size_t>(width) * 4);
            const PixelTarget target{bits.data, static_cast<std::size_t>(bits.lineStride), bits.pixelStride,
                                     direct ? nullptr : scratch.data()};
            result = jpegReadRows(context, target);
        }
        if (result == PictureDecodeResult::Decoded)
            out.image = image;
    }
    if (context.created)
        jpeg_destroy_decompress(&context.info);
    return result;
}

// ---- PNG ------------------------------------------------------------------

struct PngSource
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

[[noreturn]] void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep to, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(to, source->data + source->position, count);
    source->position += count;
}

struct PngContext
{
    png_structp png;
    png_infop info;
    PngSource source;
    int width;
    int height;
    int passes;
    bool alpha;
};

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Phase one: the header and the transforms to 8-bit BGR or BGRA.
PictureDecodeResult pngStart(PngContext& context)
{
    if (setjmp(png_jmpbuf(context.png)) != 0)
        return PictureDecodeResult::Damaged;
    // Declared sizes were checked against the budget before; these limits
    // keep libpng itself to them too.
    png_set_user_limits(context.png, static_cast<png_uint_32>(kPicturePixelBudget),
                        static_cast<png_uint_32>(kPicturePixelBudget));
    png_set_chunk_malloc_max(context.png, kPngChunkMemory);
    png_set_read_fn(context.png, &context.source, pngRead);
    png_read_info(context.png, context.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(context.png, context.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    if (!fitsBudget(width, height))
        return PictureDecodeResult::TooLarge;
    context.width = static_cast<int>(width);
    context.height = static_cast<int>(height);
    context.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0;
    if (depth == 16)
        png_set_strip_16(context.png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(context.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(context.png);
    if (png_get_valid(context.png, context.info, PNG_INFO_tRNS) != 0)
    {
        png_set_tRNS_to_alpha(context.png);
        context.alpha = true;
    }
    if ((colour & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(context.png);
    png_set_bgr(context.png);
    context.passes = png_set_interlace_handling(context.png);
    png_read_update_info(context.png, context.info);
    const int channels = png_get_channels(context.png, context.info);
    if (channels != (context.alpha ? 4 : 3) ||
        png_get_rowbytes(context.png, context.info) != static_cast<png_size_t>(context.width) * channels)
        return PictureDecodeResult::Damaged;
    return PictureDecodeResult::Decoded;
}

// Phase two: every pass of every row, straight into the target's rows (an
// interlaced picture's later passes fill in the rows already there).
PictureDecodeResult pngReadRows(PngContext& context, unsigned char* pixels, std::size_t lineStride,
                                const PictureDecodeStop* stop)
{
    if (setjmp(png_jmpbuf(context.png)) != 0)
        return PictureDecodeResult::Damaged;
    for (int pass = 0; pass < context.passes; ++pass)
        for (int y = 0; y < context.height; ++y)
        {
            if (stop != nullptr && (*stop)())
                return PictureDecodeResult::Stopped;
            png_read_row(context.png, pixels + lineStride * static_cast<std::size_t>(y), nullptr);
        }
    return PictureDecodeResult::Decoded;
}

void premultiply(unsigned char* pixels, std::size_t lineStride, int width, int height)
{
    for (int y = 0; y < height; ++y)
    {
        unsigned char* p = pixels + lineStride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, p += 4)
        {
            const int alpha = p[3];
            if (alpha == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>((p[c] * alpha + 127) / 255);
        }
    }
}

PictureDecodeResult decodePng(const unsigned char* data, std::size_t size, DecodedPictureImage& out,
                              const PictureDecodeStop* stop)
{
    // The declared size, read before libpng allocates anything for it.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0)
    {
        const std::uint32_t width = bigEndian32(data + 16);
        const std::uint32_t height = bigEndian32(data + 20);
        if (width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu)
        {
            out.declaredWidth = static_cast<int>(width);
            out.declaredHeight = static_cast<int>(height);
        }
        // A side of 0 is libpng's to refuse as damaged.
        if (width != 0 && height != 0 && !fitsBudget(width, height))
            return PictureDecodeResult::TooLarge;
    }
    PngContext context{};
    context.source = {data, size, 0};
    context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (context.png == nullptr)
        return PictureDecodeResult::Damaged;
    context.info = png_create_info_struct(context.png);
    PictureDecodeResult result = context.info == nullptr ? PictureDecodeResult::Damaged : pngStart(context);
    if (result == PictureDecodeResult::Decoded)
    {
        juce::Image image(context.alpha ? juce::Image::ARGB : juce::Image::RGB, context.width, context.height, false,
                          juce::SoftwareImageType());
        {
            const juce::Image::BitmapData bits(image, juce::Image::BitmapData::readWrite);
            if (bits.pixelStride != (context.alpha ? 4 : 3))
                result = PictureDecodeResult::Damaged;
            else
                result = pngReadRows(context, bits.data, static_cast<std::size_t>(bits.lineStride), stop);
            if (result == PictureDecodeResult::Decoded && context.alpha)
                premultiply(bits.data, static_cast<std::size_t>(bits.lineStride), context.width, context.height);
        }
        if (result == PictureDecodeResult::Decoded)
            out.image = image;
    }
    png_destroy_read_struct(&context.png, context.info != nullptr ? &context.info : nullptr, nullptr);
    return result;
}
} // namespace

PictureFormat pictureFormatOf(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr)
        return PictureFormat::Unknown;
    if (size >= sizeof(kJpegSignature) && std::memcmp(bytes, kJpegSignature, sizeof(kJpegSignature)) == 0)
        return PictureFormat::Jpeg;
    if (size >= sizeof(kPngSignature) && std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) == 0)
        return PictureFormat::Png;
    return PictureFormat::Unknown;
}

const char* pictureFormatName(PictureFormat format)
{
    switch (format)
    {
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Unknown:
        break;
    }
    return "";
}

PictureDecodeResult decodePicture(const void* data, std::size_t size, DecodedPictureImage& out,
                                  const PictureDecodeStop& stop)
{
    out = DecodedPictureImage{};
    out.format = pictureFormatOf(data, size);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const PictureDecodeStop* asked = stop ? &stop : nullptr;
    switch (out.format)
    {
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, size, out, asked);
    case PictureFormat::Png:
        return decodePng(bytes, size, out, asked);
    case PictureFormat::Unknown:
        break;
    }
    return PictureDecodeResult::NotAPicture;
}

} // namespace qm::platform
