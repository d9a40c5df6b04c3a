/*
 * Builds the sample-rate stages for export and for peak detection from a rate-conversion code.
 * Each single-stage converter is a CConverterFilterStage over one design record, which picks a
 * polyphase, oversampling or decimation filter, the export or peak-detection tap count and
 * attenuation, then passes rates, latency, reset and processing straight to that filter. MakeStage
 * maps each code to an export class or its _Peak_Detection twin, and both public factories go
 * through it.
 */
#include "engine/dsp/rate/RateConverters.h"

#include "engine/dsp/filters/CDecimationFilter.h"
#include "engine/dsp/filters/COversamplingFilter.h"
#include "engine/dsp/rate/CCascadeConverter96kHz_To_44_1kHz.h"
#include "engine/dsp/rate/CConverterPcmOutputSameRate.h"
#include "engine/dsp/rate/CFsConverter.h"

using Filter = RateConverterDesign::Filter;

// Down-conversions cut at the output's Nyquist frequency, up-conversions at the input's.
const RateConverterDesign CConverter44_1kHz_To_48kHz::kDesign{Filter::Polyphase, 15361, 2561, 44100, 22050, 160, 147};
const RateConverterDesign CConverter44_1kHz_To_88_2kHz::kDesign{Filter::Oversampling, 193, 33, 44100, 22050, 2, 1};
// Tap counts fill whole phase tables: 30721 taps with L = 320 give Init (319 + 30721) / 320 = 97
// taps per phase, rounded up to a multiple of four, 100.
const RateConverterDesign CConverter44_1kHz_To_96kHz::kDesign{Filter::Polyphase, 30721, 5121, 44100, 22050, 320, 147};
// Here M/L = 160/147 is below 8/7, so CFsConverter takes its grouped path when a phase has at most
// 32 taps: 2353 taps give (146 + 2353) / 147 = 17, padded to 20, grouped; 14113 give 97, padded to
// 100, general path.
const RateConverterDesign CConverter48kHz_To_44_1kHz::kDesign{Filter::Polyphase, 14113, 2353, 48000, 22050, 147, 160};
const RateConverterDesign CConverter48kHz_To_88_2kHz::kDesign{Filter::Polyphase, 14113, 2353, 48000, 24000, 147, 80};
const RateConverterDesign CConverter88_2kHz_To_44_1kHz::kDesign{Filter::Decimation, 193, 33, 88200, 22050, 1, 2};
const RateConverterDesign CConverter88_2kHz_To_48kHz::kDesign{Filter::Polyphase, 15361, 2561, 88200, 24000, 80, 147};
// M/L = 320/147 is above 8/7, so both designs run the general path; 56449 taps give (146 + 56449)
// / 147 = 385, padded to 388 taps per phase.
const RateConverterDesign CConverter96kHz_To_44_1kHz::kDesign{Filter::Polyphase, 56449, 9409, 96000, 22050, 147, 320};

CConverterFilterStage::CConverterFilterStage(uint16_t channels, const RateConverterDesign& design, bool peakDetection)
    : m_channels(channels)
{
    // One design serves both uses; only the tap count and the attenuation differ between them.
    const int taps = peakDetection ? design.peakDetectionTaps : design.exportTaps;
    const double attenuation = peakDetection ? kPeakDetectionAttenuationDb : kExportAttenuationDb;
    switch (design.filter)
    {
    case Filter::Polyphase:
    case Filter::Oversampling: {
        std::unique_ptr<CFscBase> filter;
        if (design.filter == Filter::Polyphase)
            filter = std::make_unique<CFsConverter>(channels);
        else
            filter = std::make_unique<COversamplingFilter>(channels);
        // Attenuation is set before Init, which designs the coefficients and builds the phase
        // tables from them.
        filter->SetAttenuation(attenuation);
        filter->Init(taps, design.designRate, design.cutoffHz, design.interpolation, design.decimation, 0.0);
        m_filter = std::move(filter);
        break;
    }
    case Filter::Decimation: {
        auto filter = std::make_unique<CDecimationFilter>(channels);
        filter->SetAttenuation(attenuation);
        // The decimation filter takes the gain before the factor and has no interpolation; only
        // the design's decimation (2) is passed.
        filter->Init(taps, design.designRate, design.cutoffHz, 0.0, design.decimation);
        m_filter = std::move(filter);
        break;
    }
    }
}

CConverterFilterStage::~CConverterFilterStage() = default;

uint32_t CConverterFilterStage::GetDecimation() const
{
    return m_filter->GetDecimation();
}

uint32_t CConverterFilterStage::GetInterpolation() const
{
    return m_filter->GetInterpolation();
}

uint32_t CConverterFilterStage::GetLatency() const
{
    // The delay comes from the designed coefficients; a negative value is reported as no delay.
    const int latency = m_filter->GetCoeffs().GetLatency();
    return latency > 0 ? static_cast<uint32_t>(latency) : 0;
}

void CConverterFilterStage::Reset()
{
    m_filter->Reset();
}

uint32_t CConverterFilterStage::Process(const float* const* input, float* const* output, uint32_t frames)
{
    return m_filter->Process(input, output, frames);
}

// Defines both constructors of a converter; the peak-detection twin reuses the export class's
// design record with the peak flag set.
#define QM_RATE_CONVERTER_DEFINE(Name)                                                                                 \
    Name::Name(uint16_t channels)                                                                                      \
        : CConverterFilterStage(channels, kDesign, false)                                                              \
    {                                                                                                                  \
    }                                                                                                                  \
    Name##_Peak_Detection::Name##_Peak_Detection(uint16_t channels)                                                    \
        : CConverterFilterStage(channels, Name::kDesign, true)                                                         \
    {                                                                                                                  \
    }

QM_RATE_CONVERTER_DEFINE(CConverter44_1kHz_To_48kHz)
QM_RATE_CONVERTER_DEFINE(CConverter44_1kHz_To_88_2kHz)
QM_RATE_CONVERTER_DEFINE(CConverter44_1kHz_To_96kHz)
QM_RATE_CONVERTER_DEFINE(CConverter48kHz_To_44_1kHz)
QM_RATE_CONVERTER_DEFINE(CConverter48kHz_To_88_2kHz)
QM_RATE_CONVERTER_DEFINE(CConverter88_2kHz_To_44_1kHz)
QM_RATE_CONVERTER_DEFINE(CConverter88_2kHz_To_48kHz)
QM_RATE_CONVERTER_DEFINE(CConverter96kHz_To_44_1kHz)

#undef QM_RATE_CONVERTER_DEFINE

namespace
{

template <typename Export, typename Peak>
std::unique_ptr<CConverterDspBase> Make(bool peakDetection, uint16_t channels)
{
    if (peakDetection)
        return std::make_unique<Peak>(channels);
    return std::make_unique<Export>(channels);
}

#define QM_STAGE(Name) Make<Name, Name##_Peak_Detection>(peakDetection, channels)

std::unique_ptr<CConverterDspBase> MakeStage(RateConversionCode code, bool peakDetection, uint16_t channels)
{
    switch (code)
    {
    // Same-rate codes need no filtering: export gets a pass-through stage, peak detection gets
    // none.
    case 0:
    case 7:
    case 12:
    case 17:
        if (peakDetection)
            return nullptr;
        return std::make_unique<CConverterPcmOutputSameRate>(channels);
    case 1:
        return QM_STAGE(CConverter44_1kHz_To_48kHz);
    case 2:
        return QM_STAGE(CConverter44_1kHz_To_88_2kHz);
    case 3:
        return QM_STAGE(CConverter44_1kHz_To_96kHz);
    case 6:
        return QM_STAGE(CConverter48kHz_To_44_1kHz);
    case 8:
        return QM_STAGE(CConverter48kHz_To_88_2kHz);
    // Code 9 maps to the same 44.1 to 88.2 kHz converter as code 2; codes 13, 15 and 16 likewise
    // repeat 1, 10 and 6.
    case 9:
        return QM_STAGE(CConverter44_1kHz_To_88_2kHz);
    case 10:
        return QM_STAGE(CConverter88_2kHz_To_44_1kHz);
    case 11:
        return QM_STAGE(CConverter88_2kHz_To_48kHz);
    case 13:
        return QM_STAGE(CConverter44_1kHz_To_48kHz);
    case 14:
        // The export uses the two-stage design; the single stage is its reference.
        if (peakDetection)
            return std::make_unique<CConverter96kHz_To_44_1kHz_Peak_Detection>(channels);
        // The cascade reports an 11-frame look-ahead on top of the 192-frame latency, so a caller
        // that primes by both feeds it 203 frames where the single stage takes 192.
        return std::make_unique<CCascadeConverter96kHz_To_44_1kHz>(channels);
    case 15:
        return QM_STAGE(CConverter88_2kHz_To_44_1kHz);
    case 16:
        return QM_STAGE(CConverter48kHz_To_44_1kHz);
    // Codes not listed, such as 4 and 5, give no stage; callers get a null pointer.
    default:
        return nullptr;
    }
}

#undef QM_STAGE

} // namespace

std::unique_ptr<CConverterDspBase> CreateExportConverter(RateConversionCode code, uint16_t channels)
{
    return MakeStage(code, false, channels);
}

std::unique_ptr<CConverterDspBase> CreatePeakDetectionConverter(uint32_t inputRate, uint32_t outputRate,
                                                                uint16_t channels)
{
    // The rates are first turned into a code, so rate pairs without a code get no stage.
    return MakeStage(GetRateConversionCode(inputRate, outputRate), true, channels);
}
