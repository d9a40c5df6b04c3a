/*
 * Implements the word-length stages that sit in front of a recorder output. There are three: a
 * pass-through, triangular dither added to floats before the output's own conversion, and
 * noise-shaped dither that requantises itself and writes 32-bit integers holding the output's bit
 * depth in their top bits. SetOutput must run before any write, since it fixes the bit depth,
 * dither scale, filter and rounding offset from the output. Both dither stages draw one dither
 * value per frame from a shared pair of generators and apply it to every channel. The noise shaper
 * also keeps a per-channel ring of past quantisation errors that carries across blocks until
 * Reset.
 */
#include "engine/dsp/dynamics/WordLengthStages.h"

#include <cmath>
#include <cstring>

#include "engine/audiofile/io/CAudioRecorderOutput.h"
#include "engine/audiofile/pcm/PcmBuffers.h"

namespace
{

// Error-feedback filters by output rate (newest error first).
constexpr float kShape44100[] = {-2.56611f, 3.9481f,   -4.79784f, 4.93415f, -4.19708f,
                                 2.9046f,   -1.63391f, 0.72051f,  -0.1875f};
constexpr float kShape48000[] = {-2.48764f, 3.64192f,  -4.26833f, 4.32497f, -3.69128f,
                                 2.60922f,  -1.52449f, 0.68188f,  -0.16338f};
// The seven-tap tables also serve the doubled rates, 176400 and 192000.
constexpr float kShape88200[] = {-2.88462f, 4.74373f, -5.2223f, 4.03013f, -2.15205f, 0.73473f, -0.12465f};
constexpr float kShape96000[] = {-2.81916f, 4.4538f, -4.632f, 3.31257f, -1.59952f, 0.47657f, -0.06631f};

// Falls back to 32 bits when there is no output or it reports a depth outside 1..32, which keeps
// the shifts in SetOutput and DitherAndWrite in range.
uint32_t OutputBits(CAudioRecorderOutput* output)
{
    const uint32_t bits = output != nullptr ? output->GetBitsPerSample() : 32;
    return bits >= 1 && bits <= 32 ? bits : 32;
}

} // namespace

// --- Base and no dither ------------------------------------------------------

uint32_t CAudioRecorderOutputProcessBase::WriteDsd(uint8_t** channels, uint32_t count)
{
    return m_output != nullptr ? m_output->WriteDsd(channels, count) : 0;
}

uint16_t CAudioRecorderOutputProcessBase::ProcessedChannels() const
{
    if (m_output == nullptr)
        return 0;
    const uint16_t channels = m_output->GetChannelCount();
    // Channels beyond the second are never dithered; the loops below touch only the first
    // kMaxChannels.
    return channels > kMaxChannels ? kMaxChannels : channels;
}

uint32_t CAudioRecorderOutputProcessNone::WriteInt32(int32_t** channels, uint32_t frames)
{
    return m_output != nullptr ? m_output->WriteInt32(channels, frames) : 0;
}

uint32_t CAudioRecorderOutputProcessNone::WriteFloat(float** channels, uint32_t frames)
{
    return m_output != nullptr ? m_output->WriteFloat(channels, frames) : 0;
}

// --- TPDF --------------------------------------------------------------------

void CAudioRecorderOutputProcessTpdfDither::SetOutput(CAudioRecorderOutput* output)
{
    m_output = output;
    // For a 16-bit output the scale is 2^-47: each term lies in [-2^-16, 2^-16), and their sum
    // spans one 16-bit step, 2^-15.
    m_bits = OutputBits(output);
    // Each generator term lies in [-2^-b, 2^-b): half a step of the b-bit
    // output on the -1.0..1.0 scale, so their sum is at most one step.
    m_scale = std::ldexp(1.0, -static_cast<int>(m_bits + 31));
}

float CAudioRecorderOutputProcessTpdfDither::NextDither()
{
    // Two linear congruential generators share the multiplier and increment but start from
    // different seeds. Read as signed 32-bit values, their sum has a triangular distribution.
    m_seed1 = m_seed1 * 0x0BB38435u + 0x3619636Bu;
    m_seed2 = m_seed2 * 0x0BB38435u + 0x3619636Bu;
    // r2 x scale + r1 x scale, exactly: the scale is a power of two and the
    // sum of the two values needs 33 bits, so the one rounding is to float.
    const int64_t sum = int64_t{static_cast<int32_t>(m_seed1)} + static_cast<int32_t>(m_seed2);
    return static_cast<float>(static_cast<double>(sum) * m_scale);
}

uint32_t CAudioRecorderOutputProcessTpdfDither::WriteFloat(float** channels, uint32_t frames)
{
    if (m_output == nullptr)
        return 0;
    if (m_output->IsFloat())
        return m_output->WriteFloat(channels, frames);
    return DitherAndWrite(channels, frames);
}

uint32_t CAudioRecorderOutputProcessTpdfDither::WriteInt32(int32_t** channels, uint32_t frames)
{
    if (m_output == nullptr)
        return 0;
    // Integers are dithered only when an integer output has fewer bits than the source, such as a
    // 24-bit song written to 16 bits. The conversion reuses the same 4-byte buffers as floats.
    if (!m_output->IsFloat() && m_output->GetBitsPerSample() < m_sourceBits)
    {
        float** floats = reinterpret_cast<float**>(channels);
        Int32ToFloat(ProcessedChannels(), channels, floats, frames, 0);
        return DitherAndWrite(floats, frames);
    }
    return m_output->WriteInt32(channels, frames);
}

uint32_t CAudioRecorderOutputProcessTpdfDither::DitherAndWrite(float** channels, uint32_t frames)
{
    if (m_output == nullptr)
        return 0;
    const uint16_t count = ProcessedChannels();
    for (uint32_t i = 0; i < frames; ++i)
    {
        // One dither value per frame is added to every channel, and null channel pointers are
        // skipped.
        const float d = NextDither();
        for (uint16_t c = 0; c < count; ++c)
            if (channels[c] != nullptr)
                channels[c][i] += d;
    }
    return m_output->WriteFloat(channels, frames);
}

// --- Noise-shaped ------------------------------------------------------------

void CAudioRecorderOutputProcessNoiseShapedDither::SetOutput(CAudioRecorderOutput* output)
{
    CAudioRecorderOutputProcessTpdfDither::SetOutput(output);
    // 176400 and 192000 reuse the 88200 and 96000 filters. Any other rate gets no filter, so the
    // stage still dithers, rounds and quantises but feeds back no error.
    const uint32_t rate = output != nullptr ? output->GetSampleRate() : 0;
    switch (rate)
    {
    case 44100:
        m_coefficients = kShape44100;
        m_taps = 9;
        break;
    case 48000:
        m_coefficients = kShape48000;
        m_taps = 9;
        break;
    case 88200:
    case 176400:
        m_coefficients = kShape88200;
        m_taps = 7;
        break;
    case 96000:
    case 192000:
        m_coefficients = kShape96000;
        m_taps = 7;
        break;
    default:
        m_coefficients = nullptr;
        m_taps = 0;
        break;
    }
    // Half a step of the output in 32-bit units rounds the quantiser.
    m_roundingOffset = m_bits < 32 ? (int64_t{1} << 31) >> m_bits : 0;
}

void CAudioRecorderOutputProcessNoiseShapedDither::Reset()
{
    // Clears the fed-back errors and the ring position so the next block starts with no shaping
    // history.
    std::memset(m_error, 0, sizeof(m_error));
    m_index = 0;
}

namespace
{
// One sample of the noise shaper: the sample plus the fed-back errors (newest first, summed
// in that order), clipped to full scale, dithered, quantised to the kept bits; returns the
// quantised value and leaves its error in `error`.
inline int32_t ShapeSample(float sample, const float* errors, const float* coefficients, uint32_t taps, float dither,
                           int64_t roundingOffset, uint32_t keepMask, float& error)
{
    constexpr double kToInt = 2147483648.0;
    constexpr double kToFloat = 1.0 / 2147483648.0;
    float acc = sample;
    for (uint32_t t = 0; t < taps; ++t)
        acc = acc + errors[t] * coefficients[t];
    // The negated test also catches NaN, which fails acc >= -1 and becomes 0.
    if (!(acc >= -1.0f))
        acc = std::isnan(acc) ? 0.0f : -1.0f;
    else if (acc > 1.0f)
        acc = 1.0f;
    // The product is truncated toward zero, the rounding offset is added, and the low bits are
    // masked off. For 16 bits, acc 0.5 with no dither gives 2^30 + 32768, which masks back to
    // 2^30. Full scale, 1.0, gives 2^31, which is clamped to INT32_MAX before masking.
    int64_t v =
        static_cast<int64_t>((static_cast<double>(acc) + static_cast<double>(dither)) * kToInt) + roundingOffset;
    if (v > INT32_MAX)
        v = INT32_MAX;
    else if (v < INT32_MIN)
        v = INT32_MIN;
    const int32_t q = static_cast<int32_t>(static_cast<uint32_t>(v) & keepMask);
    // The error is measured against the undithered acc, so the dither is part of what is fed back.
    error = static_cast<float>(static_cast<double>(q) * kToFloat - acc);
    return q;
}
} // namespace

template <uint32_t Taps>
void CAudioRecorderOutputProcessNoiseShapedDither::ShapeStereo(float* left, float* right, uint32_t frames,
                                                               uint32_t keepMask)
{
    // The two channels' feedback loops are independent: with their errors in locals
    // (newest first) the processor runs both at once. The sums are the general loop's.
    float errors[2][Taps];
    // The newest error sits at m_index + 1 and older ones follow, because each frame writes at
    // m_index and then decrements it. The unsigned index wraps at 2^32, a multiple of kHistory, so
    // the modulo stays continuous.
    for (uint32_t t = 0; t < Taps; ++t)
    {
        errors[0][t] = m_error[0][(m_index + t + 1) % kHistory];
        errors[1][t] = m_error[1][(m_index + t + 1) % kHistory];
    }
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Both channels get the same dither value, as in the general loop.
        const float d = NextDither();
        float newLeft = 0.0f, newRight = 0.0f;
        const int32_t l = ShapeSample(left[i], errors[0], m_coefficients, Taps, d, m_roundingOffset, keepMask, newLeft);
        const int32_t r =
            ShapeSample(right[i], errors[1], m_coefficients, Taps, d, m_roundingOffset, keepMask, newRight);
        // The quantised integer's bits replace the float in place, and the block is later written
        // as int32.
        std::memcpy(&left[i], &l, sizeof l);
        std::memcpy(&right[i], &r, sizeof r);
        for (uint32_t t = Taps - 1; t > 0; --t)
        {
            errors[0][t] = errors[0][t - 1];
            errors[1][t] = errors[1][t - 1];
        }
        errors[0][0] = newLeft;
        errors[1][0] = newRight;
    }
    // Moving the index back by the frame count and storing the locals newest first leaves the ring
    // as the general loop's per-frame writes would. This lets the two paths alternate between
    // blocks.
    m_index -= frames;
    for (uint32_t t = 0; t < Taps; ++t)
    {
        m_error[0][(m_index + t + 1) % kHistory] = errors[0][t];
        m_error[1][(m_index + t + 1) % kHistory] = errors[1][t];
    }
}

uint32_t CAudioRecorderOutputProcessNoiseShapedDither::DitherAndWrite(float** channels, uint32_t frames)
{
    if (m_output == nullptr)
        return 0;
    const uint16_t count = ProcessedChannels();
    // The template path needs both channels present and one of the two filter lengths. Mono
    // blocks, blocks with a null channel and rates without a filter take the general loop.
    if (count == 2 && channels[0] != nullptr && channels[1] != nullptr && (m_taps == 9 || m_taps == 7))
    {
        const uint32_t low = 32 - m_bits;
        // For 24 bits, low is 8 and the mask is 0xFFFFFF00; for 32 bits, low is 0 and every bit is
        // kept. low never reaches 32 because m_bits is at least 1.
        const uint32_t mask = low >= 32 ? 0u : ~((uint32_t{1} << low) - 1u);
        if (m_taps == 9)
            ShapeStereo<9>(channels[0], channels[1], frames, mask);
        else
            ShapeStereo<7>(channels[0], channels[1], frames, mask);
        return m_output->WriteInt32(reinterpret_cast<int32_t**>(channels), frames);
    }
    const uint32_t lowBits = 32 - m_bits;
    const uint32_t keepMask = lowBits >= 32 ? 0u : ~((uint32_t{1} << lowBits) - 1u);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float d = NextDither();
        for (uint16_t c = 0; c < count; ++c)
        {
            float* samples = channels[c];
            if (samples == nullptr)
                continue;
            float* history = m_error[c];
            float errors[kHistory];
            for (uint32_t t = 0; t < m_taps; ++t)
                errors[t] = history[(m_index + t + 1) % kHistory];
            float error = 0.0f;
            const int32_t q =
                ShapeSample(samples[i], errors, m_coefficients, m_taps, d, m_roundingOffset, keepMask, error);
            std::memcpy(&samples[i], &q, sizeof(q));
            // Every channel stores its error at the same ring position, and the index moves once
            // per frame, after all channels.
            history[m_index % kHistory] = error;
        }
        --m_index;
    }
    // Even with no filter the samples have been quantised here, so the block is written as
    // integers.
    return m_output->WriteInt32(reinterpret_cast<int32_t**>(channels), frames);
}
