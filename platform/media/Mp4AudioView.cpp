#include "platform/media/Mp4AudioView.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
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
// What a real file spends at least on each entry of the index the demuxer
// builds: a 4-byte size entry, or that much of the sample's own data.
constexpr uint64_t kFileBytesPerIndexedSample = 4;
// Index entries any file may have whatever its size (about 8 MB of index
// with what the demuxer keeps beside each entry): a song cut short keeps the
// tables of all its samples while most of their data is gone.
constexpr uint64_t kIndexEntriesAlwaysAllowed = uint64_t{1} << 18;
// The fewest samples of one tick each the demuxer puts into one index entry
// when it indexes a chunk in blocks (a block of 160 for GSM, 1024 or close
// below for other uncompressed and fixed-size codecs).
constexpr uint64_t kFewestSamplesPerBlock = 160;
// An edit list repeats the sample index once per edit: a few edits always,
// more only while the repeated index stays this small.
constexpr uint64_t kEditsAlwaysAllowed = 4;
constexpr uint64_t kMaxEditedEntries = uint64_t{1} << 20;
// Table entries read in one go where each must be looked at.
constexpr size_t kEntriesPerRead = 4096;
// The end of a top-level atom that has no parent.
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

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

// An atom: its header at `at`, its contents [body, end). An atom that runs
// past the end of the file (a file cut short: a download broken off, a copy
// from a failing card) ends there; `declaredEnd` is where its size says.
struct Atom
{
    int64_t at = 0;
    int64_t body = 0;
    int64_t end = 0;
    int64_t declaredEnd = 0;
    uint32_t type = 0;

    bool cut() const { return declaredEnd > end; }

    int64_t bodySize() const { return end - body; }
};

// What the sound track's sample tables declare.
struct SampleTables
{
    uint64_t sampleCount = 0;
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

    enum class Header
    {
        Read,
        Cut, // the file ends inside the header, within its parent
        Bad, // no atom, or too many atoms read
    };

    // Reads the header of the atom at `at`, whose parent's size says it
    // ends by `limit` (kNoLimit at the top level). An atom running past the
    // end of the file ends there; a size of 0 runs to the end of the parent
    // (of the file at the top level). Bad when its size is less than its
    // header or more than its parent's, or too many atoms were read.
    Header readAtom(int64_t at, int64_t limit, Atom& atom)
    {
        if (++m_atoms > kMaxAtoms || limit - at < 8)
            return Header::Bad;
        uint8_t h[16];
        if (m_size - at < 8)
            return Header::Cut;
        if (!readExactly(at, h, 8))
            return Header::Bad;
        uint64_t size = BigEndian32(h);
        int64_t header = 8;
        if (size == 1)
        {
            if (limit - at < 16)
                return Header::Bad;
            if (m_size - at < 16)
                return Header::Cut;
            if (!readExactly(at + 8, h + 8, 8))
                return Header::Bad;
            size = BigEndian64(h + 8);
            header = 16;
        }
        else if (size == 0)
            size = static_cast<uint64_t>((limit == kNoLimit ? m_size : limit) - at);
        if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(limit - at))
            return Header::Bad;
        atom.at = at;
        atom.body = at + header;
        atom.declaredEnd = at + static_cast<int64_t>(size);
        atom.end = std::min(atom.declaredEnd, m_size);
        atom.type = BigEndian32(h + 4);
        return Header::Read;
    }

    // Calls each(child) for every atom inside `parent`; false when a child
    // does not fit or `each` refuses. Fewer bytes than a header at the end
    // of the parent are no child (some writers end a list with a zero word;
    // the demuxer passes over them too). Inside a parent cut short the
    // children end with the file, a last header cut in two included.
    template <typename Each>
    bool forChildren(const Atom& parent, Each each)
    {
        for (int64_t at = parent.body; at < parent.end && parent.declaredEnd - at >= 8;)
        {
            Atom child;
            switch (readAtom(at, parent.declaredEnd, child))
            {
            case Header::Read:
                break;
            case Header::Cut:
                return true;
            case Header::Bad:
                return false;
            }
            if (!each(child))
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
            if (readAtom(at, kNoLimit, atom) != Header::Read)
            {
                // What follows a complete movie without being an atom (or
                // a header the file ends in) is left out of the view;
                // anything else is refused.
                if (!moov || m_atoms > kMaxAtoms)
                    return false;
                m_view.end = at;
                m_size = at;
                break;
            }
            // The last atom of a file cut short: the media data ends with
            // the file, and the movie header is walked as far as it goes.
            // Of any other atom (a fragment, an index of fragments) nothing
            // the song needs is in the file: the samples a fragment
            // describes follow it.
            if (atom.cut() && atom.type != Type("moov") && atom.type != Type("mdat"))
            {
                hide(atom);
                at = atom.end;
                continue;
            }
            switch (atom.type)
            {
            case Type("moov"):
                if (moov)
                    hide(atom); // the demuxer would take the tracks of every movie header
                else
                    moov = atom;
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
            case Type("mdat"):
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
                t.sampleCount = count;
                return true;
            }
            case Type("stz2"): {
                uint8_t fieldBits = 0;
                if (c.bodySize() < 12 || !readExactly(c.body + 7, &fieldBits, 1) ||
                    (fieldBits != 4 && fieldBits != 8 && fieldBits != 16) || !countFits(c, 4, 0, count) ||
                    (count * fieldBits + 7) / 8 > static_cast<uint64_t>(c.bodySize() - 12))
                    return false;
                t.sampleCount = count;
                return true;
            }
            case Type("stco"):
            case Type("co64"): {
                const size_t bytes = c.type == Type("stco") ? 4 : 8;
                if (!countFits(c, 0, bytes, count))
                    return false;
                // Offsets past the end of the file are allowed: in a song
                // cut short those samples are simply not there.
                t.chunkCount = count;
                return true;
            }
            default:
                hide(c);
                return true;
            }
        });
    }

    // The index entries the demuxer makes of chunks of one-tick samples,
    // from the sample-to-chunk table: each chunk in blocks of at least
    // kFewestSamplesPerBlock samples. False when the table places more
    // samples than the track has, or when a run before the last is not what
    // every writer writes (its first chunk after the run before it, a count
    // and a description): the demuxer would put the next run's count in its
    // place, or count a run's chunks backwards, its count wrapping round.
    bool chunkIndexEntries(const Atom& stsc, uint64_t chunkCount, uint64_t sampleCount, uint64_t& indexEntries) const
    {
        uint32_t entries = 0;
        if (!read32(stsc.body + 4, entries))
            return false;
        uint64_t samples = 0;
        uint8_t previous[12] = {};
        bool havePrevious = false;
        auto add = [&](const uint8_t* run, uint64_t nextChunk, bool last) {
            const uint64_t firstChunk = BigEndian32(run);
            uint64_t perChunk = BigEndian32(run + 4);
            if (last)
                perChunk = std::max<uint64_t>(perChunk, 1); // as the demuxer mends it
            else if (perChunk == 0 || BigEndian32(run + 8) == 0)
                return false;
            if (firstChunk < 1 || nextChunk < firstChunk || (!last && nextChunk == firstChunk))
                return false;
            const uint64_t chunks = nextChunk - firstChunk;
            if (chunks > (sampleCount - samples) / perChunk)
                return false;
            samples += chunks * perChunk;
            indexEntries += chunks * ((perChunk + kFewestSamplesPerBlock - 1) / kFewestSamplesPerBlock);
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
                if (havePrevious && !add(previous, BigEndian32(e), false))
                    return false;
                std::copy(e, e + 12, previous);
                havePrevious = true;
            }
            done += n;
        }
        return !havePrevious || chunkCount == 0 || add(previous, chunkCount + 1, true);
    }

    bool checkTables(const SampleTables& t)
    {
        // Sound of one tick a sample (uncompressed audio): the demuxer
        // indexes its chunks in blocks of samples, not each sample. Any
        // other track is indexed sample by sample.
        const bool chunked = t.timeToSampleEntries == 1 && t.firstSampleDelta == 1;
        if (chunked)
        {
            uint64_t entries = t.chunkCount;
            if (t.sampleToChunk && !chunkIndexEntries(*t.sampleToChunk, t.chunkCount, t.sampleCount, entries))
                return false;
            m_indexedSamples += entries;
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
    // file of this size pays for, or small.
    bool checkSampleCount() const
    {
        if (m_indexedSamples >
            std::max(static_cast<uint64_t>(m_size) / kFileBytesPerIndexedSample, kIndexEntriesAlwaysAllowed))
            return false;
        const uint64_t samples = std::max<uint64_t>(m_indexedSamples, 1);
        return m_edits <= kEditsAlwaysAllowed || m_edits <= kMaxEditedEntries / samples;
    }

    const ByteReader& m_read;
    int64_t m_size;
    Mp4AudioView& m_view;
    int m_atoms = 0;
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
