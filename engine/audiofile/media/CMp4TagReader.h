#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the texts of an MP4 file's item list (the "ilst" atom in moov/udta/meta,
// or in moov/meta), and those QuickTime writes straight into moov/udta where
// the list lacks them, and finds its cover, by its own walk over the atom tree.
// The bytes are untrusted: the walk follows only the path to the item list,
// visits at most kMaxAtoms atoms, reads 32- and 64-bit sizes and checks each
// against its parent; an atom that does not fit ends the walk of its level,
// and what was read before it is kept. A file cut short is read as players
// read it: the atoms on the way to the item list that run past the file's
// end are walked as far as the file goes, and a value is taken only when
// the file holds it whole, so an item cut in its value is left out and a
// picture cut short is no cover. Of an item only the first kMaxTextBytes of
// its value are read, and only for the items mapped here; every other item
// (a long comment, lyrics) is passed over without reading a byte of it. The
// cover is located, never read: its bytes are copied later, straight from
// the file, by whoever wants them.
//
// One object is used from one thread at a time.
class CMp4TagReader
{
public:
    // The texts read, as UTF-8 (the item list's text type): an item's value
    // cut at its first zero byte and at kMaxTextBytes.
    enum Text
    {
        kAlbum,   // "\xA9alb"
        kTitle,   // "\xA9nam"
        kArtist,  // "\xA9ART", "\xA9aut"
        kGenre,   // "\xA9gen", or "gnre" (an ID3v1 genre number plus one)
        kEncoder, // "\xA9too", "\xA9swr", "\xA9enc"
        kDate,    // "\xA9day"
        kTextCount,
    };

    // Where the cover's bytes lie in the file: the first picture (a "data"
    // atom of JPEG, PNG or BMP type) of the "covr" item. Size 0: none.
    struct PictureLocation
    {
        int64_t offset = 0;
        uint64_t size = 0;
    };

    // No item's value is read past this many bytes: far more than a text
    // field of the song record holds.
    static constexpr uint32_t kMaxTextBytes = 4096;
    // The walk visits no more atoms than this (a real file's item list has
    // a few dozen).
    static constexpr uint32_t kMaxAtoms = 16384;

    // Reads the file at the UTF-16 path. False when it cannot be read or
    // holds no "moov" atom (the file ends before a whole header of one);
    // the texts are then empty and no cover is located.
    bool ReadFrom(const char16_t* path);
    // The same over a whole file's bytes in memory.
    bool Parse(const uint8_t* bytes, size_t size);

    // The text read for the field; empty when the file has none. When the
    // list has the field more than once, the last one read.
    const std::string& GetText(Text field) const { return m_texts[field]; }
    const PictureLocation& GetPicture() const { return m_picture; }

private:
    std::string m_texts[kTextCount];
    PictureLocation m_picture;
};
