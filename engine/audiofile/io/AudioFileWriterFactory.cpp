/*
 * Keeps one table of output formats, each with its names, a function that builds its writer, and
 * the sample rates, channel counts, bit depths, bit rates and picture support the settings offer.
 * Every public function except GetExportFileExtension finds its entry by case-folded name through
 * FindOutputFormat, so an unknown name gives null, false or an empty list. CreateAudioFileWriter
 * builds and opens the writer and hands ownership to the caller only when Open succeeds.
 * GetExportFileExtension has its own table, which also knows names without a writer here.
 */
#include "engine/audiofile/io/AudioFileWriterFactory.h"

#include <memory>

#include "engine/audiofile/aiff/CAiffFileWrite.h"
#include "engine/audiofile/media/CMp3FileWriteAcm.h"
#include "engine/audiofile/media/CWma9_2FileWrite.h"
#include "engine/audiofile/wav/CWavFileWrite.h"

namespace
{
std::string Lower(const char* name)
{
    // A null name becomes empty and matches no format; only ASCII A to Z are folded, so "AIFF"
    // gives "aiff".
    std::string lower = name != nullptr ? name : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Any channel count, in a list of sample rates by channel count.
constexpr uint16_t kAnyChannelCount = 0;

struct SampleRates
{
    // GetSupportedSampleRates takes the first entry that matches, so a specific count must come
    // before a kAnyChannelCount entry to win.
    uint16_t channels; // kAnyChannelCount: every count
    std::vector<uint32_t> rates;
};

struct BitRates
{
    // One list per pair of channel count and sample rate; a pair not listed offers no bit rate.
    uint16_t channels;
    uint32_t sampleRate;
    std::vector<uint32_t> bitRates; // bits per second
};

// What one output format can do: the one place for each fact that the
// writer, the export settings and the picture check read.
struct OutputFormat
{
    std::vector<std::string> names; // lower case
    std::unique_ptr<CAudioFileWriteBase> (*makeWriter)();
    std::vector<SampleRates> sampleRates;
    std::vector<uint32_t> channelCounts;
    std::vector<uint32_t> bitDepths;
    std::vector<BitRates> bitRates; // empty: an uncompressed format
    bool picture;                   // its tags can carry a picture
};

// One instantiation per writer class gives the plain function pointer that makeWriter holds.
template <typename Writer>
std::unique_ptr<CAudioFileWriteBase> MakeWriter()
{
    return std::make_unique<Writer>();
}

const std::vector<OutputFormat>& OutputFormats()
{
    // Built once, on the first call. These lists are what the settings offer; a writer's own Open
    // decides what it accepts, as the AIFF writer takes any nonzero rate.
    static const std::vector<OutputFormat> formats = {
        {.names = {"wav", "wave"},
         .makeWriter = &MakeWriter<CWavFileWrite>,
         .sampleRates = {{kAnyChannelCount, {44100, 48000, 88200, 96000, 176400, 192000}}},
         .channelCounts = {1, 2},
         .bitDepths = {16, 24, 32},
         .bitRates = {},
         .picture = false},
        {.names = {"aiff", "aif"},
         .makeWriter = &MakeWriter<CAiffFileWrite>,
         .sampleRates = {{kAnyChannelCount, {44100, 48000, 88200, 96000, 176400, 192000}}},
         .channelCounts = {1, 2},
         .bitDepths = {16, 24},
         .bitRates = {},
         .picture = true},
        // The WMA bit rates are the encoder's exact constant bit rates. Its
        // mono 20 kbit/s setting is not offered: the encoder refuses rates
        // below 24 kbit/s.
        {.names = {"wma"},
         .makeWriter = &MakeWriter<CWma9_2FileWrite>,
         .sampleRates = {{1, {44100}}, {2, {44100, 48000}}},
         .channelCounts = {1, 2},
         .bitDepths = {16},
         .bitRates = {{1, 44100, {32024, 48024}},
                      {2, 44100, {31984, 48024, 64024, 80024, 96024, 128016, 160016, 192016, 256016, 320008}},
                      {2, 48000, {64008, 96000, 128016, 160008, 192000}}},
         .picture = true},
        {.names = {"mp3"},
         .makeWriter = &MakeWriter<CMp3FileWriteAcm>,
         .sampleRates = {{kAnyChannelCount, {44100, 48000}}},
         .channelCounts = {1, 2},
         .bitDepths = {24},
         .bitRates = {{1, 44100, {48000, 56000, 64000, 80000, 96000, 112000, 128000}},
                      {1, 48000, {64000, 80000, 96000, 112000, 128000}},
                      {2, 44100, {96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000}},
                      {2, 48000, {112000, 128000, 160000, 192000, 224000, 256000, 320000}}},
         .picture = true},
    };
    return formats;
}

// The output format of a name; null for a name without a writer.
const OutputFormat* FindOutputFormat(const char* formatName)
{
    // The first format whose names include the folded name wins.
    const std::string name = Lower(formatName);
    for (const OutputFormat& format : OutputFormats())
        for (const std::string& known : format.names)
            if (name == known)
                return &format;
    return nullptr;
}
} // namespace

CAudioFileWriteBase* CreateAudioFileWriter(const char16_t* path, const char* formatName, uint32_t sampleRate,
                                           uint16_t bitsPerSample, uint16_t channelCount, uint32_t option)
{
    const OutputFormat* format = FindOutputFormat(formatName);
    if (format == nullptr)
        return nullptr;
    std::unique_ptr<CAudioFileWriteBase> writer = format->makeWriter();
    // On failure the unique_ptr deletes the writer and null is returned; on success release passes
    // it to the caller, who must delete it.
    if (writer->Open(path, sampleRate, bitsPerSample, channelCount, option) != WriterOpenResult::Ok)
        return nullptr;
    return writer.release();
}

void GetSupportedSampleRates(const char* formatName, uint16_t channelCount, std::vector<uint32_t>& rates)
{
    rates.clear();
    if (const OutputFormat* format = FindOutputFormat(formatName))
        for (const SampleRates& entry : format->sampleRates)
            if (entry.channels == kAnyChannelCount || entry.channels == channelCount)
            {
                rates = entry.rates;
                return;
            }
}

void GetSupportedChannelCounts(const char* formatName, std::vector<uint32_t>& counts)
{
    counts.clear();
    // Counts and depths do not depend on the other settings, so the whole list is copied.
    if (const OutputFormat* format = FindOutputFormat(formatName))
        counts = format->channelCounts;
}

void GetSupportedBitDepths(const char* formatName, std::vector<uint32_t>& bits)
{
    bits.clear();
    if (const OutputFormat* format = FindOutputFormat(formatName))
        bits = format->bitDepths;
}

void GetSupportedBitRates(const char* formatName, uint16_t channelCount, uint32_t sampleRate,
                          std::vector<uint32_t>& bitRates)
{
    bitRates.clear();
    if (const OutputFormat* format = FindOutputFormat(formatName))
        for (const BitRates& entry : format->bitRates)
            if (entry.channels == channelCount && entry.sampleRate == sampleRate)
                bitRates = entry.bitRates;
}

bool ExportFormatSupportsPicture(const char* formatName)
{
    const OutputFormat* format = FindOutputFormat(formatName);
    // An unknown name counts as having no picture.
    return format != nullptr && format->picture;
}

std::u16string GetExportFileExtension(const char* formatName)
{
    struct Entry
    {
        const char* name;
        const char16_t* extension;
    };
    // Separate from the format table: "bwf", "flac", "dsf" and others get an extension though no
    // writer is built for them here.
    static const Entry kTable[] = {
        {"bwf", u".wav"},   {"wav", u".wav"},    {"wave", u".wav"}, {"aiff", u".aif"},
        {"aif", u".aif"},   {"dsdiff", u".dff"}, {"dff", u".dff"},  {"dsf", u".dsf"},
        {"wsd", u".wsd"},   {"flac", u".flac"},  {"wma", u".wma"},  {"wma-l", u".wma"},
        {"wma-p", u".wma"}, {"mp3", u".mp3"},    {"aac", u".m4a"},  {"alac", u".m4a"},
    };
    const std::string name = Lower(formatName);
    for (const Entry& entry : kTable)
        if (name == entry.name)
            return entry.extension;
    // An unknown or null name gives an empty extension.
    return std::u16string();
}
