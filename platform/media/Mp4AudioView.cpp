#include "platform/media/Mp4AudioView.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace qm::platform
{
namespace
{
// Atoms looked at in one file, fragments included: a long fragmented song
// has a few hundred thousand at most.
constexpr int kMaxAtoms = 200000;
// The largest sample description kept: a real one (codec set-up, channel
// layout) takes a few hundred bytes, and the demuxer copies its parts whole.
constexpr int64_t kMaxSampleDescriptionBytes = 1 << 20;
// What a real file spends at least on each sample its index lists one by
// one: a 4-byte size entry, or that much of the sample's own data.
constexpr uint64_t kFileBytesPerIndexedSample = 4;
// An edit list repeats the sample index once per edit: a few edits always,
// more only while the repeated index stays this small.
constexpr uint64_t kEditsAlwaysAllowed = 4;
constexpr uint64_t kMaxEditedEntries = uint64_t{1} << 20;
// Table entries read in one go where each must be looked at.
constexpr size_t kEntriesPerRead = 4096;

constexpr uint32_t Type(const char (&s)[5])
{
    return (uint32_t{static_cast<uint8_t>(s[0])} << 24) | (uint32_t{static_cast<uint8_t>(s[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(s[2])} << 8) | uint32_t{static_cast<uint8_t>(s[3])};
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint64_t BigEndian64(const uint8_t* p)
{
    return (uint64_t{BigEndian32(p)} << 32) | BigEndian32(p + 4);
}

// An atom: its header at `at`, its contents [body, end).
struct Atom
{
    int64_t at = 0;
    int64_t body = 0;
    int64_t end = 0;
    uint32_t type = 0;

    int64_t bodySize() const { return end - body; }
};

// What the sound track's sample tables declare.
struct SampleTables
{
    uint64_t sampleCount = 0;
    uint64_t constantSampleSize = 0; // 0: a size per sample
    uint64_t timeToSampleEntries = 0;
    uint64_t firstSampleDelta = 0;
    uint64_t chunkCount = 0;
    uint64_t edits = 0;
    std::optional<Atom> sampleToChunk;
};

class Walker
{
public:
    Walker(const ByteReader& read, int64_t size, Mp4AudioView& view)
        : m_read(read),
          m_size(size),
          m_view(view)
    {
    }

    Mp4ViewResult run()
    {
        uint8_t first[8];
        if (!readExactly(0, first, sizeof first) || !IsLeadingType(BigEndian32(first + 4)))
            return Mp4ViewResult::NotMp4;
        if (!walkTopLevel())
            return Mp4ViewResult::Refused;
        std::sort(m_view.hiddenTypes.begin(), m_view.hiddenTypes.end());
        return Mp4ViewResult::Ok;
    }

private:
    // The atom types an MP4 or QuickTime file begins with.
    static bool IsLeadingType(uint32_t type)
    {
        constexpr std::array kTypes = {Type("ftyp"), Type("moov"), Type("mdat"), Type("free"),
                                       Type("skip"), Type("wide"), Type("pnot"), Type("styp"),
                                       Type("sidx"), Type("moof"), Type("uuid"), Type("junk")};
        return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
    }

    bool readExactly(int64_t at, uint8_t* to, size_t count) const
    {
        return at >= 0 && at <= m_size && static_cast<uint64_t>(m_size - at) >= count &&
               m_read(at, to, count) == static_cast<int64_t>(count);
    }

    // Reads the atom header at `at`, within [at, limit). False when it does
    // not fit, or when too many atoms were read.
    bool readAtom(int64_t at, int64_t limit, bool topLevel, Atom& atom)
    {
        if (++m_atoms > kMaxAtoms || limit - at < 8)
            return false;
        uint8_t h[16];
        if (!readExactly(at, h, 8))
            return false;
        uint64_t size = BigEndian32(h);
        int64_t header = 8;
        if (size == 1)
        {
            if (limit - at < 16 || !readExactly(at + 8, h + 8, 8))
                return false;
            size = BigEndian64(h + 8);
            header = 16;
        }
        else if (size == 0)
        {
            // To the end of the file: only an atom of the top level.
            if (!topLevel)
                return false;
            size = static_cast<uint64_t>(limit - at);
        }
        if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(limit - at))
            return false;
        atom.at = at;
        atom.body = at + header;
        atom.end = at + static_cast<int64_t>(size);
        atom.type = BigEndian32(h + 4);
        return true;
    }

    // Calls each(child) for every atom inside `parent`; false when a child
    // does not fit or `each` refuses.
    template <typename Each>
    bool forChildren(const Atom& parent, Each each)
    {
        for (int64_t at = parent.body; at < parent.end;)
        {
            Atom child;
            if (!readAtom(at, parent.end, false, child) || !each(child))
                return false;
            at = child.end;
        }
        return true;
    }

    // The first child of that type.
    std::optional<Atom> findChild(const Atom& parent, uint32_t type)
    {
        std::optional<Atom> found;
        const bool ok = forChildren(parent, [&](const Atom& child) {
            if (!found && child.type == type)
                found = child;
            return true;
        });
        return ok ? found : std::nullopt;
    }

    void hide(const Atom& atom) { m_view.hiddenTypes.push_back(atom.at + 4); }

    bool read32(int64_t at, uint32_t& value) const
    {
        uint8_t b[4];
        if (!readExactly(at, b, 4))
            return false;
        value = BigEndian32(b);
        return true;
    }

    // A full atom's entry count (after the version and flags, and `before`
    // more bytes); its entries of `entryBytes` each must fit the atom.
    bool countFits(const Atom& atom, int64_t before, uint64_t entryBytes, uint64_t& count) const
    {
        const int64_t header = 4 + before + 4;
        uint32_t n = 0;
        if (atom.bodySize() < header || !read32(atom.body + 4 + before, n))
            return false;
        count = n;
        return count * entryBytes <= static_cast<uint64_t>(atom.bodySize() - header);
    }

    bool walkTopLevel()
    {
        std::optional<Atom> moov;
        std::vector<Atom> fragments;
        std::vector<Atom> fragmentIndexes;
        std::vector<Atom> segmentIndexes;
        for (int64_t at = 0; at < m_size;)
        {
            // A few bytes after the last atom are no atom; the demuxer
            // stops there too.
            if (m_size - at < 8)
                break;
            Atom atom;
            if (!readAtom(at, m_size, true, atom))
                return false;
            switch (atom.type)
            {
            case Type("moov"):
                if (moov)
                    hide(atom); // the demuxer would take the tracks of every movie header
                else
                    moov = atom;
                break;
            case Type("mdat"):
                m_mediaBytes += static_cast<uint64_t>(atom.bodySize());
                break;
            case Type("moof"):
                fragments.push_back(atom);
                break;
            case Type("mfra"):
                fragmentIndexes.push_back(atom);
                break;
            case Type("sidx"):
                segmentIndexes.push_back(atom);
                break;
            case Type("ftyp"):
            case Type("styp"):
            case Type("free"):
            case Type("skip"):
            case Type("wide"):
                break;
            default:
                hide(atom);
                break;
            }
            at = atom.end;
        }
        if (!moov || !walkMovie(*moov))
            return false;
        for (const Atom& a : fragments)
        {
            if (!walkFragment(a))
                return false;
        }
        for (const Atom& a : fragmentIndexes)
        {
            if (!walkFragmentIndex(a))
                return false;
        }
        for (const Atom& a : segmentIndexes)
        {
            if (!checkSegmentIndex(a))
                return false;
        }
        return checkSampleCount();
    }

    // The handler type of a track (0 when it has none).
    uint32_t trackHandler(const Atom& trak)
    {
        const std::optional<Atom> mdia = findChild(trak, Type("mdia"));
        const std::optional<Atom> hdlr = mdia ? findChild(*mdia, Type("hdlr")) : std::nullopt;
        uint32_t handler = 0;
        if (!hdlr || hdlr->bodySize() < 12 || !read32(hdlr->body + 8, handler))
            return 0;
        return handler;
    }

    bool walkMovie(const Atom& moov)
    {
        return forChildren(moov, [&](const Atom& child) {
            switch (child.type)
            {
            case Type("mvhd"):
                return true;
            case Type("trak"):
                if (!m_soundTrack && trackHandler(child) == Type("soun"))
                {
                    m_soundTrack = true;
                    return walkTrack(child);
                }
                hide(child);
                ++m_view.otherTracks;
                return true;
            case Type("mvex"):
                // Fragment defaults per track, a few small atoms.
                return forChildren(child, [&](const Atom& c) {
                    if (c.type != Type("trex") && c.type != Type("mehd"))
                        hide(c);
                    return true;
                });
            default:
                hide(child);
                return true;
            }
        });
    }

    bool walkTrack(const Atom& trak)
    {
        SampleTables tables;
        const bool ok = forChildren(trak, [&](const Atom& child) {
            switch (child.type)
            {
            case Type("tkhd"): {
                uint8_t version = 0;
                if (!readExactly(child.body, &version, 1))
                    return false;
                const int64_t idAt = version == 1 ? 20 : 12;
                uint32_t id = 0;
                if (child.bodySize() < idAt + 4 || !read32(child.body + idAt, id))
                    return false;
                m_trackId = id;
                return true;
            }
            case Type("mdia"):
                return walkMedia(child, tables);
            case Type("edts"):
                return forChildren(child, [&](const Atom& c) {
                    if (c.type != Type("elst"))
                    {
                        hide(c);
                        return true;
                    }
                    uint8_t version = 0;
                    uint64_t count = 0;
                    if (!readExactly(c.body, &version, 1) || !countFits(c, 0, version == 1 ? 20 : 12, count))
                        return false;
                    tables.edits += count;
                    return true;
                });
            default:
                hide(child);
                return true;
            }
        });
        return ok && checkTables(tables);
    }

    bool walkMedia(const Atom& mdia, SampleTables& tables)
    {
        return forChildren(mdia, [&](const Atom& child) {
            switch (child.type)
            {
            case Type("mdhd"):
            case Type("hdlr"):
                return true;
            case Type("minf"):
                return forChildren(child, [&](const Atom& c) {
                    switch (c.type)
                    {
                    case Type("smhd"):
                    case Type("hdlr"):
                        return true;
                    case Type("dinf"):
                        return forChildren(c, [&](const Atom& d) {
                            uint64_t count = 0;
                            if (d.type != Type("dref"))
                                hide(d);
                            // Each reference takes at least an atom header and its flags.
                            return d.type != Type("dref") || countFits(d, 0, 12, count);
                        });
                    case Type("stbl"):
                        return walkSampleTables(c, tables);
                    default:
                        hide(c);
                        return true;
                    }
                });
            default:
                hide(child);
                return true;
            }
        });
    }

    bool walkSampleTables(const Atom& stbl, SampleTables& t)
    {
        return forChildren(stbl, [&](const Atom& c) {
            uint64_t count = 0;
            switch (c.type)
            {
            case Type("stsd"):
                // Each description takes at least an atom header.
                return c.bodySize() <= kMaxSampleDescriptionBytes && countFits(c, 0, 8, count);
            case Type("stts"): {
                if (!countFits(c, 0, 8, count))
                    return false;
                t.timeToSampleEntries = count;
                uint32_t delta = 0;
                if (count == 1 && !read32(c.body + 12, delta))
                    return false;
                t.firstSampleDelta = delta;
                return true;
            }
            case Type("ctts"):
                return countFits(c, 0, 8, count);
            case Type("stss"):
            case Type("stps"):
                return countFits(c, 0, 4, count);
            case Type("stsc"):
                t.sampleToChunk = c;
                return countFits(c, 0, 12, count);
            case Type("stsz"): {
                uint32_t size = 0;
                if (c.bodySize() < 12 || !read32(c.body + 4, size) || !countFits(c, 4, size == 0 ? 4 : 0, count))
                    return false;
                t.constantSampleSize = size;
                t.sampleCount = count;
                return true;
            }
            case Type("stz2"): {
                uint8_t fieldBits = 0;
                if (c.bodySize() < 12 || !readExactly(c.body + 7, &fieldBits, 1) ||
                    (fieldBits != 4 && fieldBits != 8 && fieldBits != 16) || !countFits(c, 4, 0, count) ||
                    (count * fieldBits + 7) / 8 > static_cast<uint64_t>(c.bodySize() - 12))
                    return false;
                t.constantSampleSize = 0;
                t.sampleCount = count;
                return true;
            }
            case Type("stco"):
            case Type("co64"): {
                const size_t bytes = c.type == Type("stco") ? 4 : 8;
                if (!countFits(c, 0, bytes, count))
                    return false;
                t.chunkCount = count;
                return chunksWithinFile(c.body + 8, count, bytes);
            }
            default:
                hide(c);
                return true;
            }
        });
    }

    // Every chunk offset of the table points into the file.
    bool chunksWithinFile(int64_t at, uint64_t count, size_t bytes) const
    {
        std::vector<uint8_t> block(kEntriesPerRead * bytes);
        for (uint64_t done = 0; done < count;)
        {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, kEntriesPerRead));
            if (!readExactly(at + static_cast<int64_t>(done * bytes), block.data(), n * bytes))
                return false;
            for (size_t i = 0; i < n; ++i)
            {
                const uint8_t* e = block.data() + i * bytes;
                const uint64_t offset = bytes == 4 ? BigEndian32(e) : BigEndian64(e);
                if (offset >= static_cast<uint64_t>(m_size))
                    return false;
            }
            done += n;
        }
        return true;
    }

    // The samples the sample-to-chunk table places in the chunks, counted
    // until they pass `limit`.
    bool chunkSamplesWithin(const Atom& stsc, uint64_t chunkCount, uint64_t limit) const
    {
        uint32_t entries = 0;
        if (!read32(stsc.body + 4, entries))
            return false;
        uint64_t total = 0;
        uint8_t previous[12] = {};
        bool havePrevious = false;
        auto add = [&](uint64_t firstChunk, uint64_t nextChunk, uint64_t perChunk) {
            const uint64_t chunks = nextChunk > firstChunk ? nextChunk - firstChunk : 0;
            if (perChunk != 0 && chunks > (limit - total) / perChunk)
                return false;
            total += chunks * perChunk;
            return true;
        };
        std::vector<uint8_t> block(kEntriesPerRead * 12);
        for (uint64_t done = 0; done < entries;)
        {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(entries - done, kEntriesPerRead));
            if (!readExactly(stsc.body + 8 + static_cast<int64_t>(done * 12), block.data(), n * 12))
                return false;
            for (size_t i = 0; i < n; ++i)
            {
                const uint8_t* e = block.data() + i * 12;
                if (havePrevious && !add(BigEndian32(previous), BigEndian32(e), BigEndian32(previous + 4)))
                    return false;
                std::copy(e, e + 12, previous);
                havePrevious = true;
            }
            done += n;
        }
        return !havePrevious || add(BigEndian32(previous), chunkCount + 1, BigEndian32(previous + 4));
    }

    bool checkTables(const SampleTables& t)
    {
        // Samples of a constant size are that many bytes of media data each.
        if (t.constantSampleSize > 0 && t.sampleCount * t.constantSampleSize > m_mediaBytes)
            return false;
        // Uncompressed audio of a constant size, one tick a sample: the
        // demuxer indexes its chunks in blocks of samples, not each sample.
        const bool chunked = t.constantSampleSize > 0 && t.timeToSampleEntries == 1 && t.firstSampleDelta == 1;
        if (chunked)
        {
            if (t.sampleToChunk && !chunkSamplesWithin(*t.sampleToChunk, t.chunkCount, t.sampleCount))
                return false;
        }
        else
            m_indexedSamples += t.sampleCount;
        m_edits = t.edits;
        return true;
    }

    bool walkFragment(const Atom& moof)
    {
        return forChildren(moof, [&](const Atom& child) {
            if (child.type == Type("mfhd"))
                return true;
            if (child.type != Type("traf"))
            {
                hide(child);
                return true;
            }
            // Only the sound track's fragments; its header comes first.
            const std::optional<Atom> tfhd = findChild(child, Type("tfhd"));
            uint32_t id = 0;
            if (!tfhd || tfhd->bodySize() < 8 || !read32(tfhd->body + 4, id))
                return false;
            if (!m_soundTrack || id != m_trackId)
            {
                hide(child);
                return true;
            }
            return forChildren(child, [&](const Atom& c) {
                if (c.type == Type("tfhd") || c.type == Type("tfdt"))
                    return true;
                if (c.type != Type("trun"))
                {
                    hide(c);
                    return true;
                }
                // A run's samples: a data offset and first sample's flags
                // when flagged, then per sample the fields flagged (none at
                // all when the fragment's defaults hold for every sample).
                uint32_t flags = 0;
                if (!read32(c.body, flags))
                    return false;
                const int64_t before = ((flags & 0x1) ? 4 : 0) + ((flags & 0x4) ? 4 : 0);
                const uint64_t entryBytes = 4 * static_cast<uint64_t>(std::popcount(flags & 0xF00u));
                uint32_t count = 0;
                if (c.bodySize() < 8 + before || !read32(c.body + 4, count) ||
                    uint64_t{count} * entryBytes > static_cast<uint64_t>(c.bodySize() - 8 - before))
                    return false;
                m_indexedSamples += count;
                return true;
            });
        });
    }

    bool walkFragmentIndex(const Atom& mfra)
    {
        return forChildren(mfra, [&](const Atom& c) {
            if (c.type == Type("mfro"))
                return true;
            if (c.type != Type("tfra"))
            {
                hide(c);
                return true;
            }
            uint8_t version = 0;
            uint32_t lengths = 0;
            if (c.bodySize() < 16 || !readExactly(c.body, &version, 1) || !read32(c.body + 8, lengths))
                return false;
            const uint64_t entryBytes =
                (version == 1 ? 16 : 8) + ((lengths >> 4) & 3) + ((lengths >> 2) & 3) + (lengths & 3) + 3;
            uint64_t count = 0;
            return countFits(c, 8, entryBytes, count);
        });
    }

    bool checkSegmentIndex(const Atom& sidx) const
    {
        uint8_t version = 0;
        if (!readExactly(sidx.body, &version, 1))
            return false;
        const int64_t countAt = 4 + 8 + (version == 0 ? 8 : 16) + 2;
        uint8_t b[2];
        if (sidx.bodySize() < countAt + 2 || !readExactly(sidx.body + countAt, b, 2))
            return false;
        const uint64_t count = (uint64_t{b[0]} << 8) | b[1];
        return count * 12 <= static_cast<uint64_t>(sidx.bodySize() - countAt - 2);
    }

    // The index the demuxer builds for the sound track stays what a real
    // file of this size needs.
    bool checkSampleCount() const
    {
        if (m_indexedSamples > static_cast<uint64_t>(m_size) / kFileBytesPerIndexedSample)
            return false;
        const uint64_t samples = std::max<uint64_t>(m_indexedSamples, 1);
        return m_edits <= kEditsAlwaysAllowed || m_edits <= kMaxEditedEntries / samples;
    }

    const ByteReader& m_read;
    const int64_t m_size;
    Mp4AudioView& m_view;
    int m_atoms = 0;
    uint64_t m_mediaBytes = 0;
    bool m_soundTrack = false;
    uint32_t m_trackId = 0;
    uint64_t m_indexedSamples = 0;
    uint64_t m_edits = 0;
};
} // namespace

Mp4ViewResult MakeMp4AudioView(const ByteReader& read, int64_t size, Mp4AudioView& view)
{
    view = {};
    if (size < 8)
        return Mp4ViewResult::NotMp4;
    return Walker(read, size, view).run();
}

} // namespace qm::platform
