/*
 * Holds the table of song values the song-list file stores, with the helpers that walk it. Small
 * row builders fill one member pointer or text number per row, and storedFields() keeps the rows
 * in a static array in the file's element order. missingGroup() and controlField() look things up
 * by a linear search, and copyStoredFields() copies whichever member each row names. The rounding
 * functions are the rules a control's setter applies to its value.
 */
#include "app/songlist/StoredFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/songlist/GainRounding.h"
#include "app/songlist/TrackInfo.h"

namespace Tavrel
{
namespace
{
using Type = StoredField::Type;
using TextRule = StoredField::TextRule;

constexpr float kMaxFadeSeconds = 10.0f;

float roundGain(float value)
{
    return roundGainDb(value, true);
}

// Half away from zero to 0.01, then held within -1..+1. The scaling is done in
// single precision, as the value is held: 0.005f x 100 is exactly 0.5 there
// and so rounds to 0.01.
float roundBalance(float value)
{
    // A NaN balance reads as centred rather than passing NaN through the clamps.
    if (std::isnan(value))
        return 0.0f;
    // Clamping before scaling keeps the product small, so the truncated step count stays in range
    // for any input, including infinities.
    const float scaled = std::clamp(value, -10.0f, 10.0f) * 100.0f;
    // Adding or subtracting a half by the sign, then truncating, rounds halves away from zero:
    // 1.234 scales to 123.4, plus 0.5 is 123.9, truncated to 123, giving 1.23.
    const double steps = std::trunc(value > 0.0f ? scaled + 0.5f : scaled - 0.5f);
    // Values just below zero give -0.0: held as plain zero.
    return steps == 0.0 ? 0.0f : std::clamp(float(steps * 0.01), -1.0f, 1.0f);
}

// Nearest 0.1 s (halves up), then held within 0..10 s.
float roundFadeTime(float value)
{
    if (std::isnan(value))
        return 0.0f;
    // Example: 2.34 scales to 23.4, plus 0.5 is 23.9, truncated to 23, giving 2.3 s; 12 gives 120
    // steps and is held at 10 s.
    const float scaled = std::clamp(value, -1000.0f, 1000.0f) * 10.0f;
    const double steps = std::trunc(scaled + 0.5f);
    // Negative times give zero or negative steps (-0.3 gives -2.5, truncated to -2) and read as 0
    // s.
    return steps <= 0.0 ? 0.0f : std::min(float(steps * 0.1), kMaxFadeSeconds);
}

int clampFadeType(int type)
{
    // Any fade type outside 0..2 is held at the nearer end.
    return std::clamp(type, 0, 2);
}

int dcCutSwitch(int value)
{
    // Any positive value switches the cut on; zero and negatives switch it off.
    return value > 0 ? 1 : 0;
}

// Rows built here refer to their text by field number, which copyStoredFields() checks before any
// pointer.
StoredField textRow(const char* group, const char* container, const char* element, int field,
                    TextRule rule = TextRule::Folded)
{
    return {.group = group,
            .container = container,
            .element = element,
            .type = Type::Text,
            .textField = field,
            .textRule = rule};
}

// Every control row in the table passes a limit, because setIntControl() calls it without a null
// check; rows without a target keep -1 and no limit.
StoredField intRow(const char* group, const char* container, const char* element, int TrackInfo::*member,
                   int control = -1, int (*limit)(int) = nullptr)
{
    return {.group = group,
            .container = container,
            .element = element,
            .type = Type::Integer,
            .integer = member,
            .control = control,
            .limitInt = limit};
}

StoredField floatRow(const char* group, const char* container, const char* element, float TrackInfo::*member,
                     int control = -1, float (*round)(float) = nullptr)
{
    return {.group = group,
            .container = container,
            .element = element,
            .type = Type::Float,
            .real = member,
            .control = control,
            .roundFloat = round};
}

// Boolean rows sit directly in their group and are never control targets.
StoredField boolRow(const char* group, const char* element, bool TrackInfo::*member, bool missing)
{
    return {.group = group,
            .container = nullptr,
            .element = element,
            .type = Type::Boolean,
            .boolean = member,
            .missingBoolean = missing};
}

struct GroupMessage
{
    const char* group;
    const char* message;
};

// The groups that must be present in a Track element, with the text reported when one is missing.
const GroupMessage kGroupMessages[] = {
    {"Name", "Track name tag not found."},
    {"TextData", "Text data tag not found."},
    {"DataSpec", "Data spec tag not found."},
    {"Control", "Control tag not found."},
};
} // namespace

std::span<const StoredField> storedFields()
{
    // Built once on first call; the Format row is written out in full because its text lives in a
    // named member rather than the numbered text array.
    static const StoredField rows[] = {
        textRow("Name", nullptr, nullptr, TrackInfo::kSongName),
        textRow("TextData", nullptr, "Title", TrackInfo::kTitle),
        textRow("TextData", nullptr, "Artist", TrackInfo::kArtist),
        textRow("TextData", nullptr, "Album", TrackInfo::kAlbum),
        textRow("TextData", nullptr, "Genre", TrackInfo::kGenre),
        textRow("TextData", nullptr, "Location", TrackInfo::kLocation),
        textRow("TextData", "RecDate", "Year", TrackInfo::kYear, TextRule::AsStored),
        textRow("TextData", "RecDate", "Month", TrackInfo::kMonth, TextRule::AsStored),
        textRow("TextData", "RecDate", "Day", TrackInfo::kDay, TextRule::AsStored),
        textRow("TextData", "RecTime", "Hour", TrackInfo::kHour, TextRule::AsStored),
        textRow("TextData", "RecTime", "Minute", TrackInfo::kMinute, TextRule::AsStored),
        textRow("TextData", "RecTime", "Second", TrackInfo::kSecond, TextRule::AsStored),
        intRow("DataSpec", nullptr, "Bit", &TrackInfo::bitsPerSample),
        floatRow("DataSpec", nullptr, "SampleRate", &TrackInfo::sampleRate),
        boolRow("DataSpec", "Compressed", &TrackInfo::compressed, false),
        boolRow("DataSpec", "Lossless", &TrackInfo::lossless, true),
        {.group = "DataSpec",
         .container = nullptr,
         .element = "Format",
         .type = Type::Text,
         .text = &TrackInfo::formatName,
         .textRule = TextRule::UpperCase},
        intRow("DataSpec", nullptr, "Channels", &TrackInfo::channels),
        intRow("DataSpec", "Time", "Hour", &TrackInfo::lengthHours),
        intRow("DataSpec", "Time", "Minute", &TrackInfo::lengthMinutes),
        floatRow("DataSpec", "Time", "Second", &TrackInfo::lengthSeconds),
        // Control values are read as stored, without their rules.
        floatRow("Control", nullptr, "Gain", &TrackInfo::gain, TrackInfo::kGain, roundGain),
        floatRow("Control", nullptr, "Balance", &TrackInfo::balance, TrackInfo::kBalance, roundBalance),
        intRow("Control", "FadeIn", "FadeType", &TrackInfo::fadeInType, TrackInfo::kFadeInType, clampFadeType),
        floatRow("Control", "FadeIn", "FadeTime", &TrackInfo::fadeInTime, TrackInfo::kFadeInTime, roundFadeTime),
        intRow("Control", "FadeOut", "FadeType", &TrackInfo::fadeOutType, TrackInfo::kFadeOutType, clampFadeType),
        floatRow("Control", "FadeOut", "FadeTime", &TrackInfo::fadeOutTime, TrackInfo::kFadeOutTime, roundFadeTime),
        intRow("Control", nullptr, "DCCut", &TrackInfo::dcCut, TrackInfo::kDcCut, dcCutSwitch),
    };
    return rows;
}

const char* missingGroup(const char* group)
{
    for (const GroupMessage& entry : kGroupMessages)
        if (std::strcmp(entry.group, group) == 0)
            return entry.message;
    // An unknown group gives an empty message rather than null, so callers can use the result
    // directly.
    return "";
}

const StoredField* controlField(int target, StoredField::Type type)
{
    for (const StoredField& field : storedFields())
        if (field.control == target && field.control >= 0 && field.type == type)
            return &field;
    return nullptr;
}

void copyStoredFields(TrackInfo& to, const TrackInfo& from)
{
    for (const StoredField& field : storedFields())
    {
        // The text number is tested first; each row sets exactly one of these, so the first match
        // is the row's member.
        if (field.textField >= 0)
            to.text[field.textField] = from.text[field.textField];
        else if (field.text != nullptr)
            to.*field.text = from.*field.text;
        else if (field.integer != nullptr)
            to.*field.integer = from.*field.integer;
        else if (field.real != nullptr)
            to.*field.real = from.*field.real;
        else if (field.boolean != nullptr)
            to.*field.boolean = from.*field.boolean;
    }
}
} // namespace Tavrel
