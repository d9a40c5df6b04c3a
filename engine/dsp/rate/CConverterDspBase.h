#pragma once

#include <cstdint>

// A sample-rate stage of export and peak detection: L/M conversion of float channel
// buffers with a latency in input frames, used to prime and flush the stage.
class CConverterDspBase
{
public:
    virtual ~CConverterDspBase() = default;

    virtual uint32_t GetDecimation() const = 0;
    virtual uint32_t GetInterpolation() const = 0;
    // Input frames of delay through the stage: a stream is primed with this many frames
    // (their outputs dropped) and flushed with as many frames of silence.
    virtual uint32_t GetLatency() const = 0;
    // Input frames a stage's window reaches beyond its delay: it is primed and flushed with
    // that many more, and hands each output out that much later.
    virtual uint32_t GetLookAhead() const { return 0; }
    // Outputs such a stage holds back for the input it has had: those a stage of the same
    // delay without look-ahead would already have given.
    virtual uint32_t GetHeldOutputs() const { return 0; }
    virtual void Reset() = 0;
    // Converts frames input frames; returns the output frames written.
    virtual uint32_t Process(const float* const* input, float* const* output, uint32_t frames) = 0;
};

class CConverterPcmOutputDspBase : public CConverterDspBase
{
};

class CConverterPcmOutput1xStageDspBase : public CConverterPcmOutputDspBase
{
};
