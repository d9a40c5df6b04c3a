/*
 * Several builds of the same FIR arithmetic are gathered here: dot products with one or two
 * tables, symmetric folded sums, runs of consecutive outputs, eight-output polyphase sums and
 * stereo dot products, each at scalar, SSE2, AVX2-with-FMA and AVX-512 levels. They are collected
 * into constant FirKernels tables of function pointers. A level is chosen once from the
 * processor's features and held in an atomic; GetFirKernels returns its table, and
 * SetFirKernelLevel switches it but never above what the processor reports. The dot and run
 * kernels take tap counts and halves in multiples of four. SSE2 rounds each product apart, while
 * AVX2 and up fuse it into its sum.
 */
#include "engine/dsp/filters/FirKernels.h"

#include <atomic>
#include <emmintrin.h>
#include <immintrin.h>

namespace
{

// ---- scalar: four running sums, as the vector variants keep four lanes --------------------

float DotScalar(const float* x, const float* h, uint32_t n)
{
    // Four running sums by tap position mod 4: s0 takes taps 0, 4, 8, ... and s1 takes taps 1, 5,
    // .... So n must be a multiple of four, or the last group reads past n; with n = 8, s0 = x0 h0
    // + x4 h4.
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    for (uint32_t i = 0; i < n; i += 4)
    {
        s0 += x[i] * h[i];
        s1 += x[i + 1] * h[i + 1];
        s2 += x[i + 2] * h[i + 2];
        s3 += x[i + 3] * h[i + 3];
    }
    // The four sums are joined as (0 + 1) + (2 + 3), the same tree HorizontalSum applies to a
    // vector's four lanes.
    return (s0 + s1) + (s2 + s3);
}

// Two dot products of the same samples with two tables, each summed as DotScalar sums one.
void Dot2Scalar(const float* x, const float* h0, const float* h1, uint32_t n, float* sum0, float* sum1)
{
    *sum0 = DotScalar(x, h0, n);
    *sum1 = DotScalar(x, h1, n);
}

// A symmetric filter of 2 half + 1 taps, folded at its centre. oldest runs forwards from the
// window's oldest sample and newest runs backwards from its newest (the reversed ring), so
// oldest[k] and newest[k] both meet tap h[k].
float SymmetricDotScalar(const float* oldest, const float* newest, const float* h, uint32_t half)
{
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    // half is taken in groups of four; an 8k + 1 tap design gives half = 4k, which fits.
    for (uint32_t k = 0; k < half; k += 4)
    {
        s0 += h[k] * (oldest[k] + newest[k]);
        s1 += h[k + 1] * (oldest[k + 1] + newest[k + 1]);
        s2 += h[k + 2] * (oldest[k + 2] + newest[k + 2]);
        s3 += h[k + 3] * (oldest[k + 3] + newest[k + 3]);
    }
    // The centre tap meets the one middle sample, reached from the oldest end. With half = 4, a
    // 9-tap filter sums four folded pairs and then adds h[4] * oldest[4].
    return (s0 + s1) + (s2 + s3) + h[half] * oldest[half];
}

// Makes count outputs of one filter, slid one sample at a time: y[i] = sum over k of x[i + k]
// h[k]. So x must hold count + n - 1 samples; n = 4 with count = 2 reads x[0..4].
void FirRunScalar(const float* x, const float* h, uint32_t n, float* y, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Four sums per output by tap k mod 4, the grouping every FirRun variant keeps for each
        // output.
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (uint32_t k = 0; k < n; k += 4)
        {
            s0 += x[i + k] * h[k];
            s1 += x[i + k + 1] * h[k + 1];
            s2 += x[i + k + 2] * h[k + 2];
            s3 += x[i + k + 3] * h[k + 3];
        }
        y[i] = (s0 + s1) + (s2 + s3);
    }
}

// An even-length symmetric filter of 2 half taps with no centre tap: tap k equals tap last - k, so
// each pair of samples is added before its one multiplication. With half = 4, last = 7 and the
// pairs are (0, 7), (1, 6), (2, 5) and (3, 4). x must hold count + last samples.
void SymmetricFirRunScalar(const float* x, const float* h, uint32_t half, float* y, uint32_t count)
{
    const uint32_t last = 2 * half - 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* p = x + i;
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (uint32_t k = 0; k < half; k += 4)
        {
            s0 += h[k] * (p[k] + p[last - k]);
            s1 += h[k + 1] * (p[k + 1] + p[last - k - 1]);
            s2 += h[k + 2] * (p[k + 2] + p[last - k - 2]);
            s3 += h[k + 3] * (p[k + 3] + p[last - k - 3]);
        }
        y[i] = (s0 + s1) + (s2 + s3);
    }
}

// Makes eight outputs per channel from one table of eight columns. Tap j of output r is c[j *
// stride + r]. Output r reads its samples from x[r] on, or from x[r + 1] on where shift[r] is
// non-zero.
void Polyphase8Scalar(const float* x0, const float* x1, const float* c, uint32_t stride, const int32_t* shift,
                      uint32_t n, float* y0, float* y1)
{
    // Two chains per output, the even taps and the odd ones, added at the end.
    for (uint32_t r = 0; r < 8; ++r)
    {
        // at is the first sample of output r; the last tap reads x[n - 1 + at], which is at most
        // x[n + 7].
        const uint32_t at = r + (shift[r] != 0 ? 1u : 0u);
        // a[0] and b[0] take the even taps, a[1] and b[1] the odd ones. The vector variants keep
        // this pair of chains lane by lane.
        float a[2] = {0.0f, 0.0f}, b[2] = {0.0f, 0.0f};
        for (uint32_t j = 0; j < n; ++j)
        {
            const float t = c[j * stride + r];
            a[j & 1] = a[j & 1] + t * x0[j + at];
            b[j & 1] = b[j & 1] + t * x1[j + at];
        }
        y0[r] = a[0] + a[1];
        y1[r] = b[0] + b[1];
    }
}

// One output of the same table layout: tap j is c[j * stride], summed in an even and an odd chain
// as Polyphase8Scalar sums each of its outputs.
float PolyphaseOneScalar(const float* x, const float* c, uint32_t stride, uint32_t n)
{
    float a[2] = {0.0f, 0.0f};
    for (uint32_t j = 0; j < n; ++j)
        a[j & 1] = a[j & 1] + c[j * stride] * x[j];
    return a[0] + a[1];
}

// One table over two channels' windows; sum0 and sum1 are two independent DotScalar sums.
void DotStereoScalar(const float* x0, const float* x1, const float* h, uint32_t n, float* sum0, float* sum1)
{
    *sum0 = DotScalar(x0, h, n);
    *sum1 = DotScalar(x1, h, n);
}

// The folded sum of SymmetricDotScalar for two channels that share one table.
void SymmetricDotStereoScalar(const float* oldest0, const float* newest0, const float* oldest1, const float* newest1,
                              const float* h, uint32_t half, float* sum0, float* sum1)
{
    *sum0 = SymmetricDotScalar(oldest0, newest0, h, half);
    *sum1 = SymmetricDotScalar(oldest1, newest1, h, half);
}

// Two stereo outputs, each with its own windows and table. sums gets the first output's channel 0
// and 1, then the second output's channel 0 and 1, the layout every DotStereoPair variant writes.
void DotStereoPairScalar(const float* x0a, const float* x1a, const float* ha, const float* x0b, const float* x1b,
                         const float* hb, uint32_t n, float* sums)
{
    DotStereoScalar(x0a, x1a, ha, n, sums, sums + 1);
    DotStereoScalar(x0b, x1b, hb, n, sums + 2, sums + 3);
}

// dotStereoRun over a level's own pair and single kernels.
template <void (*Pair)(const float*, const float*, const float*, const float*, const float*, const float*, uint32_t,
                       float*),
          void (*Single)(const float*, const float*, const float*, uint32_t, float*, float*)>
void DotStereoRunOf(const float* x0, const float* x1, const uint32_t* offsets, const float* const* tables, uint32_t n,
                    uint32_t count, float* y0, float* y1)
{
    // Outputs go two at a time through Pair, and an odd last one through Single. With count = 5,
    // the pairs are outputs 0-1 and 2-3 and Single takes output 4. Output j reads x0 + offsets[j]
    // and x1 + offsets[j] with tables[j].
    uint32_t j = 0;
    for (; j + 2 <= count; j += 2)
    {
        float sums[4];
        Pair(x0 + offsets[j], x1 + offsets[j], tables[j], x0 + offsets[j + 1], x1 + offsets[j + 1], tables[j + 1], n,
             sums);
        y0[j] = sums[0];
        y1[j] = sums[1];
        y0[j + 1] = sums[2];
        y1[j + 1] = sums[3];
    }
    if (j < count)
        Single(x0 + offsets[j], x1 + offsets[j], tables[j], n, y0 + j, y1 + j);
}

// ---- SSE2 (the x86-64 baseline) ------------------------------------------------------------

inline float HorizontalSum(__m128 v)
{
    // With lanes v0..v3: shuf swaps neighbours, so sums holds v0 + v1 in lane 0 and v2 + v3 in
    // lane 2. movehl brings v2 + v3 down to lane 0, and add_ss leaves (v0 + v1) + (v2 + v3) there.
    __m128 shuf = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
    __m128 sums = _mm_add_ps(v, shuf);
    shuf = _mm_movehl_ps(shuf, sums);
    sums = _mm_add_ss(sums, shuf);
    return _mm_cvtss_f32(sums);
}

// Four pairs of samples added lane by lane; both loads are unaligned.
inline __m128 PairSum(const float* a, const float* b)
{
    return _mm_add_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
}

// Two accumulators over groups of eight, then a final group of four into a0; n is taken as a
// multiple of four. Lane l of a0 holds taps 8m + l, and lane l of a1 holds taps 8m + 4 + l.
float DotSse2(const float* x, const float* h, uint32_t n)
{
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(h + i)));
        a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(x + i + 4), _mm_loadu_ps(h + i + 4)));
    }
    if (i < n)
        a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(h + i)));
    // a0 + a1 first, then the lane tree. With n = 12, a0 holds taps 0-3 and 8-11, and a1 holds
    // taps 4-7.
    return HorizontalSum(_mm_add_ps(a0, a1));
}

// Each vector of samples is loaded once and multiplied with both tables, one four-lane accumulator
// per table.
void Dot2Sse2(const float* x, const float* h0, const float* h1, uint32_t n, float* sum0, float* sum1)
{
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (uint32_t i = 0; i < n; i += 4)
    {
        const __m128 v = _mm_loadu_ps(x + i);
        a = _mm_add_ps(a, _mm_mul_ps(v, _mm_loadu_ps(h0 + i)));
        b = _mm_add_ps(b, _mm_mul_ps(v, _mm_loadu_ps(h1 + i)));
    }
    *sum0 = HorizontalSum(a);
    *sum1 = HorizontalSum(b);
}

// Folded as SymmetricDotScalar: pairs in groups of eight, then four, with the centre tap added
// after the lane sum.
float SymmetricDotSse2(const float* oldest, const float* newest, const float* h, uint32_t half)
{
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
    uint32_t k = 0;
    for (; k + 8 <= half; k += 8)
    {
        a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(h + k), PairSum(oldest + k, newest + k)));
        a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(h + k + 4), PairSum(oldest + k + 4, newest + k + 4)));
    }
    if (k < half)
        a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(h + k), PairSum(oldest + k, newest + k)));
    return HorizontalSum(_mm_add_ps(a0, a1)) + h[half] * oldest[half];
}

void FirRunSse2(const float* x, const float* h, uint32_t n, float* y, uint32_t count)
{
    // Each output keeps four running sums (taps k mod 4), short chains that hold the
    // rounding down; two vectors of outputs at a time.
    uint32_t i = 0;
    // Lane l of the a vectors is output i + l, and lane l of the b vectors is output i + 4 + l.
    // The loads at p + k + 1, p + k + 2, ... give each lane its own sample, so lane l of a0 sums
    // x[i + l + k] h[k] over k = 0, 4, 8, .... The last load ends at p[n + 6], the last sample
    // output i + 7 needs.
    for (; i + 8 <= count; i += 8)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
        __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), b3 = _mm_setzero_ps();
        const float* p = x + i;
        for (uint32_t k = 0; k < n; k += 4)
        {
            const __m128 t0 = _mm_set1_ps(h[k]), t1 = _mm_set1_ps(h[k + 1]);
            const __m128 t2 = _mm_set1_ps(h[k + 2]), t3 = _mm_set1_ps(h[k + 3]);
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(p + k), t0));
            a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(p + k + 1), t1));
            a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_loadu_ps(p + k + 2), t2));
            a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_loadu_ps(p + k + 3), t3));
            b0 = _mm_add_ps(b0, _mm_mul_ps(_mm_loadu_ps(p + k + 4), t0));
            b1 = _mm_add_ps(b1, _mm_mul_ps(_mm_loadu_ps(p + k + 5), t1));
            b2 = _mm_add_ps(b2, _mm_mul_ps(_mm_loadu_ps(p + k + 6), t2));
            b3 = _mm_add_ps(b3, _mm_mul_ps(_mm_loadu_ps(p + k + 7), t3));
        }
        // (a0 + a1) + (a2 + a3) joins each output's four sums in the scalar variant's order.
        _mm_storeu_ps(y + i, _mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3)));
        _mm_storeu_ps(y + i + 4, _mm_add_ps(_mm_add_ps(b0, b1), _mm_add_ps(b2, b3)));
    }
    // Outputs left over from the blocks of eight, done one at a time in scalar lanes with the same
    // four sums and the same final tree. An output's value therefore does not depend on whether it
    // fell in a block.
    for (; i < count; ++i)
    {
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
        for (uint32_t k = 0; k < n; k += 4)
        {
            s0 = _mm_add_ss(s0, _mm_mul_ss(_mm_load_ss(x + i + k), _mm_load_ss(h + k)));
            s1 = _mm_add_ss(s1, _mm_mul_ss(_mm_load_ss(x + i + k + 1), _mm_load_ss(h + k + 1)));
            s2 = _mm_add_ss(s2, _mm_mul_ss(_mm_load_ss(x + i + k + 2), _mm_load_ss(h + k + 2)));
            s3 = _mm_add_ss(s3, _mm_mul_ss(_mm_load_ss(x + i + k + 3), _mm_load_ss(h + k + 3)));
        }
        y[i] = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(s0, s1), _mm_add_ss(s2, s3)));
    }
}

void SymmetricFirRunSse2(const float* x, const float* h, uint32_t half, float* y, uint32_t count)
{
    // Outputs side by side in the lanes: for each tap pair the two samples of
    // consecutive outputs are consecutive in the stream, so both loads are
    // plain runs. Four running sums per output, as in the scalar variant.
    const uint32_t last = 2 * half - 1;
    uint32_t i = 0;
    // Four outputs per vector. For output i + l, the tap-k pair is p[l + k] and p[l + last - k],
    // so both loads are plain four-lane runs. Fewer than four outputs left go to the scalar
    // variant, with its same four sums and tree.
    for (; i + 4 <= count; i += 4)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
        const float* p = x + i;
        for (uint32_t k = 0; k < half; k += 4)
        {
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_set1_ps(h[k]), PairSum(p + k, p + last - k)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_set1_ps(h[k + 1]), PairSum(p + k + 1, p + last - k - 1)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_set1_ps(h[k + 2]), PairSum(p + k + 2, p + last - k - 2)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_set1_ps(h[k + 3]), PairSum(p + k + 3, p + last - k - 3)));
        }
        _mm_storeu_ps(y + i, _mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3)));
    }
    if (i < count)
        SymmetricFirRunScalar(x + i, h, half, y + i, count - i);
}

// A sample of each lane: x[j + r] or, where the lane's mask is set, x[j + r + 1].
inline __m128 ShiftedLoad(const float* x, __m128 mask)
{
    // The masks are applied bitwise, so a lane picks one whole sample only when its shift entry is
    // 0 or all ones (-1). The scalar variant takes any non-zero entry as a shift.
    return _mm_or_ps(_mm_andnot_ps(mask, _mm_loadu_ps(x)), _mm_and_ps(mask, _mm_loadu_ps(x + 1)));
}

void Polyphase8Sse2(const float* x0, const float* x1, const float* c, uint32_t stride, const int32_t* shift, uint32_t n,
                    float* y0, float* y1)
{
    // Products and sums rounded apart, lane by lane as the scalar variant does them: two
    // chains per output, the even taps and the odd ones.
    const __m128 m0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shift)));
    // m0 covers outputs 0-3 and m1 covers outputs 4-7, taken from shift[0..3] and shift[4..7].
    const __m128 m1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shift + 4)));
    // a[e][h] is chain e (even or odd taps) for half h of the eight outputs, so lane r of a[e][0]
    // is Polyphase8Scalar's a[e] for output r; b does the same for x1.
    __m128 a[2][2] = {}, b[2][2] = {};
    for (uint32_t j = 0; j < n; ++j)
    {
        const uint32_t e = j & 1;
        // Row j of the table, c[j * stride + r] for r = 0..7, read as two unaligned vectors.
        const __m128 t0 = _mm_loadu_ps(c + j * stride);
        const __m128 t1 = _mm_loadu_ps(c + j * stride + 4);
        a[e][0] = _mm_add_ps(a[e][0], _mm_mul_ps(t0, ShiftedLoad(x0 + j, m0)));
        a[e][1] = _mm_add_ps(a[e][1], _mm_mul_ps(t1, ShiftedLoad(x0 + j + 4, m1)));
        b[e][0] = _mm_add_ps(b[e][0], _mm_mul_ps(t0, ShiftedLoad(x1 + j, m0)));
        b[e][1] = _mm_add_ps(b[e][1], _mm_mul_ps(t1, ShiftedLoad(x1 + j + 4, m1)));
    }
    // Even chain plus odd chain, as the scalar variant ends each output.
    _mm_storeu_ps(y0, _mm_add_ps(a[0][0], a[1][0]));
    _mm_storeu_ps(y0 + 4, _mm_add_ps(a[0][1], a[1][1]));
    _mm_storeu_ps(y1, _mm_add_ps(b[0][0], b[1][0]));
    _mm_storeu_ps(y1 + 4, _mm_add_ps(b[0][1], b[1][1]));
}

// One load of taps serves both channels; each channel has one four-lane accumulator.
void DotStereoSse2(const float* x0, const float* x1, const float* h, uint32_t n, float* sum0, float* sum1)
{
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (uint32_t i = 0; i < n; i += 4)
    {
        const __m128 t = _mm_loadu_ps(h + i);
        a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(x0 + i), t));
        b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(x1 + i), t));
    }
    *sum0 = HorizontalSum(a);
    *sum1 = HorizontalSum(b);
}

// The folded sum for two channels with shared tap loads; each channel gets the centre tap after
// its lane sum.
void SymmetricDotStereoSse2(const float* oldest0, const float* newest0, const float* oldest1, const float* newest1,
                            const float* h, uint32_t half, float* sum0, float* sum1)
{
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (uint32_t k = 0; k < half; k += 4)
    {
        const __m128 t = _mm_loadu_ps(h + k);
        a = _mm_add_ps(a, _mm_mul_ps(t, PairSum(oldest0 + k, newest0 + k)));
        b = _mm_add_ps(b, _mm_mul_ps(t, PairSum(oldest1 + k, newest1 + k)));
    }
    *sum0 = HorizontalSum(a) + h[half] * oldest0[half];
    *sum1 = HorizontalSum(b) + h[half] * oldest1[half];
}

// Two DotStereoSse2 calls that fill the four-float sums layout.
void DotStereoPairSse2(const float* x0a, const float* x1a, const float* ha, const float* x0b, const float* x1b,
                       const float* hb, uint32_t n, float* sums)
{
    DotStereoSse2(x0a, x1a, ha, n, sums, sums + 1);
    DotStereoSse2(x0b, x1b, hb, n, sums + 2, sums + 3);
}

// ---- AVX2 with FMA, chosen at run time -----------------------------------------------------

#define QM_AVX2 __attribute__((target("avx2,fma")))

// QM_AVX2 lets these functions use AVX2 and FMA instructions whatever the file's build flags. They
// are reached only through the AVX2 and AVX-512 tables. Here lanes 0-3 and 4-7 are added first,
// then HorizontalSum's tree runs on the four sums: ((v0 + v4) + (v1 + v5)) + ((v2 + v6) + (v3 +
// v7)).
QM_AVX2 inline float HorizontalSum256(__m256 v)
{
    const __m128 lo = _mm256_castps256_ps128(v);
    const __m128 hi = _mm256_extractf128_ps(v, 1);
    __m128 s = _mm_add_ps(lo, hi);
    __m128 shuf = _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1));
    s = _mm_add_ps(s, shuf);
    shuf = _mm_movehl_ps(shuf, s);
    s = _mm_add_ss(s, shuf);
    return _mm_cvtss_f32(s);
}

QM_AVX2 inline __m256 PairSum256(const float* a, const float* b)
{
    return _mm256_add_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b));
}

// A final group of four taps, widened to add into an eight-lane sum.
QM_AVX2 inline __m256 Widen(__m128 v)
{
    // The result is zero-extended, so adding it to an eight-lane sum changes only lanes 0-3.
    return _mm256_zextps128_ps256(v);
}

// Four accumulators over groups of 32 taps, then groups of 8 into a0, then a last group of 4
// multiplied and added apart. For example, n = 44 takes one group of 32, then one of 8 (i becomes
// 40), then the last four at i = 40.
QM_AVX2 float DotAvx2(const float* x, const float* h, uint32_t n)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32)
    {
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(h + i), a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 8), _mm256_loadu_ps(h + i + 8), a1);
        a2 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 16), _mm256_loadu_ps(h + i + 16), a2);
        a3 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 24), _mm256_loadu_ps(h + i + 24), a3);
    }
    // This loop runs at most three times, since fewer than 32 taps remain.
    for (; i + 8 <= n; i += 8)
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(h + i), a0);
    __m256 acc = _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3));
    if (i < n)
        acc = _mm256_add_ps(acc, Widen(_mm_mul_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(h + i))));
    return HorizontalSum256(acc);
}

QM_AVX2 void Dot2Avx2(const float* x, const float* h0, const float* h1, uint32_t n, float* sum0, float* sum1)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();
    uint32_t i = 0;
    // Two accumulators per table over groups of 16, then groups of 8 into a0 and b0, then a last
    // group of 4 multiplied and added apart, as DotAvx2 ends.
    for (; i + 16 <= n; i += 16)
    {
        __m256 v0 = _mm256_loadu_ps(x + i);
        __m256 v1 = _mm256_loadu_ps(x + i + 8);
        __asm__("" : "+x"(v0), "+x"(v1)); // one load serves both sums
        a0 = _mm256_fmadd_ps(v0, _mm256_loadu_ps(h0 + i), a0);
        b0 = _mm256_fmadd_ps(v0, _mm256_loadu_ps(h1 + i), b0);
        a1 = _mm256_fmadd_ps(v1, _mm256_loadu_ps(h0 + i + 8), a1);
        b1 = _mm256_fmadd_ps(v1, _mm256_loadu_ps(h1 + i + 8), b1);
    }
    for (; i + 8 <= n; i += 8)
    {
        const __m256 v = _mm256_loadu_ps(x + i);
        a0 = _mm256_fmadd_ps(v, _mm256_loadu_ps(h0 + i), a0);
        b0 = _mm256_fmadd_ps(v, _mm256_loadu_ps(h1 + i), b0);
    }
    __m256 a = _mm256_add_ps(a0, a1);
    __m256 b = _mm256_add_ps(b0, b1);
    if (i < n)
    {
        const __m128 v = _mm_loadu_ps(x + i);
        a = _mm256_add_ps(a, Widen(_mm_mul_ps(v, _mm_loadu_ps(h0 + i))));
        b = _mm256_add_ps(b, Widen(_mm_mul_ps(v, _mm_loadu_ps(h1 + i))));
    }
    *sum0 = HorizontalSum256(a);
    *sum1 = HorizontalSum256(b);
}

// Folded pairs in groups of 16, 8 and then 4, as DotAvx2 groups its taps; half must be a multiple
// of four, and the centre tap is added after the lane sum.
QM_AVX2 float SymmetricDotAvx2(const float* oldest, const float* newest, const float* h, uint32_t half)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    uint32_t k = 0;
    for (; k + 16 <= half; k += 16)
    {
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(h + k), PairSum256(oldest + k, newest + k), a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(h + k + 8), PairSum256(oldest + k + 8, newest + k + 8), a1);
    }
    for (; k + 8 <= half; k += 8)
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(h + k), PairSum256(oldest + k, newest + k), a0);
    __m256 acc = _mm256_add_ps(a0, a1);
    if (k < half)
        acc = _mm256_add_ps(acc, Widen(_mm_mul_ps(_mm_loadu_ps(h + k), PairSum(oldest + k, newest + k))));
    return HorizontalSum256(acc) + h[half] * oldest[half];
}

QM_AVX2 void FirRunAvx2(const float* x, const float* h, uint32_t n, float* y, uint32_t count)
{
    // Each output keeps four running sums (taps k mod 4), short chains that hold the
    // rounding down; two vectors of outputs at a time keep eight sums in flight.
    uint32_t i = 0;
    // Lane l of the a vectors is output i + l, and lane l of the b vectors is output i + 8 + l,
    // hence the b loads from p + k + 8 on. Each product is fused into its sum, so values can
    // differ slightly from the SSE2 variant's.
    for (; i + 16 <= count; i += 16)
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
        __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps(), b2 = _mm256_setzero_ps(), b3 = _mm256_setzero_ps();
        const float* p = x + i;
        for (uint32_t k = 0; k < n; k += 4)
        {
            const __m256 t0 = _mm256_broadcast_ss(h + k), t1 = _mm256_broadcast_ss(h + k + 1);
            const __m256 t2 = _mm256_broadcast_ss(h + k + 2), t3 = _mm256_broadcast_ss(h + k + 3);
            a0 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k), t0, a0);
            a1 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 1), t1, a1);
            a2 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 2), t2, a2);
            a3 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 3), t3, a3);
            b0 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 8), t0, b0);
            b1 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 9), t1, b1);
            b2 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 10), t2, b2);
            b3 = _mm256_fmadd_ps(_mm256_loadu_ps(p + k + 11), t3, b3);
        }
        // (a0 + a1) + (a2 + a3) joins each output's four sums in the scalar variant's order.
        _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
        _mm256_storeu_ps(y + i + 8, _mm256_add_ps(_mm256_add_ps(b0, b1), _mm256_add_ps(b2, b3)));
    }
    // Fewer than sixteen outputs remain here. They are done one at a time with fused scalar
    // operations in the same four chains and tree, so each output's value is the same as in a
    // block of sixteen.
    for (; i < count; ++i)
    {
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
        for (uint32_t k = 0; k < n; k += 4)
        {
            s0 = _mm_fmadd_ss(_mm_load_ss(x + i + k), _mm_load_ss(h + k), s0);
            s1 = _mm_fmadd_ss(_mm_load_ss(x + i + k + 1), _mm_load_ss(h + k + 1), s1);
            s2 = _mm_fmadd_ss(_mm_load_ss(x + i + k + 2), _mm_load_ss(h + k + 2), s2);
            s3 = _mm_fmadd_ss(_mm_load_ss(x + i + k + 3), _mm_load_ss(h + k + 3), s3);
        }
        y[i] = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(s0, s1), _mm_add_ss(s2, s3)));
    }
}

QM_AVX2 void SymmetricFirRunAvx2(const float* x, const float* h, uint32_t half, float* y, uint32_t count)
{
    // Sixteen outputs at a time in two vectors; the scalar variant's four running sums
    // per output become four accumulators per vector.
    const uint32_t last = 2 * half - 1;
    uint32_t i = 0;
    // For output i + 8 + l, the tap-k pair is p[8 + l + k] and p[8 + l + last - k], so the b loads
    // add 8 to both positions. For example, last - k + 7 is last - (k + 1) + 8.
    for (; i + 16 <= count; i += 16)
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
        __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps(), b2 = _mm256_setzero_ps(), b3 = _mm256_setzero_ps();
        const float* p = x + i;
        for (uint32_t k = 0; k < half; k += 4)
        {
            const __m256 t0 = _mm256_broadcast_ss(h + k), t1 = _mm256_broadcast_ss(h + k + 1);
            const __m256 t2 = _mm256_broadcast_ss(h + k + 2), t3 = _mm256_broadcast_ss(h + k + 3);
            a0 = _mm256_fmadd_ps(PairSum256(p + k, p + last - k), t0, a0);
            a1 = _mm256_fmadd_ps(PairSum256(p + k + 1, p + last - k - 1), t1, a1);
            a2 = _mm256_fmadd_ps(PairSum256(p + k + 2, p + last - k - 2), t2, a2);
            a3 = _mm256_fmadd_ps(PairSum256(p + k + 3, p + last - k - 3), t3, a3);
            b0 = _mm256_fmadd_ps(PairSum256(p + k + 8, p + last - k + 8), t0, b0);
            b1 = _mm256_fmadd_ps(PairSum256(p + k + 9, p + last - k + 7), t1, b1);
            b2 = _mm256_fmadd_ps(PairSum256(p + k + 10, p + last - k + 6), t2, b2);
            b3 = _mm256_fmadd_ps(PairSum256(p + k + 11, p + last - k + 5), t3, b3);
        }
        _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
        _mm256_storeu_ps(y + i + 8, _mm256_add_ps(_mm256_add_ps(b0, b1), _mm256_add_ps(b2, b3)));
    }
    // Leftovers, with the pair added and then fused with its tap in the same four chains, so each
    // output matches its value in a block of sixteen. SymmetricFirRunAvx512 hands its own
    // leftovers here.
    for (; i < count; ++i)
    {
        const float* p = x + i;
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
        for (uint32_t k = 0; k < half; k += 4)
        {
            s0 = _mm_fmadd_ss(_mm_add_ss(_mm_load_ss(p + k), _mm_load_ss(p + last - k)), _mm_load_ss(h + k), s0);
            s1 = _mm_fmadd_ss(_mm_add_ss(_mm_load_ss(p + k + 1), _mm_load_ss(p + last - k - 1)), _mm_load_ss(h + k + 1),
                              s1);
            s2 = _mm_fmadd_ss(_mm_add_ss(_mm_load_ss(p + k + 2), _mm_load_ss(p + last - k - 2)), _mm_load_ss(h + k + 2),
                              s2);
            s3 = _mm_fmadd_ss(_mm_add_ss(_mm_load_ss(p + k + 3), _mm_load_ss(p + last - k - 3)), _mm_load_ss(h + k + 3),
                              s3);
        }
        y[i] = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(s0, s1), _mm_add_ss(s2, s3)));
    }
}

QM_AVX2 void Polyphase8Avx2(const float* x0, const float* x1, const float* c, uint32_t stride, const int32_t* shift,
                            uint32_t n, float* y0, float* y1)
{
    // One fused multiply-add per tap and lane in two chains, the even taps and the odd ones
    // (polyphaseOne's order). The run one sample on is loaded once: it is the next tap's run.
    const __m256 mask = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(shift)));
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();
    // u and v hold x[j .. j + 7] for the tap j about to be used. The u1 and v1 loaded next hold
    // x[j + 1 .. j + 8], which is the shifted run for tap j and the plain run for tap j + 1.
    __m256 u = _mm256_loadu_ps(x0), v = _mm256_loadu_ps(x1);
    uint32_t j = 0;
    // Taps go two at a time: tap j into the even chains a0 and b0, and tap j + 1 into the odd
    // chains a1 and b1, as j & 1 splits them in the scalar variant.
    for (; j + 2 <= n; j += 2)
    {
        const __m256 u1 = _mm256_loadu_ps(x0 + j + 1), v1 = _mm256_loadu_ps(x1 + j + 1);
        const __m256 t0 = _mm256_loadu_ps(c + j * stride);
        a0 = _mm256_fmadd_ps(t0, _mm256_blendv_ps(u, u1, mask), a0);
        b0 = _mm256_fmadd_ps(t0, _mm256_blendv_ps(v, v1, mask), b0);
        // x[j + 2 ..] is the shifted run for tap j + 1 and becomes the plain run for the next
        // iteration's tap.
        u = _mm256_loadu_ps(x0 + j + 2);
        v = _mm256_loadu_ps(x1 + j + 2);
        const __m256 t1 = _mm256_loadu_ps(c + (j + 1) * stride);
        a1 = _mm256_fmadd_ps(t1, _mm256_blendv_ps(u1, u, mask), a1);
        b1 = _mm256_fmadd_ps(t1, _mm256_blendv_ps(v1, v, mask), b1);
    }
    // An odd n leaves tap n - 1, which is even and goes into a0 and b0.
    if (j < n)
    {
        const __m256 t0 = _mm256_loadu_ps(c + j * stride);
        a0 = _mm256_fmadd_ps(t0, _mm256_blendv_ps(u, _mm256_loadu_ps(x0 + j + 1), mask), a0);
        b0 = _mm256_fmadd_ps(t0, _mm256_blendv_ps(v, _mm256_loadu_ps(x1 + j + 1), mask), b0);
    }
    // Even chain plus odd chain per lane; each lane is output r for its channel.
    _mm256_storeu_ps(y0, _mm256_add_ps(a0, a1));
    _mm256_storeu_ps(y1, _mm256_add_ps(b0, b1));
}

// Fused scalar chains for even and odd taps, the same chains each lane of Polyphase8Avx2 keeps. A
// single output taken here therefore matches one taken eight at a time.
QM_AVX2 float PolyphaseOneAvx2(const float* x, const float* c, uint32_t stride, uint32_t n)
{
    __m128 a[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    for (uint32_t j = 0; j < n; ++j)
        a[j & 1] = _mm_fmadd_ss(_mm_load_ss(c + j * stride), _mm_load_ss(x + j), a[j & 1]);
    return _mm_cvtss_f32(_mm_add_ss(a[0], a[1]));
}

// Sums of the lanes of a and b (in lanes 0 and 1) and of c and d (lanes 2 and 3), each by
// the same tree: ((0 + 1) + (2 + 3)) + ((4 + 5) + (6 + 7)).
QM_AVX2 inline __m128 HorizontalSums4(__m256 a, __m256 b, __m256 c, __m256 d)
{
    // hadd(a, b) holds a0 + a1, a2 + a3, b0 + b1 and b2 + b3 in its low half, and the same sums of
    // lanes 4-7 in its high half. The outer hadd joins those pairs, and adding the halves gives
    // lane 0 = ((a0 + a1) + (a2 + a3)) + ((a4 + a5) + (a6 + a7)), a tree unlike
    // HorizontalSum256's.
    const __m256 t = _mm256_hadd_ps(_mm256_hadd_ps(a, b), _mm256_hadd_ps(c, d));
    // hadd interleaves: lanes hold a, b, c, d in the order (ab)(cd) -> a, b, c, d per half.
    return _mm_add_ps(_mm256_castps256_ps128(t), _mm256_extractf128_ps(t, 1));
}

// One stereo output: two running sums per channel over groups of 16 taps, then groups of
// 8, then a last group of 4.
struct StereoSums
{
    // a holds channel 0's eight-lane sums and b holds channel 1's, still to be reduced to one
    // value each.
    __m256 a;
    __m256 b;
};

QM_AVX2 inline StereoSums StereoAccumulate(const float* x0, const float* x1, const float* h, uint32_t n)
{
    // a0 and b0 take taps 16m to 16m + 7, and a1 and b1 take taps 16m + 8 to 16m + 15. A group of
    // eight left over goes into a0 and b0. The two sums are then added, and a last group of four
    // is multiplied and added apart into lanes 0-3. StereoAccumulateAvx512 reproduces exactly
    // these steps.
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        __m256 t0 = _mm256_loadu_ps(h + i);
        __m256 t1 = _mm256_loadu_ps(h + i + 8);
        // Keep the taps in registers: each load serves both channels.
        __asm__("" : "+x"(t0), "+x"(t1));
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0 + i), t0, a0);
        b0 = _mm256_fmadd_ps(_mm256_loadu_ps(x1 + i), t0, b0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x0 + i + 8), t1, a1);
        b1 = _mm256_fmadd_ps(_mm256_loadu_ps(x1 + i + 8), t1, b1);
    }
    for (; i + 8 <= n; i += 8)
    {
        const __m256 t = _mm256_loadu_ps(h + i);
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0 + i), t, a0);
        b0 = _mm256_fmadd_ps(_mm256_loadu_ps(x1 + i), t, b0);
    }
    StereoSums s{_mm256_add_ps(a0, a1), _mm256_add_ps(b0, b1)};
    if (i < n)
    {
        const __m128 t = _mm_loadu_ps(h + i);
        s.a = _mm256_add_ps(s.a, Widen(_mm_mul_ps(_mm_loadu_ps(x0 + i), t)));
        s.b = _mm256_add_ps(s.b, Widen(_mm_mul_ps(_mm_loadu_ps(x1 + i), t)));
    }
    return s;
}

QM_AVX2 void DotStereoAvx2(const float* x0, const float* x1, const float* h, uint32_t n, float* sum0, float* sum1)
{
    // Both channels are reduced in one HorizontalSums4 call, with a and b passed twice: lane 0 is
    // channel 0, lane 1 is channel 1, and lanes 2-3 go unused.
    const StereoSums s = StereoAccumulate(x0, x1, h, n);
    const __m128 r = HorizontalSums4(s.a, s.b, s.a, s.b);
    *sum0 = _mm_cvtss_f32(r);
    *sum1 = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
}

QM_AVX2 inline __m128 PairSumsAvx2(const float* x0a, const float* x1a, const float* ha, const float* x0b,
                                   const float* x1b, const float* hb, uint32_t n)
{
    // The two outputs of StereoAccumulate in one loop (eight running sums in flight), each
    // summed exactly as there.
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();
    __m256 c0 = _mm256_setzero_ps(), c1 = _mm256_setzero_ps(), d0 = _mm256_setzero_ps(), d1 = _mm256_setzero_ps();
    uint32_t i = 0;
    // When both outputs read the same windows, each sample load is shared by both tables. The
    // products and the order of additions are those of the general loop, so the results do not
    // change, and that loop then finds no group of 16 left.
    if (x0a == x0b && x1a == x1b)
    {
        // Both outputs over the same frames (up-conversion): each sample load serves both.
        for (; i + 16 <= n; i += 16)
        {
            __m256 v0 = _mm256_loadu_ps(x0a + i);
            __m256 v1 = _mm256_loadu_ps(x0a + i + 8);
            __m256 w0 = _mm256_loadu_ps(x1a + i);
            __m256 w1 = _mm256_loadu_ps(x1a + i + 8);
            // Keeps the four sample vectors in registers, so each is loaded once for both tables'
            // multiply-adds.
            __asm__("" : "+x"(v0), "+x"(v1), "+x"(w0), "+x"(w1));
            const __m256 s0 = _mm256_loadu_ps(ha + i), s1 = _mm256_loadu_ps(ha + i + 8);
            const __m256 t0 = _mm256_loadu_ps(hb + i), t1 = _mm256_loadu_ps(hb + i + 8);
            a0 = _mm256_fmadd_ps(v0, s0, a0);
            b0 = _mm256_fmadd_ps(w0, s0, b0);
            c0 = _mm256_fmadd_ps(v0, t0, c0);
            d0 = _mm256_fmadd_ps(w0, t0, d0);
            a1 = _mm256_fmadd_ps(v1, s1, a1);
            b1 = _mm256_fmadd_ps(w1, s1, b1);
            c1 = _mm256_fmadd_ps(v1, t1, c1);
            d1 = _mm256_fmadd_ps(w1, t1, d1);
        }
    }
    for (; i + 16 <= n; i += 16)
    {
        __m256 s0 = _mm256_loadu_ps(ha + i);
        __m256 s1 = _mm256_loadu_ps(ha + i + 8);
        __m256 t0 = _mm256_loadu_ps(hb + i);
        __m256 t1 = _mm256_loadu_ps(hb + i + 8);
        // Here the taps are kept in registers instead, since each serves both channels of its
        // output.
        __asm__("" : "+x"(s0), "+x"(s1), "+x"(t0), "+x"(t1));
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0a + i), s0, a0);
        b0 = _mm256_fmadd_ps(_mm256_loadu_ps(x1a + i), s0, b0);
        c0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0b + i), t0, c0);
        d0 = _mm256_fmadd_ps(_mm256_loadu_ps(x1b + i), t0, d0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x0a + i + 8), s1, a1);
        b1 = _mm256_fmadd_ps(_mm256_loadu_ps(x1a + i + 8), s1, b1);
        c1 = _mm256_fmadd_ps(_mm256_loadu_ps(x0b + i + 8), t1, c1);
        d1 = _mm256_fmadd_ps(_mm256_loadu_ps(x1b + i + 8), t1, d1);
    }
    for (; i + 8 <= n; i += 8)
    {
        const __m256 s0 = _mm256_loadu_ps(ha + i);
        const __m256 t0 = _mm256_loadu_ps(hb + i);
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0a + i), s0, a0);
        b0 = _mm256_fmadd_ps(_mm256_loadu_ps(x1a + i), s0, b0);
        c0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0b + i), t0, c0);
        d0 = _mm256_fmadd_ps(_mm256_loadu_ps(x1b + i), t0, d0);
    }
    // a and b (first output) and c and d (second output) are joined and finished as
    // StereoAccumulate finishes s.a and s.b. Each output here therefore equals DotStereoAvx2's
    // value for it.
    __m256 a = _mm256_add_ps(a0, a1), b = _mm256_add_ps(b0, b1);
    __m256 c = _mm256_add_ps(c0, c1), d = _mm256_add_ps(d0, d1);
    if (i < n)
    {
        const __m128 s0 = _mm_loadu_ps(ha + i);
        const __m128 t0 = _mm_loadu_ps(hb + i);
        a = _mm256_add_ps(a, Widen(_mm_mul_ps(_mm_loadu_ps(x0a + i), s0)));
        b = _mm256_add_ps(b, Widen(_mm_mul_ps(_mm_loadu_ps(x1a + i), s0)));
        c = _mm256_add_ps(c, Widen(_mm_mul_ps(_mm_loadu_ps(x0b + i), t0)));
        d = _mm256_add_ps(d, Widen(_mm_mul_ps(_mm_loadu_ps(x1b + i), t0)));
    }
    // Lanes hold the first output's channel 0 and 1, then the second output's channel 0 and 1, the
    // layout of the sums array.
    return HorizontalSums4(a, b, c, d);
}

QM_AVX2 void DotStereoPairAvx2(const float* x0a, const float* x1a, const float* ha, const float* x0b, const float* x1b,
                               const float* hb, uint32_t n, float* sums)
{
    // All four sums go out in one unaligned store, so sums needs room for four floats.
    _mm_storeu_ps(sums, PairSumsAvx2(x0a, x1a, ha, x0b, x1b, hb, n));
}

// The sums of two stereo outputs (lanes: first output's channels 0 and 1, then the second
// output's) written where the outputs go.
QM_AVX2 inline void StorePairSums(__m128 r, float* y0, float* y1)
{
    // Lane 0 goes to y0[0], lane 1 to y1[0], lane 2 to y0[1] and lane 3 to y1[1], so outputs j and
    // j + 1 land next to each other in each channel's array.
    y0[0] = _mm_cvtss_f32(r);
    y1[0] = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
    y0[1] = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2)));
    y1[1] = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3)));
}

QM_AVX2 void DotStereoRunAvx2(const float* x0, const float* x1, const uint32_t* offsets, const float* const* tables,
                              uint32_t n, uint32_t count, float* y0, float* y1)
{
    // Outputs two at a time, as DotStereoPairAvx2 sums them, written where they go: no
    // call and no trip through memory per pair, so consecutive pairs overlap.
    uint32_t j = 0;
    for (; j + 2 <= count; j += 2)
    {
        const __m128 r = PairSumsAvx2(x0 + offsets[j], x1 + offsets[j], tables[j], x0 + offsets[j + 1],
                                      x1 + offsets[j + 1], tables[j + 1], n);
        StorePairSums(r, y0 + j, y1 + j);
    }
    // An odd last output goes through DotStereoAvx2, which sums an output as the pair kernel does.
    // Its value thus does not depend on its place in the run.
    if (j < count)
        DotStereoAvx2(x0 + offsets[j], x1 + offsets[j], tables[j], n, y0 + j, y1 + j);
}

QM_AVX2 void SymmetricDotStereoAvx2(const float* oldest0, const float* newest0, const float* oldest1,
                                    const float* newest1, const float* h, uint32_t half, float* sum0, float* sum1)
{
    // Folded pairs of both channels with shared tap loads, grouped 16, 8 and then 4, so each
    // channel's value equals SymmetricDotAvx2's for its own windows.
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();
    uint32_t k = 0;
    for (; k + 16 <= half; k += 16)
    {
        __m256 t0 = _mm256_loadu_ps(h + k);
        __m256 t1 = _mm256_loadu_ps(h + k + 8);
        __asm__("" : "+x"(t0), "+x"(t1)); // one load serves both channels
        a0 = _mm256_fmadd_ps(t0, PairSum256(oldest0 + k, newest0 + k), a0);
        b0 = _mm256_fmadd_ps(t0, PairSum256(oldest1 + k, newest1 + k), b0);
        a1 = _mm256_fmadd_ps(t1, PairSum256(oldest0 + k + 8, newest0 + k + 8), a1);
        b1 = _mm256_fmadd_ps(t1, PairSum256(oldest1 + k + 8, newest1 + k + 8), b1);
    }
    for (; k + 8 <= half; k += 8)
    {
        const __m256 t = _mm256_loadu_ps(h + k);
        a0 = _mm256_fmadd_ps(t, PairSum256(oldest0 + k, newest0 + k), a0);
        b0 = _mm256_fmadd_ps(t, PairSum256(oldest1 + k, newest1 + k), b0);
    }
    __m256 a = _mm256_add_ps(a0, a1);
    __m256 b = _mm256_add_ps(b0, b1);
    if (k < half)
    {
        const __m128 t = _mm_loadu_ps(h + k);
        a = _mm256_add_ps(a, Widen(_mm_mul_ps(t, PairSum(oldest0 + k, newest0 + k))));
        b = _mm256_add_ps(b, Widen(_mm_mul_ps(t, PairSum(oldest1 + k, newest1 + k))));
    }
    *sum0 = HorizontalSum256(a) + h[half] * oldest0[half];
    *sum1 = HorizontalSum256(b) + h[half] * oldest1[half];
}

// ---- AVX-512, chosen at run time ------------------------------------------------------------
// The folded half-band run and (at Avx512Stereo) the stereo dot products have variants of their
// own: their loads cannot be aligned, and a processor with AVX-512 moves an unaligned 64-byte
// vector in about the time of one and a half unaligned 32-byte ones. Each output is summed
// exactly as the AVX2 kernel sums it, so the levels give the same values. The other kernels are
// the AVX2 ones.

#define QM_AVX512 __attribute__((target("avx512f,avx2,fma")))

QM_AVX512 inline __m512 PairSum512(const float* a, const float* b)
{
    // QM_AVX512 compiles these for AVX-512F as well as AVX2 and FMA; they run only from the
    // kAvx512 and kAvx512Stereo tables.
    return _mm512_add_ps(_mm512_loadu_ps(a), _mm512_loadu_ps(b));
}

QM_AVX512 void SymmetricFirRunAvx512(const float* x, const float* h, uint32_t half, float* y, uint32_t count)
{
    // Thirty-two outputs at a time in two vectors, then sixteen, each output with the four
    // running sums of the scalar variant, so every output is summed exactly as the AVX2
    // variant sums it.
    const uint32_t last = 2 * half - 1;
    uint32_t i = 0;
    // Lane l of the a vectors is output i + l, and lane l of the b vectors is output i + 16 + l,
    // so the b loads add 16 to both positions of each pair.
    for (; i + 32 <= count; i += 32)
    {
        __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps(), a2 = _mm512_setzero_ps(), a3 = _mm512_setzero_ps();
        __m512 b0 = _mm512_setzero_ps(), b1 = _mm512_setzero_ps(), b2 = _mm512_setzero_ps(), b3 = _mm512_setzero_ps();
        const float* p = x + i;
        for (uint32_t k = 0; k < half; k += 4)
        {
            const __m512 t0 = _mm512_set1_ps(h[k]), t1 = _mm512_set1_ps(h[k + 1]);
            const __m512 t2 = _mm512_set1_ps(h[k + 2]), t3 = _mm512_set1_ps(h[k + 3]);
            a0 = _mm512_fmadd_ps(PairSum512(p + k, p + last - k), t0, a0);
            a1 = _mm512_fmadd_ps(PairSum512(p + k + 1, p + last - k - 1), t1, a1);
            a2 = _mm512_fmadd_ps(PairSum512(p + k + 2, p + last - k - 2), t2, a2);
            a3 = _mm512_fmadd_ps(PairSum512(p + k + 3, p + last - k - 3), t3, a3);
            b0 = _mm512_fmadd_ps(PairSum512(p + k + 16, p + last - k + 16), t0, b0);
            b1 = _mm512_fmadd_ps(PairSum512(p + k + 17, p + last - k + 15), t1, b1);
            b2 = _mm512_fmadd_ps(PairSum512(p + k + 18, p + last - k + 14), t2, b2);
            b3 = _mm512_fmadd_ps(PairSum512(p + k + 19, p + last - k + 13), t3, b3);
        }
        _mm512_storeu_ps(y + i, _mm512_add_ps(_mm512_add_ps(a0, a1), _mm512_add_ps(a2, a3)));
        _mm512_storeu_ps(y + i + 16, _mm512_add_ps(_mm512_add_ps(b0, b1), _mm512_add_ps(b2, b3)));
    }
    // At most one block of sixteen remains after the blocks of 32.
    for (; i + 16 <= count; i += 16)
    {
        __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps(), a2 = _mm512_setzero_ps(), a3 = _mm512_setzero_ps();
        const float* p = x + i;
        for (uint32_t k = 0; k < half; k += 4)
        {
            a0 = _mm512_fmadd_ps(PairSum512(p + k, p + last - k), _mm512_set1_ps(h[k]), a0);
            a1 = _mm512_fmadd_ps(PairSum512(p + k + 1, p + last - k - 1), _mm512_set1_ps(h[k + 1]), a1);
            a2 = _mm512_fmadd_ps(PairSum512(p + k + 2, p + last - k - 2), _mm512_set1_ps(h[k + 2]), a2);
            a3 = _mm512_fmadd_ps(PairSum512(p + k + 3, p + last - k - 3), _mm512_set1_ps(h[k + 3]), a3);
        }
        _mm512_storeu_ps(y + i, _mm512_add_ps(_mm512_add_ps(a0, a1), _mm512_add_ps(a2, a3)));
    }
    // Fewer than sixteen outputs are left; the AVX2 variant then goes straight to its
    // one-at-a-time loop, which sums each output the same way.
    if (i < count)
        SymmetricFirRunAvx2(x + i, h, half, y + i, count - i);
}

// The AVX2 stereo kernels keep two eight-lane running sums per output, one for taps 16 j to
// 16 j + 7 and one for 16 j + 8 to 16 j + 15; here they are the low and the high half of one
// sixteen-lane sum, which gets the same fused products in the same order. A last group of
// eight taps goes into the low half only (the masked lanes keep their sums untouched), and
// the two halves are then added as the AVX2 kernel adds its two sums.
constexpr __mmask16 kLowEight = 0x00FF;

// The halves are taken by masked extraction: this compiler's plain cast and extraction
// start from an undefined vector, which its warnings take for an uninitialised one.
template <int Half>
QM_AVX512 inline __m256 HalfOf(__m512 v)
{
    // Half 0 gives lanes 0-7 and Half 1 gives lanes 8-15. The mask 0xF keeps all four 64-bit
    // elements of the chosen half, so nothing is zeroed and the floats pass through bit for bit.
    return _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(v), Half));
}

QM_AVX512 inline __m256 HalvesSum(__m512 v)
{
    // Low half plus high half, the AVX2 kernels' a0 + a1.
    return _mm256_add_ps(HalfOf<0>(v), HalfOf<1>(v));
}

// A last group of eight taps, x times t, into the low half of sum.
QM_AVX512 inline __m512 AddLowEight(__m512 sum, const float* x, __m512 t)
{
    // The samples are loaded under the mask, so only x[0..7] is read. mask3 leaves lanes 8-15 of
    // sum as they were, so the zero upper lanes of t never reach it.
    return _mm512_mask3_fmadd_ps(_mm512_maskz_loadu_ps(kLowEight, x), t, sum, kLowEight);
}

QM_AVX512 inline StereoSums StereoAccumulateAvx512(const float* x0, const float* x1, const float* h, uint32_t n)
{
    // With n = 28, taps 0-15 fill the sixteen-lane sums, taps 16-23 go into lanes 0-7, and taps
    // 24-27 are added after the halves are joined.
    __m512 a = _mm512_setzero_ps(), b = _mm512_setzero_ps();
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512 t = _mm512_loadu_ps(h + i);
        a = _mm512_fmadd_ps(_mm512_loadu_ps(x0 + i), t, a);
        b = _mm512_fmadd_ps(_mm512_loadu_ps(x1 + i), t, b);
    }
    // At most one group of eight remains, matching the AVX2 kernel, whose eight-tap loop can run
    // only once after its sixteen-tap loop.
    if (i + 8 <= n)
    {
        const __m512 t = _mm512_maskz_loadu_ps(kLowEight, h + i);
        a = AddLowEight(a, x0 + i, t);
        b = AddLowEight(b, x1 + i, t);
        i += 8;
    }
    StereoSums s{HalvesSum(a), HalvesSum(b)};
    if (i < n)
    {
        const __m128 t = _mm_loadu_ps(h + i);
        s.a = _mm256_add_ps(s.a, Widen(_mm_mul_ps(_mm_loadu_ps(x0 + i), t)));
        s.b = _mm256_add_ps(s.b, Widen(_mm_mul_ps(_mm_loadu_ps(x1 + i), t)));
    }
    return s;
}

QM_AVX512 void DotStereoAvx512(const float* x0, const float* x1, const float* h, uint32_t n, float* sum0, float* sum1)
{
    // Reduced exactly as DotStereoAvx2 reduces, so both give the same two sums.
    const StereoSums s = StereoAccumulateAvx512(x0, x1, h, n);
    const __m128 r = HorizontalSums4(s.a, s.b, s.a, s.b);
    *sum0 = _mm_cvtss_f32(r);
    *sum1 = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
}

QM_AVX512 inline __m128 PairSumsAvx512(const float* x0a, const float* x1a, const float* ha, const float* x0b,
                                       const float* x1b, const float* hb, uint32_t n)
{
    // The two outputs of StereoAccumulateAvx512 in one loop, four running sums in flight.
    __m512 a = _mm512_setzero_ps(), b = _mm512_setzero_ps(), c = _mm512_setzero_ps(), d = _mm512_setzero_ps();
    uint32_t i = 0;
    // Lanes 0-7 of a, b, c and d stand for the AVX2 kernel's a0, b0, c0 and d0, and lanes 8-15
    // stand for a1, b1, c1 and d1.
    for (; i + 16 <= n; i += 16)
    {
        const __m512 s = _mm512_loadu_ps(ha + i);
        const __m512 t = _mm512_loadu_ps(hb + i);
        a = _mm512_fmadd_ps(_mm512_loadu_ps(x0a + i), s, a);
        b = _mm512_fmadd_ps(_mm512_loadu_ps(x1a + i), s, b);
        c = _mm512_fmadd_ps(_mm512_loadu_ps(x0b + i), t, c);
        d = _mm512_fmadd_ps(_mm512_loadu_ps(x1b + i), t, d);
    }
    if (i + 8 <= n)
    {
        const __m512 s = _mm512_maskz_loadu_ps(kLowEight, ha + i);
        const __m512 t = _mm512_maskz_loadu_ps(kLowEight, hb + i);
        a = AddLowEight(a, x0a + i, s);
        b = AddLowEight(b, x1a + i, s);
        c = AddLowEight(c, x0b + i, t);
        d = AddLowEight(d, x1b + i, t);
        i += 8;
    }
    // Each output's halves are joined before the last group of four, as in PairSumsAvx2.
    __m256 sa = HalvesSum(a), sb = HalvesSum(b), sc = HalvesSum(c), sd = HalvesSum(d);
    if (i < n)
    {
        const __m128 s = _mm_loadu_ps(ha + i);
        const __m128 t = _mm_loadu_ps(hb + i);
        sa = _mm256_add_ps(sa, Widen(_mm_mul_ps(_mm_loadu_ps(x0a + i), s)));
        sb = _mm256_add_ps(sb, Widen(_mm_mul_ps(_mm_loadu_ps(x1a + i), s)));
        sc = _mm256_add_ps(sc, Widen(_mm_mul_ps(_mm_loadu_ps(x0b + i), t)));
        sd = _mm256_add_ps(sd, Widen(_mm_mul_ps(_mm_loadu_ps(x1b + i), t)));
    }
    // Same lane layout as PairSumsAvx2: the first output's channels 0 and 1, then the second
    // output's.
    return HorizontalSums4(sa, sb, sc, sd);
}

QM_AVX512 void DotStereoPairAvx512(const float* x0a, const float* x1a, const float* ha, const float* x0b,
                                   const float* x1b, const float* hb, uint32_t n, float* sums)
{
    _mm_storeu_ps(sums, PairSumsAvx512(x0a, x1a, ha, x0b, x1b, hb, n));
}

QM_AVX512 void DotStereoRunAvx512(const float* x0, const float* x1, const uint32_t* offsets, const float* const* tables,
                                  uint32_t n, uint32_t count, float* y0, float* y1)
{
    // Pairs first, then an odd last output, as in DotStereoRunAvx2, with every output summed as
    // the AVX2 kernel sums it.
    uint32_t j = 0;
    for (; j + 2 <= count; j += 2)
    {
        const __m128 r = PairSumsAvx512(x0 + offsets[j], x1 + offsets[j], tables[j], x0 + offsets[j + 1],
                                        x1 + offsets[j + 1], tables[j + 1], n);
        StorePairSums(r, y0 + j, y1 + j);
    }
    if (j < count)
        DotStereoAvx512(x0 + offsets[j], x1 + offsets[j], tables[j], n, y0 + j, y1 + j);
}

// The tables are aggregates filled by position, so each list must follow the declaration order of
// FirKernels' members. The last entry builds the run from this level's own pair and single
// kernels.
constexpr FirKernels kScalar{DotScalar,
                             Dot2Scalar,
                             SymmetricDotScalar,
                             DotStereoScalar,
                             FirRunScalar,
                             DotStereoPairScalar,
                             SymmetricDotStereoScalar,
                             SymmetricFirRunScalar,
                             Polyphase8Scalar,
                             PolyphaseOneScalar,
                             DotStereoRunOf<DotStereoPairScalar, DotStereoScalar>};
// PolyphaseOne has no SSE2 build; the scalar one keeps the same even and odd chains that
// Polyphase8Sse2 keeps per lane.
constexpr FirKernels kSse2{DotSse2,
                           Dot2Sse2,
                           SymmetricDotSse2,
                           DotStereoSse2,
                           FirRunSse2,
                           DotStereoPairSse2,
                           SymmetricDotStereoSse2,
                           SymmetricFirRunSse2,
                           Polyphase8Sse2,
                           PolyphaseOneScalar,
                           DotStereoRunOf<DotStereoPairSse2, DotStereoSse2>};
// Every entry is its AVX2 and FMA variant.
constexpr FirKernels kAvx2{DotAvx2,        Dot2Avx2,          SymmetricDotAvx2,       DotStereoAvx2,
                           FirRunAvx2,     DotStereoPairAvx2, SymmetricDotStereoAvx2, SymmetricFirRunAvx2,
                           Polyphase8Avx2, PolyphaseOneAvx2,  DotStereoRunAvx2};
// Only the folded run differs from kAvx2; the stereo kernels stay in 32-byte vectors.
constexpr FirKernels kAvx512{DotAvx2,        Dot2Avx2,          SymmetricDotAvx2,       DotStereoAvx2,
                             FirRunAvx2,     DotStereoPairAvx2, SymmetricDotStereoAvx2, SymmetricFirRunAvx512,
                             Polyphase8Avx2, PolyphaseOneAvx2,  DotStereoRunAvx2};
// Adds the 64-byte stereo dot, pair and run kernels on top of kAvx512; the symmetric stereo dot
// stays the AVX2 one.
constexpr FirKernels kAvx512Stereo{DotAvx2,
                                   Dot2Avx2,
                                   SymmetricDotAvx2,
                                   DotStereoAvx512,
                                   FirRunAvx2,
                                   DotStereoPairAvx512,
                                   SymmetricDotStereoAvx2,
                                   SymmetricFirRunAvx512,
                                   Polyphase8Avx2,
                                   PolyphaseOneAvx2,
                                   DotStereoRunAvx512};

// Finds the widest level the processor supports. AVX-512F counts only together with AVX2 and FMA,
// because the AVX-512 tables also hold AVX2 kernels. It never returns Scalar or Avx512.
FirKernelLevel DetectHighest()
{
    // Sets up the processor data the queries below read, so they answer correctly even when this
    // runs during static initialisation.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2 && __builtin_cpu_supports("avx512f"))
        return FirKernelLevel::Avx512Stereo;
    if (avx2)
        return FirKernelLevel::Avx2Fma;
    return FirKernelLevel::Sse2;
}

FirKernelLevel DetectBest()
{
    // Avx512Stereo is kept only where __builtin_cpu_is matches the vendor tested below. Elsewhere
    // it steps down to Avx512, which differs only in the three stereo dot kernels.
    const FirKernelLevel highest = DetectHighest();
    // Processors of this maker run 64-byte vectors at their full clock; on the others the
    // stereo kernels stay in 32-byte vectors (see FirKernelLevel).
    if (highest == FirKernelLevel::Avx512Stereo && !__builtin_cpu_is("amd"))
        return FirKernelLevel::Avx512;
    return highest;
}

const FirKernels* KernelsFor(FirKernelLevel level)
{
    // A value outside the listed levels falls through to kSse2, the x86-64 baseline.
    switch (level)
    {
    case FirKernelLevel::Scalar:
        return &kScalar;
    case FirKernelLevel::Sse2:
        return &kSse2;
    case FirKernelLevel::Avx2Fma:
        return &kAvx2;
    case FirKernelLevel::Avx512:
        return &kAvx512;
    case FirKernelLevel::Avx512Stereo:
        return &kAvx512Stereo;
    }
    return &kSse2;
}

std::atomic<FirKernelLevel>& ActiveLevel()
{
    // The level GetFirKernels reads, set on first use to DetectBest's choice. As a function-local
    // static, its initialisation runs once even when threads reach it together.
    static std::atomic<FirKernelLevel> level{DetectBest()};
    return level;
}

} // namespace

const FirKernels& GetFirKernels()
{
    // A relaxed load of the one shared value; each table it selects is a compile-time constant. A
    // caller that holds the returned reference for a block, as COversamplingFilter::Process does,
    // keeps the old table until its next call.
    return *KernelsFor(ActiveLevel().load(std::memory_order_relaxed));
}

FirKernelLevel GetFirKernelLevel()
{
    return ActiveLevel().load(std::memory_order_relaxed);
}

FirKernelLevel GetBestFirKernelLevel()
{
    // Cached apart from the active level, so it still reports the automatic choice after
    // SetFirKernelLevel.
    static const FirKernelLevel best = DetectBest();
    return best;
}

FirKernelLevel GetHighestFirKernelLevel()
{
    // Detected once and cached; SetFirKernelLevel clamps against it.
    static const FirKernelLevel highest = DetectHighest();
    return highest;
}

FirKernelLevel SetFirKernelLevel(FirKernelLevel level)
{
    // Levels are compared by their integer values: a request above the processor's highest is
    // lowered to that highest, and the level stored is returned. Anything at or below is stored as
    // asked, including Scalar, and Avx512Stereo where DetectBest would pick Avx512.
    if (static_cast<int>(level) > static_cast<int>(GetHighestFirKernelLevel()))
        level = GetHighestFirKernelLevel();
    ActiveLevel().store(level, std::memory_order_relaxed);
    return level;
}
