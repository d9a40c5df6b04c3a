#pragma once

// M4A files with the item lists a test wants, however large: a plain M4A made
// by the encoder (its moov atom last) gets one more udta atom at the end of
// its moov, holding meta/ilst with the given items. The media data does not
// move, so the file still plays. Large values are written as their leading
// bytes and then zeros, never held in memory whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qm::test
{
struct M4aValue
{
    uint32_t type = 1; // of the data atom: 1 text, 13 JPEG, 14 PNG
    std::vector<uint8_t> head;
    uint64_t zeros = 0;
    // The size the data atom declares, when not its own.
    uint64_t declaredSize = 0;

    uint64_t Size() const { return 16 + head.size() + zeros; }
};

struct M4aItem
{
    std::string type; // four bytes, such as "\xA9nam" or "covr"
    std::vector<M4aValue> values;

    uint64_t Size() const
    {
        uint64_t size = 8;
        for (const M4aValue& value : values)
            size += value.Size();
        return size;
    }
};

inline M4aItem M4aText(const std::string& type, const std::string& text)
{
    return {type, {{1, std::vector<uint8_t>(text.begin(), text.end())}}};
}

namespace detail
{
inline void Put32(std::ostream& out, uint64_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.write(bytes, 4);
}

inline void PutHead(std::ostream& out, uint64_t size, const std::string& type)
{
    Put32(out, size);
    out.write(type.data(), 4);
}
} // namespace detail

// Writes `plain` with the items added as `out`.
inline void WriteM4aWithItems(const std::filesystem::path& plain, const std::filesystem::path& out,
                              const std::vector<M4aItem>& items)
{
    std::ifstream in(plain, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The top-level atoms: the last must be moov, with a 32-bit size.
    size_t at = 0;
    size_t moov = bytes.size();
    while (at + 8 <= bytes.size())
    {
        const uint32_t size =
            uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        ASSERT_GE(size, 8u) << plain;
        if (std::string(bytes.begin() + static_cast<long>(at) + 4, bytes.begin() + static_cast<long>(at) + 8) == "moov")
            moov = at;
        at += size;
    }
    ASSERT_EQ(at, bytes.size()) << plain;
    ASSERT_LT(moov, bytes.size()) << "no moov in " << plain;
    ASSERT_EQ(moov + (size_t(bytes[moov]) << 24 | size_t(bytes[moov + 1]) << 16 | size_t(bytes[moov + 2]) << 8 |
                      bytes[moov + 3]),
              bytes.size())
        << "moov is not last in " << plain;

    uint64_t list = 8;
    for (const M4aItem& item : items)
        list += item.Size();
    const uint64_t handler = 33;
    const uint64_t meta = 8 + 4 + handler + list;
    const uint64_t udta = 8 + meta;
    const uint64_t oldMoov = bytes.size() - moov;
    ASSERT_LT(oldMoov + udta, uint64_t(1) << 32);

    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(moov));
    detail::PutHead(file, oldMoov + udta, "moov");
    file.write(reinterpret_cast<const char*>(bytes.data() + moov + 8), static_cast<std::streamsize>(oldMoov - 8));
    detail::PutHead(file, udta, "udta");
    detail::PutHead(file, meta, "meta");
    detail::Put32(file, 0); // version and flags
    detail::PutHead(file, handler, "hdlr");
    file.write("\0\0\0\0\0\0\0\0mdirappl\0\0\0\0\0\0\0\0\0", 25);
    detail::PutHead(file, list, "ilst");
    const std::vector<char> zeros(1 << 20, 0);
    for (const M4aItem& item : items)
    {
        detail::PutHead(file, item.Size(), item.type);
        for (const M4aValue& value : item.values)
        {
            detail::PutHead(file, value.declaredSize != 0 ? value.declaredSize : value.Size(), "data");
            detail::Put32(file, value.type);
            detail::Put32(file, 0); // locale
            file.write(reinterpret_cast<const char*>(value.head.data()),
                       static_cast<std::streamsize>(value.head.size()));
            for (uint64_t left = value.zeros; left > 0;)
            {
                const uint64_t n = std::min<uint64_t>(left, zeros.size());
                file.write(zeros.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        }
    }
    ASSERT_TRUE(file.good()) << out;
}
} // namespace qm::test
