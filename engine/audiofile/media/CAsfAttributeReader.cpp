#include "engine/audiofile/media/CAsfAttributeReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audiofile/foundation/CBinaryFile64.h"
#include "engine/audiofile/media/AsfObjects.h"

using namespace qm::asf;

namespace
{
constexpr uint8_t kFrontCover = 3;

// A run of bytes read front to back; every read checks what is left.
class ByteCursor
{
public:
    ByteCursor(const uint8_t* data, size_t size)
        : m_data(data),
          m_left(size)
    {
    }

    bool Take(size_t count, const uint8_t*& at)
    {
        if (count > m_left)
            return false;
        at = m_data;
        m_data += count;
        m_left -= count;
        return true;
    }

    bool Number(int bytes, uint64_t& value)
    {
        const uint8_t* at = nullptr;
        if (!Take(static_cast<size_t>(bytes), at))
            return false;
        value = ReadLE(at, bytes);
        return true;
    }

    // Terminated UTF-16LE text; false when no terminator is left.
    bool Text(std::u16string& text)
    {
        text.clear();
        for (;;)
        {
            uint64_t unit = 0;
            if (!Number(2, unit))
                return false;
            if (unit == 0)
                return true;
            text.push_back(static_cast<char16_t>(unit));
        }
    }

    size_t Left() const { return m_left; }

private:
    const uint8_t* m_data;
    size_t m_left;
};

// The text of UTF-16LE bytes up to the first terminator (or their end).
std::u16string TextOf(const uint8_t* at, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const auto unit = static_cast<char16_t>(ReadLE(at + i, 2));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// The bytes of a header object, read at offsets from its start: the header
// in memory, or the file it begins.
class HeaderBytes
{
public:
    virtual ~HeaderBytes() = default;
    // Copies `count` bytes at `at`; false when they are not all there.
    virtual bool Read(uint64_t at, size_t count, uint8_t* to) = 0;
};

class MemoryHeaderBytes : public HeaderBytes
{
public:
    MemoryHeaderBytes(const uint8_t* data, size_t size)
        : m_data(data),
          m_size(size)
    {
    }
    bool Read(uint64_t at, size_t count, uint8_t* to) override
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

class FileHeaderBytes : public HeaderBytes
{
public:
    FileHeaderBytes(CBinaryFile64& file, uint64_t headerSize)
        : m_file(file),
          m_size(headerSize)
    {
    }
    bool Read(uint64_t at, size_t count, uint8_t* to) override
    {
        if (at > m_size || count > m_size - at || count > UINT32_MAX)
            return false;
        return m_file.Seek(static_cast<int64_t>(at), SEEK_SET) == static_cast<int64_t>(at) &&
               m_file.Read(to, static_cast<uint32_t>(count)) == count;
    }

private:
    CBinaryFile64& m_file;
    uint64_t m_size;
};

// An attribute as the walk finds it: its value is left where it is.
struct Record
{
    std::u16string name;
    uint64_t type = 0;
    uint64_t valueAt = 0;
    uint64_t valueLength = 0;
};

// Reads front to back through a stretch of the header; every read checks
// what is left of the stretch.
class HeaderCursor
{
public:
    HeaderCursor(HeaderBytes& bytes, uint64_t at, uint64_t size)
        : m_bytes(bytes),
          m_at(at),
          m_left(size)
    {
    }

    bool Number(int count, uint64_t& value)
    {
        uint8_t bytes[8];
        if (static_cast<uint64_t>(count) > m_left || !m_bytes.Read(m_at, static_cast<size_t>(count), bytes))
            return false;
        value = ReadLE(bytes, count);
        Skip(static_cast<uint64_t>(count));
        return true;
    }

    // Passes over `count` bytes; where they begin goes to `at`.
    bool Take(uint64_t count, uint64_t& at)
    {
        if (count > m_left)
            return false;
        at = m_at;
        Skip(count);
        return true;
    }

private:
    void Skip(uint64_t count)
    {
        m_at += count;
        m_left -= count;
    }

    HeaderBytes& m_bytes;
    uint64_t m_at;
    uint64_t m_left;
};

// One walk over a header, for every use of its attributes: the title and
// author of the Content Description object, then each object's attribute
// records in header order (an object whose records do not all fit adds
// nothing).
class HeaderWalk
{
public:
    virtual ~HeaderWalk() = default;

    bool Walk(HeaderBytes& bytes, uint64_t headerSize)
    {
        uint8_t start[kHeaderObjectSize];
        if (headerSize < kHeaderObjectSize || !bytes.Read(0, sizeof start, start) || !IsGuid(start, kHeaderObject) ||
            ReadLE(start + 16, 8) != headerSize)
            return false;
        std::vector<Object> children;
        if (!List(bytes, kHeaderObjectSize, headerSize, children))
            return false;
        for (const Object& object : children)
        {
            const uint64_t body = object.at + kObjectHeaderSize;
            const uint64_t bodySize = object.size - kObjectHeaderSize;
            if (IsGuid(object.guid, kContentDescription))
                WalkContentDescription(bytes, body, bodySize);
            else if (IsGuid(object.guid, kExtendedContentDescription))
                WalkRecords(bytes, body, bodySize, false);
            else if (IsGuid(object.guid, kHeaderExtension))
                WalkHeaderExtension(bytes, object);
        }
        return true;
    }

protected:
    // A text attribute of the Content Description object.
    virtual void OnText(const char16_t* name, HeaderBytes& bytes, uint64_t at, uint64_t length) = 0;
    // The records of one object, all of which fit.
    virtual void OnRecords(HeaderBytes& bytes, const std::vector<Record>& records) = 0;

private:
    struct Object
    {
        uint64_t at = 0;
        uint64_t size = 0;
        uint8_t guid[16] = {};
    };

    // The objects in [begin, end); false when one does not fit.
    static bool List(HeaderBytes& bytes, uint64_t begin, uint64_t end, std::vector<Object>& objects)
    {
        objects.clear();
        for (uint64_t at = begin; at < end;)
        {
            uint8_t head[kObjectHeaderSize];
            if (end - at < kObjectHeaderSize || !bytes.Read(at, sizeof head, head))
                return false;
            Object object;
            object.at = at;
            object.size = ReadLE(head + 16, 8);
            if (object.size < kObjectHeaderSize || object.size > end - at)
                return false;
            std::memcpy(object.guid, head, sizeof object.guid);
            objects.push_back(object);
            at += object.size;
        }
        return true;
    }

    void WalkContentDescription(HeaderBytes& bytes, uint64_t body, uint64_t size)
    {
        HeaderCursor in(bytes, body, size);
        uint64_t lengths[5] = {};
        for (uint64_t& length : lengths)
            if (!in.Number(2, length))
                return;
        uint64_t texts[5] = {};
        for (int i = 0; i < 5; ++i)
            if (!in.Take(lengths[i], texts[i]))
                return;
        // Title and author; copyright, description and rating have no attribute here.
        const char16_t* const names[2] = {u"Title", u"Author"};
        for (int i = 0; i < 2; ++i)
            if (lengths[i] != 0)
                OnText(names[i], bytes, texts[i], lengths[i]);
    }

    void WalkHeaderExtension(HeaderBytes& bytes, const Object& object)
    {
        uint8_t head[kHeaderExtensionSize];
        if (object.size < kHeaderExtensionSize || !bytes.Read(object.at, sizeof head, head) ||
            ReadLE(head + 42, 4) != object.size - kHeaderExtensionSize)
            return;
        std::vector<Object> inner;
        if (!List(bytes, object.at + kHeaderExtensionSize, object.at + object.size, inner))
            return;
        for (const Object& library : inner)
            if (IsGuid(library.guid, kMetadataLibrary))
                WalkRecords(bytes, library.at + kObjectHeaderSize, library.size - kObjectHeaderSize, true);
    }

    // The attribute records of an Extended Content Description object, or
    // with `library` of a Metadata Library object.
    void WalkRecords(HeaderBytes& bytes, uint64_t body, uint64_t size, bool library)
    {
        HeaderCursor in(bytes, body, size);
        uint64_t count = 0;
        if (!in.Number(2, count))
            return;
        std::vector<Record> found;
        for (uint64_t i = 0; i < count; ++i)
        {
            // Extended Content Description: name length, name, type, 16-bit
            // value length, value. Metadata Library: language, stream, name
            // length, type, 32-bit value length, name, value.
            uint64_t language = 0, stream = 0, nameLength = 0, nameAt = 0;
            Record record;
            const bool fits = library ? in.Number(2, language) && in.Number(2, stream) && in.Number(2, nameLength) &&
                                            in.Number(2, record.type) && in.Number(4, record.valueLength) &&
                                            in.Take(nameLength, nameAt)
                                      : in.Number(2, nameLength) && in.Take(nameLength, nameAt) &&
                                            in.Number(2, record.type) && in.Number(2, record.valueLength);
            if (!fits || !in.Take(record.valueLength, record.valueAt))
                return; // a record that does not fit: the object adds nothing
            std::vector<uint8_t> name(static_cast<size_t>(nameLength));
            if (!bytes.Read(nameAt, name.size(), name.data()))
                return;
            record.name = TextOf(name.data(), name.size());
            found.push_back(std::move(record));
        }
        OnRecords(bytes, found);
    }
};

// Every attribute with its value, read into memory.
class AttributeCollector : public HeaderWalk
{
public:
    explicit AttributeCollector(std::vector<CAsfAttributeReader::Attribute>& attributes)
        : m_attributes(attributes)
    {
    }

protected:
    void OnText(const char16_t* name, HeaderBytes& bytes, uint64_t at, uint64_t length) override
    {
        Add(name, CAsfAttributeWriter::kString, bytes, at, length);
    }

    void OnRecords(HeaderBytes& bytes, const std::vector<Record>& records) override
    {
        for (const Record& record : records)
            Add(record.name, static_cast<CAsfAttributeWriter::ValueType>(record.type), bytes, record.valueAt,
                record.valueLength);
    }

private:
    void Add(const std::u16string& name, CAsfAttributeWriter::ValueType type, HeaderBytes& bytes, uint64_t at,
             uint64_t length)
    {
        CAsfAttributeReader::Attribute attribute{name, type, {}};
        attribute.value.resize(static_cast<size_t>(length));
        if (bytes.Read(at, attribute.value.size(), attribute.value.data()))
            m_attributes.push_back(std::move(attribute));
    }

    std::vector<CAsfAttributeReader::Attribute>& m_attributes;
};

// A "WM/Picture" value's leading fields, read from the first `available` of
// its `length` bytes: the picture's texts and type, where its bytes begin in
// the value and how many there are. False when the texts do not end inside
// what is available or the bytes do not fit the value.
bool ParsePictureHead(const uint8_t* value, size_t available, uint64_t length, CAsfAttributeReader::Picture& texts,
                      size_t& dataAt, uint64_t& dataSize)
{
    ByteCursor in(value, available);
    uint64_t type = 0;
    if (!in.Number(1, type) || !in.Number(4, dataSize) || !in.Text(texts.mimeType) || !in.Text(texts.description))
        return false;
    texts.type = static_cast<uint8_t>(type);
    dataAt = available - in.Left();
    return dataSize != 0 && dataSize <= length - dataAt;
}

bool IsPictureRecord(const std::u16string& name, uint64_t type)
{
    return name == u"WM/Picture" && type == CAsfAttributeWriter::kBinary;
}

// The picture to show among the records, as GetPicture chooses it, located
// in the file instead of read.
class PictureFinder : public HeaderWalk
{
public:
    bool Found() const { return m_found; }
    const CAsfAttributeReader::PictureLocation& Location() const { return m_location; }

protected:
    void OnText(const char16_t*, HeaderBytes&, uint64_t, uint64_t) override {}

    void OnRecords(HeaderBytes& bytes, const std::vector<Record>& records) override
    {
        for (const Record& record : records)
        {
            if (!IsPictureRecord(record.name, record.type) || (m_found && m_location.type == kFrontCover))
                continue;
            std::vector<uint8_t> head(
                static_cast<size_t>(std::min<uint64_t>(record.valueLength, CAsfAttributeReader::kPictureHeadWindow)));
            CAsfAttributeReader::Picture texts;
            size_t dataAt = 0;
            uint64_t dataSize = 0;
            if (!bytes.Read(record.valueAt, head.size(), head.data()) ||
                !ParsePictureHead(head.data(), head.size(), record.valueLength, texts, dataAt, dataSize))
                continue;
            if (!m_found || texts.type == kFrontCover)
            {
                m_location = {texts.type, static_cast<int64_t>(record.valueAt + dataAt), dataSize};
                m_found = true;
            }
        }
    }

private:
    bool m_found = false;
    CAsfAttributeReader::PictureLocation m_location;
};

// Opens the file and checks its header object's size: the size, or 0 when
// the file does not begin with a whole header object.
uint64_t OpenHeader(const char16_t* path, CBinaryFile64& file)
{
    if (path == nullptr || !file.Open(path))
        return 0;
    const int64_t fileLength = file.GetFileLength();
    uint8_t start[kHeaderObjectSize];
    if (file.Read(start, sizeof start) != sizeof start || !IsGuid(start, kHeaderObject))
        return 0;
    const uint64_t headerSize = ReadLE(start + 16, 8);
    if (headerSize < kHeaderObjectSize || headerSize > kMaxHeaderSize || fileLength < 0 ||
        headerSize > static_cast<uint64_t>(fileLength))
        return 0;
    return headerSize;
}
} // namespace

bool CAsfAttributeReader::ReadFrom(const char16_t* path)
{
    m_attributes.clear();
    CBinaryFile64 file(false);
    const uint64_t headerSize = OpenHeader(path, file);
    if (headerSize == 0)
        return false;
    std::vector<uint8_t> header(static_cast<size_t>(headerSize));
    file.Seek(0, SEEK_SET);
    if (file.Read(header.data(), static_cast<uint32_t>(header.size())) != header.size())
        return false;
    return Parse(header.data(), header.size());
}

bool CAsfAttributeReader::Parse(const uint8_t* header, size_t size)
{
    m_attributes.clear();
    if (header == nullptr)
        return false;
    MemoryHeaderBytes bytes(header, size);
    AttributeCollector collector(m_attributes);
    if (collector.Walk(bytes, size))
        return true;
    m_attributes.clear();
    return false;
}

bool CAsfAttributeReader::ParsePicture(const std::vector<uint8_t>& value, Picture& picture)
{
    size_t dataAt = 0;
    uint64_t dataSize = 0;
    if (!ParsePictureHead(value.data(), value.size(), value.size(), picture, dataAt, dataSize))
        return false;
    picture.data.assign(value.begin() + static_cast<std::ptrdiff_t>(dataAt),
                        value.begin() + static_cast<std::ptrdiff_t>(dataAt + dataSize));
    return true;
}

bool CAsfAttributeReader::GetPicture(Picture& picture) const
{
    bool found = false;
    for (const Attribute& attribute : m_attributes)
    {
        if (!IsPictureRecord(attribute.name, attribute.type))
            continue;
        Picture candidate;
        if (!ParsePicture(attribute.value, candidate))
            continue;
        if (!found || (candidate.type == kFrontCover && picture.type != kFrontCover))
        {
            picture = std::move(candidate);
            found = true;
            if (picture.type == kFrontCover)
                return true;
        }
    }
    return found;
}

bool CAsfAttributeReader::LocatePicture(const char16_t* path, PictureLocation& location)
{
    CBinaryFile64 file(false);
    const uint64_t headerSize = OpenHeader(path, file);
    if (headerSize == 0)
        return false;
    FileHeaderBytes bytes(file, headerSize);
    PictureFinder finder;
    if (!finder.Walk(bytes, headerSize) || !finder.Found())
        return false;
    location = finder.Location();
    return true;
}
