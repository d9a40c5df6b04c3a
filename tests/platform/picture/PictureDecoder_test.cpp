#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture/PictureDecoder.h"
#include "tests/support/ChildMemory.h"
#include "tests/support/HostileMedia.h"
#include "tests/support/PictureFiles.h"

namespace
{
using qm::platform::DecodedPictureImage;
using qm::platform::decodePicture;
using qm::platform::PictureBox;
using qm::platform::PictureDecodeResult;
using qm::platform::PictureFormat;

// The fuzz target's seeds double as the decoder's fixtures
// (tests/fuzz/make_picture_decoder_seeds.py says how each was made).
std::vector<std::uint8_t> Seed(const std::string& name)
{
    const std::filesystem::path path =
        std::filesystem::path(QM_SOURCE_DIR) / "tests" / "fuzz" / "seeds" / "picture_decoder" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PictureDecodeResult Decode(const std::vector<std::uint8_t>& bytes, DecodedPictureImage& out)
{
    return decodePicture(bytes.data(), bytes.size(), out);
}

// The JPEG with the size in its frame header replaced.
std::vector<std::uint8_t> WithJpegSize(std::vector<std::uint8_t> bytes, int width, int height)
{
    for (std::size_t at = 2; at + 9 < bytes.size();)
    {
        const int marker = bytes[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
        {
            bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[at + 6] = static_cast<std::uint8_t>(height);
            bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[at + 8] = static_cast<std::uint8_t>(width);
            return bytes;
        }
        at += 2 + ((std::size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// The JPEG with every component's sampling factors in its frame header
// replaced (0x11 makes a 4:2:0 picture's header declare 4:4:4).
std::vector<std::uint8_t> WithJpegSampling(std::vector<std::uint8_t> bytes, std::uint8_t factors)
{
    for (std::size_t at = 2; at + 9 < bytes.size();)
    {
        const int marker = bytes[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
        {
            for (int c = 0; c < bytes[at + 9] && at + 11 + 3 * c < bytes.size(); ++c)
                bytes[at + 11 + 3 * c] = factors;
            return bytes;
        }
        at += 2 + ((std::size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// A small PNG with `count` compressed text chunks before its pixels, each
// of `size` bytes once decompressed (a few kilobytes in the file).
std::vector<std::uint8_t> PngWithTextChunks(int count, std::size_t size)
{
    const std::vector<std::uint8_t> picture = qm::test::PngOfBlackPixels(16, 16, 8, 2);
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib(compressed, 9);
        const std::vector<char> text(size, 'x');
        zlib.write(text.data(), text.size());
    }
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const auto* data = static_cast<const std::uint8_t*>(compressed.getData());
    text.insert(text.end(), data, data + compressed.getDataSize());
    // The signature and IHDR (8 + 25 bytes), the text chunks, the rest.
    std::vector<std::uint8_t> png(picture.begin(), picture.begin() + 33);
    for (int i = 0; i < count; ++i)
        qm::test::detail::AppendPngChunk(png, "zTXt", text);
    png.insert(png.end(), picture.begin() + 33, picture.end());
    return png;
}

std::vector<std::uint8_t> Encode(juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(format.writeImageToStream(image, out));
    const auto* data = static_cast<const std::uint8_t*>(out.getData());
    return {data, data + out.getDataSize()};
}

struct SeedCase
{
    const char* name;
    PictureDecodeResult result;
    PictureFormat format;
    int declaredWidth;
    int declaredHeight;
};

// Every seed: what it decodes to, and the size its header declares (also
// for a refused one, so the user can be told).
TEST(PictureDecoder, SeedsDecodeOrAreRefusedByName)
{
    const SeedCase cases[] = {
        {"rgb.png", PictureDecodeResult::Decoded, PictureFormat::Png, 16, 12},
        {"rgba.png", PictureDecodeResult::Decoded, PictureFormat::Png, 8, 8},
        {"gray16.png", PictureDecodeResult::Decoded, PictureFormat::Png, 8, 4},
        {"gray1.png", PictureDecodeResult::Decoded, PictureFormat::Png, 16, 2},
        {"palette-trns.png", PictureDecodeResult::Decoded, PictureFormat::Png, 4, 2},
        {"interlaced.png", PictureDecodeResult::Decoded, PictureFormat::Png, 9, 9},
        {"truncated.png", PictureDecodeResult::Damaged, PictureFormat::Png, 16, 12},
        {"bad-crc.png", PictureDecodeResult::Damaged, PictureFormat::Png, 16, 12},
        {"bomb-30000x30000.png", PictureDecodeResult::TooLarge, PictureFormat::Png, 30000, 30000},
        {"yuv420.jpg", PictureDecodeResult::Decoded, PictureFormat::Jpeg, 32, 24},
        {"gray.jpg", PictureDecodeResult::Decoded, PictureFormat::Jpeg, 17, 9},
        {"declared-65000x65000.jpg", PictureDecodeResult::TooLarge, PictureFormat::Jpeg, 65000, 65000},
        {"declared-32000x32000-progressive.jpg", PictureDecodeResult::TooLarge, PictureFormat::Jpeg, 32000, 32000},
        {"declared-11000x11000-progressive.jpg", PictureDecodeResult::TooLarge, PictureFormat::Jpeg, 11000, 11000},
        {"jfif-random-tail.jpg", PictureDecodeResult::Damaged, PictureFormat::Jpeg, 0, 0},
        {"gif.gif", PictureDecodeResult::NotAPicture, PictureFormat::Unknown, 0, 0},
    };
    for (const SeedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecodedPictureImage out;
        EXPECT_EQ(Decode(Seed(c.name), out), c.result);
        EXPECT_EQ(out.format, c.format);
        EXPECT_EQ(out.declaredWidth, c.declaredWidth);
        EXPECT_EQ(out.declaredHeight, c.declaredHeight);
        EXPECT_EQ(out.image.isValid(), c.result == PictureDecodeResult::Decoded);
        if (out.image.isValid())
        {
            EXPECT_EQ(out.image.getWidth(), c.declaredWidth);
            EXPECT_EQ(out.image.getHeight(), c.declaredHeight);
        }
    }
}

// A truncated JPEG shows what arrived (libjpeg fills the rest), as any
// viewer does; empty and short inputs are not pictures.
TEST(PictureDecoder, TruncatedJpegShowsAndEmptyInputIsNoPicture)
{
    DecodedPictureImage out;
    EXPECT_EQ(Decode(Seed("truncated.jpg"), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.image.getWidth(), 32);
    EXPECT_EQ(decodePicture(nullptr, 0, out), PictureDecodeResult::NotAPicture);
    const std::uint8_t signatureOnly[] = {0xFF, 0xD8, 0xFF};
    EXPECT_EQ(decodePicture(signatureOnly, sizeof(signatureOnly), out), PictureDecodeResult::Damaged);
    EXPECT_EQ(out.format, PictureFormat::Jpeg);
}

// Colour types come out as the pixels they are: palette entries with their
// transparency, grey expanded, 16 bits reduced, interlaced passes merged.
TEST(PictureDecoder, PngPixelsOfEveryColourType)
{
    DecodedPictureImage out;
    ASSERT_EQ(Decode(Seed("palette-trns.png"), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(out.image.getPixelAt(0, 0), juce::Colour(0xFFFF0000));
    EXPECT_EQ(out.image.getPixelAt(1, 0).getAlpha(), 0);

    ASSERT_EQ(Decode(Seed("gray1.png"), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.image.getFormat(), juce::Image::RGB);
    // First row 0xA5 0x5A: 1010 0101 0101 1010.
    EXPECT_EQ(out.image.getPixelAt(0, 0), juce::Colour(0xFFFFFFFF));
    EXPECT_EQ(out.image.getPixelAt(1, 0), juce::Colour(0xFF000000));

    ASSERT_EQ(Decode(Seed("gray16.png"), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.image.getPixelAt(1, 0).getRed(), 8000 >> 8);

    ASSERT_EQ(Decode(Seed("interlaced.png"), out), PictureDecodeResult::Decoded);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(out.image.getPixelAt(x, y),
                      juce::Colour::fromRGB(static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128))
                << x << "," << y;

    ASSERT_EQ(Decode(Seed("rgba.png"), out), PictureDecodeResult::Decoded);
    const juce::Colour half = out.image.getPixelAt(4, 0);
    EXPECT_EQ(half.getAlpha(), 128);
    EXPECT_EQ(half.getRed(), 255);
}

// Pictures the framework's encoders wrote come back as they were.
TEST(PictureDecoder, RoundTripsOfEncodedPictures)
{
    juce::Image source(juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g(source);
        g.fillAll(juce::Colours::blue);
        g.setColour(juce::Colours::yellow);
        g.fillRect(0, 0, 20, 30);
    }
    juce::PNGImageFormat png;
    DecodedPictureImage out;
    ASSERT_EQ(Decode(Encode(png, source), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.image.getPixelAt(5, 5), juce::Colours::yellow);
    EXPECT_EQ(out.image.getPixelAt(35, 5), juce::Colours::blue);

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.95f);
    ASSERT_EQ(Decode(Encode(jpeg, source.convertedToFormat(juce::Image::RGB)), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.format, PictureFormat::Jpeg);
    const juce::Colour left = out.image.getPixelAt(5, 15);
    const juce::Colour right = out.image.getPixelAt(35, 15);
    EXPECT_GT(left.getRed(), 230);
    EXPECT_LT(left.getBlue(), 30);
    EXPECT_GT(right.getBlue(), 230);
    EXPECT_LT(right.getRed(), 30);
}

// A JPEG above the budget is decoded at the largest of libjpeg's scales
// that fits; a PNG cannot be scaled and is refused, right at the budget's
// edge and before libpng reads anything.
TEST(PictureDecoder, BudgetScalesJpegAndRefusesPng)
{
    // 4200 x 4100 is 17.2 M pixels, above 16 Mi: half size fits.
    juce::Image big(juce::Image::RGB, 4200, 4100, true);
    juce::Graphics(big).fillAll(juce::Colours::green);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.2f);
    DecodedPictureImage out;
    ASSERT_EQ(Decode(Encode(jpeg, big), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.declaredWidth, 4200);
    EXPECT_EQ(out.declaredHeight, 4100);
    EXPECT_EQ(out.image.getWidth(), 2100);
    EXPECT_EQ(out.image.getHeight(), 2050);
    EXPECT_GT(out.image.getPixelAt(1000, 1000).getGreen(), 100);

    // A PNG header (its data left out) on each side of the budget.
    const auto header = [](std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
        for (const std::uint32_t value : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        bytes.insert(bytes.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
        return bytes;
    };
    EXPECT_EQ(Decode(header(4096, 4096), out), PictureDecodeResult::Damaged) << "16 Mi pixels are inside";
    EXPECT_EQ(Decode(header(4096, 4097), out), PictureDecodeResult::TooLarge);
    EXPECT_EQ(Decode(header(0x7FFFFFFF, 1), out), PictureDecodeResult::TooLarge);
    EXPECT_EQ(Decode(header(0xFFFFFFFF, 0xFFFFFFFF), out), PictureDecodeResult::TooLarge);
}
// A progressive JPEG keeps every coefficient at full resolution, whatever
// scale it is decoded at: the pixels get what the coefficients and the bytes
// leave of the decode memory, and one whose coefficients alone pass it is
// refused as soon as its header is read, however few bytes it has (the seed
// is 669 bytes).
TEST(PictureDecoder, ProgressiveJpegCoefficientsLeaveRoomForThePixels)
{
    const std::vector<std::uint8_t> progressive = Seed("declared-32000x32000-progressive.jpg");
    struct Case
    {
        int side;
        std::uint8_t sampling; // of the first component (0x22 is the seed's 4:2:0)
        PictureBox box;
        PictureDecodeResult result;
        int decodedSide;
    } cases[] = {
        {64, 0x22, {}, PictureDecodeResult::Decoded, 64},
        // 48 MiB of coefficients: the full 48 MiB of pixels would pass the
        // budget, half size does not.
        {4096, 0x22, {}, PictureDecodeResult::Decoded, 2048},
        {4096, 0x22, {160, 120}, PictureDecodeResult::Decoded, 120},
        // Just inside the working memory the decoder once allowed: 100 MiB
        // of coefficients (4:2:0), 98 MiB (4:4:4).
        {5900, 0x22, {160, 120}, PictureDecodeResult::TooLarge, 0},
        {4150, 0x11, {160, 120}, PictureDecodeResult::TooLarge, 0},
        {8192, 0x22, {}, PictureDecodeResult::TooLarge, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.side) + (c.sampling == 0x11 ? " 4:4:4" : " 4:2:0") + " in a box of " +
                     std::to_string(c.box.width));
        std::vector<std::uint8_t> bytes = WithJpegSize(progressive, c.side, c.side);
        if (c.sampling != 0x22)
            bytes = WithJpegSampling(bytes, c.sampling);
        DecodedPictureImage out;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(decodePicture(bytes.data(), bytes.size(), out, {}, c.box), c.result);
        EXPECT_EQ(out.declaredWidth, c.side);
        EXPECT_EQ(out.image.isValid(), c.decodedSide > 0);
        if (out.image.isValid())
        {
            EXPECT_EQ(out.image.getWidth(), c.decodedSide);
            EXPECT_EQ(out.image.getHeight(), c.decodedSide);
        }
        else
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
}

// With a box a picture comes out at the size it is shown at: proportions
// kept, never enlarged, a JPEG through libjpeg's scales and a PNG reduced
// as it is read.
TEST(PictureDecoder, DecodesAtTheShownSize)
{
    juce::JPEGImageFormat jpegFormat;
    jpegFormat.setQuality(0.9f);
    juce::PNGImageFormat pngFormat;
    const juce::Image wide = qm::test::MakePicture(3000, 1000, juce::Colours::red);
    const std::vector<std::uint8_t> jpeg = Encode(jpegFormat, wide);
    const std::vector<std::uint8_t> png = Encode(pngFormat, wide);
    struct Case
    {
        const std::vector<std::uint8_t>* bytes;
        PictureBox box;
        int width, height;
    } cases[] = {
        {&jpeg, {300, 300}, 300, 100},
        {&png, {300, 300}, 300, 100}, // the width limits
        {&jpeg, {3000, 50}, 150, 50},
        {&png, {3000, 50}, 150, 50}, // the height limits
        {&jpeg, {4000, 2000}, 3000, 1000},
        {&png, {4000, 2000}, 3000, 1000}, // never enlarged
        {&jpeg, {299, 0}, 3000, 1000},
        {&png, {-1, 5}, 3000, 1000}, // no box
        {&jpeg, {1, 1}, 1, 1},
        {&png, {1, 1}, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.bytes == &jpeg ? "JPEG in " : "PNG in ") + std::to_string(c.box.width) + " x " +
                     std::to_string(c.box.height));
        DecodedPictureImage out;
        ASSERT_EQ(decodePicture(c.bytes->data(), c.bytes->size(), out, {}, c.box), PictureDecodeResult::Decoded);
        EXPECT_EQ(out.declaredWidth, 3000);
        EXPECT_EQ(out.image.getWidth(), c.width);
        EXPECT_EQ(out.image.getHeight(), c.height);
        if (c.width < 10)
            continue;
        // The left half red, the right white, sharp at the shown size.
        const juce::Colour left = out.image.getPixelAt(c.width / 4, c.height / 2);
        const juce::Colour right = out.image.getPixelAt(c.width * 3 / 4, c.height / 2);
        EXPECT_GT(left.getRed(), 230);
        EXPECT_LT(left.getGreen(), 25);
        EXPECT_GT(right.getGreen(), 230);
        EXPECT_GT(right.getBlue(), 230);
        const juce::Colour edge = out.image.getPixelAt(c.width / 2 + 1, c.height / 2);
        EXPECT_GT(edge.getGreen(), 200) << "the edge is blurred over more than a pixel";
    }
}

// A reduced PNG is the average of its pixels, whatever order its rows come
// in: an interlaced picture's seven passes, and straight alpha averaged as
// premultiplied pixels (the decoder's output).
TEST(PictureDecoder, ReducedPngIsTheAverageOfItsPixels)
{
    juce::Image source(juce::Image::ARGB, 37, 23, true);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            source.setPixelAt(x, y,
                              juce::Colour::fromRGBA(static_cast<std::uint8_t>(x * 7),
                                                     static_cast<std::uint8_t>(y * 11),
                                                     static_cast<std::uint8_t>((x * y) % 256),
                                                     static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : 40 + x)));
    juce::PNGImageFormat pngFormat;
    for (const std::vector<std::uint8_t>& bytes : {Seed("interlaced.png"), Encode(pngFormat, source)})
    {
        DecodedPictureImage full;
        ASSERT_EQ(decodePicture(bytes.data(), bytes.size(), full), PictureDecodeResult::Decoded);
        const int width = full.image.getWidth();
        const int height = full.image.getHeight();
        for (const PictureBox box : {PictureBox{4, 4}, PictureBox{width - 1, height}, PictureBox{1, 1}})
        {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " into " + std::to_string(box.width) +
                         " x " + std::to_string(box.height));
            DecodedPictureImage reduced;
            ASSERT_EQ(decodePicture(bytes.data(), bytes.size(), reduced, {}, box), PictureDecodeResult::Decoded);
            const int rw = reduced.image.getWidth();
            const int rh = reduced.image.getHeight();
            ASSERT_LE(rw, box.width);
            ASSERT_LE(rh, box.height);
            EXPECT_EQ(reduced.image.getFormat(), full.image.getFormat());
            const juce::Image::BitmapData fullBits(full.image, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData reducedBits(reduced.image, juce::Image::BitmapData::readOnly);
            for (int ty = 0; ty < rh; ++ty)
                for (int tx = 0; tx < rw; ++tx)
                {
                    // Target pixel t covers source columns [ceil(t W / w), ceil((t + 1) W / w)).
                    const int x0 = (tx * width + rw - 1) / rw, x1 = ((tx + 1) * width + rw - 1) / rw;
                    const int y0 = (ty * height + rh - 1) / rh, y1 = ((ty + 1) * height + rh - 1) / rh;
                    for (int c = 0; c < fullBits.pixelStride; ++c)
                    {
                        double sum = 0;
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x)
                                sum += fullBits.getPixelPointer(x, y)[c];
                        const double mean = sum / ((x1 - x0) * (y1 - y0));
                        ASSERT_NEAR(reducedBits.getPixelPointer(tx, ty)[c], mean, 1.5)
                            << "pixel " << tx << "," << ty << " channel " << c;
                    }
                }
        }
    }
}

// A caller that no longer waits stops the decode between a JPEG's scans and
// rows and between a PNG's rows: the stop is asked as the decode goes, and
// once it says so the decode ends with no picture.
TEST(PictureDecoder, StopsWhenAsked)
{
    const std::vector<std::uint8_t> jpeg = WithJpegSize(Seed("declared-32000x32000-progressive.jpg"), 4096, 4096);
    const std::vector<std::uint8_t> png = qm::test::PngOfBlackPixels(2000, 2000, 8, 2);
    for (const auto* bytes : {&jpeg, &png})
    {
        int asked = 0;
        DecodedPictureImage out;
        EXPECT_EQ(decodePicture(bytes->data(), bytes->size(), out, [&] { return ++asked >= 20; }),
                  PictureDecodeResult::Stopped);
        EXPECT_EQ(asked, 20);
        EXPECT_FALSE(out.image.isValid());

        asked = 0;
        EXPECT_EQ(decodePicture(bytes->data(), bytes->size(), out, [&] { return ++asked < 0; }),
                  PictureDecodeResult::Decoded);
        EXPECT_GT(asked, 100) << "asked too seldom to stop within a fraction of a second";
    }
}

// What one decode costs the process at its peak, measured in a child of its
// own, for pictures that declare far more than their bytes: nothing near the
// 100 MB one picture may cost the program, shown in a picture box or decoded
// as large as the budget allows. The decoder once took 130 MB for the first
// (its coefficients and half-size pixels), 320 MB for the 16 Mi-pixel row
// (libpng's row and previous row of 128 MiB each) and whatever the text
// chunks held (libpng kept every one it read).
TEST(PictureDecoder, PeakMemoryOfOneDecode)
{
    constexpr std::int64_t kMostRiseKiB = 100 * 1024;
    const std::vector<std::uint8_t> progressive = Seed("declared-32000x32000-progressive.jpg");
    juce::JPEGImageFormat jpegFormat;
    jpegFormat.setQuality(0.5f);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PictureBox box;
        std::int64_t mostRiseKiB;
    };
    const Case cases[] = {
        {"progressive 5900 x 5900 4:2:0", WithJpegSize(progressive, 5900, 5900), {}, kMostRiseKiB},
        {"progressive 5900 x 5900 4:2:0 shown", WithJpegSize(progressive, 5900, 5900), {320, 240}, kMostRiseKiB},
        {"progressive 4150 x 4150 4:4:4",
         WithJpegSampling(WithJpegSize(progressive, 4150, 4150), 0x11),
         {},
         kMostRiseKiB},
        {"progressive 4096 x 4096 4:2:0", WithJpegSize(progressive, 4096, 4096), {}, kMostRiseKiB},
        // Shown small, a 16 Mi-pixel picture is never held at full size
        // (48 MiB): its bytes and an eighth of it at most.
        {"baseline 4096 x 4096 shown",
         Encode(jpegFormat, qm::test::MakePicture(4096, 4096, juce::Colours::red)),
         {320, 240},
         24 * 1024},
        {"PNG 16777216 x 1 RGBA of 16 bits", qm::test::PngOfBlackPixels(16777216, 1, 16, 6), {}, kMostRiseKiB},
        {"PNG with 40 text chunks of 4 MiB", PngWithTextChunks(40, std::size_t{4} << 20), {}, kMostRiseKiB},
    };
    for (const Case& c : cases)
    {
        const qm::test::ChildMemory memory = qm::test::MeasureInFork([&] {
            DecodedPictureImage out;
            return static_cast<int>(decodePicture(c.bytes.data(), c.bytes.size(), out, {}, c.box));
        });
        std::printf("%s: result %d, a peak of %lld KiB over %lld KiB\n", c.name, memory.code,
                    static_cast<long long>(memory.peakRiseKiB), static_cast<long long>(memory.baseKiB));
        ASSERT_TRUE(memory.ran) << c.name;
        EXPECT_LT(memory.peakRiseKiB, c.mostRiseKiB) << c.name;
    }
}
} // namespace
