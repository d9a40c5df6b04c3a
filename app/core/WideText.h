#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// Conversions between the engine's UTF-16 text and the application's strings.
//
// A framework string keeps the bytes it was made from (a name read from the
// file system or dropped by another program stays as it came, valid UTF-8 or
// not), but the framework decodes them leniently wherever it reads
// characters: an overlong form of NUL (C0 80) reads as the end of the text,
// so "nul<C0 80>x.wav" would turn into "nul", the name of another file. The
// conversions here read the bytes themselves. Any thread.

inline juce::String toJuceString(const char16_t* text)
{
    if (text == nullptr)
        return {};
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

inline juce::String toJuceString(const std::u16string& text)
{
    return toJuceString(text.c_str());
}

// The bytes the string holds, up to its terminating NUL.
std::string_view bytesOf(const juce::String& text);

// True when the string's bytes are strict UTF-8 (no overlong form, no
// surrogate, nothing above U+10FFFF, no NUL): the only names of files the
// program takes.
bool isValidText(const juce::String& text);

// A name of a file for the engine. False, with `out` emptied, when the name
// is not valid text (isValidText): such a name is refused, never cut short at
// a decoded NUL nor read as another name.
[[nodiscard]] bool toEnginePath(const juce::String& text, std::u16string& out);

// Any other text, converted whole: a byte that does not start a valid UTF-8
// sequence (and an overlong NUL) becomes U+FFFD, so the text never ends
// early. Names of files go through toEnginePath.
std::u16string toEngineText(const juce::String& text);

// A name that may not be valid text, readable in a message: printable ASCII
// as it is, every other byte as \xHH.
juce::String shownBytes(std::string_view bytes);
