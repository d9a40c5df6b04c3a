#include "engine/audiofile/pcm/PcmPacking.h"

#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <type_traits>

namespace
{

// Rounds a left-aligned sample to bits bits: half a step is added in 64 bits
// and the top saturates. Nothing can overflow at the bottom.
inline uint32_t RoundToWidth(int32_t sample, uint32_t bits)
{
    if (bits >= 32)
        return static_cast<uint32_t>(sample);
    int64_t v = static_cast<int64_t>(sample) + (int64_t{1} << (31 - bits));
    if (v > 2147483647)
        v = 2147483647;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// One sample of Bytes bytes at in, left-aligned in 32 bits. The width is a
// compile-time constant, so the byte loop folds into a load and a shift.
template <bool BigEndian, uint32_t Bytes>
inline uint32_t LoadSample(const uint8_t* in)
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < Bytes; ++k)
    {
        const uint32_t shift = BigEndian ? (3 - k) * 8 : (4 - Bytes) * 8 + 8 * k;
        v |= static_cast<uint32_t>(in[k]) << shift;
    }
    return v;
}

template <bool BigEndian, uint32_t Bytes>
inline void StoreSample(uint8_t* out, uint32_t v)
{
    for (uint32_t k = 0; k < Bytes; ++k)
    {
        const uint32_t shift = BigEndian ? 24 - 8 * k : (4 - Bytes) * 8 + 8 * k;
        out[k] = static_cast<uint8_t>(v >> shift);
    }
}

// 16-bit little-endian samples, the commonest files: whole words, so that the
// loops become vector code.
inline int32_t Load16(const uint8_t* in)
{
    int16_t v;
    std::memcpy(&v, in, sizeof v);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
}

// RoundToWidth(sample, 16) in 32 bits: half a step added unless that would
// pass the largest value, which saturates.
inline int16_t Round16(int32_t sample)
{
    const int32_t top = 0x7FFF8000;
    return static_cast<int16_t>((sample >= top ? top : sample + 0x8000) >> 16);
}

template <bool BigEndian, uint32_t Bytes>
void UnpackWidth(uint16_t channels, int32_t* const* dst, const uint8_t* src, uint32_t frames, uint32_t dstOffset)
{
    const size_t stride = static_cast<size_t>(channels) * Bytes;
    if (!BigEndian && Bytes == 2 && channels == 2 && dst[0] != nullptr && dst[1] != nullptr)
    {
        int32_t* left = dst[0] + dstOffset;
        int32_t* right = dst[1] + dstOffset;
        uint32_t i = 0;
        // Four frames at a time: each 16-bit word into the top half of a 32-bit lane, then
        // the lanes sorted into the two channels.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= frames; i += 4)
        {
            const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * size_t{i}));
            const __m128i a = _mm_shuffle_epi32(_mm_unpacklo_epi16(zero, words), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i b = _mm_shuffle_epi32(_mm_unpackhi_epi16(zero, words), _MM_SHUFFLE(3, 1, 2, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(left + i), _mm_unpacklo_epi64(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(right + i), _mm_unpackhi_epi64(a, b));
        }
        for (; i < frames; ++i)
        {
            left[i] = Load16(src + 4 * size_t{i});
            right[i] = Load16(src + 4 * size_t{i} + 2);
        }
        return;
    }
    if (channels == 2 && dst[0] != nullptr && dst[1] != nullptr)
    {
        // Stereo, the common case: one pass over the interleaved bytes.
        int32_t* left = dst[0] + dstOffset;
        int32_t* right = dst[1] + dstOffset;
        for (uint32_t i = 0; i < frames; ++i)
        {
            const uint8_t* in = src + i * stride;
            left[i] = static_cast<int32_t>(LoadSample<BigEndian, Bytes>(in));
            right[i] = static_cast<int32_t>(LoadSample<BigEndian, Bytes>(in + Bytes));
        }
        return;
    }
    for (uint16_t ch = 0; ch < channels; ++ch)
    {
        int32_t* out = dst[ch];
        if (out == nullptr)
            continue;
        out += dstOffset;
        const uint8_t* in = src + static_cast<size_t>(ch) * Bytes;
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = static_cast<int32_t>(LoadSample<BigEndian, Bytes>(in + i * stride));
    }
}

template <bool BigEndian, uint32_t Bytes>
void PackWidth(uint16_t channels, uint8_t* dst, const int32_t* const* src, uint32_t frames, uint32_t srcOffset)
{
    constexpr uint32_t bits = Bytes * 8;
    const size_t stride = static_cast<size_t>(channels) * Bytes;
    if (!BigEndian && Bytes == 2 && channels == 2 && src[0] != nullptr && src[1] != nullptr)
    {
        const int32_t* left = src[0] + srcOffset;
        const int32_t* right = src[1] + srcOffset;
        uint32_t i = 0;
        // Four frames at a time: Round16 in each lane, then the two channels' words
        // interleaved.
        // Samples above 0x7FFF7FFF are held there, where adding half a step reaches the
        // largest value and no further.
        const __m128i limit = _mm_set1_epi32(0x7FFF7FFF);
        const __m128i half = _mm_set1_epi32(0x8000);
        auto round = [&](__m128i x) {
            const __m128i over = _mm_cmpgt_epi32(x, limit);
            x = _mm_or_si128(_mm_andnot_si128(over, x), _mm_and_si128(over, limit));
            return _mm_srai_epi32(_mm_add_epi32(x, half), 16);
        };
        for (; i + 4 <= frames; i += 4)
        {
            const __m128i l = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i)));
            const __m128i r = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i)));
            const __m128i words = _mm_unpacklo_epi16(_mm_packs_epi32(l, l), _mm_packs_epi32(r, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * size_t{i}), words);
        }
        for (; i < frames; ++i)
        {
            const int16_t pair[2] = {Round16(left[i]), Round16(right[i])};
            std::memcpy(dst + 4 * size_t{i}, pair, sizeof pair);
        }
        return;
    }
    if (channels == 2 && src[0] != nullptr && src[1] != nullptr)
    {
        const int32_t* left = src[0] + srcOffset;
        const int32_t* right = src[1] + srcOffset;
        for (uint32_t i = 0; i < frames; ++i)
        {
            uint8_t* out = dst + i * stride;
            StoreSample<BigEndian, Bytes>(out, RoundToWidth(left[i], bits));
            StoreSample<BigEndian, Bytes>(out + Bytes, RoundToWidth(right[i], bits));
        }
        return;
    }
    for (uint16_t ch = 0; ch < channels; ++ch)
    {
        const int32_t* in = src[ch] != nullptr ? src[ch] + srcOffset : nullptr;
        uint8_t* out = dst + static_cast<size_t>(ch) * Bytes;
        for (uint32_t i = 0; i < frames; ++i)
            StoreSample<BigEndian, Bytes>(out + i * stride, in != nullptr ? RoundToWidth(in[i], bits) : 0);
    }
}

// The width is chosen once per call, not per sample: `work` is called with the width in
// bytes as a compile-time constant. Returns frames, or 0 for a width not packed here.
template <typename Work>
uint32_t ForWidth(uint32_t bits, uint32_t frames, Work&& work)
{
    switch (bits)
    {
    case 8:
        work(std::integral_constant<uint32_t, 1>{});
        return frames;
    case 16:
        work(std::integral_constant<uint32_t, 2>{});
        return frames;
    case 24:
        work(std::integral_constant<uint32_t, 3>{});
        return frames;
    case 32:
        work(std::integral_constant<uint32_t, 4>{});
        return frames;
    default:
        return 0;
    }
}

template <bool BigEndian>
uint32_t Unpack(uint16_t channels, int32_t* const* dst, const uint8_t* src, uint32_t frames, uint32_t bits,
                uint32_t dstOffset)
{
    return ForWidth(bits, frames, [&](auto bytes) {
        UnpackWidth<BigEndian, decltype(bytes)::value>(channels, dst, src, frames, dstOffset);
    });
}

template <bool BigEndian>
uint32_t Pack(uint16_t channels, uint8_t* dst, const int32_t* const* src, uint32_t frames, uint32_t bits,
              uint32_t srcOffset)
{
    return ForWidth(bits, frames, [&](auto bytes) {
        PackWidth<BigEndian, decltype(bytes)::value>(channels, dst, src, frames, srcOffset);
    });
}

} // namespace

uint32_t UnpackLittleEndian(uint16_t channels, int32_t* const* dst, const uint8_t* src, uint32_t frames,
                            uint32_t bitsPerSample, uint32_t dstOffset)
{
    return Unpack<false>(channels, dst, src, frames, bitsPerSample, dstOffset);
}

uint32_t UnpackBigEndian(uint16_t channels, int32_t* const* dst, const uint8_t* src, uint32_t frames,
                         uint32_t bitsPerSample, uint32_t dstOffset)
{
    return Unpack<true>(channels, dst, src, frames, bitsPerSample, dstOffset);
}

uint32_t PackLittleEndian(uint16_t channels, uint8_t* dst, const int32_t* const* src, uint32_t frames,
                          uint32_t bitsPerSample, uint32_t srcOffset)
{
    return Pack<false>(channels, dst, src, frames, bitsPerSample, srcOffset);
}

uint32_t PackBigEndian(uint16_t channels, uint8_t* dst, const int32_t* const* src, uint32_t frames,
                       uint32_t bitsPerSample, uint32_t srcOffset)
{
    return Pack<true>(channels, dst, src, frames, bitsPerSample, srcOffset);
}
