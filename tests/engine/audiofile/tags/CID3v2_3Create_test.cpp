/*
 * Tests writing an ID3v2.3 tag byte by byte. CBinaryFileWriteBuffer is the growable buffer
 * underneath, and CID3v2_3Create builds frames either from a whole CAudioMetaData or through
 * single Add calls. asciiFrame rebuilds an expected text frame by hand: a 4-byte id, a 4-byte
 * big-endian size, two flag bytes, encoding byte 0, the text and a NUL. framesOf drops the 10-byte
 * tag header so that a test compares only the frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audiofile/io/CBinaryFileWriteBuffer.h"
#include "engine/audiofile/tags/CID3v2_3Create.h"
#include "tests/engine/audiofile/IffBytes.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using qm::test::join;

// Copies the buffer up to its size, not its position, so bytes written before a later SetPosition
// still count.
Bytes bytesOf(const CBinaryFileWriteBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// An ASCII text frame as the tag holds it.
Bytes asciiFrame(const std::string& id, const std::string& value)
{
    // The size counts the encoding byte and the closing NUL; for example, "Abc" gives 3 + 2 = 5.
    const uint32_t size = static_cast<uint32_t>(value.size()) + 2;
    return join({text(id),
                 {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)},
                 {0, 0, 0},
                 text(value),
                 {0}});
}

// The frames after the header.
Bytes framesOf(const CID3v2_3Create& tag)
{
    const Bytes all = bytesOf(tag);
    return Bytes(all.begin() + 10, all.end());
}
} // namespace

TEST(CBinaryFileWriteBuffer, WritesAnywhereAndGrows)
{
    CBinaryFileWriteBuffer buffer;
    // The four bytes go in lowest first (0D 0C 0B 0A). Append at position 2 then overwrites 0B 0A
    // and grows the buffer to 5 bytes. Writing at 8 zero-fills bytes 5 to 7 and leaves size and
    // position at 9.
    buffer.WriteUInt(0x0A0B0C0D, 4);
    buffer.SetPosition(2);
    buffer.Append("xyz", 3);
    buffer.SetPosition(8);
    buffer.WriteUInt(1, 1);
    EXPECT_EQ(bytesOf(buffer), (Bytes{0x0D, 0x0C, 'x', 'y', 'z', 0, 0, 0, 1}));
    EXPECT_EQ(buffer.GetPosition(), 9u);
    buffer.Reset();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetPosition(), 0u);
}

TEST(CID3v2_3Create, TitleOnlyTagLayout)
{
    CAudioMetaData metadata;
    metadata.GetField(CAudioMetaData::kTitle)->SetWide(-1, u"Abc");
    CID3v2_3Create tag;
    tag.CreateId3v2Tag(metadata);
    // The tag header is ID3, version 3, revision 0, flags 0, then a size of 15: one frame of 10
    // header bytes plus a body of 5.
    EXPECT_EQ(bytesOf(tag),
              (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 15, 'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'A', 'b', 'c', 0}));

    CAudioMetaData empty;
    tag.CreateId3v2Tag(empty);
    // Empty metadata still gives a 10-byte header, with size 0.
    EXPECT_EQ(bytesOf(tag), (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}));
}

TEST(CID3v2_3Create, WholeRecordInFrameOrder)
{
    CAudioMetaData metadata;
    // The fields are set in an order different from the expected output, so the frame order comes
    // from the writer. Location gets no frame.
    const std::pair<int, const char*> fields[] = {
        {CAudioMetaData::kSoftware, "Enc"},    {CAudioMetaData::kTime, "23:59:58"},
        {CAudioMetaData::kDate, "2009-12-31"}, {CAudioMetaData::kLocation, "Here"},
        {CAudioMetaData::kGenre, "Rock"},      {CAudioMetaData::kArtist, "Art"},
        {CAudioMetaData::kAlbumArtist, "AA"},  {CAudioMetaData::kTitle, "T"},
        {CAudioMetaData::kAlbum, "Alb"}};
    for (const auto& [field, value] : fields)
        metadata.GetField(field)->SetNarrow(-1, value);
    CID3v2_3Create tag;
    tag.CreateId3v2Tag(metadata);
    // The date 2009-12-31 splits into TYER "2009" and TDAT "3112" (day, then month). The time
    // becomes TIME "2359", and its seconds are dropped.
    EXPECT_EQ(framesOf(tag), join({asciiFrame("TALB", "Alb"), asciiFrame("TIT2", "T"), asciiFrame("TPE2", "AA"),
                                   asciiFrame("TPE1", "Art"), asciiFrame("TCON", "Rock"), asciiFrame("TYER", "2009"),
                                   asciiFrame("TDAT", "3112"), asciiFrame("TIME", "2359"), asciiFrame("TSSE", "Enc")}));
}

TEST(CID3v2_3Create, TextOutsidePrintableAsciiIsUtf16)
{
    CID3v2_3Create tag;
    // The é and the tab push the frame to encoding 1: a byte-order mark, then little-endian units
    // and a two-byte terminator. The body is 1 + 2 + 4 + 2 = 9, and the return value adds the
    // 10-byte header.
    EXPECT_EQ(tag.AddTextFrame("TIT2", u"\u00e9\t"), 10u + 9u);
    EXPECT_EQ(framesOf(tag), (Bytes{'T', 'I', 'T', '2', 0, 0, 0, 9, 0, 0, 1, 0xFF, 0xFE, 0xE9, 0, '\t', 0, 0, 0}));
    // Empty text adds no frame and returns 0.
    EXPECT_EQ(tag.AddTextFrame("TPE1", u""), 0u);
}

TEST(CID3v2_3Create, LongTextsAreCutWithoutSplittingAPair)
{
    std::u16string ascii(600, u'a');
    std::u16string paired = u"\u00e9" + std::u16string(509, u'b');
    paired += u"\U0001F600\U0001F600"; // unit 511 would be the high half of a pair
    CID3v2_3Create tag;
    // Cut to 511 characters: 1 encoding byte + 511 + 1 NUL.
    EXPECT_EQ(tag.AddTextFrame("TIT2", ascii.c_str()), 10u + 1 + 511 + 1);
    // Empties the tag, so the second frame is built from a fresh start.
    tag.Reset();
    // 510 units come before the emoji, and keeping 511 would end on a high surrogate, so the text
    // stops at 510: 1 + 2 for the mark + 2 × 510 + 2 for the terminator.
    EXPECT_EQ(tag.AddTextFrame("TIT2", paired.c_str()), 10u + 3 + 2 * 510 + 2);
}

TEST(CID3v2_3Create, DateAndTimeFrames)
{
    struct Case
    {
        const char16_t* date;
        const char16_t* time;
        Bytes frames;
    } cases[] = {
        {u"2009-12-31", u"23:59:58",
         join({asciiFrame("TYER", "2009"), asciiFrame("TDAT", "3112"), asciiFrame("TIME", "2359")})},
        {u"2009", u"", asciiFrame("TYER", "2009")},
        {u"2009-12", u"23:5", asciiFrame("TYER", "2009")},
        {u"    -  -", u"  :  :", Bytes()},
        {u"2009-  -  ", u"ab:cd:ef", asciiFrame("TYER", "2009")},
    };
    for (const Case& c : cases)
    {
        CID3v2_3Create tag;
        tag.AddDate(c.date);
        tag.AddTime(c.time);
        EXPECT_EQ(framesOf(tag), c.frames);
    }
}

TEST(CID3v2_3Create, PictureFrames)
{
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
    const Bytes jpegOtherMarker = {0xFF, 0xD8, 0xFF, 0xDB, 0, 0x43, 0, 1, 2, 3};
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A};
    const Bytes other = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    const Bytes shortJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0};
    struct Case
    {
        const char* name;
        Bytes data;
        // The case names give the kind each byte sequence stands for; an empty mime marks a
        // picture the tag refuses.
        std::string mime; // empty: not embedded
    } cases[] = {{"JPEG", jpeg, "image/jpeg"},
                 {"JPEG starting with another marker", jpegOtherMarker, "image/jpeg"},
                 {"PNG", png, "image/png"},
                 {"GIF", other, ""},
                 {"too short for a JPEG", shortJpeg, ""}};
    for (const Case& c : cases)
    {
        CID3v2_3Create tag;
        const uint32_t added = tag.AddPicture(c.data.data(), static_cast<uint32_t>(c.data.size()));
        if (c.mime.empty())
        {
            EXPECT_EQ(added, 0u) << c.name;
            // A refused picture leaves the tag at its bare 10-byte header.
            EXPECT_EQ(tag.GetSize(), 10u) << c.name;
            continue;
        }
        // The body is an encoding byte, the mime text with its NUL, then two more zero bytes, then
        // the data. For the JPEG case that is 1 + 10 + 1 + 2 + 11 = 25, which fits in the size's
        // low byte.
        const uint32_t size = static_cast<uint32_t>(1 + c.mime.size() + 1 + 2 + c.data.size());
        EXPECT_EQ(added, size + 10) << c.name;
        EXPECT_EQ(framesOf(tag),
                  join({text("APIC"), {0, 0, 0, uint8_t(size)}, {0, 0, 0}, text(c.mime), {0, 0, 0}, c.data}))
            << c.name;
    }
}

TEST(CID3v2_3Create, TagSizeLimit)
{
    CID3v2_3Create tag;
    // 188 characters + 2 = 190 body bytes, plus the 10-byte frame header, make 200.
    tag.AddTextFrame("TIT2", std::u16string(188, u'x').c_str()); // a 200-byte frame
    const Bytes header = bytesOf(tag);
    // The tag size uses 7 bits per byte: 200 = 1 × 128 + 72, so it is stored as 00 00 01 48.
    EXPECT_EQ(Bytes(header.begin() + 6, header.begin() + 10), (Bytes{0, 0, 1, 0x48}));

    // A picture that would take the tag past 2^28 - 1 bytes is left out
    // before anything is copied (only the signature is read).
    const uint8_t jpeg[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    // The 200 frame bytes already there plus the declared size reach kMaxTagBodySize before the
    // picture frame's own header and fields are counted, so the call adds nothing.
    EXPECT_EQ(tag.AddPicture(jpeg, CID3v2_3Create::kMaxTagBodySize - 200), 0u);
    EXPECT_EQ(tag.GetSize(), 210u);
}
