/*
 * Exercises the WMA encoder by encoding synthetic sweeps and reading them back through the media
 * decoder and the ffmpeg command line, checking alignment, padded length, refused formats and
 * failed writes. Sweep builds per-channel reference samples, and Encode feeds them in uneven
 * blocks, stopping at the first short write so a test sees how many frames the encoder took. Each
 * test opens an encoder on a file output, writes, then calls finish; after finish, whether it
 * succeeds or fails, the encoder reports itself closed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"
#include "platform/media/WmaEncoder.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WmaFileOutput.h"

using qm::platform::MediaDecoder;
using qm::platform::WmaEncoder;
using qm::platform::WmaEncoderOutput;

namespace
{
using qm::test::WmaFileOutput;

// Each channel has phase 2π·f·t with f = 200 + 3000·t + 500·c, so the pitch rises over time and
// every channel differs from the others. The amplitude is half of full scale, so no sample clips.
std::vector<std::vector<int32_t>> Sweep(uint32_t frames, uint16_t channels, uint32_t rate)
{
    std::vector<std::vector<int32_t>> samples(channels, std::vector<int32_t>(frames));
    for (uint16_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < frames; ++i)
        {
            const double t = double(i) / rate;
            const double f = 200.0 + 3000.0 * t + 500.0 * c;
            samples[c][i] = int32_t(0.5 * std::sin(2 * M_PI * f * t) * 2147483647.0);
        }
    return samples;
}

// Writes the samples in uneven blocks; returns the frames taken.
uint32_t Encode(WmaEncoder& encoder, const std::vector<std::vector<int32_t>>& samples)
{
    const uint32_t frames = uint32_t(samples[0].size());
    uint32_t taken = 0;
    // Block sizes run 1000, 1517, 2292, and so on, so block boundaries land at varying offsets
    // inside the encoder's frames.
    for (uint32_t block = 1000; taken < frames; block = block * 3 / 2 + 17)
    {
        const uint32_t count = std::min(block, frames - taken);
        std::vector<const int32_t*> pointers;
        for (const auto& channel : samples)
            pointers.push_back(channel.data() + taken);
        const uint32_t accepted = encoder.write(pointers.data(), count);
        taken += accepted;
        // A short acceptance means the stream has failed, so the loop returns the partial count
        // instead of retrying; WriteFailureIsReported relies on this.
        if (accepted < count)
            break;
    }
    return taken;
}
} // namespace

// Each rate and bit rate the export offers, read back by the decoding layer:
// the length the decoder gives back and the offset at which it matches.
TEST(WmaEncoder, RatesAndBitRatesDecodeBackAligned)
{
    struct Case
    {
        uint16_t channels;
        uint32_t rate;
        uint32_t bitRate;
    };
    const Case cases[] = {
        {1, 44100, 32024}, {2, 44100, 31984}, {2, 44100, 128016}, {2, 44100, 320008}, {2, 48000, 192000}};
    qm::test::TempFolder folder;
    const uint32_t frames = 50021;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channels) + " ch " + std::to_string(c.rate) + " Hz " + std::to_string(c.bitRate));
        const std::string path = folder.file("out.wma").string();
        const auto source = Sweep(frames, c.channels, c.rate);
        uint32_t frameSize = 0;
        {
            WmaFileOutput output(path);
            WmaEncoder encoder;
            ASSERT_TRUE(encoder.open(output, c.rate, c.channels, c.bitRate));
            EXPECT_EQ(Encode(encoder, source), frames);
            frameSize = encoder.frameSize();
            ASSERT_TRUE(encoder.finish());
            EXPECT_FALSE(encoder.isOpen());
        }
        MediaDecoder decoder;
        ASSERT_EQ(decoder.open(path), qm::platform::MediaOpenResult::Ok);
        ASSERT_EQ(decoder.chooseAudioStream(0), qm::platform::MediaChooseResult::Ok);
        EXPECT_EQ(decoder.chosenStream().codecName, "wmav2");
        EXPECT_EQ(decoder.chosenStream().sampleRate, c.rate);
        EXPECT_EQ(decoder.chosenStream().channels, c.channels);
        // There is room for 20000 frames beyond the source, so a single read can take the whole
        // stream, including the padding of the last frame.
        std::vector<std::vector<int32_t>> decoded(c.channels, std::vector<int32_t>(frames + 20000));
        std::vector<int32_t*> pointers;
        for (auto& channel : decoded)
            pointers.push_back(channel.data());
        const uint32_t got = decoder.read(pointers.data(), uint32_t(decoded[0].size()), 0);
        decoded[0].resize(got);
        const qm::test::LagMatch match = qm::test::findLag(source[0], decoded[0], 5000, 30000, 8192);
        // Aligned, and as long as the source rounded up to whole frames.
        const uint32_t padded = (frames + frameSize - 1) / frameSize * frameSize;
        EXPECT_EQ(match.lag, 0);
        EXPECT_GT(match.correlation, 0.99);
        EXPECT_EQ(got, padded);
        // The command-line decoder agrees.
        const std::string bytes =
            qm::test::runCommandOutput("ffmpeg -v error -i " + qm::test::shellQuote(path) + " -f s16le - | wc -c");
        // s16le output is 2 bytes per sample per channel, so stereo with 51200 padded frames
        // should give 204800 bytes.
        EXPECT_EQ(std::stoul(bytes), uint64_t(padded) * 2 * c.channels);
    }
}

TEST(WmaEncoder, RefusesFormatsTheEncoderCannotWrite)
{
    struct Case
    {
        uint16_t channels;
        uint32_t rate;
        uint32_t bitRate;
    };
    // Each case must be refused, and the encoder must stay closed: three channels, zero channels,
    // 96 kHz, a zero bit rate, and a zero sample rate.
    const Case cases[] = {{3, 44100, 128016}, {0, 44100, 128016}, {2, 96000, 128016}, {2, 44100, 0}, {2, 0, 128016}};
    qm::test::TempFolder folder;
    for (const Case& c : cases)
    {
        WmaFileOutput output(folder.file("refused.wma").string());
        WmaEncoder encoder;
        EXPECT_FALSE(encoder.open(output, c.rate, c.channels, c.bitRate))
            << c.channels << " " << c.rate << " " << c.bitRate;
        EXPECT_FALSE(encoder.isOpen());
    }
}

// A file that stops taking bytes: the write reports fewer frames and the
// stream fails instead of ending as a success.
TEST(WmaEncoder, WriteFailureIsReported)
{
    qm::test::TempFolder folder;
    // The second argument makes the output stop taking bytes, so the ten-second sweep runs out of
    // room partway through.
    WmaFileOutput output(folder.file("full.wma").string(), 100000);
    WmaEncoder encoder;
    ASSERT_TRUE(encoder.open(output, 44100, 2, 128016));
    const auto source = Sweep(441000, 2, 44100);
    EXPECT_LT(Encode(encoder, source), 441000u);
    // This second pass shows that a failed stream takes nothing more, even from its first block.
    EXPECT_EQ(Encode(encoder, source), 0u) << "a failed stream takes nothing more";
    EXPECT_FALSE(encoder.finish());
    EXPECT_FALSE(encoder.isOpen());
}
