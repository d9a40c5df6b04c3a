#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8Text.h"

TEST(Utf8Text, OnlyStrictUtf8IsText)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain.wav", true},
        {"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
        {"nul\xC0\x80x.wav", false},     // overlong NUL
        {"\xC1\xBF", false},             // overlong two-byte form
        {"\xE0\x9F\xBF", false},         // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", false},     // overlong four-byte form
        {"\xED\xA0\x80", false},         // high surrogate
        {"\xED\xBF\xBF", false},         // low surrogate
        {"\xF4\x90\x80\x80", false},     // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false}, // five-byte form
        {"\x80", false},                 // lone continuation byte
        {"\xE6\xAD", false},             // cut short
        {"\xC3\x28", false},             // continuation missing
        {std::string("a\0b", 3), false}, // embedded NUL
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::platform::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}
