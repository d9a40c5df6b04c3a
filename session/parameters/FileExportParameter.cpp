/*
 * Holds the settings for exporting to an audio file: a destination folder kept as text, and five
 * choice items (format, file type, sample rate, bit depth, bit rate). Each choice list comes
 * either from fixed tables or from the writer factory's lists of what the selected format
 * supports. A change to one item, reported through itemChanged, re-enables and re-validates the
 * next item down the chain: format, then file type, then sample rate, then bit depth and bit rate.
 * The last bit rate's shown text and value are kept in two fields, so a refilled list can land on
 * the same rate. Recent destination folders are saved with the preferences, under the
 * destination's key.
 */
#include "session/parameters/FileExportParameter.h"

#include <algorithm>

#include "app/core/CBJXResource.h"
#include "app/core/CTVPreferences.h"
#include "app/core/TextFormatting.h"
#include "engine/audiofile/io/AudioFileWriterFactory.h"
#include "engine/audiofile/media/CMp3FileWriteAcm.h"
#include "session/parameters/RecentFolders.h"

namespace Tavrel
{
namespace
{
// Serves both as the destination item's key and as the key of the recent-folder list.
const char* const kRecentOutputName = "Export_File_OutputPath";

// Indexed by format code.
const char* const kWriterNames[FileExportParameter::kFormatCodeCount] = {
    "WAV", "BWF", "AIFF", "FLAC", "MP3", "WMA", "WMA-P", "WMA-L", "AAC", "ALAC", "DSDIFF", "DSF", "WSD"};
// Same order as kWriterNames; only the WMA variants read differently here.
const char* const kDisplayNames[FileExportParameter::kFormatCodeCount] = {
    "WAV",          "BWF", "AIFF", "FLAC",   "MP3", "WMA", "WMA Professional",
    "WMA Lossless", "AAC", "ALAC", "DSDIFF", "DSF", "WSD"};

// getSampleRate indexes this table by the selected choice, so its order must match the list built
// in getChoiceValues.
constexpr int kOfferedRates[] = {44100, 48000, 88200, 96000};
constexpr int kOfferedDepths[] = {16, 24};

// A negative value is never counted as contained, since the cast would otherwise wrap it to a
// large unsigned number.
bool Contains(const std::vector<uint32_t>& list, int value)
{
    return value >= 0 && std::find(list.begin(), list.end(), static_cast<uint32_t>(value)) != list.end();
}

// Sets bits 0 to count-1; a count of zero or less gives an empty set, so no choice is enabled.
juce::BigInteger AllOf(int count)
{
    juce::BigInteger enabled;
    if (count > 0)
        enabled.setRange(0, count, true);
    return enabled;
}
} // namespace

FileExportParameter::FileExportParameter()
    : ExportParameter(kItemCount)
{
    // Only these codes are offered: WAV and AIFF, MP3 only when an encoder is present, then WMA.
    m_formats = {kFormatWav, kFormatAiff};
    if (IsMp3EncoderAvailable())
        m_formats.push_back(kFormatMp3);
    m_formats.push_back(kFormatWma);

    selectChoiceByValue(kFormat, kFormatWav);
    // File type 1 is stereo (0 is mono).
    selectChoiceByValue(kFileType, 1);
    selectChoiceByValue(kSampleRate, 44100);
    selectChoiceByValue(kBitDepth, 16);
    setItemText(getDefaultDestination(), kDestination);
}

// Copies the bit-rate memory too, so the copy reselects the same rate after a refill.
FileExportParameter::FileExportParameter(const FileExportParameter& other)
    : ExportParameter(other),
      m_formats(other.m_formats),
      m_recentFolders(other.m_recentFolders),
      m_storedBitRate(other.m_storedBitRate),
      m_bitRateText(other.m_bitRateText)
{
}

juce::String FileExportParameter::getWriterName(int formatCode)
{
    // An out-of-range code gives empty text, which getFormatName then hands to the supported-list
    // queries.
    return juce::isPositiveAndBelow(formatCode, static_cast<int>(kFormatCodeCount)) ? kWriterNames[formatCode] : "";
}

juce::String FileExportParameter::getDisplayName(int formatCode)
{
    return juce::isPositiveAndBelow(formatCode, static_cast<int>(kFormatCodeCount)) ? kDisplayNames[formatCode] : "";
}

juce::String FileExportParameter::getDefaultDestination()
{
    // A fresh account may have no Music folder: the destination must exist.
    const juce::File music = juce::File::getSpecialLocation(juce::File::userMusicDirectory);
    if (music.isDirectory())
        return music.getFullPathName();
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
}

int FileExportParameter::getItemKind(int item) const
{
    if (item == kDestination)
        return kItemText;
    // Relies on the choice items lying between kFormat and kBitRate in the enum.
    return item >= kFormat && item <= kBitRate ? kItemChoice : kItemNone;
}

juce::Array<int> FileExportParameter::getChoiceValues(int item) const
{
    juce::Array<int> values;
    switch (item)
    {
    case kFormat:
        for (int code : m_formats)
            values.add(code);
        break;
    case kFileType:
        values = {0, 1};
        break;
    case kSampleRate:
        for (int rate : kOfferedRates)
            values.add(rate);
        break;
    case kBitDepth:
        for (int depth : kOfferedDepths)
            values.add(depth);
        break;
    case kBitRate: {
        std::vector<uint32_t> rates;
        // The list depends on the current format, channel count and sample rate; an empty list is
        // what offersBitRates reads as a format without bit rates.
        GetSupportedBitRates(getFormatName().toRawUTF8(), static_cast<uint16_t>(getChannelCount()),
                             static_cast<uint32_t>(getSampleRate()), rates);
        for (uint32_t rate : rates)
            values.add(static_cast<int>(rate));
        break;
    }
    default:
        break;
    }
    return values;
}

juce::StringArray FileExportParameter::getChoiceTexts(int item) const
{
    juce::StringArray texts;
    const juce::Array<int> values = getChoiceValues(item);
    for (int value : values)
    {
        switch (item)
        {
        case kFormat:
            texts.add(getDisplayName(value));
            break;
        case kFileType:
            texts.add(CBJXResource::GetString(value == 0 ? "Export_FileType_Mono" : "Export_FileType_Stereo"));
            break;
        case kSampleRate:
            texts.add(formatSampleRate(value, true));
            break;
        case kBitDepth:
            texts.add(juce::String(value) + " bit");
            break;
        case kBitRate:
            // Rounded to the nearest kbps: 127500 gives (127500 + 500) / 1000 = 128.
            texts.add(juce::String((value + 500) / 1000) + " kbps");
            break;
        default:
            break;
        }
    }
    return texts;
}

juce::BigInteger FileExportParameter::getEnabledChoices(int item) const
{
    const juce::Array<int> values = getChoiceValues(item);
    const juce::String format = getFormatName();
    std::vector<uint32_t> supported;
    switch (item)
    {
    case kFileType:
        GetSupportedChannelCounts(format.toRawUTF8(), supported);
        break;
    case kSampleRate:
        GetSupportedSampleRates(format.toRawUTF8(), static_cast<uint16_t>(getChannelCount()), supported);
        break;
    case kBitDepth:
        GetSupportedBitDepths(format.toRawUTF8(), supported);
        break;
    default:
        // Format and bit rate choices are all enabled; only the three items above are checked
        // against the writer's lists.
        return AllOf(values.size());
    }
    juce::BigInteger enabled;
    for (int i = 0; i < values.size(); ++i)
        // File types 0 and 1 stand for one and two channels.
        enabled.setBit(i, Contains(supported, item == kFileType ? values[i] + 1 : values[i]));
    return enabled;
}

bool FileExportParameter::validateChoice(int item, int& index)
{
    const juce::BigInteger enabled = getEnabledChoices(item);
    // A negative index, or one whose bit is clear, counts as disabled.
    const bool isEnabled = index >= 0 && enabled[index];
    // A disabled file type falls back to stereo; when stereo itself is the disabled one, the
    // lowest enabled choice is taken instead.
    if (!isEnabled && item == kFileType && index != 1)
    {
        index = 1;
        return true;
    }
    if (!isEnabled && item == kBitRate)
    {
        const juce::Array<int> values = getChoiceValues(item);
        for (int i = 0; i < values.size(); ++i)
        {
            // Uses the same rounding as the shown text, so 127800 also counts as 128 kbps.
            if ((values[i] + 500) / 1000 == 128)
            {
                index = i;
                return true;
            }
        }
    }
    return takeLowestEnabled(enabled, index);
}

bool FileExportParameter::acceptsText(int item, juce::String& text)
{
    // Only the destination takes text; it is always accepted, but replaced by a folder that
    // existingFolder yields.
    if (item != kDestination)
        return false;
    juce::String folder = RecentFolders::existingFolder(text);
    if (folder.isEmpty())
        folder = RecentFolders::existingFolder(getItemText(kDestination));
    if (folder.isEmpty())
        folder = getDefaultDestination();
    text = folder;
    return true;
}

void FileExportParameter::itemChanged(int item)
{
    switch (item)
    {
    case kFormat:
        updateBoundEnabledChoices(kFileType);
        setChoice(kFileType, getSelectedIndex(kFileType));
        break;
    case kFileType:
        updateBoundEnabledChoices(kSampleRate);
        setChoice(kSampleRate, getSelectedIndex(kSampleRate));
        break;
    case kSampleRate: {
        // Only formats without bit rates let the user pick a depth; otherwise getBitDepth derives
        // it.
        if (!offersBitRates())
        {
            updateBoundEnabledChoices(kBitDepth);
            setChoice(kBitDepth, getSelectedIndex(kBitDepth));
        }
        // Taken before the refill: a bound box re-validates its item when
        // its old text is gone, which changes the stored rate.
        const juce::String shownText = m_bitRateText;
        const int storedBitRate = m_storedBitRate;
        // Refills the bound bit-rate box with the list for the new rate.
        updateBoundComponent(kBitRate);
        reselectBitRate(shownText, storedBitRate);
        break;
    }
    case kBitRate:
        m_storedBitRate = getChoiceValue(kBitRate);
        m_bitRateText = getItemText(kBitRate);
        break;
    default:
        break;
    }
}

// The re-selection is the set's own, so a set without a bound bit-rate box
// (loaded before binding, a session's copy) ends at the same rate as one
// with a box: never at an index that names another rate of the new list.
void FileExportParameter::reselectBitRate(const juce::String& shownText, int storedBitRate)
{
    const juce::Array<int> values = getChoiceValues(kBitRate);
    if (values.isEmpty())
    {
        // With no text left, a later refill falls back to the stored value alone.
        m_bitRateText.clear();
        return;
    }
    // The shown text is matched first, so "128 kbps" stays selected even if the underlying value
    // shifts.
    int index = shownText.isNotEmpty() ? getChoiceTexts(kBitRate).indexOf(shownText) : -1;
    if (index < 0)
    {
        // Otherwise the first rate at or above the stored one is taken: stored 320000 against a
        // list ending at 256000 gives the last entry, and a stored 0 gives the first.
        index = values.size() - 1;
        for (int i = 0; i < values.size(); ++i)
        {
            if (values[i] >= storedBitRate)
            {
                index = i;
                break;
            }
        }
    }
    setChoice(kBitRate, index);
}

juce::String FileExportParameter::getItemKey(int item) const
{
    switch (item)
    {
    case kDestination:
        return kRecentOutputName;
    case kFormat:
        return "Export_File_Format";
    case kFileType:
        return "Export_File_Type";
    case kSampleRate:
        return "Export_File_SampleRate";
    case kBitDepth:
        return "Export_File_BitDepth";
    case kBitRate:
        return "Export_File_QualityOption";
    default:
        return {};
    }
}

void FileExportParameter::saveExtraToRegistry()
{
    if (CHfcPreferences* preferences = getPreferences())
        RecentFolders::save(*preferences, kRecentOutputName, m_recentFolders);
}

// Cleared first so that, without preferences, no stale folders remain.
void FileExportParameter::loadExtraFromRegistry()
{
    m_recentFolders.clear();
    if (const CHfcPreferences* preferences = getPreferences())
        m_recentFolders = RecentFolders::load(*preferences, kRecentOutputName);
}

juce::String FileExportParameter::getFormatName() const
{
    const juce::Array<int> values = getChoiceValues(kFormat);
    const int index = getSelectedIndex(kFormat);
    // Empty when nothing valid is selected.
    return juce::isPositiveAndBelow(index, values.size()) ? getWriterName(values[index]) : juce::String();
}

int FileExportParameter::getChannelCount() const
{
    // Every index other than 0, including -1, counts as two channels.
    return getSelectedIndex(kFileType) == 0 ? 1 : 2;
}

int FileExportParameter::getSampleRate() const
{
    const int index = getSelectedIndex(kSampleRate);
    // 0 when no rate is selected.
    return juce::isPositiveAndBelow(index, static_cast<int>(std::size(kOfferedRates))) ? kOfferedRates[index] : 0;
}

bool FileExportParameter::offersBitRates() const
{
    return !getChoiceValues(kBitRate).isEmpty();
}

int FileExportParameter::getBitDepth() const
{
    if (!offersBitRates())
        return getChoiceValue(kBitDepth);
    const juce::Array<int> values = getChoiceValues(kBitDepth);
    // The highest enabled depth: 24 when both depths are supported, 16 when only 16 is; an empty
    // set gives -1, so the result is 0.
    const int highest = getEnabledChoices(kBitDepth).getHighestBit();
    return juce::isPositiveAndBelow(highest, values.size()) ? values[highest] : 0;
}

int FileExportParameter::getBitRate() const
{
    // 0 for formats whose bit-rate list is empty.
    return offersBitRates() ? getChoiceValue(kBitRate) : 0;
}
} // namespace Tavrel
