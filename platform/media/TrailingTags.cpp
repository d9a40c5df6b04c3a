#include "platform/media/TrailingTags.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace qm::platform
{
namespace
{
// Tags stacked after the audio: more than this many are not looked for (a
// real file carries one or two).
constexpr int kMaxTags = 16;
constexpr int64_t kId3v1Bytes = 128;
constexpr int64_t kId3v1ExtendedBytes = 227;
constexpr int64_t kApeFooterBytes = 32;
// Lyrics3 v1 lyrics take at most this many bytes between their markers.
constexpr int64_t kLyrics3v1MaxText = 5100;

bool ReadExactly(const ByteReader& read, int64_t at, uint8_t* to, size_t count)
{
    return at >= 0 && read(at, to, count) == static_cast<int64_t>(count);
}

bool Is(const uint8_t* bytes, std::string_view text)
{
    return std::memcmp(bytes, text.data(), text.size()) == 0;
}

uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The bytes of the tag that ends at `end`, or 0 when none does.
int64_t TagBefore(const ByteReader& read, int64_t begin, int64_t end)
{
    const int64_t room = end - begin;
    uint8_t b[kApeFooterBytes];
    // ID3v1, with the extended tag before it.
    if (room >= kId3v1Bytes && ReadExactly(read, end - kId3v1Bytes, b, 4) && Is(b, "TAG"))
    {
        if (room >= kId3v1Bytes + kId3v1ExtendedBytes &&
            ReadExactly(read, end - kId3v1Bytes - kId3v1ExtendedBytes, b, 4) && Is(b, "TAG+"))
            return kId3v1Bytes + kId3v1ExtendedBytes;
        return kId3v1Bytes;
    }
    // APEv2 or v1: the footer's size counts the items and the footer; a
    // header of the footer's size may come before them.
    if (room >= kApeFooterBytes && ReadExactly(read, end - kApeFooterBytes, b, kApeFooterBytes) && Is(b, "APETAGEX"))
    {
        const int64_t size = LittleEndian32(b + 12);
        const bool header = (LittleEndian32(b + 20) & 0x80000000u) != 0;
        const int64_t total = size + (header ? kApeFooterBytes : 0);
        return size >= kApeFooterBytes && total <= room ? total : 0;
    }
    // ID3v2 with a footer: the footer repeats the header, "3DI" for "ID3".
    if (room >= 20 && ReadExactly(read, end - 10, b, 10) && Is(b, "3DI") && b[3] != 0xFF && b[4] != 0xFF &&
        ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0)
    {
        const int64_t size = (int64_t{b[6]} << 21) | (int64_t{b[7]} << 14) | (int64_t{b[8]} << 7) | int64_t{b[9]};
        const int64_t total = size + 20;
        if (total <= room && ReadExactly(read, end - total, b, 3) && Is(b, "ID3"))
            return total;
        return 0;
    }
    // Lyrics3 v2: six digits give the bytes from "LYRICSBEGIN" to them.
    if (room >= 15 + 11 && ReadExactly(read, end - 15, b, 15) && Is(b + 6, "LYRICS200"))
    {
        int64_t size = 0;
        for (int i = 0; i < 6; ++i)
        {
            if (b[i] < '0' || b[i] > '9')
                return 0;
            size = size * 10 + (b[i] - '0');
        }
        const int64_t total = size + 15;
        if (size >= 11 && total <= room && ReadExactly(read, end - total, b, 11) && Is(b, "LYRICSBEGIN"))
            return total;
        return 0;
    }
    // Lyrics3 v1: "LYRICSBEGIN", at most 5100 bytes of lyrics, "LYRICSEND".
    if (room >= 9 + 11 && ReadExactly(read, end - 9, b, 9) && Is(b, "LYRICSEND"))
    {
        const int64_t window = std::min<int64_t>(room, 9 + 11 + kLyrics3v1MaxText);
        std::vector<uint8_t> bytes(static_cast<size_t>(window));
        if (!ReadExactly(read, end - window, bytes.data(), bytes.size()))
            return 0;
        constexpr std::string_view kBegin = "LYRICSBEGIN";
        for (int64_t at = window - 9 - static_cast<int64_t>(kBegin.size()); at >= 0; --at)
        {
            if (Is(bytes.data() + at, kBegin))
                return window - at;
        }
        return 0;
    }
    return 0;
}
} // namespace

int64_t AudioEndBeforeTrailingTags(const ByteReader& read, int64_t begin, int64_t end)
{
    for (int i = 0; i < kMaxTags && end > begin; ++i)
    {
        const int64_t tag = TagBefore(read, begin, end);
        if (tag <= 0)
            break;
        end -= tag;
    }
    return end;
}

} // namespace qm::platform
