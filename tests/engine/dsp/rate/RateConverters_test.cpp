/*
 * Tests the rate-conversion stages: the code each pair of rates maps to, the export and
 * peak-detection stages built from it with their interpolation, decimation and latency, and how
 * those stages treat real signals. The kStages table drives the structural checks, and ConvertSong
 * primes, feeds and flushes a stage so that a song's output length can be checked. The signal
 * tests cover lengths, independence from block size, impulse delay, unity DC gain, pass and stop
 * bands, and a comparison of the two-stage 96 -> 44.1 kHz export stage with the single-stage
 * converter.
 */
#include "engine/dsp/rate/CCascadeConverter96kHz_To_44_1kHz.h"
#include "engine/dsp/rate/CConverterPcmOutputSameRate.h"
#include "engine/dsp/rate/CFscBase.h"
#include "engine/dsp/rate/RateConverters.h"

#include "tests/engine/dsp/DspTestSignals.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <typeindex>

using qm::test::Channels;

namespace
{

// The nested loops over these four rates make 16 pairs, the same 16 that kStages lists row by row.
constexpr uint32_t kRates[] = {44100, 48000, 88200, 96000};

// Every pair of the four rates with its code, its stage class and that stage's numbers.
struct StageCase
{
    uint32_t in;
    uint32_t out;
    // Codes 4 and 5 are never produced; a later check expects CreateExportConverter to return null
    // for them.
    int code;
    // The dynamic type each factory must return; typeid(void) marks same-rate rows, where no
    // peak-detection stage exists.
    std::type_index exportType;
    std::type_index peakType;
    // Interpolation and decimation, so out = in * l / m; for example 44100 * 160 / 147 = 48000.
    uint32_t l;
    uint32_t m;
    // Latencies are in input frames, since the impulse test divides the output index by the ratio
    // before comparing it with this. In every row the peak latency is one sixth of the export
    // latency.
    uint32_t exportLatency;
    uint32_t peakLatency;
};

// Expands to a stage class and its _Peak_Detection counterpart, so each row names both types once.
#define QM_STAGE_TYPES(Name) typeid(Name), typeid(Name##_Peak_Detection)

// Pairs with the same ratio share a class, such as 48000 -> 96000 using the 44.1 -> 88.2 kHz class
// at 2/1. The 96 -> 44.1 kHz row pairs the cascade export stage with the single-stage
// peak-detection class.
const StageCase kStages[] = {
    {44100, 44100, 0, typeid(CConverterPcmOutputSameRate), typeid(void), 1, 1, 0, 0},
    {44100, 48000, 1, QM_STAGE_TYPES(CConverter44_1kHz_To_48kHz), 160, 147, 48, 8},
    {44100, 88200, 2, QM_STAGE_TYPES(CConverter44_1kHz_To_88_2kHz), 2, 1, 48, 8},
    {44100, 96000, 3, QM_STAGE_TYPES(CConverter44_1kHz_To_96kHz), 320, 147, 48, 8},
    {48000, 44100, 6, QM_STAGE_TYPES(CConverter48kHz_To_44_1kHz), 147, 160, 48, 8},
    {48000, 48000, 7, typeid(CConverterPcmOutputSameRate), typeid(void), 1, 1, 0, 0},
    {48000, 88200, 8, QM_STAGE_TYPES(CConverter48kHz_To_88_2kHz), 147, 80, 48, 8},
    {48000, 96000, 9, QM_STAGE_TYPES(CConverter44_1kHz_To_88_2kHz), 2, 1, 48, 8},
    {88200, 44100, 10, QM_STAGE_TYPES(CConverter88_2kHz_To_44_1kHz), 1, 2, 96, 16},
    {88200, 48000, 11, QM_STAGE_TYPES(CConverter88_2kHz_To_48kHz), 80, 147, 96, 16},
    {88200, 88200, 12, typeid(CConverterPcmOutputSameRate), typeid(void), 1, 1, 0, 0},
    {88200, 96000, 13, QM_STAGE_TYPES(CConverter44_1kHz_To_48kHz), 160, 147, 48, 8},
    {96000, 44100, 14, typeid(CCascadeConverter96kHz_To_44_1kHz), typeid(CConverter96kHz_To_44_1kHz_Peak_Detection),
     147, 320, 192, 32},
    {96000, 48000, 15, QM_STAGE_TYPES(CConverter88_2kHz_To_44_1kHz), 1, 2, 96, 16},
    {96000, 88200, 16, QM_STAGE_TYPES(CConverter48kHz_To_44_1kHz), 147, 160, 48, 8},
    {96000, 96000, 17, typeid(CConverterPcmOutputSameRate), typeid(void), 1, 1, 0, 0},
};

#undef QM_STAGE_TYPES

// Unsupported pairs give code -1, for which CreateExportConverter returns null, so callers pass
// only the four rates.
std::unique_ptr<CConverterDspBase> ExportStage(uint32_t in, uint32_t out, uint16_t channels = 1)
{
    return CreateExportConverter(GetRateConversionCode(in, out), channels);
}

// Runs a whole song through a stage the way export does: the first latency (and
// look-ahead) frames prime the stage and their output is dropped, the rest follows, and as
// many frames of silence push the tail out.
Channels ConvertSong(CConverterDspBase& stage, const Channels& song, std::size_t block)
{
    // The song must be at least this long, or the iterator arithmetic below runs past its end.
    const std::size_t priming = stage.GetLatency() + stage.GetLookAhead();
    const std::size_t channels = song.size();
    // The tail holds exactly priming zeros per channel, replacing the frames whose output was
    // dropped at the start.
    Channels primed(channels), body(channels), tail(channels, std::vector<float>(priming, 0.0f));
    for (std::size_t c = 0; c < channels; ++c)
    {
        primed[c].assign(song[c].begin(), song[c].begin() + static_cast<std::ptrdiff_t>(priming));
        body[c].assign(song[c].begin() + static_cast<std::ptrdiff_t>(priming), song[c].end());
    }
    // This output is discarded. The same stage object then takes the body and the tail, so their
    // output follows on from this run.
    qm::test::RunInBlocks(stage, primed, block);
    Channels out = qm::test::RunInBlocks(stage, body, block);
    // Example: one second at 44100 -> 48000 feeds 44100 - priming body frames plus priming zeros,
    // 44100 in all, which the length test expects to give exactly 48000 frames.
    const Channels flushed = qm::test::RunInBlocks(stage, tail, block);
    for (std::size_t c = 0; c < channels; ++c)
        out[c].insert(out[c].end(), flushed[c].begin(), flushed[c].end());
    return out;
}

} // namespace

TEST(RateConversionCode, CodesOfThePairs)
{
    for (const StageCase& s : kStages)
        EXPECT_EQ(GetRateConversionCode(s.in, s.out), s.code) << s.in << " -> " << s.out;
    // Rates outside the four, and 0 -> 0, must all map to -1.
    const std::pair<uint32_t, uint32_t> unsupported[] = {{44100, 176400}, {32000, 44100}, {0, 0}, {192000, 96000}};
    for (auto [in, out] : unsupported)
        EXPECT_EQ(GetRateConversionCode(in, out), -1) << in << " -> " << out;
}

TEST(RateConverters, StageOfEveryCodeWithItsRatioAndLatency)
{
    for (const StageCase& s : kStages)
    {
        SCOPED_TRACE(testing::Message() << s.in << " -> " << s.out);
        const auto exportStage = CreateExportConverter(s.code, 2);
        ASSERT_NE(exportStage, nullptr);
        // typeid on a dereferenced polymorphic pointer yields the dynamic type, so this checks the
        // factory's concrete class, not the base.
        EXPECT_EQ(std::type_index(typeid(*exportStage)), s.exportType);
        EXPECT_EQ(exportStage->GetInterpolation(), s.l);
        EXPECT_EQ(exportStage->GetDecimation(), s.m);
        EXPECT_EQ(exportStage->GetLatency(), s.exportLatency);

        const auto peak = CreatePeakDetectionConverter(s.in, s.out, 2);
        // Same-rate pairs must get no peak-detection stage at all.
        if (s.in == s.out)
        {
            EXPECT_EQ(peak, nullptr);
            continue;
        }
        ASSERT_NE(peak, nullptr);
        EXPECT_EQ(std::type_index(typeid(*peak)), s.peakType);
        EXPECT_EQ(peak->GetInterpolation(), s.l);
        EXPECT_EQ(peak->GetDecimation(), s.m);
        EXPECT_EQ(peak->GetLatency(), s.peakLatency);
    }
    // 4 and 5 are the gaps in the codes, -1 is the unsupported code and 18 lies past the last one.
    for (int code : {4, 5, -1, 18})
        EXPECT_EQ(CreateExportConverter(code, 2), nullptr) << code;
    EXPECT_EQ(CreatePeakDetectionConverter(44100, 176400, 2), nullptr);

    // The attenuations of the two families; the single-stage reference of 96 -> 44.1 kHz.
    const CConverter96kHz_To_44_1kHz exportStage(1);
    // The single-stage export filter is designed for 120 dB of attenuation, with 56449 taps in all
    // and 388 per polyphase branch.
    const auto& exportFilter = exportStage.GetFilter();
    EXPECT_EQ(exportFilter.GetCoeffs().GetAttenuation(), 120.0);
    EXPECT_EQ(exportFilter.GetCoeffs().GetTaps(), 56449);
    EXPECT_EQ(dynamic_cast<const CFscBase&>(exportFilter).GetTapsPerPhase(), 388u);
    const auto peak = CreatePeakDetectionConverter(96000, 44100, 1);
    // The peak-detection family is designed for only 24 dB, against export's 120.
    EXPECT_EQ(dynamic_cast<const CConverterFilterStage&>(*peak).GetFilter().GetCoeffs().GetAttenuation(), 24.0);
}

TEST(RateConverters, SameRateStageCopies)
{
    CConverterPcmOutputSameRate stage(2);
    const Channels in{qm::test::Noise(1000, 1), qm::test::Noise(1000, 2)};
    // 1000 = 3 * 333 + 1, so the last block is partial; the output must still equal the input bit
    // for bit.
    EXPECT_EQ(qm::test::RunInBlocks(stage, in, 333), in);
}

// A song of exactly one second gives exactly one second at every pair, primed and flushed
// as export does, whatever the block size.
TEST(RateConverters, OneSecondStaysOneSecond)
{
    for (uint32_t in : kRates)
    {
        for (uint32_t out : kRates)
        {
            SCOPED_TRACE(testing::Message() << in << " -> " << out);
            // One second of input at rate in, on two channels.
            const Channels song{qm::test::Noise(in, 9), qm::test::Noise(in, 10)};
            auto stage = ExportStage(in, out, 2);
            const Channels converted = ConvertSong(*stage, song, 4096);
            EXPECT_EQ(converted[0].size(), out);
            EXPECT_EQ(converted[1].size(), out);
            if (in == out)
                continue;
            auto peak = CreatePeakDetectionConverter(in, out, 2);
            // The peak stage runs in blocks of 1000 and the export stage in blocks of 4096, so the
            // length must hold for both block sizes.
            EXPECT_EQ(ConvertSong(*peak, song, 1000)[0].size(), out);
        }
    }
}

TEST(RateConverters, OutputDoesNotDependOnBlockSize)
{
    // A rational ratio, the cascade, a decimation by 2 and an interpolation by 2.
    for (auto [in, out] : {std::pair{44100u, 48000u}, {96000u, 44100u}, {88200u, 44100u}, {44100u, 88200u}})
    {
        SCOPED_TRACE(testing::Message() << in << " -> " << out);
        const Channels song{qm::test::Noise(12000, 11), qm::test::Noise(12000, 12)};
        auto a = ExportStage(in, out, 2);
        auto b = ExportStage(in, out, 2);
        // Blocks of 4096 against blocks of one frame: the outputs must be exactly equal, with no
        // tolerance.
        EXPECT_EQ(qm::test::RunInBlocks(*a, song, 4096), qm::test::RunInBlocks(*b, song, 1));
    }
}

// An impulse comes out latency input frames later, and the stage's step response settles
// at exactly the input level.
TEST(RateConverters, ImpulseDelayAndUnityGain)
{
    for (uint32_t in : kRates)
    {
        for (uint32_t out : kRates)
        {
            if (in == out)
                continue;
            SCOPED_TRACE(testing::Message() << in << " -> " << out);
            auto stage = ExportStage(in, out);
            // Output frames per input frame, e.g. 160 / 147 for 44.1 -> 48 kHz.
            const double ratio = static_cast<double>(stage->GetInterpolation()) / stage->GetDecimation();
            const std::size_t at = 1000;
            Channels impulse{std::vector<float>(at + 2000, 0.0f)};
            impulse[0][at] = 1.0f;
            const std::vector<float> y = qm::test::RunInBlocks(*stage, impulse, 4096)[0];
            const auto peak =
                std::max_element(y.begin(), y.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
            // Example at 44.1 -> 48 kHz with latency 48: the peak should sit near output frame
            // 1048 * 160 / 147 ≈ 1140.7, and the tolerance of 0.5 / ratio input frames is half an
            // output frame.
            const double peakTime = static_cast<double>(peak - y.begin()) / ratio; // in input frames
            EXPECT_NEAR(peakTime, at + stage->GetLatency(), 0.5 / ratio + 1e-9);

            // Clears the impulse run's state, so the DC run starts from silence.
            stage->Reset();
            const Channels dc{std::vector<float>(4000, 0.5f)};
            const std::vector<float> s = qm::test::RunInBlocks(*stage, dc, 4096)[0];
            // Skips twice the latency in output frames, plus 2. At 96 -> 44.1 kHz that is int(2 *
            // 192 * 147 / 320) + 2 = 176 + 2 = 178.
            const std::size_t settled = static_cast<std::size_t>(2 * stage->GetLatency() * ratio) + 2;
            for (std::size_t i = settled; i < s.size(); ++i)
                ASSERT_NEAR(s[i], 0.5f, 2e-6f) << "frame " << i;
        }
    }
}

// Tones in the pass band come out at their level with nothing else; tones in the stop band
// of a down-conversion do not come out at all.
TEST(RateConverters, PassBandAndStopBand)
{
    struct Case
    {
        uint32_t in;
        uint32_t out;
        double frequency;
        bool passes;
    };
    const Case cases[] = {
        {44100, 48000, 1000.0, true},   {44100, 48000, 19000.0, true},  {44100, 88200, 1000.0, true},
        {44100, 88200, 20000.0, true},  {44100, 96000, 15000.0, true},  {48000, 44100, 1000.0, true},
        {48000, 44100, 20000.0, true},  {48000, 88200, 20000.0, true},  {48000, 96000, 21000.0, true},
        {88200, 44100, 19000.0, true},  {88200, 48000, 20000.0, true},  {88200, 96000, 40000.0, true},
        {96000, 44100, 20000.0, true},  {96000, 48000, 20000.0, true},  {96000, 88200, 39000.0, true},
        {96000, 44100, 30000.0, false}, {96000, 44100, 45000.0, false}, {88200, 44100, 30000.0, false},
        {88200, 48000, 35000.0, false}, {96000, 48000, 35000.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " at " << c.frequency << " Hz");
        auto stage = ExportStage(c.in, c.out);
        // A quarter of a second of input at amplitude 0.5.
        const Channels tone{qm::test::Sine(c.in / 4, c.frequency, c.in, 0.5)};
        const std::vector<float> y = qm::test::RunInBlocks(*stage, tone, 4096)[0];
        // Skips the start-up transient; 96 -> 44.1 kHz gives int(192 * 2 * 44100 / 96000) + 16 =
        // 176 + 16 = 192. The last 16 frames are also left out, because the run is not flushed.
        const std::size_t from = static_cast<std::size_t>(stage->GetLatency() * 2.0 * c.out / c.in) + 16;
        const std::size_t to = y.size() - 16;
        if (c.passes)
        {
            const qm::test::ToneFit fit = qm::test::FitTone(y, c.frequency, c.out, from, to);
            // The fitted amplitude must be within 0.001 dB of 0.5, and whatever is left after the
            // fit must be 110 dB below it.
            EXPECT_NEAR(qm::test::ToDecibels(fit.amplitude / 0.5), 0.0, 0.001);
            EXPECT_LT(qm::test::ToDecibels(fit.residualRms / 0.5), -110.0);
        }
        else
        {
            // In the stop band, the RMS of the whole window must be 110 dB below the input level.
            double sum = 0.0;
            for (std::size_t i = from; i < to; ++i)
                sum += static_cast<double>(y[i]) * y[i];
            EXPECT_LT(qm::test::ToDecibels(std::sqrt(sum / static_cast<double>(to - from)) / 0.5), -110.0);
        }
    }
}

// The two-stage 96 -> 44.1 kHz export stage stands in for the single stage: primed and
// flushed the export's way, it gives as many frames, at the same times, and what it gives
// in the pass band differs from the single stage's by less than -110 dB of full scale.
TEST(RateConverters, CascadeMatchesTheSingleStage)
{
    // Tones up to the pass band's edge, and a dense band-limited multitone as noise.
    std::vector<std::pair<std::string, std::vector<float>>> signals;
    // One second at 96 kHz for each tone, at amplitude 0.9.
    for (double frequency : {1000.0, 10000.0, 20000.0, 21000.0})
        signals.emplace_back(std::to_string(static_cast<int>(frequency)) + " Hz",
                             qm::test::Sine(96000, frequency, 96000.0, 0.9));
    {
        // A fixed seed, so the multitone is the same on every run.
        std::mt19937 gen(17);
        std::uniform_real_distribution<double> frequency(20.0, 21000.0), phase(0.0, 2.0 * std::numbers::pi);
        std::vector<double> sum(96000, 0.0);
        // 60 tones at 0.015 each add up to at most 0.9, the level of the single tones, so no
        // sample can exceed full scale.
        for (int tone = 0; tone < 60; ++tone)
        {
            const double w = 2.0 * std::numbers::pi * frequency(gen) / 96000.0;
            const double p = phase(gen);
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += 0.015 * std::sin(w * static_cast<double>(i) + p);
        }
        signals.emplace_back("multitone", std::vector<float>(sum.begin(), sum.end()));
    }
    for (const auto& [name, signal] : signals)
    {
        SCOPED_TRACE(name);
        // The loop below asserts that this second channel comes out as exact zeros from the
        // cascade.
        const Channels song{signal, qm::test::Noise(signal.size(), 3, 0.0f)};
        CConverter96kHz_To_44_1kHz reference(2);
        CCascadeConverter96kHz_To_44_1kHz cascade(2);
        const Channels expected = ConvertSong(reference, song, 4096);
        // The reference runs in blocks of 4096 and the cascade in blocks of 1000, so block size is
        // also exercised.
        const Channels got = ConvertSong(cascade, song, 1000);
        ASSERT_EQ(got[0].size(), expected[0].size());
        // One second at 96 kHz must give exactly 44100 frames.
        ASSERT_EQ(got[0].size(), 44100u);
        // Where the filters' windows lie inside the song: at its cut ends the two designs'
        // different transition bands show.
        constexpr std::size_t kEdge = 100;
        double worst = 0.0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < got[0].size(); ++i)
        {
            const double d = std::fabs(static_cast<double>(got[0][i]) - expected[0][i]);
            // Only frames at least kEdge from either end count toward the worst difference, and at
            // records where it occurs for the failure message.
            if (i >= kEdge && i + kEdge < got[0].size() && d > worst)
                std::tie(worst, at) = std::tie(d, i);
            // Checked on every frame, including the edge frames that are left out of the worst
            // difference.
            ASSERT_EQ(got[1][i], 0.0f);
        }
        EXPECT_LT(qm::test::ToDecibels(worst), -110.0) << "at frame " << at;
    }

    // Lengths for every remainder of the ratio, primed and flushed as the export does.
    for (std::size_t frames = 20000; frames < 20000 + 330; frames += 7)
    {
        // Each length gets fresh stages, and 512-frame blocks leave a partial last block.
        const Channels song{qm::test::Noise(frames, 5)};
        CConverter96kHz_To_44_1kHz reference(1);
        CCascadeConverter96kHz_To_44_1kHz cascade(1);
        // Only the frame counts are compared here, not the samples.
        ASSERT_EQ(ConvertSong(cascade, song, 512)[0].size(), ConvertSong(reference, song, 512)[0].size())
            << frames << " frames";
    }
}
