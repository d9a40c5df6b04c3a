#include <gtest/gtest.h>

#include <string>

#include "app/core/WideText.h"

namespace
{
// A framework string holding exactly these bytes, as a name read from the
// file system or dropped by another program comes (the framework copies the
// bytes of a sized UTF-8 text as they are).
juce::String rawString(const std::string& bytes)
{
    const char* start = bytes.c_str();
    const juce::String text(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(start + bytes.size()));
    EXPECT_EQ(std::string(bytesOf(text)), bytes) << "the fixture must keep the bytes";
    return text;
}

// Names are refused whole when they are not strict UTF-8, never cut short;
// other texts are converted whole, each byte that starts no valid sequence
// standing as U+FFFD.
TEST(WideText, NamesThatAreNotTextAreRefusedAndNoTextEndsEarly)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool isName;
        std::u16string text;
    };
    const Case cases[] = {
        {"plain", "song.wav", true, u"song.wav"},
        {"empty", "", true, u""},
        {"two- and three-byte forms", "caf\xC3\xA9 \xE6\x97\xA5.wav", true, u"caf\u00E9 \u65E5.wav"},
        {"four-byte form", "\xF0\x9F\x8E\xB5.wav", true, u"\U0001F3B5.wav"},
        {"highest character", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
        {"overlong NUL", "nul\xC0\x80x.wav", false, u"nul\uFFFD\uFFFDx.wav"},
        {"three-byte overlong NUL", "nul\xE0\x80\x80x", false, u"nul\uFFFD\uFFFD\uFFFDx"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         false, u"a\uFFFD\uFFFDb"},
        {"stray continuation byte",
         "a\x80"
         "b",
         false, u"a\uFFFDb"},
        {"byte that starts nothing",
         "a\xFF"
         "b",
         false, u"a\uFFFDb"},
        {"surrogate",
         "a\xED\xA0\x80"
         "b",
         false, u"a\uFFFD\uFFFD\uFFFDb"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut off at the end", "a\xE6\x97", false, u"a\uFFFD\uFFFD"},
        {"Latin-1 letter", "caf\xE9.wav", false, u"caf\uFFFD.wav"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::String text = rawString(c.bytes);
        EXPECT_EQ(isValidText(text), c.isName);
        std::u16string path = u"left over";
        EXPECT_EQ(toEnginePath(text, path), c.isName);
        EXPECT_EQ(path, c.isName ? c.text : std::u16string()) << "a refused name leaves nothing";
        EXPECT_EQ(toEngineText(text), c.text);
    }
}

TEST(WideText, RefusedNamesAreShownByteByByte)
{
    EXPECT_EQ(shownBytes("dir/nul\xC0\x80x.wav"), "dir/nul\\xC0\\x80x.wav");
    EXPECT_EQ(shownBytes(std::string("a\nb\x7F", 4)), "a\\x0Ab\\x7F");
}
} // namespace
