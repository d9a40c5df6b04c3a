#include "engine/dsp/rate/CFsConverter.h"

#include "engine/dsp/filters/FirKernels.h"
#include "platform/fpu/ScopedTruncatingRounding.h"

#include <algorithm>

namespace
{
// Outputs of the general path set up and computed in one go.
constexpr uint32_t kRun = 64;
} // namespace

CFsConverter::CFsConverter(uint16_t channels)
    : CFscBase(channels)
{
}

CFsConverter::~CFsConverter() = default;

void CFsConverter::Init(int taps, int rate, int cutoffHz, uint32_t interpolation, uint32_t decimation, double gainDb)
{
    CFscBase::Init(taps, rate, cutoffHz, interpolation, decimation, gainDb);
    m_grouped = false;
    const uint32_t l = m_interpolation;
    const uint32_t m = m_decimation;
    if (m_tapsPerPhase > kMaxGroupedTaps || m <= l || 7 * m >= 8 * l)
        return;
    // Output t of the period has phase t M mod L and its newest frame t M / L frames after
    // the period's first.
    uint32_t g = l;
    for (uint32_t b = m; b != 0;)
    {
        const uint32_t r = g % b;
        g = b;
        b = r;
    }
    m_period = l / g;
    auto newest = [&](uint64_t t) { return t * m / l; };
    m_phaseOutput.assign(l + 1, 0);
    m_groupShift.assign(static_cast<std::size_t>(m_period) * 8, 0);
    m_groupSpan.assign(m_period, 0);
    for (uint32_t t = 0; t < m_period; ++t)
    {
        m_phaseOutput[(uint64_t{t} * m) % l] = t;
        for (uint32_t r = 0; r < 8; ++r)
        {
            const uint64_t extra = newest(t + r) - newest(t) - r;
            if (extra > 1)
                return; // windows further apart than the lanes can follow
            m_groupShift[t * 8 + r] = extra != 0 ? -1 : 0;
        }
        m_groupSpan[t] = static_cast<uint32_t>(newest(t + 7) - newest(t));
    }
    m_groupStride = m_period + 8;
    m_groupCoeffs.Resize(static_cast<std::size_t>(m_tapsPerPhase) * m_groupStride);
    for (uint32_t column = 0; column < m_groupStride; ++column)
    {
        const float* table = Table(static_cast<uint32_t>((uint64_t{column % m_period} * m) % l));
        for (uint32_t j = 0; j < m_tapsPerPhase; ++j)
            m_groupCoeffs.data()[static_cast<std::size_t>(j) * m_groupStride + column] = table[j];
    }
    m_grouped = true;
}

const float* CFsConverter::GroupWindow(const float* history, uint32_t position) const
{
    // The ring is stored twice in a row: the lower copy when the window starts in it (the
    // eight frames after it then run on into the upper copy), else the upper one.
    return position + 1 >= m_tapsPerPhase ? history + position + 1 - m_tapsPerPhase
                                          : history + position + kHistoryLength + 1 - m_tapsPerPhase;
}

uint32_t CFsConverter::ProcessGrouped(const float* const* input, float* const* output, uint32_t frames)
{
    qm::platform::ScopedTruncatingRounding rounding;
    const FirKernels& kernels = GetFirKernels();
    const uint32_t l = m_interpolation;
    const uint32_t m = m_decimation;
    const uint32_t taps = m_tapsPerPhase;
    const uint16_t channels = m_channels;
    const uint32_t base = m_writeIndex;
    const BlockChannels b = GetBlockChannels(input, output);
    const float* coeffs = m_groupCoeffs.data();

    uint64_t time = m_phasePosition; // of the next output, in 1/L frames from the block's start
    uint32_t pushed = 0;
    uint32_t k = 0;
    float scratch[2][8];
    for (;;)
    {
        const uint64_t q = time / l;
        if (q >= frames)
            break;
        const uint32_t t = m_phaseOutput[static_cast<uint32_t>(time - q * l)];
        const uint64_t last = q + m_groupSpan[t];
        // Input is pushed at most PushAhead() frames beyond the group's first newest frame,
        // so that no window of the group is overwritten.
        if (last >= pushed && pushed < frames)
        {
            const uint32_t until = static_cast<uint32_t>(std::min<uint64_t>(frames, q + 1 + PushAhead()));
            PushFrames(b, base, pushed, until - pushed);
            pushed = until;
        }
        const uint32_t position = (base + 1 + static_cast<uint32_t>(q)) & kHistoryMask;
        if (last < pushed)
        {
            uint16_t ch = 0;
            for (; ch + 1 < channels; ch += 2)
            {
                // Straight into the outputs: nothing waits on the group's sums.
                float* y0 = b.output[ch] ? b.output[ch] + k : scratch[0];
                float* y1 = b.output[ch + 1] ? b.output[ch + 1] + k : scratch[1];
                kernels.polyphase8(GroupWindow(b.history[ch], position), GroupWindow(b.history[ch + 1], position),
                                   coeffs + t, m_groupStride, m_groupShift.data() + t * 8, taps, y0, y1);
            }
            if (ch < channels)
            {
                const float* w = GroupWindow(b.history[ch], position);
                kernels.polyphase8(w, w, coeffs + t, m_groupStride, m_groupShift.data() + t * 8, taps, scratch[0],
                                   scratch[1]);
                if (b.output[ch])
                    std::copy(scratch[0], scratch[0] + 8, b.output[ch] + k);
            }
            k += 8;
            time += 8 * uint64_t{m};
            continue;
        }
        // Near the block's end: one output, summed as a lane of a group sums it.
        for (uint16_t ch = 0; ch < channels; ++ch)
        {
            const float y = kernels.polyphaseOne(GroupWindow(b.history[ch], position), coeffs + t, m_groupStride, taps);
            if (b.output[ch])
                b.output[ch][k] = y;
        }
        ++k;
        time += m;
    }
    FinishBlock(b, base, pushed, frames);
    m_phasePosition = time - uint64_t{frames} * l;
    return k;
}

uint32_t CFsConverter::Process(const float* const* input, float* const* output, uint32_t frames)
{
    if (m_channels == 0)
        return ProcessNoChannels();
    if (m_grouped)
        return ProcessGrouped(input, output, frames);
    qm::platform::ScopedTruncatingRounding rounding;
    const FirKernels& kernels = GetFirKernels();
    const uint32_t l = m_interpolation;
    const uint32_t taps = m_tapsPerPhase;
    const uint16_t channels = m_channels;
    const uint32_t base = m_writeIndex;
    const BlockChannels b = GetBlockChannels(input, output);

    // Time runs in 1/L input frames. The output at time t is the sum of the newest input
    // frame q = t / L and the P - 1 before it with the phase table t - q L; each output
    // moves t on by M = stepFrames L + stepPhase.
    const uint64_t start = m_phasePosition;
    uint64_t q = start / l;
    uint32_t phase = static_cast<uint32_t>(start - q * l);
    const uint32_t stepFrames = m_decimation / l;
    const uint32_t stepPhase = m_decimation % l;

    uint32_t pushed = 0;
    uint32_t k = 0;
    // The outputs whose frames are in the ring are computed in runs: their windows (as
    // offsets into a channel's history) and tables first, then each pair of channels in
    // one kernel call that pairs consecutive outputs as before.
    uint32_t offsets[kRun];
    const float* tables[kRun];
    float scratch[2][kRun];
    const uint32_t windowStart = kHistoryLength + 1 - taps;
    while (q < frames)
    {
        PushUpTo(b, base, q, frames, pushed);
        uint32_t count = 0;
        while (count < kRun && q < pushed)
        {
            offsets[count] = ((base + 1 + static_cast<uint32_t>(q)) & kHistoryMask) + windowStart;
            tables[count] = Table(phase);
            ++count;
            StepTime(q, phase, stepFrames, stepPhase, l);
        }
        uint16_t ch = 0;
        for (; ch + 1 < channels; ch += 2)
        {
            float* y0 = b.output[ch] ? b.output[ch] + k : scratch[0];
            float* y1 = b.output[ch + 1] ? b.output[ch + 1] + k : scratch[1];
            kernels.dotStereoRun(b.history[ch], b.history[ch + 1], offsets, tables, taps, count, y0, y1);
        }
        if (ch < channels && b.output[ch])
            for (uint32_t j = 0; j < count; ++j)
                b.output[ch][k + j] = kernels.dot(b.history[ch] + offsets[j], tables[j], taps);
        k += count;
    }
    FinishBlock(b, base, pushed, frames);
    m_phasePosition = (q - frames) * l + phase;
    return k;
}
