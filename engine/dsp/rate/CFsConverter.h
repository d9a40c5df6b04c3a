#pragma once

#include "engine/dsp/rate/CFscBase.h"

#include <vector>

// Rational L/M polyphase rate converter: each output frame is the sum of the history
// with the phase table of its position, time being counted in 1/L input frames.
//
// A short decimating design (at most kMaxGroupedTaps taps per phase, 1 < M/L < 8/7, as
// in 96 -> 88.2 kHz) computes its outputs eight at a time: their windows start one or two
// frames apart, so one pass over the taps serves all eight, with the coefficients of the
// eight phases side by side. Every output of such a design, alone or in a group, is then
// the same chain of products (FirKernels::polyphaseOne), so the output does not depend on
// the block sizes.
class CFsConverter : public CFscBase
{
public:
    static constexpr uint32_t kMaxGroupedTaps = 32;

    explicit CFsConverter(uint16_t channels);
    ~CFsConverter() override;

    void Init(int taps, int rate, int cutoffHz, uint32_t interpolation, uint32_t decimation, double gainDb) override;
    uint32_t Process(const float* const* input, float* const* output, uint32_t frames) override;

    // True when the outputs are computed in groups of eight.
    bool IsGrouped() const { return m_grouped; }

private:
    uint32_t ProcessGrouped(const float* const* input, float* const* output, uint32_t frames);
    // The oldest frame of the window of the output whose newest frame is at ring position,
    // in the copy of the ring from which the window and the eight frames after it are one run.
    const float* GroupWindow(const float* history, uint32_t position) const;

    bool m_grouped = false;
    // Outputs until the phases repeat.
    uint32_t m_period = 0;
    // Coefficients by tap and by output of the period, m_period + 8 columns (the first eight
    // repeated), each column the reversed phase table of that output.
    AlignedFloatArray m_groupCoeffs;
    uint32_t m_groupStride = 0;
    // For each output of the period, the lane masks of the group starting there (-1: the
    // lane's window starts one frame later than its position in the group) and the frames
    // from the group's first newest frame to its last.
    std::vector<int32_t> m_groupShift;
    std::vector<uint32_t> m_groupSpan;
    // The output of the period that each phase belongs to.
    std::vector<uint32_t> m_phaseOutput;
};
