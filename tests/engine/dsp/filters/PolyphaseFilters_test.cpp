/*
 * Tests the polyphase FIR filters: the L/M converter CFsConverter, the fractional interpolator
 * CFsCwInterpolation, the ×L COversamplingFilter and the ÷M CDecimationFilter, along with the
 * FirKernels dot-product variants they call. MakeConverter and MakeInterpolator build configured
 * filters, and qm::test::RunInBlocks feeds Channels of test signal through a filter in blocks and
 * collects the outputs. Tests check the phase tables, how out-of-range settings are cut, output
 * counts, independence from block size, channel limits, and that each vector kernel level agrees
 * with the scalar one. The kernel level is process-wide state set by SetFirKernelLevel, so tests
 * that change it hold a KernelLevelGuard.
 */
#include "engine/dsp/filters/CDecimationFilter.h"
#include "engine/dsp/filters/COversamplingFilter.h"
#include "engine/dsp/filters/FirKernels.h"
#include "engine/dsp/rate/CFsConverter.h"
#include "engine/dsp/rate/CFsCwInterpolation.h"

#include "tests/engine/dsp/DspTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using qm::test::Channels;

namespace
{

// Attenuation is set before Init. The arguments are taps, design rate, cutoff, interpolation L and
// decimation M, as the getters in the tests confirm.
std::unique_ptr<CFsConverter> MakeConverter(uint16_t channels, int taps, int rate, int cutoff, uint32_t l, uint32_t m)
{
    auto f = std::make_unique<CFsConverter>(channels);
    f->SetAttenuation(120.0);
    f->Init(taps, rate, cutoff, l, m, 0.0);
    return f;
}

// Every interpolator here is a 384-tap, L = 16 design at the input rate with a 22000 cutoff.
// StepFor turns the in and out rates into the step set after Init.
std::unique_ptr<CFsCwInterpolation> MakeInterpolator(uint16_t channels, uint32_t in, uint32_t out)
{
    auto f = std::make_unique<CFsCwInterpolation>(channels);
    f->SetAttenuation(85.0);
    f->Init(384, static_cast<int>(in), 22000, 16, 1, 0.0);
    f->SetStep(CFsCwInterpolation::StepFor(16, in, out));
    return f;
}

// Restores the automatic kernel choice when a test has forced one.
struct KernelLevelGuard
{
    // The level is captured when the guard is built and restored when it is destroyed, even if an
    // assertion returns early.
    FirKernelLevel saved = GetFirKernelLevel();
    ~KernelLevelGuard() { SetFirKernelLevel(saved); }
};

} // namespace

TEST(FscBase, PhaseTablesHoldEveryLthTapPaddedToFour)
{
    struct Case
    {
        int taps;
        uint32_t l;
        uint32_t m;
        uint32_t perPhase;
    };
    // perPhase is ceil(taps / L) rounded up to a multiple of 4. For example, 15361 / 160 → 97 →
    // 100, 15361 / 80 → 193 → 196, and 384 / 16 = 24 stays 24.
    const Case cases[] = {
        {15361, 160, 147, 100}, {2561, 160, 147, 20}, {193, 2, 1, 100},       {33, 2, 1, 20},
        {30721, 320, 147, 100}, {5121, 320, 147, 20}, {14113, 147, 160, 100}, {2353, 147, 160, 20},
        {15361, 80, 147, 196},  {2561, 80, 147, 36},  {56449, 147, 320, 388}, {9409, 147, 320, 68},
        {384, 16, 1, 24},       {96, 4, 1, 24},
    };
    for (const Case& c : cases)
    {
        auto f = MakeConverter(1, c.taps, 44100, 22050, c.l, c.m);
        EXPECT_EQ(f->GetTapsPerPhase(), c.perPhase) << c.taps << "/" << c.l;
        EXPECT_EQ(f->GetInterpolation(), c.l);
        EXPECT_EQ(f->GetDecimation(), c.m);
        const CFirLpfCoeffs& h = f->GetCoeffs();
        // Taps that vanish against the centre (a half-band design's zeros) are exact zeros.
        const double negligible = std::fabs(h.GetCoeff((c.taps - 1) / 2)) * 1e-12;
        // p = l is also read; its entry k holds tap (k + 1)·l, so the table has one phase past the
        // last.
        for (uint32_t p : {0u, c.l / 2, c.l - 1, c.l})
        {
            for (uint32_t k = 0; k < c.perPhase; ++k)
            {
                const int n = static_cast<int>(p + k * c.l);
                const double v = h.GetCoeff(n);
                // Entries past the last tap (the padding up to four) and taps negligible against
                // the centre must read as exact zeros.
                const float expected = n < c.taps && std::fabs(v) >= negligible ? static_cast<float>(v) : 0.0f;
                ASSERT_EQ(f->GetPhaseCoeff(p, k), expected) << "phase " << p << " entry " << k;
            }
        }
    }
}

TEST(FscBase, SettingsBeyondTheTablesAreCut)
{
    auto f = MakeConverter(1, 4000, 8000, 4000, 600, 1);
    // An L of 600 is cut to 511, and the design rate follows: 8000 × 511.
    EXPECT_EQ(f->GetInterpolation(), 511u);
    EXPECT_EQ(f->GetCoeffs().GetRate(), 8000 * 511);

    // More taps per phase than the 1024-sample history holds: cut to what it holds.
    auto wide = MakeConverter(1, 5000, 44100, 20000, 1, 1);
    EXPECT_EQ(wide->GetTapsPerPhase(), 1024u);
    // With L = 1 the row holds every tap; 1021 taps pad up to the 1024 the history allows.
    EXPECT_EQ(wide->GetCoeffs().GetTaps(), 1021);
    // A step of 0 would never move on: it becomes 1.
    auto still = MakeConverter(1, 193, 44100, 20000, 2, 0);
    EXPECT_EQ(still->GetDecimation(), 1u);
    const Channels in{qm::test::Noise(3000, 1)};
    // With L = M = 1 each input gives one output, while the L = 2, M = 1 filter doubles 3000 into
    // 6000.
    EXPECT_EQ(qm::test::RunInBlocks(*wide, in, 1000)[0].size(), 3000u);
    EXPECT_EQ(qm::test::RunInBlocks(*still, in, 1000)[0].size(), 6000u);
}

TEST(DecimationFilter, TapsAreCutDownToEightKPlusOne)
{
    struct Case
    {
        int requested;
        int taps;
    };
    // Requests are cut down to 8k + 1: 196 and 200 give 193. 2000 is capped at 505 (8·63 + 1), and
    // 0 still gives one tap.
    const Case cases[] = {{193, 193}, {33, 33}, {289, 289}, {196, 193}, {200, 193}, {2000, 505}, {0, 1}};
    for (const Case& c : cases)
    {
        CDecimationFilter f(1);
        f.Init(c.requested, 88200, 22050, 0.0, 2);
        EXPECT_EQ(f.GetTaps(), c.taps) << c.requested;
        EXPECT_EQ(f.GetCoeffs().GetTaps(), c.taps);
        // Reading one past the last tap gives 0.
        EXPECT_EQ(f.GetCoeff(c.taps), 0.0f);
    }
}

TEST(FsConverter, EveryBlockOf147FramesGives160)
{
    auto f = MakeConverter(2, 15361, 88200, 24000, 160, 147);
    Channels in{qm::test::Noise(147, 1), qm::test::Noise(147, 2)};
    std::vector<float> out0(200), out1(200);
    const float* inputs[] = {in[0].data(), in[1].data()};
    float* outputs[] = {out0.data(), out1.data()};
    // The ratio 160/147 means every 147-frame block yields exactly 160 outputs, with no carry left
    // between blocks.
    for (int block = 0; block < 300; ++block)
        ASSERT_EQ(f->Process(inputs, outputs, 147), 160u) << "block " << block;

    // Single frames give one or two outputs depending on the carried phase; 147 of them
    // give 160.
    f->Reset();
    uint32_t total = 0;
    for (int i = 0; i < 147 * 20; ++i)
    {
        const uint32_t n = f->Process(inputs, outputs, 1);
        ASSERT_TRUE(n == 1 || n == 2);
        total += n;
    }
    // 20 rounds of 147 frames give 20 × 160 = 3200 outputs.
    EXPECT_EQ(total, 160u * 20);
}

// Feeding one frame at a time, odd sizes or 4096 at a time gives the same samples.
TEST(PolyphaseFilters, OutputDoesNotDependOnBlockSize)
{
    const Channels in{qm::test::Noise(20000, 3), qm::test::Noise(20000, 4)};
    struct Maker
    {
        const char* name;
        std::function<std::unique_ptr<CFirLpfBase>()> make;
    };
    const Maker makers[] = {
        {"L/M 160/147", [] { return MakeConverter(2, 15361, 44100, 22050, 160, 147); }},
        {"L/M 147/320", [] { return MakeConverter(2, 56449, 96000, 22050, 147, 320); }},
        {"x2",
         [] {
             auto f = std::make_unique<COversamplingFilter>(2);
             f->Init(193, 44100, 22050, 2, 1, 0.0);
             return std::unique_ptr<CFirLpfBase>(std::move(f));
         }},
        {"/2",
         [] {
             auto f = std::make_unique<CDecimationFilter>(2);
             f->Init(193, 88200, 22050, 0.0, 2);
             return std::unique_ptr<CFirLpfBase>(std::move(f));
         }},
        {"/3",
         [] {
             auto f = std::make_unique<CDecimationFilter>(2);
             f->Init(73, 132300, 20000, 0.0, 3);
             return std::unique_ptr<CFirLpfBase>(std::move(f));
         }},
        {"fractional 48000 -> 44100", [] { return std::unique_ptr<CFirLpfBase>(MakeInterpolator(2, 48000, 44100)); }},
        {"fractional 22050 -> 48000", [] { return std::unique_ptr<CFirLpfBase>(MakeInterpolator(2, 22050, 48000)); }},
    };
    for (const Maker& m : makers)
    {
        SCOPED_TRACE(m.name);
        // Three separate filters are built so that each sees the whole stream from its start.
        auto whole = m.make();
        auto single = m.make();
        auto odd = m.make();
        // The fractional interpolator reports no ratio of its own: size its blocks generously.
        const Channels a = qm::test::RunInBlocks(*whole, in, 4096, 4096 * 4);
        // One frame per call, with room for 8 outputs, enough for the largest ratio here: 48000 /
        // 22050 is about 2.2.
        const Channels b = qm::test::RunInBlocks(*single, in, 1, 8);
        const Channels c = qm::test::RunInBlocks(*odd, in, 997, 997 * 4);
        ASSERT_GT(a[0].size(), 1000u);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, c);
    }
}

TEST(FsCwInterpolation, LongBlocksKeepTheirPositions)
{
    // One block of 300000 frames counts 16 x 16384 x 300000 units of time, far beyond 32 bits.
    const Channels in{qm::test::Sine(300000, 1000.0, 48000.0)};
    auto big = MakeInterpolator(1, 48000, 44100);
    auto small = MakeInterpolator(1, 48000, 44100);
    // The whole signal goes through in one call, against 300 calls of 1000 frames.
    const Channels a = qm::test::RunInBlocks(*big, in, 300000, 300000);
    const Channels b = qm::test::RunInBlocks(*small, in, 1000, 1000);
    ASSERT_EQ(a[0].size(), b[0].size());
    // 300000 × 44100 / 48000 = 275625 outputs, give or take 2.
    EXPECT_NEAR(static_cast<double>(a[0].size()), 300000.0 * 44100 / 48000, 2.0);
    EXPECT_EQ(a, b);
}

TEST(PolyphaseFilters, ChannelLimits)
{
    // Zero channels: nothing produced.
    auto none = MakeConverter(0, 193, 44100, 22050, 2, 1);
    float sample = 1.0f;
    float* one[] = {&sample};
    // A filter with no channels writes nothing and returns 0.
    EXPECT_EQ(none->Process(one, one, 1), 0u);
    CDecimationFilter noDecimator(0);
    EXPECT_EQ(noDecimator.Process(one, one, 1), 0u);

    // Ten channels: the first eight are filtered, the others are left alone.
    auto ten = MakeConverter(10, 193, 44100, 22050, 2, 1);
    // Ten requested channels are cut to 8.
    EXPECT_EQ(ten->GetChannels(), 8);
    std::vector<std::vector<float>> in(10, std::vector<float>(64, 0.25f));
    std::vector<std::vector<float>> out(10, std::vector<float>(128, -7.0f));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (int c = 0; c < 10; ++c)
    {
        ip.push_back(in[c].data());
        op.push_back(out[c].data());
    }
    // L = 2 turns 64 frames into 128.
    EXPECT_EQ(ten->Process(ip.data(), op.data(), 64), 128u);
    EXPECT_NE(out[7][100], -7.0f);
    // Channels 8 and 9 keep the −7 fill, showing that they were neither read nor written.
    EXPECT_EQ(out[8][100], -7.0f);
    EXPECT_EQ(out[9][0], -7.0f);
}

// An impulse brings out the design's taps in order at every output, whether a phase is a
// plain delay, is folded (the symmetric odd phase of a x 2 design, 96 and 16 taps) or is
// not (100 taps: a half of 50 does not fold into groups of four).
TEST(OversamplingFilter, ImpulseGivesTheDesignTaps)
{
    for (const int taps : {193, 33, 201})
    {
        SCOPED_TRACE(testing::Message() << taps << " taps");
        COversamplingFilter f(2);
        f.Init(taps, 44100, 22050, 2, 1, 0.0);
        std::vector<float> impulse(static_cast<std::size_t>(taps), 0.0f);
        impulse[0] = 1.0f;
        // A block of 37 frames is unrelated to any tap count, so phases carry across calls.
        const Channels out = qm::test::RunInBlocks(f, {impulse, impulse}, 37);
        ASSERT_EQ(out[0].size(), impulse.size() * 2);
        for (uint32_t q = 0; q < f.GetTapsPerPhase(); ++q)
            for (uint32_t p = 0; p < 2; ++p)
            {
                // With an impulse input, output frame 2q + p is phase p's entry q, so the table is
                // read back in order.
                ASSERT_EQ(out[0][q * 2 + p], f.GetPhaseCoeff(p, q)) << "frame " << q << " phase " << p;
                ASSERT_EQ(out[1][q * 2 + p], out[0][q * 2 + p]);
            }
    }
}

// The AVX-512 stereo dot products sum every output exactly as the AVX2 ones do.
TEST(FirKernels, Avx512StereoSumsEqualAvx2)
{
    if (GetHighestFirKernelLevel() != FirKernelLevel::Avx512Stereo)
        GTEST_SKIP() << "no AVX-512 on this processor";
    KernelLevelGuard guard;
    const std::vector<float> x = qm::test::Noise(1200, 11, 1.0f);
    const std::vector<float> x1 = qm::test::Noise(1200, 12, 1.0f);
    const std::vector<float> h = qm::test::Noise(1100, 13, 0.1f);
    const std::vector<float> h1 = qm::test::Noise(1100, 14, 0.1f);
    // Five outputs: a pair sharing one window, a pair 4 apart, and one single output at 9.
    const uint32_t offsets[5] = {0, 0, 5, 9, 9};
    const float* tables[5] = {h.data(), h1.data(), h.data(), h1.data(), h.data()};
    struct Sums
    {
        float run0[5], run1[5], pair[4], single[2];
        bool operator==(const Sums& o) const
        {
            return std::equal(run0, run0 + 5, o.run0) && std::equal(run1, run1 + 5, o.run1) &&
                   std::equal(pair, pair + 4, o.pair) && std::equal(single, single + 2, o.single);
        }
    };
    auto sums = [&](FirKernelLevel level, uint32_t n) {
        SetFirKernelLevel(level);
        const FirKernels& k = GetFirKernels();
        Sums s{};
        k.dotStereoRun(x.data(), x1.data(), offsets, tables, n, 5, s.run0, s.run1);
        k.dotStereoPair(x.data() + 3, x1.data() + 3, h.data(), x.data() + 4, x1.data() + 4, h1.data(), n, s.pair);
        k.dotStereo(x.data() + 1, x1.data() + 1, h1.data(), n, &s.single[0], &s.single[1]);
        return s;
    };
    for (uint32_t n = 0; n <= 1024; n += 4)
        ASSERT_TRUE(sums(FirKernelLevel::Avx512Stereo, n) == sums(FirKernelLevel::Avx2Fma, n)) << n << " taps";
}

// The vector kernels reproduce the scalar sums up to float rounding.
TEST(FirKernels, VectorVariantsAgreeWithScalar)
{
    KernelLevelGuard guard;
    std::vector<FirKernelLevel> levels{FirKernelLevel::Sse2};
    // SSE2 is always tested, while higher levels are added only where the processor supports them;
    // the comparison relies on the enum being ordered.
    for (FirKernelLevel level : {FirKernelLevel::Avx2Fma, FirKernelLevel::Avx512, FirKernelLevel::Avx512Stereo})
        if (static_cast<int>(GetHighestFirKernelLevel()) >= static_cast<int>(level))
            levels.push_back(level);

    // Raw kernels on every length that the tables use (multiples of four).
    const std::vector<float> x = qm::test::Noise(1100, 5, 1.0f);
    const std::vector<float> x1 = qm::test::Noise(1100, 9, 1.0f);
    const std::vector<float> h = qm::test::Noise(1100, 6, 0.1f);
    const std::vector<float> h1 = qm::test::Noise(1100, 7, 0.1f);
    SetFirKernelLevel(FirKernelLevel::Scalar);
    // The scalar table is copied before the level is changed.
    const FirKernels scalar = GetFirKernels();
    for (FirKernelLevel level : levels)
    {
        // SetFirKernelLevel returns the level it set, which must equal the one requested.
        ASSERT_EQ(SetFirKernelLevel(level), level);
        const FirKernels& k = GetFirKernels();
        for (uint32_t n = 0; n <= 1024; n += 4)
        {
            SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", " << n << " taps");
            // The tolerance grows with the length: at n = 1024 it is 1e-6 × 1028 ≈ 1.03e-3.
            const float tol = 1e-6f * static_cast<float>(n + 4);
            ASSERT_NEAR(k.dot(x.data(), h.data(), n), scalar.dot(x.data(), h.data(), n), tol);
            float a = 0, b = 0, sa = 0, sb = 0;
            k.dot2(x.data(), h.data(), h1.data(), n, &a, &b);
            scalar.dot2(x.data(), h.data(), h1.data(), n, &sa, &sb);
            ASSERT_NEAR(a, sa, tol);
            ASSERT_NEAR(b, sb, tol);
            k.dotStereo(x.data(), x1.data(), h.data(), n, &a, &b);
            // The first stereo result must match the scalar dot of x and h, which dot2 left in sa.
            ASSERT_NEAR(a, sa, tol);
            ASSERT_NEAR(b, scalar.dot(x1.data(), h.data(), n), tol);
            // A run of stereo outputs: each exactly as the level's pair and single kernels give
            // it, the windows of a pair the same or apart.
            {
                const uint32_t offsets[5] = {0, 0, 3, 7, 7};
                const float* tables[5] = {h.data(), h1.data(), h.data(), h1.data(), h.data()};
                float r0[5], r1[5], pairs[2][4];
                k.dotStereoRun(x.data(), x1.data(), offsets, tables, n, 5, r0, r1);
                for (int p = 0; p < 2; ++p)
                    k.dotStereoPair(x.data() + offsets[2 * p], x1.data() + offsets[2 * p], tables[2 * p],
                                    x.data() + offsets[2 * p + 1], x1.data() + offsets[2 * p + 1], tables[2 * p + 1], n,
                                    pairs[p]);
                for (int p = 0; p < 2; ++p)
                {
                    ASSERT_EQ(r0[2 * p], pairs[p][0]);
                    ASSERT_EQ(r1[2 * p], pairs[p][1]);
                    ASSERT_EQ(r0[2 * p + 1], pairs[p][2]);
                    ASSERT_EQ(r1[2 * p + 1], pairs[p][3]);
                }
                k.dotStereo(x.data() + 7, x1.data() + 7, h.data(), n, &a, &b);
                ASSERT_EQ(r0[4], a);
                ASSERT_EQ(r1[4], b);
            }
            std::vector<float> run(40), scalarRun(40);
            k.firRun(x.data(), h.data(), n, run.data(), 40);
            scalar.firRun(x.data(), h.data(), n, scalarRun.data(), 40);
            for (std::size_t i = 0; i < run.size(); ++i)
                ASSERT_NEAR(run[i], scalarRun[i], tol) << "output " << i;
            // half is n / 2 rounded down to a multiple of 4; for example, n = 20 gives 10 and then
            // 8.
            const uint32_t half = n / 2 & ~3u;
            k.symmetricFirRun(x.data(), h.data(), half, run.data(), 40);
            scalar.symmetricFirRun(x.data(), h.data(), half, scalarRun.data(), 40);
            for (std::size_t i = 0; i < run.size(); ++i)
            {
                float direct = 0.0f;
                for (uint32_t t = 0; t < half; ++t)
                    direct += h[t] * (x[i + t] + x[i + 2 * half - 1 - t]);
                ASSERT_NEAR(scalarRun[i], direct, tol) << "folded output " << i;
                ASSERT_NEAR(run[i], scalarRun[i], tol) << "folded output " << i;
            }
            // Groups of eight short polyphase outputs: each lane is exactly its own single
            // sum at the same level, and near the scalar one.
            if (n <= 32 && n > 0)
            {
                // Lanes 3 to 7 carry a nonzero shift, so each of them starts one sample later than
                // its lane index.
                const int32_t shift[8] = {0, 0, 0, -1, -1, -1, -1, -1};
                float g0[8], g1[8], s8[8], s9[8];
                k.polyphase8(x.data(), x1.data(), h.data(), 32, shift, n, g0, g1);
                scalar.polyphase8(x.data(), x1.data(), h.data(), 32, shift, n, s8, s9);
                for (uint32_t r = 0; r < 8; ++r)
                {
                    const uint32_t at = r + (shift[r] != 0 ? 1 : 0);
                    // Each lane reads taps from h + r with a stride of 32 and must equal
                    // polyphaseOne exactly at the same level.
                    ASSERT_EQ(g0[r], k.polyphaseOne(x.data() + at, h.data() + r, 32, n)) << "lane " << r;
                    ASSERT_EQ(g1[r], k.polyphaseOne(x1.data() + at, h.data() + r, 32, n)) << "lane " << r;
                    ASSERT_NEAR(g0[r], s8[r], tol) << "lane " << r;
                    ASSERT_NEAR(g1[r], s9[r], tol) << "lane " << r;
                }
            }
            // The two halves of the symmetric sum sit 512 samples apart.
            const float s0 = scalar.symmetricDot(x.data(), x.data() + 512, h.data(), half);
            ASSERT_NEAR(k.symmetricDot(x.data(), x.data() + 512, h.data(), half), s0, tol);
            k.symmetricDotStereo(x.data(), x.data() + 512, x1.data(), x1.data() + 512, h.data(), half, &a, &b);
            ASSERT_NEAR(a, s0, tol);
            ASSERT_NEAR(b, scalar.symmetricDot(x1.data(), x1.data() + 512, h.data(), half), tol);
        }
    }

    // Whole filters on noise, in stereo (channel pairs share a pass) and mono.
    const Channels in{qm::test::Noise(30000, 8), qm::test::Noise(30000, 9), qm::test::Noise(30000, 10)};
    // Every filter is built fresh after the level is set, so the whole computation runs at that
    // level.
    auto run = [&](FirKernelLevel level) {
        SetFirKernelLevel(level);
        std::vector<Channels> outs;
        auto conv = MakeConverter(3, 56449, 96000, 22050, 147, 320);
        outs.push_back(qm::test::RunInBlocks(*conv, in, 4096));
        // A short decimator that computes its outputs eight at a time.
        auto grouped = MakeConverter(3, 2689, 96000, 44100, 147, 160);
        // This short 147/160 design must take the eight-at-a-time path.
        EXPECT_TRUE(grouped->IsGrouped());
        outs.push_back(qm::test::RunInBlocks(*grouped, in, 4096));
        COversamplingFilter over(3);
        over.Init(193, 44100, 22050, 2, 1, 0.0);
        outs.push_back(qm::test::RunInBlocks(over, in, 4096));
        CDecimationFilter dec(3);
        // A 64× decimator from 11289600 Hz.
        dec.Init(289, 11289600, 60000, 6.0, 64);
        outs.push_back(qm::test::RunInBlocks(dec, in, 4096));
        CDecimationFilter halfBand(3);
        halfBand.Init(193, 88200, 22050, 0.0, 2);
        outs.push_back(qm::test::RunInBlocks(halfBand, in, 4096));
        auto interp = MakeInterpolator(3, 44100, 48000);
        outs.push_back(qm::test::RunInBlocks(*interp, in, 4096, 4096 * 2));
        return outs;
    };
    // The scalar outputs are the reference for every vector level.
    const std::vector<Channels> reference = run(FirKernelLevel::Scalar);
    for (FirKernelLevel level : levels)
    {
        const std::vector<Channels> got = run(level);
        for (std::size_t f = 0; f < reference.size(); ++f)
        {
            for (std::size_t c = 0; c < in.size(); ++c)
            {
                ASSERT_EQ(got[f][c].size(), reference[f][c].size());
                float worst = 0.0f;
                for (std::size_t i = 0; i < got[f][c].size(); ++i)
                    worst = std::max(worst, std::fabs(got[f][c][i] - reference[f][c][i]));
                // A whole filter may differ from the scalar reference by less than 2e-6 on any
                // sample.
                EXPECT_LT(worst, 2e-6f) << "filter " << f << " channel " << c << " level " << static_cast<int>(level);
            }
        }
    }
}
