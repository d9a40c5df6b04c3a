#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture/PictureDecoder.h"
#include "tests/support/HostileMedia.h"

namespace
{
using qm::platform::DecodedPictureImage;
using qm::platform::decodePicture;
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
// A progressive JPEG keeps every coefficient at full size, whatever scale it
// is shown at: one inside the pixel budget decodes, one whose coefficients
// pass the working memory is refused as soon as decoding starts, however
// few bytes it has (the seed is 669 bytes).
TEST(PictureDecoder, ProgressiveJpegWorkingMemory)
{
    const std::vector<std::uint8_t> progressive = Seed("declared-32000x32000-progressive.jpg");
    DecodedPictureImage out;
    EXPECT_EQ(Decode(WithJpegSize(progressive, 64, 64), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(Decode(WithJpegSize(progressive, 4096, 4096), out), PictureDecodeResult::Decoded);
    EXPECT_EQ(out.image.getWidth(), 4096);
    // 8192 x 8192 fits the pixel budget at 1/2, but its coefficients take
    // 201 MB.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Decode(WithJpegSize(progressive, 8192, 8192), out), PictureDecodeResult::TooLarge);
    EXPECT_FALSE(out.image.isValid());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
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
} // namespace
