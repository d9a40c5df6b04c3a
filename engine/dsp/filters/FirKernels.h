#pragma once

#include <cstdint>

// Inner products of the FIR filters, with a scalar, an SSE2, an AVX2/FMA and (for the folded
// half-band run and the stereo dot products) an AVX-512 variant.
// The variant is chosen once from the processor's features; every variant computes the
// same sums up to float rounding (the summation order differs).

enum class FirKernelLevel
{
    Scalar = 0,
    Sse2 = 1,
    Avx2Fma = 2,
    // AVX2/FMA, with the folded half-band run in 64-byte vectors.
    Avx512 = 3,
    // Avx512 with the stereo dot products in 64-byte vectors too, each output summed as at
    // Avx2Fma. Chosen only on processors that keep their clock under 64-byte vector work:
    // where long runs of it lower the clock (as measured on a processor of the other
    // maker), the stereo kernels were slower in 64-byte vectors than in 32-byte ones and
    // slowed the code after them.
    Avx512Stereo = 4,
};

struct FirKernels
{
    // sum over i < n of x[i] * h[i]; n is a multiple of 4.
    float (*dot)(const float* x, const float* h, uint32_t n);
    // The two sums of x with h0 and with h1 in one pass; n is a multiple of 4.
    void (*dot2)(const float* x, const float* h0, const float* h1, uint32_t n, float* sum0, float* sum1);
    // Symmetric filter of 2 * half + 1 taps over a window w of 2 * half + 1 samples, given as
    // the window from its oldest sample (oldest[k] = w[k]) and, reversed, from its newest
    // (newest[k] = w[2 half - k]): sum over k < half of h[k] * (w[k] + w[2 half - k]) +
    // h[half] * w[half]; half is a multiple of 4.
    float (*symmetricDot)(const float* oldest, const float* newest, const float* h, uint32_t half);
    // dot for two channels with the same taps: x0 with h and x1 with h.
    void (*dotStereo)(const float* x0, const float* x1, const float* h, uint32_t n, float* sum0, float* sum1);
    // A run of outputs of one filter over a stream: y[i] = sum over k < n of x[i + k] * h[k]
    // for i < count; every output is summed the same way wherever it falls in a run, so a
    // value does not depend on how the outputs are grouped; n is a multiple of 4.
    void (*firRun)(const float* x, const float* h, uint32_t n, float* y, uint32_t count);
    // dotStereo for two outputs at once: sums[0..1] from x0a, x1a with ha, sums[2..3] from
    // x0b, x1b with hb; each pair exactly as dotStereo gives it.
    void (*dotStereoPair)(const float* x0a, const float* x1a, const float* ha, const float* x0b, const float* x1b,
                          const float* hb, uint32_t n, float* sums);
    // symmetricDot for two channels with the same taps.
    void (*symmetricDotStereo)(const float* oldest0, const float* newest0, const float* oldest1, const float* newest1,
                               const float* h, uint32_t half, float* sum0, float* sum1);
    // firRun for a symmetric filter of 2 * half taps (h[k] = h[2 half - 1 - k]) given by its
    // first half: y[i] = sum over k < half of h[k] * (x[i + k] + x[i + 2 half - 1 - k]) for
    // i < count; half the multiplications of firRun, summed the same way in every run;
    // half is a multiple of 4.
    void (*symmetricFirRun)(const float* x, const float* h, uint32_t half, float* y, uint32_t count);
    // Eight outputs of a short polyphase filter whose windows start one or two samples apart,
    // for two channels: for r < 8, y0[r] = the sum over j < n, in order of j, of
    // c[j * stride + r] * x0[j + r + s(r)], and y1[r] the same of x1, where s(r) is 1 where
    // shift[r] is -1 and 0 where it is 0. x0 and x1 are read up to index n + 8. Each output is
    // one chain of products in j order, as polyphaseOne gives it, so the value of an output
    // does not depend on whether it was computed alone or in a group.
    void (*polyphase8)(const float* x0, const float* x1, const float* c, uint32_t stride, const int32_t* shift,
                       uint32_t n, float* y0, float* y1);
    // One output of the same: the sum over j < n, in order of j, of c[j * stride] * x[j].
    float (*polyphaseOne)(const float* x, const float* c, uint32_t stride, uint32_t n);
    // A run of dotStereo outputs: for j < count, y0[j] from x0 + offsets[j] and y1[j] from
    // x1 + offsets[j], both with tables[j]; outputs 2 i and 2 i + 1 as dotStereoPair gives
    // them, a last odd one as dotStereo does.
    void (*dotStereoRun)(const float* x0, const float* x1, const uint32_t* offsets, const float* const* tables,
                         uint32_t n, uint32_t count, float* y0, float* y1);
};

// The kernels in use.
const FirKernels& GetFirKernels();
FirKernelLevel GetFirKernelLevel();
// The level chosen for this processor: the fastest one it runs.
FirKernelLevel GetBestFirKernelLevel();
// The highest level this processor can run (at or above the best one).
FirKernelLevel GetHighestFirKernelLevel();
// Chooses the kernels in use (a level above the highest one is lowered to it); returns the
// level now in use. Tests use it to compare the variants.
FirKernelLevel SetFirKernelLevel(FirKernelLevel level);
