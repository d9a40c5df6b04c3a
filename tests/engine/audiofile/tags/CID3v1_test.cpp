/*
 * Tests ID3v1 handling. CID3v1FileRead opens a file and decodes its 128-byte trailer, and the year
 * and genre helpers format their fields. MergeId3TagsIntoMetaData fills a CAudioMetaData from an
 * ID3v2 tag and an ID3v1 trailer in the same file. The helpers build trailers byte by byte, so
 * each test controls the exact layout the parser sees.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audiofile/tags/CAudioMetaData.h"
#include "engine/audiofile/tags/CID3v1.h"
#include "engine/audiofile/tags/Id3MetaDataMerge.h"
#include "tests/engine/audiofile/IffBytes.h"
#include "tests/engine/audiofile/ScopedLocaleEnvironment.h"
#include "tests/support/TempFolder.h"

using namespace qm::test;

namespace
{
// Pads the text to exactly size bytes with fill; a longer text would be cut to size.
Bytes field(const std::string& text, size_t size, char fill = ' ')
{
    Bytes bytes = bytesOf(text);
    bytes.resize(size, static_cast<uint8_t>(fill));
    return bytes;
}

// 3 + 30 + 30 + 30 + 4 + 29 + 2 = 128 bytes, ending with a zero byte and the genre number. The
// artist is padded with NULs and the other fields with spaces, so both paddings get trimmed.
Bytes trailer(const std::string& title, const std::string& artist, const std::string& album, const std::string& year,
              uint8_t genre)
{
    return join({bytesOf("TAG"), field(title, 30), field(artist, 30, '\0'), field(album, 30), field(year, 4),
                 field("", 29), Bytes{0, genre}});
}

// Shorthand for reading a metadata field back as UTF-16.
std::u16string wide(const CAudioMetaData& metadata, int index)
{
    return metadata.GetField(index)->GetWide();
}
} // namespace

TEST(CID3v1, OpenAndFields)
{
    // Holds the C locale for the test, under which the title byte 0xE9 is expected to read as
    // U+00E9.
    ScopedLcAll western("C");
    TempFolder folder;
    // At 100 bytes, shorter than a trailer.
    writeFile(folder.file("short"), Bytes(100, 0));
    // Long enough to hold a trailer, but without the TAG marker.
    writeFile(folder.file("notag"), Bytes(200, 0));
    // 50 filler bytes put the trailer at the end of a 178-byte file, where the reader looks for
    // it.
    writeFile(folder.file("tag"), join({Bytes(50, 0xFF), trailer("Title \xE9", "Artist", "Album", "2001", 17)}));

    CID3v1FileRead reader;
    EXPECT_FALSE(reader.Open(folder.file("missing").u16string().c_str()));
    EXPECT_FALSE(reader.Open(folder.file("short").u16string().c_str()));
    // A failed Open leaves the reader closed.
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Open(folder.file("notag").u16string().c_str()));
    ASSERT_TRUE(reader.Open(folder.file("tag").u16string().c_str()));

    char16_t text[129];
    const CID3v1& tag = reader.GetTag();
    // Returns the length after trimming: "Title é" is 7 characters, and the 30-byte field's
    // trailing spaces are gone.
    EXPECT_EQ(tag.GetTitle(text, 129), 7u);
    EXPECT_EQ(std::u16string(text), u"Title \u00E9");
    tag.GetArtist(text, 129);
    EXPECT_EQ(std::u16string(text), u"Artist");
    tag.GetDate(text, 129);
    // Only the year is known, so month and day stay blank in the YYYY-MM-DD template.
    EXPECT_EQ(std::u16string(text), u"2001-  -  ");
    tag.GetGenre(text, 129);
    EXPECT_EQ(std::u16string(text), u"Rock");
}

TEST(CID3v1, YearAndGenreForms)
{
    const struct
    {
        const char* year;
        const char* date;
    } years[] = {{"2009", "2009-  -  "}, {"99  ", "    -  -  "}, {"    ", "    -  -  "}, {"19\0\0", "    -  -  "}};
    for (const auto& c : years)
    {
        char date[11];
        FormatId3v1Year(date, c.year);
        EXPECT_STREQ(date, c.date) << c.year;
    }

    CID3v1 tag;
    char16_t text[33];
    ASSERT_TRUE(tag.SetFromBytes(trailer("", "", "", "", 125).data()));
    tag.GetGenre(text, 33);
    // Genre 125 still has a name, while 126 yields no text and a length of 0.
    EXPECT_EQ(std::u16string(text), u"Dance Hall");
    ASSERT_TRUE(tag.SetFromBytes(trailer("", "", "", "", 126).data()));
    EXPECT_EQ(tag.GetGenre(text, 33), 0u);
    // Starting with TAX instead of TAG, the 128 bytes are refused.
    EXPECT_FALSE(tag.SetFromBytes(field("TAX", 128).data()));
}

TEST(Id3MetaDataMerge, TagsFillTheRecordInOrder)
{
    ScopedLcAll western("C");
    TempFolder folder;
    // A version 3 tag with a title, a genre given as "(17)", a software frame and a picture frame
    // holding 6 bytes, but no date frame.
    const Bytes v2 = id3Tag(3, 0,
                            join({frame(3, "TIT2", textBody(0, "Title 2")), frame(3, "TCON", textBody(0, "(17)")),
                                  frame(3, "TSSE", textBody(0, "Lame")),
                                  frame(3, "APIC",
                                        join({Bytes{0}, bytesOf(std::string("image/png\0", 10)), Bytes{3, 0},
                                              Bytes{0x89, 'P', 'N', 'G', 1, 2}}))}));
    const auto path = folder.file("song.mp3");
    // The ID3v2 tag sits at the start, filler in the middle, and the ID3v1 trailer at the end.
    writeFile(path, join({v2, Bytes(300, 0x11), trailer("Title 1", "Artist 1", "Album 1", "1999", 0)}));

    CAudioMetaData metadata;
    // Set beforehand; the merge keeps it instead of taking "Artist 1" from the trailer.
    metadata.GetField(CAudioMetaData::kArtist)->SetNarrow(-1, "Kept");
    // Returns the embedded picture's size, and the picture path becomes the audio file itself.
    const uint32_t pictureSize = MergeId3TagsIntoMetaData(path.u16string().c_str(), metadata);
    EXPECT_EQ(pictureSize, 6u);
    EXPECT_EQ(std::u16string(metadata.GetPicturePath()), path.u16string());
    // Where both tags have a title, the ID3v2 one wins; the album, found only in ID3v1, is still
    // filled.
    EXPECT_EQ(wide(metadata, CAudioMetaData::kTitle), u"Title 2");
    EXPECT_EQ(wide(metadata, CAudioMetaData::kArtist), u"Kept");
    EXPECT_EQ(wide(metadata, CAudioMetaData::kAlbum), u"Album 1");
    EXPECT_EQ(wide(metadata, CAudioMetaData::kGenre), u"Rock");
    EXPECT_EQ(wide(metadata, CAudioMetaData::kSoftware), u"Lame");
    // The ID3v2 tag has no date: the ID3v1 year fills it rather than a blank
    // template.
    EXPECT_EQ(wide(metadata, CAudioMetaData::kDate), u"1999-  -"); // trailing blanks are stripped
    EXPECT_EQ(wide(metadata, CAudioMetaData::kTime), u"");
    EXPECT_EQ(metadata.GetYear(), 1999);
}
