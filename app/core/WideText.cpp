/*
 * Converts framework strings to the engine's UTF-16 by decoding their raw bytes with a strict
 * UTF-8 decoder of its own. decodeOne reads one sequence, and appendUtf16 writes it as one unit or
 * as a surrogate pair. toEnginePath checks the whole name first and refuses it if it is not valid;
 * toEngineText replaces each byte it cannot decode. shownBytes renders any bytes as readable ASCII
 * for messages.
 */
#include "app/core/WideText.h"

#include <cstdint>
#include <cstring>

#include "platform/text/Utf8Text.h"

namespace
{
// U+FFFD, the Unicode replacement character, which toEngineText writes once for each byte it
// cannot decode.
constexpr char16_t kReplacement = 0xFFFD;

// The code point of the strict UTF-8 sequence at `at`, which it passes; false
// (nothing passed) when no valid sequence starts there. NUL counts as
// invalid: a name holding one would end early on the way to the system.
bool decodeOne(std::string_view bytes, size_t& at, uint32_t& code)
{
    const auto lead = static_cast<uint8_t>(bytes[at]);
    if (lead == 0)
        return false;
    if (lead < 0x80)
    {
        code = lead;
        ++at;
        return true;
    }
    size_t extra;
    uint32_t minimum;
    // The lead byte fixes the sequence length and the smallest code point that length may carry; a
    // smaller result is an overlong form. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9, which is at least 0x80, so the result is U+00E9.
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1;
        code = lead & 0x1Fu;
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2;
        code = lead & 0x0Fu;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3;
        code = lead & 0x07u;
        minimum = 0x10000;
    }
    else
        return false;
    // At least `extra` bytes must follow the lead; a sequence cut off by the end of the view is
    // refused rather than read past.
    if (bytes.size() - at <= extra)
        return false;
    for (size_t k = 1; k <= extra; ++k)
    {
        const auto next = static_cast<uint8_t>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (next & 0x3Fu);
    }
    // This refuses overlong forms (C0 80 decodes to 0, below 0x80), values above U+10FFFF and
    // surrogate halves.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    at += extra + 1;
    return true;
}

void appendUtf16(std::u16string& out, uint32_t code)
{
    if (code < 0x10000)
    {
        out += static_cast<char16_t>(code);
        return;
    }
    // Code points from U+10000 become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}
} // namespace

std::string_view bytesOf(const juce::String& text)
{
    // strlen stops at the first NUL byte, so no byte after an embedded zero is ever seen.
    const char* raw = text.toRawUTF8();
    return std::string_view(raw, std::strlen(raw));
}

bool isValidText(const juce::String& text)
{
    return qm::platform::isValidUtf8(bytesOf(text));
}

bool toEnginePath(const juce::String& text, std::u16string& out)
{
    out.clear();
    const std::string_view bytes = bytesOf(text);
    if (!qm::platform::isValidUtf8(bytes))
        return false;
    // A UTF-8 sequence of n bytes never yields more than n UTF-16 units, so one reservation of the
    // byte count is enough.
    out.reserve(bytes.size());
    size_t at = 0;
    uint32_t code = 0;
    while (at < bytes.size() && decodeOne(bytes, at, code))
        appendUtf16(out, code);
    return true;
}

std::u16string toEngineText(const juce::String& text)
{
    const std::string_view bytes = bytesOf(text);
    std::u16string out;
    out.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size())
    {
        uint32_t code = 0;
        if (decodeOne(bytes, at, code))
            appendUtf16(out, code);
        else
        {
            // One byte at a time, so the valid text after it is kept.
            out += kReplacement;
            // For example, C0 80 yields two U+FFFD: C0 fails as a lead byte, and 80 cannot start a
            // sequence either.
            ++at;
        }
    }
    return out;
}

juce::String shownBytes(std::string_view bytes)
{
    juce::String shown;
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII from space to tilde is kept as it is; the byte 0xC0 shows as \xC0, and
        // 0x05 shows as \x05 after padding.
        if (byte >= 0x20 && byte < 0x7F)
            shown += juce::String::charToString(static_cast<juce::juce_wchar>(byte));
        else
            shown += "\\x" + juce::String::toHexString(static_cast<int>(byte)).paddedLeft('0', 2).toUpperCase();
    }
    return shown;
}
