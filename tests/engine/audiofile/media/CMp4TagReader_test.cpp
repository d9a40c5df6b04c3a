#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audiofile/media/CMp4TagReader.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// An item type of the copyright sign and three letters, such as "\xA9nam".
std::string A9(const char* letters)
{
    return "\xA9" + std::string(letters);
}

void Put32(Bytes& out, uint64_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An atom of a four-character type (A9("nam") counts as four) around the
// payload.
Bytes Box(const std::string& type, const Bytes& payload)
{
    Bytes out;
    Put32(out, 8 + payload.size());
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The same with size 0: to the end of its parent.
Bytes BoxToEnd(const std::string& type, const Bytes& payload)
{
    Bytes out = Box(type, payload);
    out[0] = out[1] = out[2] = out[3] = 0;
    return out;
}

// The same with a 64-bit size (size field 1).
Bytes Box64(const std::string& type, const Bytes& payload)
{
    Bytes out;
    Put32(out, 1);
    out.insert(out.end(), type.begin(), type.end());
    const uint64_t size = 16 + payload.size();
    Put32(out, size >> 32);
    Put32(out, size & 0xFFFFFFFFu);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Data(uint32_t type, const std::string& value)
{
    Bytes payload;
    Put32(payload, type);
    Put32(payload, 0); // locale
    payload.insert(payload.end(), value.begin(), value.end());
    return Box("data", payload);
}

Bytes Text(const std::string& type, const std::string& value)
{
    return Box(type, Data(1, value));
}

// ftyp, then moov with a header atom and, in udta/meta (a full atom with its
// handler), the item list; then the media data.
Bytes File(const Bytes& items)
{
    const Bytes handler = Box("hdlr", Bytes(25, 0));
    const Bytes meta = Box("meta", Cat({Bytes(4, 0), handler, Box("ilst", items)}));
    return Cat({Box("ftyp", Bytes{'M', '4', 'A', ' ', 0, 0, 0, 0}),
                Box("moov", Cat({Box("mvhd", Bytes(100, 0)), Box("udta", meta)})), Box("mdat", Bytes(64, 0x55))});
}

struct Read
{
    bool parsed = false;
    std::string texts[CMp4TagReader::kTextCount];
    CMp4TagReader::PictureLocation picture;
};

Read Parse(const Bytes& file)
{
    CMp4TagReader reader;
    Read read;
    read.parsed = reader.Parse(file.data(), file.size());
    for (int i = 0; i < CMp4TagReader::kTextCount; ++i)
        read.texts[i] = reader.GetText(static_cast<CMp4TagReader::Text>(i));
    read.picture = reader.GetPicture();
    return read;
}

std::string PictureAt(const Bytes& file, const CMp4TagReader::PictureLocation& where)
{
    if (where.size == 0 || where.offset < 0 || uint64_t(where.offset) + where.size > file.size())
        return "<none>";
    return std::string(file.begin() + where.offset, file.begin() + where.offset + static_cast<int64_t>(where.size));
}

TEST(Mp4TagReader, ReadsTheMappedItemsAndPassesOverTheRest)
{
    const Bytes file = File(Cat({
        Text(A9("cmt"), "a comment"),
        Text(A9("alb"), "Album"),
        Text(A9("nam"), "Title \xC3\xA9"),
        Text(A9("ART"), "Artist"),
        Text(A9("gen"), "Jazz"),
        Text(A9("too"), "Encoder 1.0"),
        Text(A9("day"), "2009-12-31T23:59:58Z"),
        Box("----", Cat({Box("mean", Bytes(20, 'm')), Box("name", Bytes(8, 'n')), Data(1, "free form")})),
        Box("trkn", Data(0, std::string("\0\0\0\x03\0\x0A\0\0", 8))),
    }));
    const Read read = Parse(file);
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.texts[CMp4TagReader::kAlbum], "Album");
    EXPECT_EQ(read.texts[CMp4TagReader::kTitle], "Title \xC3\xA9");
    EXPECT_EQ(read.texts[CMp4TagReader::kArtist], "Artist");
    EXPECT_EQ(read.texts[CMp4TagReader::kGenre], "Jazz");
    EXPECT_EQ(read.texts[CMp4TagReader::kEncoder], "Encoder 1.0");
    EXPECT_EQ(read.texts[CMp4TagReader::kDate], "2009-12-31T23:59:58Z");
    EXPECT_EQ(read.picture.size, 0u);
}

// The other names and forms a field comes in, each on its own list.
TEST(Mp4TagReader, FieldsInTheirOtherForms)
{
    const struct
    {
        const char* name;
        Bytes items;
        CMp4TagReader::Text field;
        std::string expected;
    } cases[] = {
        {"author as artist", Text(A9("aut"), "Author"), CMp4TagReader::kArtist, "Author"},
        {"software as encoder", Text(A9("swr"), "Soft"), CMp4TagReader::kEncoder, "Soft"},
        {"encoded-by as encoder", Text(A9("enc"), "Enc"), CMp4TagReader::kEncoder, "Enc"},
        {"genre number 1", Box("gnre", Data(0, std::string("\0\x01", 2))), CMp4TagReader::kGenre, "Blues"},
        {"genre number 126", Box("gnre", Data(0, std::string("\0\x7E", 2))), CMp4TagReader::kGenre, "Dance Hall"},
        {"genre number 0 keeps the text genre",
         Cat({Text(A9("gen"), "Rock"), Box("gnre", Data(0, std::string("\0\0", 2)))}), CMp4TagReader::kGenre, "Rock"},
        {"genre number past the list keeps the text genre",
         Cat({Text(A9("gen"), "Rock"), Box("gnre", Data(0, std::string("\x01\x01", 2)))}), CMp4TagReader::kGenre,
         "Rock"},
        {"the last of two titles", Cat({Text(A9("nam"), "First"), Text(A9("nam"), "Second")}), CMp4TagReader::kTitle,
         "Second"},
        {"implicit type as text", Box(A9("nam"), Data(0, "Plain")), CMp4TagReader::kTitle, "Plain"},
        {"sorting type as text", Box(A9("nam"), Data(4, "Sort")), CMp4TagReader::kTitle, "Sort"},
        {"UTF-16 is not read", Box(A9("nam"), Data(2, std::string("\0A", 2))), CMp4TagReader::kTitle, ""},
        {"an integer is not read", Cat({Text(A9("nam"), "Kept"), Box(A9("nam"), Data(21, "\x07"))}),
         CMp4TagReader::kTitle, "Kept"},
        {"cut at a zero byte", Text(A9("nam"), std::string("Before\0After", 12)), CMp4TagReader::kTitle, "Before"},
        {"cut at the read cap", Text(A9("nam"), std::string(CMp4TagReader::kMaxTextBytes + 100, 'x')),
         CMp4TagReader::kTitle, std::string(CMp4TagReader::kMaxTextBytes, 'x')},
        {"a value that is not a data atom", Box(A9("nam"), Box("name", Bytes(8, 'n'))), CMp4TagReader::kTitle, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = Parse(File(c.items));
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.texts[c.field], c.expected);
    }
}

// The item list where QuickTime files and other writers put it.
TEST(Mp4TagReader, FindsTheListInEveryLayout)
{
    const Bytes items = Text(A9("nam"), "Found");
    const Bytes handler = Box("hdlr", Bytes(25, 0));
    const Bytes ftyp = Box("ftyp", Bytes(8, 0));
    const Bytes mvhd = Box("mvhd", Bytes(100, 0));
    const struct
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"meta without version (QuickTime)",
         Cat({ftyp, Box("moov", Cat({mvhd, Box("udta", Box("meta", Cat({handler, Box("ilst", items)})))}))})},
        {"meta straight in moov",
         Cat({ftyp, Box("moov", Cat({mvhd, Box("meta", Cat({Bytes(4, 0), handler, Box("ilst", items)}))}))})},
        {"moov after the media data",
         Cat({ftyp, Box("mdat", Bytes(1000, 1)),
              Box("moov", Cat({mvhd, Box("udta", Box("meta", Cat({Bytes(4, 0), Box("ilst", items)})))}))})},
        {"64-bit sizes",
         Cat({ftyp, Box64("mdat", Bytes(10, 1)),
              Box64("moov",
                    Cat({mvhd, Box64("udta", Box64("meta", Cat({Bytes(4, 0), handler, Box64("ilst", items)})))}))})},
        {"last atom sized to the end (size 0)",
         Cat({ftyp,
              BoxToEnd("moov", Cat({mvhd, Box("udta", Box("meta", Cat({Bytes(4, 0), BoxToEnd("ilst", items)})))}))})},
        {"a second udta",
         Cat({ftyp, Box("moov", Cat({Box("udta", Box(A9("too"), Bytes(12, 'q'))),
                                     Box("udta", Box("meta", Cat({Bytes(4, 0), Box("ilst", items)})))}))})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = Parse(c.file);
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.texts[CMp4TagReader::kTitle], "Found");
    }
}

// Texts straight in the movie's user data, as QuickTime writes them (a
// 16-bit length and language before the text): read where the item list has
// no value of the field, wherever the list lies.
TEST(Mp4TagReader, QuickTimeUserDataTexts)
{
    auto userText = [](const std::string& type, const std::string& text, uint16_t length) {
        Bytes payload{static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x55, 0xC4};
        payload.insert(payload.end(), text.begin(), text.end());
        return Box(type, payload);
    };
    const Bytes ftyp = Box("ftyp", Bytes(8, 0));
    const Bytes listed =
        Box("meta", Cat({Bytes(4, 0), Box("hdlr", Bytes(25, 0)), Box("ilst", Text(A9("nam"), "Listed"))}));
    const struct
    {
        const char* name;
        Bytes userData;
        const char* title;
        const char* artist;
    } cases[] = {
        {"texts alone", Cat({userText(A9("nam"), "Old Title", 9), userText(A9("ART"), "Old Artist", 10)}), "Old Title",
         "Old Artist"},
        {"the item list after them wins", Cat({userText(A9("nam"), "Old Title", 9), listed}), "Listed", ""},
        {"the item list before them wins", Cat({listed, userText(A9("nam"), "Old Title", 9)}), "Listed", ""},
        {"a length past the atom is cut at its end", userText(A9("nam"), "Short", 60000), "Short", ""},
        {"a length shorter than the text", userText(A9("nam"), "Cut here", 3), "Cut", ""},
        {"too short for its head", Box(A9("nam"), Bytes{0, 4}), "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = Parse(Cat({ftyp, Box("moov", Cat({Box("mvhd", Bytes(100, 0)), Box("udta", c.userData)}))}));
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.texts[CMp4TagReader::kTitle], c.title);
        EXPECT_EQ(read.texts[CMp4TagReader::kArtist], c.artist);
    }
}

TEST(Mp4TagReader, LocatesTheFirstPictureOfTheCover)
{
    const Bytes file = File(Cat({
        Box("covr", Cat({Data(0, "not a picture type"), Data(13, ""), Box("name", Bytes(4, 'n')), Data(14, "PNG one"),
                         Data(13, "JPEG two")})),
        Box("covr", Data(13, "second cover item")),
        Text(A9("nam"), "After the cover"),
    }));
    const Read read = Parse(file);
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(PictureAt(file, read.picture), "PNG one");
    EXPECT_EQ(read.texts[CMp4TagReader::kTitle], "After the cover");
}

// Sizes that do not fit where they are: the atom and what follows it on its
// level are passed over, what came before is kept, and nothing is located
// outside the bytes.
TEST(Mp4TagReader, SizesThatDoNotFitEndTheirLevel)
{
    const Bytes title = Text(A9("nam"), "Title");
    const Bytes album = Text(A9("alb"), "Album");
    Bytes tooLongData = Box("covr", Data(13, "JPEG"));
    tooLongData[8 + 3] = 0xFF; // the data atom declares more than its item holds
    Bytes hugeData = Box("covr", Data(13, "JPEG"));
    hugeData[8] = 0xFF; // ... about 4 GB more
    Bytes shortSize = album;
    shortSize[3] = 4; // less than its own header
    Bytes short64 = Box64(A9("alb"), Data(1, "Album"));
    short64[15] = 12; // a 64-bit size less than its header
    Bytes overItem = title;
    overItem[3] = 0xF0; // the item runs past the list
    const struct
    {
        const char* name;
        Bytes items;
        bool title;
        bool album;
    } cases[] = {
        {"a cover past its item", Cat({title, tooLongData, album}), true, true},
        {"a cover past the file", Cat({title, hugeData, album}), true, true},
        {"an item shorter than its header", Cat({title, shortSize, album}), true, false},
        {"a 64-bit size shorter than its header", Cat({title, short64, album}), true, false},
        {"an item past its list", Cat({album, overItem}), false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = Parse(File(c.items));
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.texts[CMp4TagReader::kTitle], c.title ? "Title" : "");
        EXPECT_EQ(read.texts[CMp4TagReader::kAlbum], c.album ? "Album" : "");
        EXPECT_EQ(read.picture.size, 0u);
    }

    // No moov, or the file ends inside its header: nothing is read.
    const Bytes good = File(title);
    const size_t moov = 16; // after ftyp
    for (const Bytes& file : {Bytes(good.begin(), good.begin() + static_cast<long>(moov) + 6),
                              Cat({Box("ftyp", Bytes(8, 0)), Box("mdat", Bytes(8, 0))}), Bytes{}})
    {
        const Read read = Parse(file);
        EXPECT_FALSE(read.parsed);
        EXPECT_EQ(read.texts[CMp4TagReader::kTitle], "");
    }
}

// A file cut short at every byte, its movie header last (as encoders write
// it) with the item list at its end: a value is read once the file holds its
// atom whole, and never before (a value cut past the read cap neither); a
// field the list has twice keeps the first until the second is whole; the
// cover is the first picture the file holds whole.
TEST(Mp4TagReader, AFileCutShortKeepsTheValuesItHoldsWhole)
{
    const std::string longText(CMp4TagReader::kMaxTextBytes + 100, 'x');
    const std::string capped(CMp4TagReader::kMaxTextBytes, 'x');
    const Bytes title = Text(A9("nam"), "First title");
    const Bytes secondTitle = Text(A9("nam"), "Second title");
    // Read from its first data atom, so also when the item is cut in its
    // second.
    const Bytes album = Box(A9("alb"), Cat({Data(1, "Album"), Data(1, "second value")}));
    const Bytes genre = Box("gnre", Data(0, std::string("\0\x01", 2)));
    const Bytes encoder = Text(A9("too"), longText);
    const Bytes cover = Box("covr", Cat({Data(0, "not a picture"), Data(13, "JPEG one"), Data(14, "PNG two")}));
    // A QuickTime text after the list, in the movie's user data.
    Bytes artistText{uint8_t(longText.size() >> 8), uint8_t(longText.size()), 0x55, 0xC4};
    artistText.insert(artistText.end(), longText.begin(), longText.end());
    const Bytes artist = Box(A9("ART"), artistText);
    const Bytes items = Cat({Text(A9("cmt"), "a comment"), title, cover, album, genre, encoder, secondTitle});
    const Bytes meta = Box("meta", Cat({Bytes(4, 0), Box("hdlr", Bytes(25, 0)), Box("ilst", items)}));
    const Bytes moov = Box("moov", Cat({Box("mvhd", Bytes(100, 0)), Box("udta", Cat({meta, artist}))}));
    const Bytes file = Cat({Box("ftyp", Bytes{'M', '4', 'A', ' ', 0, 0, 0, 0}), Box("mdat", Bytes(64, 0x55)), moov});
    const size_t moovHead = file.size() - moov.size() + 8;

    // Where a part of the file ends (each part occurs once).
    auto endOf = [&file](const Bytes& part) {
        const auto at = std::search(file.begin(), file.end(), part.begin(), part.end());
        EXPECT_NE(at, file.end());
        return static_cast<size_t>(at - file.begin()) + part.size();
    };
    // In the order the values end.
    const struct
    {
        CMp4TagReader::Text field;
        std::string value;
        size_t end; // of the atom holding the value
    } values[] = {
        {CMp4TagReader::kTitle, "First title", endOf(title)},
        {CMp4TagReader::kAlbum, "Album", endOf(Data(1, "Album"))},
        {CMp4TagReader::kGenre, "Blues", endOf(genre)},
        {CMp4TagReader::kEncoder, capped, endOf(encoder)},
        {CMp4TagReader::kTitle, "Second title", endOf(secondTitle)},
        {CMp4TagReader::kArtist, capped, endOf(artist)},
    };
    const size_t pictureEnd = endOf(Data(13, "JPEG one"));
    ASSERT_EQ(endOf(artist), file.size());

    CMp4TagReader reader;
    for (size_t size = 0; size <= file.size(); ++size)
    {
        SCOPED_TRACE("cut to " + std::to_string(size) + " of " + std::to_string(file.size()) + " bytes");
        // A copy of its own, so that a read past the cut is a sanitizer's fault.
        const Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
        EXPECT_EQ(reader.Parse(cut.data(), cut.size()), size >= moovHead);
        const std::string* expected[CMp4TagReader::kTextCount] = {};
        for (const auto& v : values)
            if (size >= v.end)
                expected[v.field] = &v.value;
        for (int field = 0; field < CMp4TagReader::kTextCount; ++field)
            EXPECT_EQ(reader.GetText(static_cast<CMp4TagReader::Text>(field)),
                      expected[field] != nullptr ? *expected[field] : "")
                << "field " << field;
        const CMp4TagReader::PictureLocation& picture = reader.GetPicture();
        EXPECT_EQ(picture.size, size >= pictureEnd ? 8u : 0u) << "a cover at " << picture.offset;
        if (picture.size != 0)
        {
            EXPECT_EQ(picture.offset, static_cast<int64_t>(pictureEnd - 8)) << "JPEG one";
        }
        if (::testing::Test::HasFailure())
            break;
    }

    // A movie header declaring more than the file holds reads as one cut
    // short: what lies whole within the file is read.
    Bytes longMoov = File(title);
    longMoov[16 + 1] = 0x7F; // the moov after ftyp
    const Read read = Parse(longMoov);
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.texts[CMp4TagReader::kTitle], "First title");
}

// A list of more atoms than any real file has is read up to the atom
// budget and no further.
TEST(Mp4TagReader, StopsAtTheAtomBudget)
{
    Bytes items;
    for (uint32_t i = 0; i < CMp4TagReader::kMaxAtoms; ++i)
    {
        const Bytes filler = Box("free", {});
        items.insert(items.end(), filler.begin(), filler.end());
    }
    const Bytes title = Text(A9("nam"), "Too late");
    items.insert(items.end(), title.begin(), title.end());
    const Read read = Parse(File(items));
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.texts[CMp4TagReader::kTitle], "");

    const Read near = Parse(File(Bytes(items.begin() + 8 * 100, items.end())));
    EXPECT_EQ(near.texts[CMp4TagReader::kTitle], "Too late");
}
} // namespace
