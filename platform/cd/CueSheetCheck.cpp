#include "platform/cd/CueSheetCheck.h"

#include <string>
#include <vector>

#include "platform/files/RegularFileRead.h"

namespace qm::platform
{
namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool isDigits(std::string_view word, size_t least, size_t most)
{
    if (word.size() < least || word.size() > most)
        return false;
    for (const char c : word)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int number(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

bool equalsUpper(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
    {
        const char c = word[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != keyword[i])
            return false;
    }
    return true;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> keywords)
{
    for (const std::string_view keyword : keywords)
        if (equalsUpper(word, keyword))
            return true;
    return false;
}

// Splits a line at blanks; a double-quoted run is one word (without its
// quotes) and must be closed.
bool splitWords(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    size_t i = 0;
    while (true)
    {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            return true;
        if (line[i] == '"')
        {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            // A closing quote ends the word.
            if (i < line.size() && !isBlank(line[i]))
                return false;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
        {
            if (line[i] == '"')
                return false;
            ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
}

// mm:ss:ff with seconds below 60 and frames below 75.
bool isTime(std::string_view word)
{
    const size_t first = word.find(':');
    const size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view minutes = word.substr(0, first);
    const std::string_view seconds = word.substr(first + 1, second - first - 1);
    const std::string_view frames = word.substr(second + 1);
    return isDigits(minutes, 1, 3) && isDigits(seconds, 2, 2) && isDigits(frames, 2, 2) && number(seconds) < 60 &&
           number(frames) < 75;
}

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct SheetState
{
    const std::filesystem::path& folder;
    const std::filesystem::path& dataFile;
    bool fileSeen = false;
    int lastTrack = 0;
    bool inTrack = false;
    // The last INDEX number of the current track (-1 before its first).
    int lastIndex = -1;
};

// A track ends having had its INDEX 01.
bool trackComplete(const SheetState& state)
{
    return !state.inTrack || state.lastIndex >= 1;
}

bool checkLine(const std::vector<std::string_view>& words, SheetState& state)
{
    if (words.empty())
        return true;
    const std::string_view command = words[0];
    const size_t arguments = words.size() - 1;
    if (equalsUpper(command, "REM"))
        return true;
    if (equalsUpper(command, "FILE"))
    {
        // The library reads one data file per image (and loses the name of
        // an earlier one).
        if (state.fileSeen || arguments != 2 || words[1].empty() ||
            !isOneOf(words[2], {"BINARY", "MOTOROLA", "AIFF", "WAVE", "MP3"}))
            return false;
        // The image's own data file counts whatever the letter case of its
        // name in the sheet (the library reads that file).
        const std::filesystem::path named{std::string(words[1])};
        const bool isDataFile = !state.dataFile.empty() && isRegularFile(state.dataFile) &&
                                sameNameIgnoringCase(named.filename().string(), state.dataFile.filename().string());
        if (!isDataFile && !isRegularFile(named.is_absolute() ? named : state.folder / named))
            return false;
        state.fileSeen = true;
        return true;
    }
    if (equalsUpper(command, "TRACK"))
    {
        if (arguments != 2 || !state.fileSeen || !trackComplete(state) || !isDigits(words[1], 1, 2) ||
            !isOneOf(words[2],
                     {"AUDIO", "CDG", "MODE1/2048", "MODE1/2352", "MODE2/2336", "MODE2/2352", "CDI/2336", "CDI/2352"}))
            return false;
        const int track = number(words[1]);
        // The first track may start above 1, but only as far as the library
        // copes; every later one follows its predecessor.
        const bool fits = state.lastTrack == 0 ? track >= 1 && track <= kMaxFirstCueTrack
                                               : track == state.lastTrack + 1 && track <= 99;
        if (!fits)
            return false;
        state.lastTrack = track;
        state.inTrack = true;
        state.lastIndex = -1;
        return true;
    }
    if (equalsUpper(command, "INDEX"))
    {
        // Index numbers rise within a track (the library opens the data
        // file again for a repeated INDEX 01 and loses the first), and 01
        // comes after 00 at most.
        if (!state.inTrack || arguments != 2 || !isDigits(words[1], 1, 2) || !isTime(words[2]))
            return false;
        const int index = number(words[1]);
        if (index <= state.lastIndex || (state.lastIndex < 1 && index > 1))
            return false;
        state.lastIndex = index;
        return true;
    }
    if (isOneOf(command, {"PREGAP", "POSTGAP"}))
        return state.inTrack && arguments == 1 && isTime(words[1]);
    if (equalsUpper(command, "FLAGS"))
    {
        if (!state.inTrack || arguments < 1 || arguments > 4)
            return false;
        for (size_t i = 1; i < words.size(); ++i)
            if (!isOneOf(words[i], {"DCP", "4CH", "PRE", "SCMS"}))
                return false;
        return true;
    }
    if (equalsUpper(command, "CDTEXTFILE"))
    {
        // The library reads the pack file itself, and loses memory on one of
        // 4 bytes or less; a pack file is never larger than the cap.
        if (arguments != 1 || words[1].empty())
            return false;
        const std::filesystem::path named{std::string(words[1])};
        const std::filesystem::path packs = named.is_absolute() ? named : state.folder / named;
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(packs, error);
        return isRegularFile(packs) && !error && size > 4 && size <= kMaxCdTextFileBytes;
    }
    if (isOneOf(command, {"CATALOG", "ISRC"}))
        return arguments == 1;
    if (isOneOf(command,
                {"TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE", "DISC_ID", "GENRE", "UPC_EAN"}))
        return arguments >= 1;
    return false;
}
} // namespace

bool isUsableCueSheet(std::string_view text, const std::filesystem::path& folder, const std::filesystem::path& dataFile)
{
    if (text.size() > kMaxCueSheetBytes || text.find('\0') != std::string_view::npos)
        return false;
    SheetState state{folder, dataFile};
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() > kMaxCueLineBytes || !splitWords(line, words) || !checkLine(words, state))
            return false;
        start = end + 1;
    }
    return state.lastTrack != 0 && trackComplete(state);
}

bool isUsableCueSheetFile(const std::filesystem::path& cuePath, const std::filesystem::path& dataFile)
{
    std::string text;
    if (readRegularFile(cuePath.string(), kMaxCueSheetBytes, text) != RegularFileReadResult::Ok)
        return false;
    return isUsableCueSheet(text, cuePath.parent_path(), dataFile);
}
} // namespace qm::platform
