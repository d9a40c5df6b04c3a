/*
 * Converts one song at a time from a player input into a recorder output. The base Open binds the
 * song, sizes the read pointers, adapts the dynamics and asks the subclass to build its chain, and
 * then decides whether the song may pass through without rate conversion. Run then does the
 * conversion: it waits for the input to be ready, copies metadata and marks, and then either takes
 * the pass-through path or primes the rate stage, loops over blocks and flushes its tail. The PCM
 * subclass chains the rate stage, the dynamics, the fill-up of a mono channel into further
 * channels and the word-length stage. Atomics carry cancel, pause, the hold state, the position
 * and the meter details between threads.
 */
#include "engine/dsp/convert/CAudioFileConverterPcmOutput.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/audiofile/io/CAudioPlayerInput.h"
#include "engine/audiofile/io/CAudioRecorderOutput.h"
#include "engine/audiofile/pcm/PcmBuffers.h"
#include "engine/audiofile/pcm/PcmGain.h"
#include "engine/dsp/rate/RateConverters.h"

namespace
{

void SleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

// --- Base --------------------------------------------------------------------

CAudioFileConverterBase::CAudioFileConverterBase(uint16_t channels)
    : m_sourceBuffer(std::make_unique<CSimpleBufferPcm>(kMaxChannels, kSourceFrames)),
      m_dynamics(std::make_unique<CDynamicControl>(channels > kMaxChannels ? kMaxChannels : channels)),
      m_channelCount(channels)
{
    // Until Open, every read pointer is null.
    m_readPointers.assign(kMaxChannels, nullptr);
}

CAudioFileConverterBase::~CAudioFileConverterBase() = default;

bool CAudioFileConverterBase::Open(CAudioPlayerInput* input, CAudioRecorderOutput* output, bool followedDirectly)
{
    // This must happen before m_followedDirectly is overwritten below: it takes the previous
    // song's promise that this one continues it.
    m_continuing = m_followedDirectly;
    m_input = input;
    m_output = output;
    // A new song starts at frame 0: until its run begins, the read-out must
    // not go on showing where the previous song ended.
    m_publishedPosition.store(0);
    m_passThrough.store(false);
    m_followedDirectly = followedDirectly;
    m_meterChannels.store(0);

    // A failed Open clears both flags, so that the next song neither skips its priming nor keeps
    // stale converter state.
    const auto fail = [this] {
        m_followedDirectly = false;
        m_continuing = false;
        return false;
    };
    if (input == nullptr || output == nullptr)
        return fail();
    // The buffers hold two channels: an output wanting more cannot be served,
    // and the input's further channels are read into nothing.
    const uint16_t inputChannels = input->GetChannelCount();
    const uint16_t outputChannels = output->GetChannelCount();
    if (inputChannels == 0 || outputChannels == 0 || outputChannels > kMaxChannels)
        return fail();
    m_inputChannels = std::min(inputChannels, kMaxChannels);
    // There is one pointer for each input channel, but never fewer than two; for example, a
    // 6-channel input gets two buffer pointers and four nulls.
    m_readPointers.assign(std::max<size_t>(inputChannels, kMaxChannels), nullptr);
    for (uint16_t c = 0; c < kMaxChannels; ++c)
        m_readPointers[c] = m_sourceBuffer->GetChannel(c);

    // The dynamics object stays (the owner holds it and has just given it the
    // song's settings); it only changes its channel count.
    if (m_inputChannels != m_dynamics->GetChannelCount())
    {
        // A change of channel count breaks the continuity with the previous song.
        m_continuing = false;
        m_dynamics->SetChannelCount(m_inputChannels);
    }
    PrepareDynamics();
    // BuildChain runs after PrepareDynamics, and GetBlockLength after BuildChain, because the
    // block length depends on the rate stage it chooses.
    if (!BuildChain())
        return fail();
    m_blockLength = GetBlockLength();
    // The song passes through only when the rates match, the input is lossless and the dynamics
    // change nothing.
    m_passThrough.store(output->GetSampleRate() == input->GetSampleRate() && input->IsLossless() &&
                        m_dynamics->IsNeutral());
    m_outputIsFloat.store(output->IsFloat());
    // The meter channels are published last; they stay 0 after a failed Open, so the read-out
    // reports no peak.
    m_meterChannels.store(m_inputChannels);
    return true;
}

void CAudioFileConverterBase::Run()
{
    m_sourceEndedEarly = false;
    if (m_input == nullptr || m_output == nullptr || m_src == nullptr)
        return;
    Convert();
    // Every path of the conversion reads until the input delivers nothing
    // more: a whole song ends at its length, and an input that stops short
    // has lost the rest of the song.
    if (!m_cancel.load())
        m_sourceEndedEarly = m_input->HasReadFailed() || m_input->GetPosition() < m_input->GetLength();
}

void CAudioFileConverterBase::Convert()
{
    m_input->Prepare();
    // The input's preparation is polled every 500 ms, and a cancel ends the wait.
    while (!m_cancel.load() && m_input->IsPreparing())
        SleepMilliseconds(500);
    if (m_cancel.load())
        return;

    m_input->SetPosition(0);
    m_publishedRate.store(m_input->GetSampleRate());
    m_publishedPosition.store(0);
    // The fade position counts output frames.
    const uint64_t inputRate = std::max<uint32_t>(m_input->GetSampleRate(), 1);
    const uint64_t position = m_input->GetPosition();
    // The input position is scaled to output frames by quotient and remainder, which keeps
    // position × rate from overflowing; for example, 44100 frames at 44100 Hz into 48000 Hz give 1
    // × 48000 + 0 = 48000.
    m_dynamics->SetFadePositionFrames(
        static_cast<int64_t>(position / inputRate * m_output->GetSampleRate() +
                             position % inputRate * m_output->GetSampleRate() / inputRate));
    m_dynamics->ResetMeters();

    // Metadata is copied only when both sides have it, but UpdateMetaData is called in any case.
    if (m_input->GetMetaData() != nullptr && m_output->GetMetaData() != nullptr)
        m_output->GetMetaData()->CopyFrom(*m_input->GetMetaData());
    m_output->UpdateMetaData();
    if (m_input->GetMarker() != nullptr && m_output->GetMarker() != nullptr)
        m_output->GetMarker()->CopyFrom(*m_input->GetMarker());

    if (m_passThrough.load())
    {
        RunWithoutSrc();
        return;
    }
    // A continuing song keeps the delay line the previous song left, so it skips the priming.
    if (!m_continuing)
        PrimeSrc();
    // ProcessBlock returns the frames written; 0 ends the song.
    while (!m_cancel.load() && ProcessBlock() != 0)
        WaitWhilePaused();
    // When the next song follows directly, its samples push this song's tail out instead.
    if (!m_followedDirectly)
        FlushSrcTail();
}

void CAudioFileConverterBase::WaitWhilePaused()
{
    if (!m_pause.load() || m_cancel.load())
        return;
    // m_holding is set before the sleep, so IsHoldingAtPause turns true only once Run has reached
    // this point.
    m_holding.store(true);
    while (m_pause.load() && !m_cancel.load())
        SleepMilliseconds(200);
    m_holding.store(false);
}

uint32_t CAudioFileConverterBase::ReadSource(uint32_t frames)
{
    // Reads are capped at the source buffer's kSourceFrames.
    const uint32_t read = m_input->ReadFloat(m_readPointers.data(), std::min(frames, kSourceFrames), 0);
    m_publishedPosition.store(m_publishedPosition.load() + read);
    return read;
}

// --- PCM output ----------------------------------------------------------------

CAudioFileConverterPcmOutput::CAudioFileConverterPcmOutput(uint16_t channels)
    : CAudioFileConverterBase(channels),
      m_outputBuffer(std::make_unique<CSimpleBufferPcm>(kMaxChannels, kOutputFrames))
{
}

CAudioFileConverterPcmOutput::~CAudioFileConverterPcmOutput() = default;

DitherMode ditherModeFromSetting(int value)
{
    switch (value)
    {
    case static_cast<int>(DitherMode::Tpdf):
        return DitherMode::Tpdf;
    case static_cast<int>(DitherMode::NoiseShaped):
        return DitherMode::NoiseShaped;
    default:
        return DitherMode::None;
    }
}

void CAudioFileConverterPcmOutput::SetDitherMode(DitherMode mode)
{
    // Setting the same mode again keeps the current stage and its dither state.
    if (mode == m_ditherMode)
        return;
    m_ditherMode = mode;
    m_wordLength.reset();
}

std::unique_ptr<CConverterDspBase> CAudioFileConverterPcmOutput::ReplaceSrcStage(
    std::unique_ptr<CConverterDspBase> stage)
{
    // The caller gets back the stage that was in use, and may be given null.
    std::swap(stage, m_src);
    return stage;
}

void CAudioFileConverterPcmOutput::GetPeakLevels(float* levels, int* clipState)
{
    // clipState is cleared before any early return.
    if (clipState != nullptr)
        *clipState = 0;
    if (levels == nullptr)
        return;
    const uint16_t meters = m_meterChannels.load();
    // Before a successful Open every channel shows kNoPeak.
    if (meters == 0)
    {
        std::fill_n(levels, m_channelCount, CDynamicControl::kNoPeak);
        return;
    }
    // Pass-through bypasses the dynamics that measure peaks, so each channel reads 0.0f.
    if (m_passThrough.load())
    {
        std::fill_n(levels, m_channelCount, 0.0f);
        return;
    }
    float loudest = CDynamicControl::kNoPeak;
    const uint16_t measured = std::min(meters, m_channelCount);
    for (uint16_t c = 0; c < measured; ++c)
    {
        levels[c] = m_dynamics->ReadPeak(c);
        loudest = std::max(loudest, levels[c]);
    }
    // Channels beyond the measured ones repeat channel 0; for example, a mono input metered on 2
    // channels shows levels[1] = levels[0].
    for (uint16_t c = measured; c < m_channelCount; ++c)
        levels[c] = levels[0];
    // A peak above 0 counts as clipping only for an integer output.
    if (clipState != nullptr && !m_outputIsFloat.load() && loudest > 0.0f)
        *clipState = 2;
}

bool CAudioFileConverterPcmOutput::BuildChain()
{
    if (m_input == nullptr || m_output == nullptr)
        return false;
    // The stage is created only when missing, so it keeps its dither state from one song to the
    // next.
    if (m_wordLength == nullptr)
    {
        if (m_ditherMode == DitherMode::Tpdf)
            m_wordLength = std::make_unique<CAudioRecorderOutputProcessTpdfDither>();
        else if (m_ditherMode == DitherMode::NoiseShaped)
            m_wordLength = std::make_unique<CAudioRecorderOutputProcessNoiseShapedDither>();
        else
            m_wordLength = std::make_unique<CAudioRecorderOutputProcessNone>();
    }
    m_wordLength->SetOutput(m_output);
    m_wordLength->SetSourceBits(m_input->GetBitsPerSample());

    const RateConversionCode code = GetRateConversionCode(m_input->GetSampleRate(), m_output->GetSampleRate());
    // With the same rate pair and channel count the stage is reused; it is reset unless this song
    // continues the previous one.
    if (m_src != nullptr && code == m_rateCode && m_srcChannels == InputChannels())
    {
        if (!m_continuing)
        {
            m_src->Reset();
            m_wordLength->Reset();
        }
        return true;
    }
    // Building a new stage ends any continuity with the previous song.
    m_continuing = false;
    m_src.reset();
    m_wordLength->Reset();
    // The code stays -1 until creation succeeds, so a failed build is never taken for a usable
    // stage.
    m_rateCode = -1;
    m_src = CreateExportConverter(code, InputChannels());
    if (m_src == nullptr)
        return false;
    m_srcChannels = InputChannels();
    m_rateCode = code;
    return true;
}

void CAudioFileConverterPcmOutput::PrepareDynamics()
{
    m_dynamics->SetSampleRate(m_output->GetSampleRate());
    m_dynamics->SetFadeLength(m_input->GetLengthInSeconds());
    if (!m_continuing)
        m_dynamics->ResetMeters();
}

uint32_t CAudioFileConverterPcmOutput::GetBlockLength()
{
    if (m_src == nullptr || m_src->GetInterpolation() == 0)
        return kOutputFrames;
    // The largest input block whose output fits the output buffer.
    const uint64_t frames = uint64_t{kOutputFrames} * m_src->GetDecimation() / m_src->GetInterpolation();
    return static_cast<uint32_t>(std::clamp<uint64_t>(frames, 1, kSourceFrames));
}

void CAudioFileConverterPcmOutput::FillUp(uint32_t frames)
{
    float* const* buffers = m_outputBuffer->GetBuffers();
    const uint16_t outputChannels = std::min(m_output->GetChannelCount(), kMaxChannels);
    // Channels from InputChannels up to the output's count are copies of channel 0, so a mono song
    // fills both sides of a stereo output.
    for (uint16_t c = InputChannels(); c < outputChannels; ++c)
        CopyChannelBuffers(1, &buffers[c], &buffers[0], frames, 0, 0);
}

uint32_t CAudioFileConverterPcmOutput::ProcessBlock()
{
    uint32_t n = ReadSource(m_blockLength);
    if (n == 0)
        return 0;
    // The rate stage may return a different number of frames than it was given.
    n = m_src->Process(m_sourceBuffer->GetBuffers(), m_outputBuffer->GetBuffers(), n);
    n = m_dynamics->Process(m_outputBuffer->GetBuffers(), n);
    FillUp(n);
    return m_wordLength->WriteFloat(m_outputBuffer->GetBuffers(), n);
}

void CAudioFileConverterPcmOutput::PrimeSrc()
{
    uint32_t latency = m_src->GetLatency();
    // At these rates the latency is rounded down to a multiple of 8, e.g. 13 becomes 8.
    if (m_input->GetSampleRate() >= kOneBitRate)
        latency &= ~7u;
    const uint32_t priming = latency + m_src->GetLookAhead();
    // The stage's delay line is filled with the song's first frames, faded in
    // over the delay so that the start does not click; its output is dropped,
    // and the main loop goes on after these frames.
    uint32_t done = 0;
    while (done < priming)
    {
        if (m_cancel.load())
            return;
        // Each read is limited both by the priming still to go and by the block length.
        const uint32_t got = ReadSource(std::min(priming - done, m_blockLength));
        if (got == 0)
            return;
        // The fade-in runs over latency frames, continuing from done, so the ramp carries on
        // across reads.
        ApplyFadeInRamp(InputChannels(), m_sourceBuffer->GetBuffers(), m_sourceBuffer->GetBuffers(), got, latency,
                        done);
        done += got;
        // The output is thrown away; the stage only has to hold these frames.
        m_src->Process(m_sourceBuffer->GetBuffers(), m_outputBuffer->GetBuffers(), got);
        WaitWhilePaused();
    }
}

void CAudioFileConverterPcmOutput::FlushSrcTail()
{
    uint32_t latency = m_src->GetLatency();
    if (m_input->GetSampleRate() >= kOneBitRate)
        latency = (latency + 7u) & ~7u;
    // The tail is the latency in output frames; for example, a latency of 16 with interpolation 2
    // and decimation 1 gives 32.
    const uint32_t tail = static_cast<uint32_t>(uint64_t{latency} * m_src->GetInterpolation() /
                                                std::max<uint32_t>(m_src->GetDecimation(), 1));
    // Silence pushes the song's last frames out of the delay line; they fade
    // out over the tail. A stage with look-ahead is pushed that much further,
    // and the outputs it still holds come before the tail's first.
    const uint32_t flush = latency + m_src->GetLookAhead();
    uint32_t done = 0;
    // The count starts below zero by the outputs the stage still holds, so that those frames come
    // before the ramp's first; with 5 held it starts at -5.
    int64_t written = -static_cast<int64_t>(m_src->GetHeldOutputs());
    while (done < flush)
    {
        if (m_cancel.load())
            return;
        const uint32_t chunk = std::min(flush - done, m_blockLength);
        // Both buffer channels are cleared, whatever the input's channel count.
        ClearChannelBuffers(kMaxChannels, m_sourceBuffer->GetBuffers(), chunk, 0);
        done += chunk;
        uint32_t k = m_src->Process(m_sourceBuffer->GetBuffers(), m_outputBuffer->GetBuffers(), chunk);
        k = m_dynamics->Process(m_outputBuffer->GetBuffers(), k);
        ApplyFadeOutRamp(InputChannels(), m_outputBuffer->GetBuffers(), m_outputBuffer->GetBuffers(), k, tail, written);
        FillUp(k);
        written += m_wordLength->WriteFloat(m_outputBuffer->GetBuffers(), k);
        WaitWhilePaused();
    }
}

uint32_t CAudioFileConverterPcmOutput::WriteThroughDynamics(uint32_t frames)
{
    CopyChannelBuffers(InputChannels(), m_outputBuffer->GetBuffers(), m_sourceBuffer->GetBuffers(), frames, 0, 0);
    m_dynamics->Process(m_outputBuffer->GetBuffers(), frames);
    FillUp(frames);
    return m_wordLength->WriteFloat(m_outputBuffer->GetBuffers(), frames);
}

void CAudioFileConverterPcmOutput::RunWithoutSrc()
{
    const CFadeControl::Settings fades = m_dynamics->GetFadeSettings();
    const uint64_t fadeInEnd = static_cast<uint64_t>(fades.fadeInFrames);
    const int64_t fadeOutStartSigned = fades.totalFrames - fades.fadeOutFrames;
    // For example, 1000000 total frames with a 48000-frame fade-out start the fade at 952000; a
    // fade longer than the song starts it at 0.
    const uint64_t fadeOutStart = fadeOutStartSigned > 0 ? static_cast<uint64_t>(fadeOutStartSigned) : 0;

    // Fade-in region, through the dynamics. Blocks end where the fade does, so
    // that no unchanged sample takes the float path.
    while (m_input->GetPosition() < fadeInEnd)
    {
        if (m_cancel.load())
            return;
        const uint64_t left = fadeInEnd - m_input->GetPosition();
        const uint32_t got = ReadSource(static_cast<uint32_t>(std::min<uint64_t>(m_blockLength, left)));
        if (got == 0)
            return;
        WriteThroughDynamics(got);
        WaitWhilePaused();
    }

    // The middle passes unchanged up to the first frame of the fade-out;
    // integers stay integers when neither side is float.
    const bool integers = !m_input->IsFloat() && !m_output->IsFloat();
    float* const* floats = m_outputBuffer->GetBuffers();
    // These pointers send the input's reads straight into the output buffer: the first two point
    // at its channels and the rest are null.
    std::vector<float*> middlePointers(m_readPointers.size(), nullptr);
    for (uint16_t c = 0; c < kMaxChannels; ++c)
        middlePointers[c] = floats[c];
    while (m_input->GetPosition() < fadeOutStart)
    {
        if (m_cancel.load())
            return;
        const uint64_t left = fadeOutStart - m_input->GetPosition();
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(m_blockLength, left));
        uint32_t got;
        if (integers)
        {
            int32_t** ints = reinterpret_cast<int32_t**>(middlePointers.data());
            got = m_input->ReadInt32(ints, chunk, 0);
            if (got == 0)
                return;
            // These reads bypass ReadSource, so the position is published here.
            m_publishedPosition.store(m_publishedPosition.load() + got);
            FillUp(got);
            m_wordLength->WriteInt32(ints, got);
        }
        else
        {
            got = m_input->ReadFloat(middlePointers.data(), chunk, 0);
            if (got == 0)
                return;
            m_publishedPosition.store(m_publishedPosition.load() + got);
            FillUp(got);
            m_wordLength->WriteFloat(middlePointers.data(), got);
        }
        WaitWhilePaused();
    }

    // The rest, through the dynamics from the fade position of the input's.
    m_dynamics->SetFadePositionFrames(static_cast<int64_t>(m_input->GetPosition()));
    while (!m_cancel.load())
    {
        const uint32_t got = ReadSource(m_blockLength);
        if (got == 0)
            return;
        WriteThroughDynamics(got);
        WaitWhilePaused();
    }
}
