/*
 * Measures a song's peak by running it through the export converter into a peak-detecting output,
 * then turns that peak into a normalisation gain in dB, less a safety margin.
 * CNormalizeGainDetect::Prepare picks one of two detectors. One makes a single exact pass over the
 * whole song. The other makes a quick pass with a peak-detection rate stage to locate the peak,
 * then an exact pass over a window around it. Callers run Prepare, then WaitForSource, then
 * Detect. SetCancel, FoundPeak and GetProgress take the chooser's lock and read atomics that the
 * detection loops update. Once a measuring pass has run, both detectors seek the source back to
 * frame 0.
 */
#include "engine/dsp/convert/CNormalizeGainDetect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audiofile/io/CAudioPlayerInput.h"
#include "engine/dsp/rate/RateConverters.h"

// --- Base --------------------------------------------------------------------

CNormalizeGainDetectProcessBase::~CNormalizeGainDetectProcessBase() = default;

// Starts the source's preparation and polls it every half second until it finishes or the cancel
// flag is set, so a cancelled wait can return while the source is still preparing.
void CNormalizeGainDetectProcessBase::WaitForSource()
{
    if (m_source == nullptr)
        return;
    m_source->Prepare();
    while (!m_cancel.load() && m_source->IsPreparing())
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void CNormalizeGainDetectProcessBase::SetCancel(bool cancel)
{
    m_cancel.store(cancel);
    // The converter's loops test their own flag.
    if (m_converter != nullptr)
        m_converter->SetCancel(cancel);
}

// Takes the largest absolute value over every channel's maximum and minimum. For example, channel
// peaks +0.4/-0.7 and +0.6/-0.2 give 0.7; with no channels the result is 0.
float CNormalizeGainDetectProcessBase::MeasuredPeak()
{
    float peak = 0.0f;
    const uint16_t channels = m_output->GetChannelCount();
    for (uint16_t c = 0; c < channels; ++c)
    {
        CPeakValueDetectVirtualFile::ChannelPeak p;
        m_output->GetChannelPeak(&p, c);
        peak = std::max({peak, std::fabs(p.maximum), std::fabs(p.minimum)});
    }
    return peak;
}

// Moves the source, then gives the dynamics stage the output frame that matches the position the
// source reports. Rates are converted as whole seconds plus a remainder so position times
// outputRate cannot overflow: frame 154350 at 44100 into 48000 gives 3 x 48000 + 22050 x 48000 /
// 44100 = 168000. A zero source rate is treated as 1.
void CNormalizeGainDetectProcessBase::SeekSource(uint64_t frame)
{
    const uint64_t position = m_source->SetPosition(frame);
    const uint64_t sourceRate = std::max<uint32_t>(m_source->GetSampleRate(), 1);
    const uint64_t outputRate = m_output->GetSampleRate();
    const uint64_t outputFrame = position / sourceRate * outputRate + position % sourceRate * outputRate / sourceRate;
    m_converter->GetDynamicControl()->SetFadePositionFrames(static_cast<int64_t>(outputFrame));
}

void CNormalizeGainDetectProcessBase::NoteMeasuredPeak(float peak)
{
    // A peak counts as found only when it is positive and the pass was not cancelled; a NaN peak
    // also fails the test.
    m_foundPeak.store(peak > 0.0f && !m_cancel.load());
}

float CNormalizeGainDetectProcessBase::GainForPeak(float peak)
{
    // Zero, negative and NaN peaks give no gain. Otherwise the gain lifts the peak to full scale
    // less kMarginDb. A peak of 0.5 gives about 6.02 dB minus the margin, and a peak above 1.0
    // gives a negative gain.
    if (!(peak > 0.0f))
        return 0.0f;
    return static_cast<float>(-20.0 * std::log10(static_cast<double>(peak)) - kMarginDb);
}

// --- One exact pass ------------------------------------------------------------

bool CNormalizeGainDetectPcm::Prepare(CAudioPlayerInput* source, uint32_t targetRate)
{
    if (source == nullptr)
        return false;
    m_source = source;
    m_targetRate = targetRate;
    m_cancel.store(false);
    m_progress.store(0.0f);
    m_foundPeak.store(false);
    // The old converter is destroyed before the output it writes into is replaced, so it never
    // holds a pointer to a freed output.
    m_converter.reset();
    m_output = std::make_unique<CPeakValueDetectVirtualFile>(targetRate, source->GetChannelCount());
    m_converter = std::make_unique<CAudioFileConverterPcmOutput>(source->GetChannelCount());
    return m_converter->Open(source, m_output.get(), false);
}

float CNormalizeGainDetectPcm::Detect()
{
    if (m_source == nullptr || m_converter == nullptr)
        return 0.0f;
    m_progress.store(0.0f);
    m_output->Reset();
    SeekSource(0);
    m_converter->GetDynamicControl()->ResetMeters();

    // The stage is the same-rate copy, or the export stage for a source whose
    // positions are not exact enough for a second pass. No priming is needed
    // to see the peak; a stage with a delay is flushed at the end, or the
    // song's last frames would never be measured.
    while (!m_cancel.load() && m_converter->ProcessBlock() != 0)
        m_progress.store(static_cast<float>(m_source->GetPositionPercent()));
    if (!m_cancel.load() && m_converter->GetSrcStage() != nullptr && m_converter->GetSrcStage()->GetLatency() > 0)
        m_converter->FlushSrcTail();
    // The peak is read even after a cancel, but NoteMeasuredPeak then records nothing found, and 0
    // dB is returned below.
    const float peak = MeasuredPeak();
    NoteMeasuredPeak(peak);
    if (!m_cancel.load())
        m_progress.store(100.0f);
    SeekSource(0);
    if (m_cancel.load())
        return 0.0f;

    const float gain = GainForPeak(peak);
    // A song at full scale that the export passes unchanged (same rate, no DC
    // cut) needs no gain: the margin would only make it quieter.
    const bool unchanged =
        m_output->GetSampleRate() == m_source->GetSampleRate() && m_converter->GetDynamicControl()->GetDcCut() == 0;
    // This window accepts peaks from kFullScaleToleranceDb below full scale up to kMarginDb above
    // it. gain >= -2 x margin means -20 log10(peak) >= -margin, and gain <= -margin + tolerance
    // means -20 log10(peak) <= tolerance.
    if (unchanged && gain >= -2.0f * kMarginDb && gain <= -kMarginDb + kFullScaleToleranceDb)
        return 0.0f;
    return gain;
}

// --- Two passes ----------------------------------------------------------------

float CNormalizeGainDetectPcmFsConversion::Detect()
{
    if (m_source == nullptr || m_converter == nullptr)
        return 0.0f;
    CDynamicControl* dynamics = m_converter->GetDynamicControl();
    const uint32_t sourceRate = m_source->GetSampleRate();
    // The quick stage only has to locate the peak. Without one, or without an export rate stage to
    // swap it with, no gain is measured.
    std::unique_ptr<CConverterDspBase> quick =
        CreatePeakDetectionConverter(sourceRate, m_targetRate, dynamics->GetChannelCount());
    if (quick == nullptr || m_converter->GetSrcStage() == nullptr)
        return 0.0f;

    // First pass: where is the peak?
    m_progress.store(0.0f);
    m_output->Reset();
    SeekSource(0);
    dynamics->ResetMeters();
    // The export's own rate stage is swapped out for the first pass and swapped back before the
    // second, so the converter leaves Detect with its exact stage.
    std::unique_ptr<CConverterDspBase> exact = m_converter->ReplaceSrcStage(std::move(quick));
    m_converter->PrimeSrc();
    while (!m_cancel.load() && m_converter->ProcessBlock() != 0)
        m_progress.store(static_cast<float>(m_source->GetPositionPercent()));
    m_converter->FlushSrcTail();
    m_converter->ReplaceSrcStage(std::move(exact));

    // The window around it, in source frames, wide enough for the export
    // stage's delay on both sides.
    CConverterDspBase* stage = m_converter->GetSrcStage();
    const int64_t length = static_cast<int64_t>(m_source->GetLength());
    // The peak frame is counted at the target rate and mapped back to source frames: output frame
    // 96000 at 96000 Hz for a 44100 Hz source gives 44100.
    const int64_t peakFrame = static_cast<int64_t>(m_output->GetPeakFrame() * sourceRate / m_targetRate);
    // The reach on each side is twice the exact stage's latency. For example, a latency of 64
    // around source frame 44100 gives frames 43972 to 44228 before the widenings below.
    const int64_t reach = 2 * static_cast<int64_t>(stage->GetLatency());
    int64_t start = peakFrame - reach;
    int64_t end = peakFrame + reach;
    // For a lossy source the window widens by one second of source frames on each side.
    if (!m_source->IsLossless())
    {
        start -= sourceRate;
        end += sourceRate;
    }
    else if (dynamics->GetDcCut() != 0)
    {
        start -= sourceRate / 4; // lets the DC cut settle
    }
    const int64_t decimation = std::max<uint32_t>(stage->GetDecimation(), 1);
    // The start snaps down to a multiple of the stage's decimation: 43972 with decimation 8 gives
    // 43968. A start below 1 becomes 0.
    start = start < 1 ? 0 : start / decimation * decimation;
    // If the window reaches the song's end, or end fell below start, the pass runs to the end and
    // flushes the tail. Otherwise it stops once the source position reaches end.
    const bool toTheEnd = end < start || end >= length;
    if (toTheEnd)
        end = length;

    // Second pass: the exact measurement. It runs to the end of the song only
    // when the window reaches it, and then flushes the tail, where the last
    // frames come out of the stage.
    stage->Reset();
    SeekSource(static_cast<uint64_t>(start));
    dynamics->ResetMeters();
    m_output->Reset();
    if (!m_cancel.load())
    {
        m_converter->PrimeSrc();
        while (!m_cancel.load() && static_cast<int64_t>(m_source->GetPosition()) < end &&
               m_converter->ProcessBlock() != 0)
        {
        }
        if (toTheEnd && !m_cancel.load())
            m_converter->FlushSrcTail();
    }
    // The second pass does not update progress, which jumps from the first pass's last value to
    // 100.
    const float peak = MeasuredPeak();
    NoteMeasuredPeak(peak);
    if (!m_cancel.load())
        m_progress.store(100.0f);
    SeekSource(0);
    // The chooser uses this detector only when the target rate differs from the source rate, so
    // there is no unchanged-song case here.
    return m_cancel.load() ? 0.0f : GainForPeak(peak);
}

// --- Chooser -----------------------------------------------------------------

CNormalizeGainDetect::CNormalizeGainDetect() = default;
CNormalizeGainDetect::~CNormalizeGainDetect() = default;

// Sources at kOneBitRate or above get no detector, so Prepare returns false and clears any earlier
// detector. For lower rates, one exact pass handles a target equal to the source rate, a 1-bit
// target (measured at the source rate) and a variable-bit-rate source; any other rate change uses
// the two-pass detector.
bool CNormalizeGainDetect::Prepare(CAudioPlayerInput* source, uint32_t targetRate)
{
    if (source == nullptr)
        return false;
    std::unique_ptr<CNormalizeGainDetectProcessBase> detector;
    const uint32_t sourceRate = source->GetSampleRate();
    uint32_t rate = targetRate;
    if (sourceRate < kOneBitRate)
    {
        if (targetRate == sourceRate)
        {
            detector = std::make_unique<CNormalizeGainDetectPcm>();
        }
        else if (targetRate >= kOneBitRate)
        {
            detector = std::make_unique<CNormalizeGainDetectPcm>();
            rate = sourceRate; // measured without conversion
        }
        else if (source->IsVariableBitRate())
        {
            detector = std::make_unique<CNormalizeGainDetectPcm>(); // one full exact pass
        }
        else
        {
            detector = std::make_unique<CNormalizeGainDetectPcmFsConversion>();
        }
    }
    // Only the swap is locked, matching SetCancel, FoundPeak and GetProgress; Detect,
    // WaitForSource and GetConverter read m_detector without the lock.
    std::lock_guard<std::mutex> lock(m_lock);
    m_detector = std::move(detector);
    return m_detector != nullptr && m_detector->Prepare(source, rate);
}

void CNormalizeGainDetect::WaitForSource()
{
    if (m_detector != nullptr)
        m_detector->WaitForSource();
}

CAudioFileConverterPcmOutput* CNormalizeGainDetect::GetConverter()
{
    return m_detector != nullptr ? m_detector->GetConverter() : nullptr;
}

float CNormalizeGainDetect::Detect()
{
    return m_detector != nullptr ? m_detector->Detect() : 0.0f;
}

bool CNormalizeGainDetect::FoundPeak()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_detector != nullptr && m_detector->FoundPeak();
}

void CNormalizeGainDetect::SetCancel(bool cancel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_detector != nullptr)
        m_detector->SetCancel(cancel);
}

float CNormalizeGainDetect::GetProgress()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_detector != nullptr ? m_detector->GetProgress() : 0.0f;
}
