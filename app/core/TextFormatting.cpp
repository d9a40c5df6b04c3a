/*
 * Turns numbers, durations, byte counts, dates and key descriptions into display text, and builds
 * the file-chooser patterns. Every duration goes the same way: formatTime splits seconds into
 * parts, formatTimeParts folds the parts into one count of whole milliseconds, and
 * FormatMilliseconds cuts that count back into hours, minutes, seconds and milliseconds with
 * integer arithmetic. Unit names and the interface language come from CBJXResource strings, and
 * the audio patterns depend on kCompressedAudioReaderPresent.
 */
#include "app/core/TextFormatting.h"

#include "app/core/CBJXResource.h"
#include "engine/audiofile/foundation/NumberHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// M4A files are read by the media decoding layer, which is always built in.
constexpr bool kCompressedAudioReaderPresent = true;

// Largest duration shown, in milliseconds (about 29 million years): keeps the
// arithmetic below far from overflow for any input.
constexpr std::int64_t kMaxMilliseconds = std::int64_t(1) << 50;

// Seconds as whole milliseconds, rounded to the nearest one.
std::int64_t ToMilliseconds(double seconds)
{
    // Not-a-number and infinities count as zero seconds; larger magnitudes are capped at
    // kMaxMilliseconds / 1000 seconds before the conversion to an integer.
    if (!std::isfinite(seconds))
        return 0;
    const double magnitude = std::min(std::fabs(seconds), double(kMaxMilliseconds / 1000));
    const auto whole = static_cast<std::int64_t>(magnitude);
    // The fraction is rounded on its own and added to the whole seconds times 1000: 1.2345 s gives
    // 1000 + 235 = 1235 ms, and a fraction of 0.9996 rounds to 1000 and simply carries into the
    // next second.
    const auto milliseconds = whole * 1000 + static_cast<std::int64_t>((magnitude - double(whole)) * 1000.0 + 0.5);
    return seconds < 0.0 ? -milliseconds : milliseconds;
}

// The text of a duration in whole milliseconds. Integer arithmetic keeps every
// millisecond: a floating-point total of an hour and more cannot hold them all.
juce::String FormatMilliseconds(std::int64_t total, TimeStyle style)
{
    // Negative totals become 0 here, which is how negative durations show as zero. Example:
    // 3723004 ms gives 4 ms, 3 s, 2 min and 1 h, shown as 01:02:03.004, or as 1:02:03 in the
    // compact style.
    total = std::clamp<std::int64_t>(total, 0, kMaxMilliseconds);
    const auto milliseconds = static_cast<int>(total % 1000);
    const auto seconds = static_cast<int>((total / 1000) % 60);
    const auto minutes = static_cast<int>((total / 60000) % 60);
    const auto hours = total / 3600000;
    if (style == TimeStyle::Compact)
    {
        if (hours > 0)
            return juce::String::formatted("%lld:%02d:%02d", static_cast<long long>(hours), minutes, seconds);
        // Below an hour the compact form drops the hours, so 65000 ms shows as 1:05.
        return juce::String::formatted("%d:%02d", minutes, seconds);
    }
    return juce::String::formatted("%02lld:%02d:%02d.%03d", static_cast<long long>(hours), minutes, seconds,
                                   milliseconds);
}
} // namespace

juce::String formatSampleRate(double rateHz, bool withSpace)
{
    double value = rateHz;
    const char* unit = "Hz";
    if (rateHz >= 1000000.0)
    {
        value = rateHz / 1000000.0;
        unit = "MHz";
    }
    else if (rateHz >= 1000.0)
    {
        value = rateHz / 1000.0;
        unit = "kHz";
    }
    // Nonsense rates (negative, not a number, beyond any device) show as 0.0.
    const double tenths = value * 10.0;
    // Truncated, not rounded: 22050 Hz is 22.05 kHz, or 220.5 tenths, and shows as 22.0 kHz, while
    // 48000 Hz shows as 48.0 kHz.
    const auto v =
        (std::isfinite(tenths) && tenths > 0.0 && tenths < 1e15) ? static_cast<std::int64_t>(tenths) : std::int64_t(0);
    return juce::String(v / 10) + "." + juce::String(v % 10) + (withSpace ? " " : "") + unit;
}

TimeStyle timeStyleFromSetting(int value)
{
    return value == static_cast<int>(TimeStyle::Compact) ? TimeStyle::Compact : TimeStyle::Precise;
}

// Hours and minutes are summed in 64 bits before scaling. For example, 0 h, 90 min and 75.5 s give
// 5400000 + 75500 = 5475500 ms, shown as 01:31:15.500.
juce::String formatTimeParts(int hours, int minutes, float seconds, TimeStyle style)
{
    // Out-of-range minutes and seconds carry over into the larger units.
    const std::int64_t total = (std::int64_t(hours) * 60 + minutes) * 60000 + ToMilliseconds(seconds);
    return FormatMilliseconds(total, style);
}

juce::String formatTime(double seconds, TimeStyle style)
{
    int hours = 0;
    int minutes = 0;
    float rest = 0.0f;
    // SecondsToHourMinSec splits the seconds and formatTimeParts joins the parts again, so both
    // entry points end in the same millisecond count.
    SecondsToHourMinSec(seconds, &hours, &minutes, &rest);
    return formatTimeParts(hours, minutes, rest, style);
}

juce::String formatByteSize(bool decimalUnits, std::uint64_t bytes)
{
    const std::uint64_t base = decimalUnits ? 1000 : 1024;
    // This is checked before the base test so that exactly one byte takes the singular unit text;
    // zero takes the plural one.
    if (bytes == 1)
        return "1 " + CBJXResource::GetString("Unit_Byte");
    if (bytes < base)
        return juce::String(static_cast<juce::uint64>(bytes)) + " " + CBJXResource::GetString("Unit_Bytes");
    const double b = double(base);
    // The thresholds are the base squared and cubed, at most 2^30 with base 1024, well inside 64
    // bits. With base 1024, 1536 bytes give 1.5, shown with two decimals and KB.
    if (bytes < base * base)
        return juce::String(double(bytes) / b, 2) + " KB";
    if (bytes < base * base * base)
        return juce::String(double(bytes) / (b * b), 2) + " MB";
    return juce::String(double(bytes) / (b * b * b), 2) + " GB";
}

juce::String formatDateTime(const juce::Time& time, DateTimeStyle style)
{
    // The Japanese form is chosen by the resource language string alone, whatever the style.
    if (CBJXResource::GetString("Common_Language") == "ja")
        return time.formatted("%Y/%m/%d %H:%M");
    return style == DateTimeStyle::Menu ? time.toString(true, true, false, false) : time.formatted("%d %b '%y %H:%M");
}

juce::String describeKeyPress(const juce::String& description)
{
    // The replacements run in the order written, each on the result of the one before, so the
    // "shortcut:" prefix and the quotes are gone before the key names are recased.
    return description.replace(", backspace", "")
        .replace("spacebar", CBJXResource::GetString("Menu_Key_Space"))
        .replace("shortcut:", "")
        .removeCharacters("'")
        .replace("cursor left", CBJXResource::GetString("Symbol_Left"))
        .replace("cursor right", CBJXResource::GetString("Symbol_Right"))
        .replace("ctrl", "Ctrl")
        .replace("shift", "Shift")
        .replace("alt", "Alt")
        .replace("delete", "Del");
}

juce::String getAudioFileWildcards()
{
    juce::String wildcards = "*.wav;*.aif;*.aiff;*.mp3;*.wma;";
    if (kCompressedAudioReaderPresent)
        wildcards += "*.m4a;*.wma;";
    return wildcards + "*.cda;*.qmpl";
}

juce::StringArray getExtensionsForFileType(bool includeAudioFiles)
{
    // Picture extensions come first; the compressed-audio extension is added only when
    // kCompressedAudioReaderPresent holds.
    juce::StringArray extensions{"jpg", "jpeg", "png"};
    if (includeAudioFiles)
    {
        extensions.addArray(juce::StringArray{"aif", "aiff", "mp3", "wma"});
        if (kCompressedAudioReaderPresent)
            extensions.add("m4a");
    }
    return extensions;
}

juce::String getWildcardForFileType()
{
    juce::String wildcard;
    // The pattern is built from the full list, audio files included, so it follows any change to
    // getExtensionsForFileType.
    for (const auto& extension : getExtensionsForFileType(true))
        wildcard += "*." + extension + ";";
    return wildcard;
}
