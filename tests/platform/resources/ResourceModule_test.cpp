/*
 * Tests two things: resource lookup by name, type and language over a list of resource files, and
 * the way UserLanguage reads locale variables. The first test builds a module for each case's
 * language and reads back a resource's bytes as a string. The second sets LC_ALL, LC_MESSAGES and
 * LANG for each case and restores the process's own values afterwards.
 */
#include "platform/resources/ResourceModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using qm::platform::ResourceModule;

namespace
{
// Each file's data points at one of these strings, so Found returns the language or type that a
// lookup picked. The sizes 2 and 3 in the file list are their lengths without the terminating NUL.
const char kEn[] = "en", kJa[] = "ja", kFr[] = "fr", kPng[] = "png";

// Returns the found bytes as a string, or "none" when Find reports no match, so hits and misses
// compare alike in EXPECT_EQ.
std::string Found(const ResourceModule& module, const char* name, const char* type)
{
    const void* data = nullptr;
    std::size_t size = 0;
    if (!module.Find(name, type, data, size))
        return "none";
    return std::string(static_cast<const char*>(data), size);
}
} // namespace

TEST(ResourceModule, FindsByNameTypeAndLanguage)
{
    const std::vector<qm::platform::ResourceFile> files = {
        {"LocalizableStrings.fr.xml", kFr, 2},
        {"LocalizableStrings.ja.xml", kJa, 2},
        {"LocalizableStrings.en.xml", kEn, 2},
        {"ButtonAdd.png", kPng, 3},
        {"Only.fr.xml", kFr, 2},
    };
    struct Case
    {
        const char* language;
        const char* name;
        const char* type;
        const char* expected;
    };
    // Names and types match whatever their case ("BUTTONADD" with "PNG"), and a name must match
    // whole ("ButtonAd" finds nothing).
    const Case cases[] = {
        {"ja", "LocalizableStrings", "xml", "ja"},
        {"en", "LocalizableStrings", "xml", "en"},
        {"de", "LocalizableStrings", "xml", "en"}, // no such language: English
        {"ja", "Only", "xml", "fr"},               // no English either: the first
        {"en", "BUTTONADD", "PNG", "png"},
        {"en", "ButtonAdd", "xml", "none"},
        {"en", "ButtonAd", "png", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(ResourceModule(files, c.language), c.name, c.type), c.expected)
            << c.language << " " << c.name << "." << c.type;
}

TEST(ResourceModule, UserLanguageFromTheLocaleVariables)
{
    struct Case
    {
        std::optional<std::string> lcAll, lcMessages, lang;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "ja_JP.UTF-8", "ja"},
        {std::nullopt, std::nullopt, "en_US.UTF-8", "en"},
        {std::nullopt, "ja_JP.UTF-8", "en_US.UTF-8", "ja"},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", "en"}, // LC_ALL decides when set
        {"", "", "ja", "ja"},                      // empty variables are skipped
        {std::nullopt, std::nullopt, std::nullopt, "en"},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The saved values are put back after the cases, so later tests see the environment they
    // started with; a variable that was unset is unset again.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i]))
            saved[i] = v;
    for (const auto& c : cases)
    {
        const std::optional<std::string>* values[] = {&c.lcAll, &c.lcMessages, &c.lang};
        for (int i = 0; i < 3; ++i)
        {
            // An empty optional unsets the variable, while an empty string sets it to empty, which
            // UserLanguage skips as if it were unset.
            if (*values[i])
                ::setenv(names[i], (*values[i])->c_str(), 1);
            else
                ::unsetenv(names[i]);
        }
        EXPECT_EQ(qm::platform::UserLanguage(), c.expected)
            << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " " << c.lang.value_or("-");
    }
    for (int i = 0; i < 3; ++i)
    {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}
