#include "engine/audiofile/media/CMp4TagReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audiofile/foundation/CBinaryFile64.h"
#include "engine/audiofile/tags/Id3Genres.h"

namespace
{
constexpr uint32_t FourCc(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

constexpr uint32_t kMoov = FourCc('m', 'o', 'o', 'v');
constexpr uint32_t kUdta = FourCc('u', 'd', 't', 'a');
constexpr uint32_t kMeta = FourCc('m', 'e', 't', 'a');
constexpr uint32_t kHdlr = FourCc('h', 'd', 'l', 'r');
constexpr uint32_t kIlst = FourCc('i', 'l', 's', 't');
constexpr uint32_t kData = FourCc('d', 'a', 't', 'a');
constexpr uint32_t kCovr = FourCc('c', 'o', 'v', 'r');
constexpr uint32_t kGnre = FourCc('g', 'n', 'r', 'e');

// The value types of a "data" atom that are read as text (implicit, UTF-8,
// UTF-8 for sorting) and those of a cover (JPEG, PNG, BMP).
constexpr uint32_t kTextTypes[] = {0, 1, 4};
constexpr uint32_t kPictureTypes[] = {13, 14, 27};
// Type and locale precede a "data" atom's value.
constexpr uint64_t kDataHead = 8;

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t Be64(const uint8_t* p)
{
    return uint64_t(Be32(p)) << 32 | Be32(p + 4);
}

template <size_t N>
bool IsOneOf(uint32_t value, const uint32_t (&set)[N])
{
    return std::find(set, set + N, value) != set + N;
}

// The bytes of a whole file, read at any offset.
class FileBytes
{
public:
    virtual ~FileBytes() = default;
    virtual uint64_t Size() const = 0;
    // Copies `count` bytes at `at`; false when they are not all there.
    virtual bool Read(uint64_t at, uint32_t count, uint8_t* to) = 0;
};

class MemoryBytes : public FileBytes
{
public:
    MemoryBytes(const uint8_t* data, size_t size)
        : m_data(data),
          m_size(size)
    {
    }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t at, uint32_t count, uint8_t* to) override
    {
        if (at > m_size || count > m_size - at)
            return false;
        if (count > 0)
            std::memcpy(to, m_data + at, count);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

class DiskBytes : public FileBytes
{
public:
    explicit DiskBytes(CBinaryFile64& file)
        : m_file(file),
          m_size(static_cast<uint64_t>(std::max<int64_t>(file.GetFileLength(), 0)))
    {
    }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t at, uint32_t count, uint8_t* to) override
    {
        if (at > m_size || count > m_size - at)
            return false;
        return m_file.Seek(static_cast<int64_t>(at), SEEK_SET) == static_cast<int64_t>(at) &&
               m_file.Read(to, count) == count;
    }

private:
    CBinaryFile64& m_file;
    uint64_t m_size;
};

// An atom: its type and where its payload (after the size and type) begins
// and where its size says it ends, as offsets in the file. In a file cut
// short the end may lie past the file's last byte.
struct Atom
{
    uint32_t type = 0;
    uint64_t payload = 0;
    uint64_t end = 0;
};

// The top level has no parent to bound its atoms: one may run past the end
// of a file cut short.
constexpr uint64_t kNoParentEnd = UINT64_MAX;

// The walk from the top of the file to the item list. Values are only
// located during the walk; the last item of each field is read once after it.
class ItemListWalk
{
public:
    ItemListWalk(FileBytes& bytes, std::string (&texts)[CMp4TagReader::kTextCount],
                 CMp4TagReader::PictureLocation& picture)
        : m_bytes(bytes),
          m_texts(texts),
          m_picture(picture)
    {
    }

    // False when the file holds no "moov" atom (a whole header of one).
    bool Run()
    {
        uint64_t at = 0;
        Atom atom;
        while (Next(at, kNoParentEnd, atom))
        {
            if (atom.type != kMoov)
                continue;
            Container(atom, atom.payload);
            ReadValues();
            return true;
        }
        return false;
    }

private:
    // Where the value of a field's last item lies.
    struct Value
    {
        uint64_t at = 0;
        uint64_t size = 0;
        const char* genre = nullptr; // the name a genre number stands for
        bool found = false;
    };

    // The atom at `at`, which must end by its parent's `end`; `at` then
    // moves past it. False at the end of the level, past the atom budget,
    // when the file ends before the atom's header does, or when the atom
    // there does not fit (which ends the level). An atom may run past the
    // end of the file (see Whole).
    bool Next(uint64_t& at, uint64_t end, Atom& atom)
    {
        if (at > end || end - at < 8 || m_visited >= CMp4TagReader::kMaxAtoms)
            return false;
        uint8_t head[16];
        if (!m_bytes.Read(at, 8, head))
            return false;
        uint64_t size = Be32(head);
        uint64_t headSize = 8;
        if (size == 1)
        {
            if (end - at < 16 || !m_bytes.Read(at + 8, 8, head + 8))
                return false;
            size = Be64(head + 8);
            headSize = 16;
        }
        else if (size == 0)
        {
            // To the end of its parent; at the top level, of the file.
            size = (end == kNoParentEnd ? m_bytes.Size() : end) - at;
        }
        if (size < headSize || size > end - at)
            return false;
        ++m_visited;
        atom.type = Be32(head + 4);
        atom.payload = at + headSize;
        atom.end = at + size;
        at = atom.end;
        return true;
    }

    // Whether the file holds all of the atom. Of a file cut short (a
    // download broken off, a copy from a failing card), the atoms on the
    // way to the item list are walked as far as the file goes, but a value
    // is read only when it is there whole: an item cut in its value is left
    // out, and a picture cut short is no cover.
    bool Whole(const Atom& atom) const { return atom.end <= m_bytes.Size(); }

    // The children of moov, udta and meta from `first` on: the way down to
    // the item list.
    void Container(const Atom& parent, uint64_t first)
    {
        uint64_t at = first;
        Atom atom;
        while (Next(at, parent.end, atom))
        {
            if (parent.type == kMeta)
            {
                if (atom.type == kIlst)
                    ItemList(atom);
            }
            else if (atom.type == kUdta && parent.type == kMoov)
            {
                Container(atom, atom.payload);
            }
            else if (parent.type == kUdta && (atom.type >> 24) == 0xA9)
            {
                LocateUserDataText(atom);
            }
            else if (atom.type == kMeta)
            {
                Container(atom, MetaChildren(atom));
            }
        }
    }

    // A meta atom is a full atom (version and flags before its children) in
    // MP4 files and a plain one in QuickTime files, where its first child,
    // the handler, follows at once.
    uint64_t MetaChildren(const Atom& meta)
    {
        uint8_t probe[8];
        if (meta.end - meta.payload >= 8 && m_bytes.Read(meta.payload, 8, probe) && Be32(probe + 4) == kHdlr)
            return meta.payload;
        return meta.payload + 4;
    }

    void ItemList(const Atom& list)
    {
        uint64_t at = list.payload;
        Atom item;
        while (Next(at, list.end, item))
        {
            if (item.type == kCovr)
            {
                if (m_picture.size == 0)
                    LocateCover(item);
                continue;
            }
            const int field = FieldOf(item.type);
            if (field >= 0)
            {
                LocateValue(item, field);
                m_fromItemList[field] = m_values[field].found;
            }
        }
    }

    static int FieldOf(uint32_t type)
    {
        static const struct
        {
            uint32_t type;
            CMp4TagReader::Text field;
        } kItems[] = {
            {FourCc(0xA9, 'a', 'l', 'b'), CMp4TagReader::kAlbum},
            {FourCc(0xA9, 'n', 'a', 'm'), CMp4TagReader::kTitle},
            {FourCc(0xA9, 'A', 'R', 'T'), CMp4TagReader::kArtist},
            {FourCc(0xA9, 'a', 'u', 't'), CMp4TagReader::kArtist},
            {FourCc(0xA9, 'g', 'e', 'n'), CMp4TagReader::kGenre},
            {kGnre, CMp4TagReader::kGenre},
            {FourCc(0xA9, 't', 'o', 'o'), CMp4TagReader::kEncoder},
            {FourCc(0xA9, 's', 'w', 'r'), CMp4TagReader::kEncoder},
            {FourCc(0xA9, 'e', 'n', 'c'), CMp4TagReader::kEncoder},
            {FourCc(0xA9, 'd', 'a', 'y'), CMp4TagReader::kDate},
        };
        for (const auto& item : kItems)
            if (item.type == type)
                return item.field;
        return -1;
    }

    // The item's value is its first child, a "data" atom; only its type is
    // read here.
    bool DataOf(const Atom& data, uint32_t& type)
    {
        uint8_t head[kDataHead];
        if (data.type != kData || data.end - data.payload < kDataHead || !m_bytes.Read(data.payload, kDataHead, head))
            return false;
        type = Be32(head);
        return true;
    }

    void LocateValue(const Atom& item, int field)
    {
        uint64_t at = item.payload;
        Atom data;
        uint32_t type = 0;
        if (!Next(at, item.end, data) || !Whole(data) || !DataOf(data, type))
            return;
        const uint64_t start = data.payload + kDataHead;
        if (item.type == kGnre)
        {
            // A 16-bit ID3v1 genre number, counted from 1; a number outside
            // the list leaves the genre as it was.
            uint8_t number[2];
            if (data.end - start < 2 || !m_bytes.Read(start, 2, number))
                return;
            const uint32_t genre = uint32_t(number[0]) << 8 | number[1];
            const char* name = genre >= 1 ? GetId3GenreName(genre - 1) : nullptr;
            if (name != nullptr)
                m_values[field] = {start, 0, name, true};
            return;
        }
        if (IsOneOf(type, kTextTypes))
            m_values[field] = {start, data.end - start, nullptr, true};
    }

    // A text of the movie's user data as QuickTime writes it ("\xA9nam" and
    // the like straight in udta): a 16-bit length, a 16-bit language code and
    // the text. The item list's value of a field, wherever it lies, is taken
    // before it.
    void LocateUserDataText(const Atom& atom)
    {
        const int field = FieldOf(atom.type);
        uint8_t head[4];
        if (field < 0 || m_values[field].found || m_fromItemList[field] || !Whole(atom) ||
            atom.end - atom.payload < 4 || !m_bytes.Read(atom.payload, 4, head))
            return;
        const uint64_t length = uint64_t(head[0]) << 8 | head[1];
        const uint64_t start = atom.payload + 4;
        m_values[field] = {start, std::min(length, atom.end - start), nullptr, true};
    }

    // The first picture among the item's "data" atoms, up to the first
    // that the file does not hold whole.
    void LocateCover(const Atom& item)
    {
        uint64_t at = item.payload;
        Atom data;
        while (Next(at, item.end, data) && Whole(data))
        {
            uint32_t type = 0;
            if (!DataOf(data, type) || !IsOneOf(type, kPictureTypes) || data.end - data.payload == kDataHead)
                continue;
            const uint64_t start = data.payload + kDataHead;
            m_picture.offset = static_cast<int64_t>(start);
            m_picture.size = data.end - start;
            return;
        }
    }

    void ReadValues()
    {
        for (int field = 0; field < CMp4TagReader::kTextCount; ++field)
        {
            const Value& value = m_values[field];
            if (!value.found)
                continue;
            if (value.genre != nullptr)
            {
                m_texts[field] = value.genre;
                continue;
            }
            const auto size = static_cast<uint32_t>(std::min<uint64_t>(value.size, CMp4TagReader::kMaxTextBytes));
            std::string text(size, '\0');
            if (!m_bytes.Read(value.at, size, reinterpret_cast<uint8_t*>(text.data())))
                continue;
            text.resize(std::strlen(text.c_str()));
            m_texts[field] = std::move(text);
        }
    }

    FileBytes& m_bytes;
    std::string (&m_texts)[CMp4TagReader::kTextCount];
    CMp4TagReader::PictureLocation& m_picture;
    Value m_values[CMp4TagReader::kTextCount];
    bool m_fromItemList[CMp4TagReader::kTextCount] = {};
    uint32_t m_visited = 0;
};
} // namespace

bool CMp4TagReader::ReadFrom(const char16_t* path)
{
    *this = CMp4TagReader();
    CBinaryFile64 file(false);
    if (path == nullptr || !file.Open(path))
        return false;
    DiskBytes bytes(file);
    return ItemListWalk(bytes, m_texts, m_picture).Run();
}

bool CMp4TagReader::Parse(const uint8_t* bytes, size_t size)
{
    *this = CMp4TagReader();
    if (bytes == nullptr)
        return false;
    MemoryBytes memory(bytes, size);
    return ItemListWalk(memory, m_texts, m_picture).Run();
}
