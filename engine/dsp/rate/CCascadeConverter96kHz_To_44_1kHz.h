#pragma once

#include "engine/dsp/filters/AlignedFloatArray.h"
#include "engine/dsp/filters/CDecimationFilter.h"
#include "engine/dsp/rate/CConverterDspBase.h"
#include "engine/dsp/rate/CFsConverter.h"

#include <cstdint>

// The export stage 96 -> 44.1 kHz in two steps: a short polyphase stage 96 -> 88.2 kHz
// (147/160) that is flat to 23 kHz and lets aliases through only above 23.1 kHz, then a
// half-band decimator 88.2 -> 44.1 kHz whose band edges are those of the single-stage
// design (CConverter96kHz_To_44_1kHz), which removes them. About a third of the single
// stage's multiplications for the same pass band and at least the same stop band.
//
// It stands in for the single stage frame for frame: its outputs fall at the same times
// (output m is the band-limited input at (320 m - 28224) / 147 input frames). Its window
// reaches 11 input frames further ahead, so each output is handed out when the single
// stage would have given it 11 input frames earlier; primed and flushed with those 11
// frames more, a stream gives as many outputs as through the single stage.
//
// Not thread-safe: one thread feeds it.
class CCascadeConverter96kHz_To_44_1kHz : public CConverterPcmOutput1xStageDspBase
{
public:
    // The first stage: pass band to 23.8 kHz, stop band from 64.4 kHz, where the images
    // that would fold into the pass band lie. It is designed 145 dB down, so that its
    // leakage stays below the single stage's (a 1 kHz tone comes out as clean).
    static constexpr int kFirstStageTaps = 3329;
    static constexpr int kFirstStageCutoffHz = 44100;
    static constexpr double kFirstStageAttenuationDb = 145.0;
    static constexpr int kHalfBandTaps = 353;
    // The single stage's delay, in input frames; and the cascade's further look-ahead.
    static constexpr uint32_t kLatency = 192;
    static constexpr uint32_t kLookAhead = 11;

    explicit CCascadeConverter96kHz_To_44_1kHz(uint16_t channels);
    ~CCascadeConverter96kHz_To_44_1kHz() override;

    uint32_t GetDecimation() const override { return 320; }
    uint32_t GetInterpolation() const override { return 147; }
    uint32_t GetLatency() const override { return kLatency; }
    uint32_t GetLookAhead() const override { return kLookAhead; }
    uint32_t GetHeldOutputs() const override;
    void Reset() override;
    uint32_t Process(const float* const* input, float* const* output, uint32_t frames) override;

    const CFsConverter& GetFirstStage() const { return m_first; }
    const CDecimationFilter& GetSecondStage() const { return m_second; }

private:
    // Input frames per pass through the two stages.
    static constexpr uint32_t kChunk = 2048;
    // Room per channel for the outputs held back between calls and those of one chunk.
    static constexpr uint32_t kPendingCapacity = 1024 + 64;

    uint16_t m_channels;
    CFsConverter m_first;
    CDecimationFilter m_second;
    // Per channel: the first stage's output of a chunk, then the outputs not handed out.
    AlignedFloatArray m_middle;
    AlignedFloatArray m_pending;
    uint32_t m_pendingCount = 0;
    // Half-band outputs still to drop after a reset: they fall before the single stage's
    // first output.
    uint32_t m_skip = 0;
    uint64_t m_inputFrames = 0;
    uint64_t m_handedOut = 0;
};
