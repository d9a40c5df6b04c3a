#include "platform/picture/PictureDecoder.h"

#include <algorithm>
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

// The box a caller asked for, its sides capped so that no product with a
// picture's side overflows; {0, 0} for none.
PictureBox cappedBox(PictureBox box)
{
    if (box.width <= 0 || box.height <= 0)
        return {};
    const int most = static_cast<int>(kPicturePixelBudget);
    return {std::min(box.width, most), std::min(box.height, most)};
}

struct PixelSize
{
    std::int64_t width;
    std::int64_t height;
};

// The size a picture of width x height takes in the box with its
// proportions kept, never larger than the picture itself (sides of at
// least 1); the picture's own size without a box.
PixelSize fittedSize(std::int64_t width, std::int64_t height, PictureBox box)
{
    if (box.width <= 0 || (width <= box.width && height <= box.height))
        return {width, height};
    if (std::int64_t{box.width} * height <= std::int64_t{box.height} * width)
        return {box.width, std::max<std::int64_t>(1, (2 * height * box.width + width) / (2 * width))};
    return {std::max<std::int64_t>(1, (2 * width * box.height + height) / (2 * height)), box.height};
}

// What the decoded picture takes: the image's rows, 4-byte aligned as the
// framework lays them out.
std::int64_t imageBytes(PixelSize size, int bytesPerPixel)
{
    return ((size.width * bytesPerPixel + 3) & ~std::int64_t{3}) * size.height;
}

// ---- Reducing to the shown size ---------------------------------------------

// Averages the decoded pixels of a source picture into a smaller target
// image: each target pixel is the mean of the source pixels that fall into
// its area, so a picture shown small stays sharp without ever being held at
// its full size. Rows arrive one by one (an interlaced PNG's passes in any
// order, each pixel once); only sums are kept until a target row is
// complete. Plain data: the caller owns the buffers.
struct AreaReducer
{
    std::int64_t sourceWidth;
    std::int64_t sourceHeight;
    std::int64_t targetWidth;
    std::int64_t targetHeight;
    int channels;          // 3: B, G, R; 4: B, G, R, A
    std::uint32_t* sums;   // channels x targetWidth for one target row, or for each row with wholePicture
    bool wholePicture;     // rows come in any order: sums for every target row
    std::int64_t band;     // in row order: the target row being added up (-1 before the first)
    unsigned char* pixels; // the target image's first row
    std::size_t lineStride;
    int pixelStride;
};

// Every source pixel adds at most 255 to a sum, and there are at most the
// pixel budget of them.
static_assert(kPicturePixelBudget * 255 <= std::int64_t{0xFFFFFFFF}, "a reducer's sums overflow");

// The first of the source's count positions that falls into target position
// at (of targets): target t covers [first(t), first(t + 1)).
std::int64_t firstSourceOf(std::int64_t at, std::int64_t targets, std::int64_t count)
{
    return (at * count + targets - 1) / targets;
}

std::int64_t sourceCountOf(std::int64_t at, std::int64_t targets, std::int64_t count)
{
    return firstSourceOf(at + 1, targets, count) - firstSourceOf(at, targets, count);
}

std::size_t reducerSumsSize(std::int64_t targetWidth, std::int64_t targetHeight, int channels, bool wholePicture)
{
    return static_cast<std::size_t>(targetWidth * channels * (wholePicture ? targetHeight : 1));
}

void reducerWriteRow(const AreaReducer& reducer, std::int64_t row, const std::uint32_t* sums)
{
    const std::uint64_t rows =
        static_cast<std::uint64_t>(sourceCountOf(row, reducer.targetHeight, reducer.sourceHeight));
    unsigned char* line = reducer.pixels + reducer.lineStride * static_cast<std::size_t>(row);
    for (std::int64_t x = 0; x < reducer.targetWidth; ++x, line += reducer.pixelStride, sums += reducer.channels)
    {
        const std::uint64_t count =
            rows * static_cast<std::uint64_t>(sourceCountOf(x, reducer.targetWidth, reducer.sourceWidth));
        for (int c = 0; c < reducer.channels; ++c)
            line[c] = static_cast<unsigned char>((sums[c] + count / 2) / count);
    }
}

// Adds count pixels of source row y: the first at column firstX, the next
// each stepX further. With premultiply, 4-channel pixels are taken as
// straight alpha and added premultiplied.
void reducerAdd(AreaReducer& reducer, std::int64_t y, const unsigned char* row, std::int64_t count, std::int64_t firstX,
                std::int64_t stepX, bool premultiply)
{
    const std::int64_t targetRow = y * reducer.targetHeight / reducer.sourceHeight;
    const std::size_t rowSums = reducerSumsSize(reducer.targetWidth, 1, reducer.channels, false);
    std::uint32_t* sums = reducer.sums;
    if (reducer.wholePicture)
        sums += rowSums * static_cast<std::size_t>(targetRow);
    else if (targetRow != reducer.band)
    {
        if (reducer.band >= 0)
            reducerWriteRow(reducer, reducer.band, reducer.sums);
        std::memset(reducer.sums, 0, rowSums * sizeof(std::uint32_t));
        reducer.band = targetRow;
    }
    std::int64_t column = firstX * reducer.targetWidth / reducer.sourceWidth;
    std::int64_t nextColumnAt = firstSourceOf(column + 1, reducer.targetWidth, reducer.sourceWidth);
    for (std::int64_t i = 0; i < count; ++i, row += reducer.channels)
    {
        const std::int64_t x = firstX + i * stepX;
        while (x >= nextColumnAt)
            nextColumnAt = firstSourceOf(++column + 1, reducer.targetWidth, reducer.sourceWidth);
        std::uint32_t* cell = sums + column * reducer.channels;
        if (premultiply && reducer.channels == 4)
        {
            const unsigned alpha = row[3];
            for (int c = 0; c < 3; ++c)
                cell[c] += (row[c] * alpha + 127) / 255;
            cell[3] += alpha;
        }
        else
            for (int c = 0; c < reducer.channels; ++c)
                cell[c] += row[c];
    }
}

// Writes what is still in the sums once every source row was added.
void reducerFinish(AreaReducer& reducer)
{
    if (!reducer.wholePicture)
    {
        if (reducer.band >= 0)
            reducerWriteRow(reducer, reducer.band, reducer.sums);
        return;
    }
    const std::size_t rowSums = reducerSumsSize(reducer.targetWidth, 1, reducer.channels, false);
    for (std::int64_t y = 0; y < reducer.targetHeight; ++y)
        reducerWriteRow(reducer, y, reducer.sums + rowSums * static_cast<std::size_t>(y));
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

// What libjpeg needs beside the coefficients and the rows it puts out: its
// tables, its per-component row groups and the entropy decoder's state.
constexpr std::int64_t kJpegDecoderMemory = std::int64_t{4} << 20;

// libjpeg decodes at scale/8 for scale 1 to 8; a side comes out rounded up.
std::int64_t jpegScaledSide(std::int64_t side, unsigned int scale)
{
    return (side * scale + 7) / 8;
}

// The coefficients libjpeg keeps for the whole picture when its scans are
// more than one (progressive, or components in scans of their own): each
// component's blocks at full resolution, rounded up to its sampling factors,
// as libjpeg requests them. None for a single scan, decoded row by row.
std::int64_t jpegCoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    std::int64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c)
    {
        const jpeg_component_info& component = info.comp_info[c];
        const std::int64_t h = std::max(1, component.h_samp_factor);
        const std::int64_t v = std::max(1, component.v_samp_factor);
        const std::int64_t columns = (std::int64_t{component.width_in_blocks} + h - 1) / h * h;
        const std::int64_t rows = (std::int64_t{component.height_in_blocks} + v - 1) / v * v;
        bytes += columns * rows * static_cast<std::int64_t>(sizeof(JBLOCK));
    }
    return bytes;
}

// How a JPEG is decoded: libjpeg's scale, the size it puts out, and the
// size of the image made of it (smaller where it is reduced to the box).
struct JpegPlan
{
    unsigned int scale;
    PixelSize output;
    PixelSize target;
    std::int64_t pixelMemory; // the image, and the rows and sums that fill it
};

// What a decode at the scale holds besides libjpeg's own memory.
JpegPlan jpegPlanFor(std::int64_t width, std::int64_t height, unsigned int scale, PictureBox box)
{
    JpegPlan plan{scale, {jpegScaledSide(width, scale), jpegScaledSide(height, scale)}, {}, 0};
    const PixelSize fitted = fittedSize(width, height, box);
    plan.target = {std::min(fitted.width, plan.output.width), std::min(fitted.height, plan.output.height)};
    const bool reduce = plan.target.width != plan.output.width || plan.target.height != plan.output.height;
    // One row of the library's output (up to 4 bytes a pixel for CMYK).
    plan.pixelMemory = imageBytes(plan.target, 3) + plan.output.width * 4;
    if (reduce)
        plan.pixelMemory +=
            static_cast<std::int64_t>(reducerSumsSize(plan.target.width, 1, 3, false) * sizeof(std::uint32_t));
    return plan;
}

// The scale a JPEG is decoded at: with a box the smallest whose output
// still fills it (the picture stays sharp at the size it is shown at),
// without one the largest of 1/1, 1/2, 1/4 and 1/8; in both cases lowered
// until the output fits the pixel budget and the decode with its bytes and
// coefficients fits the decode memory. False where no scale fits.
bool jpegChoosePlan(std::int64_t width, std::int64_t height, std::int64_t fixedMemory, PictureBox box, JpegPlan& plan)
{
    unsigned int scale = 8;
    if (box.width > 0)
    {
        const PixelSize fitted = fittedSize(width, height, box);
        scale = 1;
        while (scale < 8 &&
               (jpegScaledSide(width, scale) < fitted.width || jpegScaledSide(height, scale) < fitted.height))
            ++scale;
    }
    for (; scale >= 1; scale = box.width > 0 ? scale - 1 : scale / 2)
    {
        plan = jpegPlanFor(width, height, scale, box);
        if (fitsBudget(plan.output.width, plan.output.height) && fixedMemory + plan.pixelMemory <= kPictureDecodeMemory)
            return true;
    }
    return false;
}

// Phase one: the header, the scale and the start of decompression. On
// success the plan says what the rows become.
PictureDecodeResult jpegStart(JpegContext& context, const unsigned char* data, std::size_t size,
                              DecodedPictureImage& out, const PictureDecodeStop* stop, PictureBox box, JpegPlan& plan)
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
    context.progress.progress_monitor = jpegProgress;
    context.info.progress = &context.progress;
    jpeg_mem_src(&context.info, data, static_cast<unsigned long>(size));
    (void)jpeg_read_header(&context.info, TRUE); // with require_image, anything but an image leaves by error_exit
    out.declaredWidth = static_cast<int>(context.info.image_width);
    out.declaredHeight = static_cast<int>(context.info.image_height);
    // The picture's bytes and its coefficients are held whatever the scale.
    const std::int64_t fixedMemory =
        static_cast<std::int64_t>(size) + jpegCoefficientBytes(context.info) + kJpegDecoderMemory;
    if (!jpegChoosePlan(context.info.image_width, context.info.image_height, fixedMemory, box, plan))
        return PictureDecodeResult::TooLarge;
    context.info.scale_num = plan.scale;
    context.info.scale_denom = 8;
    const J_COLOR_SPACE source = context.info.jpeg_color_space;
    context.info.out_color_space = (source == JCS_CMYK || source == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&context.info);
    if (context.info.output_width != plan.output.width || context.info.output_height != plan.output.height)
        return PictureDecodeResult::Damaged; // not the size libjpeg documents: never write past the image
    // libjpeg adds up what its whole-picture arrays need before it takes
    // them: past what is left of the budget it would need a backing store
    // it does not have, and refuses when decoding starts
    // (JERR_NO_BACKING_STORE, TooLarge here). This holds its own count to
    // the budget, whatever the count above made of the header.
    context.info.mem->max_memory_to_use = static_cast<long>(
        std::max<std::int64_t>(1, kPictureDecodeMemory - static_cast<std::int64_t>(size) - plan.pixelMemory));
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
    AreaReducer* reducer;   // null: rows go to the image as they are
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
        const JDIMENSION y = context.info.output_scanline;
        unsigned char* line = target.reducer != nullptr ? target.scratch : target.pixels + target.lineStride * y;
        JSAMPROW row = target.scratch != nullptr ? target.scratch : line;
        if (jpeg_read_scanlines(&context.info, &row, 1) != 1)
            return PictureDecodeResult::Damaged; // cannot happen with a memory source; never loop on it
        // CMYK becomes BGR in place (3 bytes a pixel behind the 4 read).
        if (cmyk)
            cmykRowToBgr(target.scratch, line, width, target.reducer != nullptr ? 3 : target.pixelStride, inverted);
        else if (target.reducer == nullptr && target.scratch != nullptr)
            for (int x = 0; x < width; ++x)
                std::memcpy(line + x * target.pixelStride, target.scratch + x * 3, 3);
        if (target.reducer != nullptr)
            reducerAdd(*target.reducer, y, target.scratch, width, 0, 1, false);
    }
    if (target.reducer != nullptr)
        reducerFinish(*target.reducer);
    // The rest of the file (trailing markers) is not read: every pixel is here.
    return PictureDecodeResult::Decoded;
}

PictureDecodeResult decodeJpeg(const unsigned char* data, std::size_t size, DecodedPictureImage& out,
                               const PictureDecodeStop* stop, PictureBox box)
{
    JpegContext context;
    JpegPlan plan{};
    PictureDecodeResult result = jpegStart(context, data, size, out, stop, box, plan);
    if (result == PictureDecodeResult::Decoded)
    {
        const int width = static_cast<int>(plan.target.width);
        const int height = static_cast<int>(plan.target.height);
        const bool reduce = plan.target.width != plan.output.width || plan.target.height != plan.output.height;
        juce::Image image(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        {
            const juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
            const bool direct = !reduce && context.info.out_color_space != JCS_CMYK && bits.pixelStride == 3;
            std::vector<unsigned char> scratch(direct ? 0 : static_cast<std::size_t>(plan.output.width) * 4);
            std::vector<std::uint32_t> sums(reduce ? reducerSumsSize(width, 1, 3, false) : 0);
            AreaReducer reducer{plan.output.width,
                                plan.output.height,
                                width,
                                height,
                                3,
                                sums.data(),
                                false,
                                -1,
                                bits.data,
                                static_cast<std::size_t>(bits.lineStride),
                                bits.pixelStride};
            const PixelTarget target{bits.data, static_cast<std::size_t>(bits.lineStride), bits.pixelStride,
                                     direct ? nullptr : scratch.data(), reduce ? &reducer : nullptr};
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

// How a PNG is decoded: straight into an image of its own size, or reduced
// to a smaller one (each pass's rows as they come, the passes not merged).
struct PngPlan
{
    PixelSize target;
    bool reduce;
    bool wholePicture; // reduced from interlaced passes: sums for every target row
};

struct PngContext
{
    png_structp png;
    png_infop info;
    PngSource source;
    PictureBox box;
    int width;
    int height;
    int passes;
    bool alpha;
    bool interlaced;
    PngPlan plan;
};

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// What a PNG's decode holds at the target size: the picture's bytes,
// libpng's row and previous row (at most 8 bytes a pixel before its
// transforms narrow them), the image, and a reduction's row and sums.
std::int64_t pngMemory(const PngContext& context, PixelSize target, bool reduce, bool wholePicture)
{
    const int channels = context.alpha ? 4 : 3;
    std::int64_t bytes = static_cast<std::int64_t>(context.source.size) + 2 * (std::int64_t{context.width} * 8 + 64) +
                         imageBytes(target, channels);
    if (reduce)
        bytes += std::int64_t{context.width} * channels +
                 static_cast<std::int64_t>(reducerSumsSize(target.width, target.height, channels, wholePicture) *
                                           sizeof(std::uint32_t));
    return bytes;
}

// The size a PNG is decoded at: the size it is shown at in the box (its own
// without one), halved until the decode fits the decode memory. False where
// even one pixel does not.
bool pngChoosePlan(const PngContext& context, PngPlan& plan)
{
    PixelSize target = fittedSize(context.width, context.height, context.box);
    for (;;)
    {
        const bool reduce = target.width != context.width || target.height != context.height;
        const bool wholePicture = reduce && context.interlaced;
        if (pngMemory(context, target, reduce, wholePicture) <= kPictureDecodeMemory)
        {
            plan = {target, reduce, wholePicture};
            return true;
        }
        if (target.width == 1 && target.height == 1)
            return false;
        target = {std::max<std::int64_t>(1, target.width / 2), std::max<std::int64_t>(1, target.height / 2)};
    }
}

// Phase one: the header, the plan and the transforms to 8-bit BGR or BGRA.
PictureDecodeResult pngStart(PngContext& context)
{
    if (setjmp(png_jmpbuf(context.png)) != 0)
        return PictureDecodeResult::Damaged;
    // Declared sizes were checked against the budget before; these limits
    // keep libpng itself to them too.
    png_set_user_limits(context.png, static_cast<png_uint_32>(kPicturePixelBudget),
                        static_cast<png_uint_32>(kPicturePixelBudget));
    png_set_chunk_malloc_max(context.png, kPngChunkMemory);
    // Ancillary chunks are skipped unread, all but tRNS (transparency): the
    // pixels need nothing else here, and libpng would keep every text chunk
    // it read (up to a thousand of 8 MiB each) until the decode ends.
    png_set_keep_unknown_chunks(context.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(context.png, &context.source, pngRead);
    png_read_info(context.png, context.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(context.png, context.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!fitsBudget(width, height))
        return PictureDecodeResult::TooLarge;
    context.width = static_cast<int>(width);
    context.height = static_cast<int>(height);
    context.interlaced = interlace != PNG_INTERLACE_NONE;
    context.alpha =
        (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(context.png, context.info, PNG_INFO_tRNS) != 0;
    if (!pngChoosePlan(context, context.plan))
        return PictureDecodeResult::TooLarge;
    if (depth == 16)
        png_set_strip_16(context.png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(context.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(context.png);
    if (png_get_valid(context.png, context.info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(context.png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(context.png);
    png_set_bgr(context.png);
    // A reduction takes each pass's rows as they are; libpng merges the
    // passes only into rows of the full picture.
    if (context.plan.reduce)
        context.passes = context.interlaced ? 7 : 1;
    else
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

// Phase two of a reduction: every row of every pass into the reducer.
// libpng leaves out a pass without pixels, and so does this.
PictureDecodeResult pngReduceRows(PngContext& context, AreaReducer& reducer, unsigned char* row,
                                  const PictureDecodeStop* stop)
{
    if (setjmp(png_jmpbuf(context.png)) != 0)
        return PictureDecodeResult::Damaged;
    for (int pass = 0; pass < context.passes; ++pass)
    {
        const std::int64_t columns = context.interlaced ? PNG_PASS_COLS(context.width, pass) : context.width;
        const std::int64_t rows = context.interlaced ? PNG_PASS_ROWS(context.height, pass) : context.height;
        if (columns == 0 || rows == 0)
            continue;
        const std::int64_t firstX = context.interlaced ? PNG_PASS_START_COL(pass) : 0;
        const std::int64_t stepX = context.interlaced ? std::int64_t{1} << PNG_PASS_COL_SHIFT(pass) : 1;
        for (std::int64_t r = 0; r < rows; ++r)
        {
            if (stop != nullptr && (*stop)())
                return PictureDecodeResult::Stopped;
            png_read_row(context.png, row, nullptr);
            const std::int64_t y = context.interlaced ? PNG_ROW_FROM_PASS_ROW(static_cast<png_uint_32>(r), pass) : r;
            reducerAdd(reducer, y, row, columns, firstX, stepX, true);
        }
    }
    reducerFinish(reducer);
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
                              const PictureDecodeStop* stop, PictureBox box)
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
    context.box = box;
    context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (context.png == nullptr)
        return PictureDecodeResult::Damaged;
    context.info = png_create_info_struct(context.png);
    PictureDecodeResult result = context.info == nullptr ? PictureDecodeResult::Damaged : pngStart(context);
    if (result == PictureDecodeResult::Decoded)
    {
        const PngPlan& plan = context.plan;
        const int channels = context.alpha ? 4 : 3;
        juce::Image image(context.alpha ? juce::Image::ARGB : juce::Image::RGB, static_cast<int>(plan.target.width),
                          static_cast<int>(plan.target.height), false, juce::SoftwareImageType());
        {
            const juce::Image::BitmapData bits(image, juce::Image::BitmapData::readWrite);
            if (bits.pixelStride != channels)
                result = PictureDecodeResult::Damaged;
            else if (plan.reduce)
            {
                std::vector<unsigned char> row(static_cast<std::size_t>(context.width) * channels);
                std::vector<std::uint32_t> sums(
                    reducerSumsSize(plan.target.width, plan.target.height, channels, plan.wholePicture));
                AreaReducer reducer{context.width,     context.height,
                                    plan.target.width, plan.target.height,
                                    channels,          sums.data(),
                                    plan.wholePicture, -1,
                                    bits.data,         static_cast<std::size_t>(bits.lineStride),
                                    bits.pixelStride};
                result = pngReduceRows(context, reducer, row.data(), stop);
            }
            else
            {
                result = pngReadRows(context, bits.data, static_cast<std::size_t>(bits.lineStride), stop);
                if (result == PictureDecodeResult::Decoded && context.alpha)
                    premultiply(bits.data, static_cast<std::size_t>(bits.lineStride), context.width, context.height);
            }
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
                                  const PictureDecodeStop& stop, PictureBox box)
{
    out = DecodedPictureImage{};
    out.format = pictureFormatOf(data, size);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const PictureDecodeStop* asked = stop ? &stop : nullptr;
    switch (out.format)
    {
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, size, out, asked, cappedBox(box));
    case PictureFormat::Png:
        return decodePng(bytes, size, out, asked, cappedBox(box));
    case PictureFormat::Unknown:
        break;
    }
    return PictureDecodeResult::NotAPicture;
}

} // namespace qm::platform
