#include "engine/dsp/rate/CCascadeConverter96kHz_To_44_1kHz.h"

#include "engine/dsp/rate/RateConverters.h"

#include <algorithm>
#include <cstring>

namespace
{
// The half-band outputs before the single stage's output 0. The first stage's output i
// is the input at (160 i - 1664) / 147 frames (its delay is (3329 - 1) / 2 = 1664 in
// 1/147 frames); the half-band output j is centred on its input 2 j - 176, that is at
// (320 j - 28160 - 1664) / 147 = (320 (j - 5) - 28224) / 147. Output j needs input up
// to (320 j) / 147, 320 x 5 / 147 < 11 frames beyond the single stage's output j - 5.
constexpr uint32_t kLeadingOutputs = 5;
static_assert((CCascadeConverter96kHz_To_44_1kHz::kFirstStageTaps - 1) / 2 == 320 * kLeadingOutputs + 64);
static_assert(CCascadeConverter96kHz_To_44_1kHz::kLookAhead == (320 * kLeadingOutputs + 146) / 147);

// Outputs the single stage has given after `frames` input frames: one at each time
// 320 m / 147 whose newest input frame has arrived.
uint64_t SingleStageOutputs(uint64_t frames)
{
    return (frames * 147 + 319) / 320;
}
} // namespace

CCascadeConverter96kHz_To_44_1kHz::CCascadeConverter96kHz_To_44_1kHz(uint16_t channels)
    : m_channels(std::min<uint16_t>(channels, CFirLpfBase::kMaxChannels)),
      m_first(m_channels),
      m_second(m_channels)
{
    m_first.SetAttenuation(kFirstStageAttenuationDb);
    m_first.Init(kFirstStageTaps, 96000, kFirstStageCutoffHz, 147, 160, 0.0);
    m_second.SetAttenuation(kExportAttenuationDb);
    m_second.Init(kHalfBandTaps, 88200, 22050, 0.0, 2);
    m_middle.Resize(static_cast<std::size_t>(m_channels) * kChunk);
    m_pending.Resize(static_cast<std::size_t>(m_channels) * kPendingCapacity);
    Reset();
}

CCascadeConverter96kHz_To_44_1kHz::~CCascadeConverter96kHz_To_44_1kHz() = default;

uint32_t CCascadeConverter96kHz_To_44_1kHz::GetHeldOutputs() const
{
    return static_cast<uint32_t>(SingleStageOutputs(m_inputFrames) - m_handedOut);
}

void CCascadeConverter96kHz_To_44_1kHz::Reset()
{
    m_first.Reset();
    m_second.Reset();
    m_pendingCount = 0;
    m_skip = kLeadingOutputs;
    m_inputFrames = 0;
    m_handedOut = 0;
}

uint32_t CCascadeConverter96kHz_To_44_1kHz::Process(const float* const* input, float* const* output, uint32_t frames)
{
    if (m_channels == 0)
        return 0;
    float* middle[CFirLpfBase::kMaxChannels] = {};
    float* pending[CFirLpfBase::kMaxChannels] = {};
    for (uint16_t ch = 0; ch < m_channels; ++ch)
    {
        middle[ch] = m_middle.data() + static_cast<std::size_t>(ch) * kChunk;
        pending[ch] = m_pending.data() + static_cast<std::size_t>(ch) * kPendingCapacity;
    }

    uint32_t written = 0;
    for (uint32_t done = 0; done < frames;)
    {
        const uint32_t count = std::min(kChunk, frames - done);
        const float* in[CFirLpfBase::kMaxChannels] = {};
        for (uint16_t ch = 0; ch < m_channels; ++ch)
            in[ch] = input[ch] != nullptr ? input[ch] + done : nullptr;
        const uint32_t between = m_first.Process(in, middle, count);
        float* tail[CFirLpfBase::kMaxChannels] = {};
        for (uint16_t ch = 0; ch < m_channels; ++ch)
            tail[ch] = pending[ch] + m_pendingCount;
        uint32_t made = m_second.Process(middle, tail, between);
        if (m_skip > 0)
        {
            const uint32_t dropped = std::min(m_skip, made);
            for (uint16_t ch = 0; ch < m_channels; ++ch)
                std::memmove(tail[ch], tail[ch] + dropped, (made - dropped) * sizeof(float));
            m_skip -= dropped;
            made -= dropped;
        }
        m_pendingCount += made;
        done += count;
        m_inputFrames += count;

        // Hand out what the single stage would have given by now, less the look-ahead.
        const uint64_t due = m_inputFrames > kLookAhead ? SingleStageOutputs(m_inputFrames - kLookAhead) : 0;
        const uint32_t ready = static_cast<uint32_t>(std::min<uint64_t>(due - m_handedOut, m_pendingCount));
        for (uint16_t ch = 0; ch < m_channels; ++ch)
        {
            if (output[ch] != nullptr)
                std::memcpy(output[ch] + written, pending[ch], ready * sizeof(float));
            std::memmove(pending[ch], pending[ch] + ready, (m_pendingCount - ready) * sizeof(float));
        }
        m_pendingCount -= ready;
        m_handedOut += ready;
        written += ready;
    }
    return written;
}
