#pragma once

// Files from outside that try to make the program spend what they declare:
// pictures of a huge declared size made of a few hundred kilobytes, and the
// audio files that carry them as covers. Made at run time (the large ones
// would be megabytes in the tree); the same bytes each time.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

namespace qm::test
{
namespace detail
{
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void AppendPngChunk(std::vector<std::uint8_t>& out, const char* kind, const std::vector<std::uint8_t>& data)
{
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    AppendBigEndian(out, Crc32(body.data(), body.size()));
}
} // namespace detail

// A complete, valid PNG of black pixels declaring width x height, its rows
// compressed as tightly as zlib can: 16000 x 16000 8-bit RGB takes about
// 750 KB of file and 768 MB once decoded. colourType as PNG numbers it
// (2 RGB, 6 RGBA), depth 8 or 16.
inline std::vector<std::uint8_t> PngOfBlackPixels(std::uint32_t width, std::uint32_t height, int depth, int colourType)
{
    const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * static_cast<std::size_t>(channels * depth / 8);
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib(compressed, 9);
        const std::vector<char> row(rowBytes, 0); // filter 0, black
        for (std::uint32_t y = 0; y < height; ++y)
            zlib.write(row.data(), row.size());
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    detail::AppendBigEndian(header, width);
    detail::AppendBigEndian(header, height);
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    detail::AppendPngChunk(png, "IHDR", header);
    const auto* data = static_cast<const std::uint8_t*>(compressed.getData());
    detail::AppendPngChunk(png, "IDAT", std::vector<std::uint8_t>(data, data + compressed.getDataSize()));
    detail::AppendPngChunk(png, "IEND", {});
    return png;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// An MP3 of a short tone whose ID3v2.3 tag carries the bytes as its front
// cover (an APIC frame), whatever they are; `padding` zero bytes after the
// picture make a cover as large as wanted.
inline void WriteMp3WithCoverBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& picture,
                                   const std::string& mime, std::size_t padding = 0)
{
    const std::filesystem::path audio = path.string() + ".audio";
    const std::string command = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -c:a libmp3lame "
                                "-id3v2_version 0 -f mp3 " +
                                shellQuote(audio.string());
    ASSERT_EQ(runCommand(command), 0) << command;
    const std::size_t frameSize = 1 + mime.size() + 1 + 1 + 1 + picture.size() + padding;
    std::string frame = "APIC";
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>((frameSize >> shift) & 0xFF);
    frame += std::string(2, '\0');
    frame += std::string(1, '\0') + mime + '\0' + '\x03' + '\0';
    const std::size_t tagSize = frame.size() + picture.size() + padding;
    std::string header = "ID3";
    header += std::string{'\x03', '\0', '\0'};
    for (int shift = 21; shift >= 0; shift -= 7)
        header += static_cast<char>((tagSize >> shift) & 0x7F);
    std::ofstream out(path, std::ios::binary);
    std::ifstream in(audio, std::ios::binary);
    out << header << frame;
    out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    const std::vector<char> zeros(1 << 20, 0);
    for (std::size_t left = padding; left > 0;)
    {
        const std::size_t n = std::min(left, zeros.size());
        out.write(zeros.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out << in.rdbuf();
    ASSERT_TRUE(out.good()) << path;
    std::filesystem::remove(audio);
}

// The resident memory of a process now, and at its peak since the peak was
// last reset, in KiB (0 when it cannot be read).
inline std::int64_t ProcessMemoryKiB(int pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return 0;
}
inline std::int64_t ResidentKiB(int pid)
{
    return ProcessMemoryKiB(pid, "VmRSS");
}
inline std::int64_t PeakResidentKiB(int pid)
{
    return ProcessMemoryKiB(pid, "VmHWM");
}
// Starts the peak over from the resident memory now; false where the
// system does not let it be reset.
inline bool ResetPeakResident(int pid)
{
    std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// What a piece of work cost in a child process of its own: the rise of its
// peak resident memory over what it held when the work began, and the time.
struct ChildCost
{
    bool finished = false; // the child ran the work and reported
    int result = -1;       // what the work returned
    std::int64_t peakRiseKiB = 0;
    double seconds = 0;
};

// Runs `work` in a forked child, where nothing the test made before (large
// files built in memory, caches of other tests) counts towards its peak.
inline ChildCost CostInChild(const std::function<int()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        ChildCost cost;
        const bool reset = ResetPeakResident(::getpid());
        const std::int64_t before = ResidentKiB(::getpid());
        const auto start = std::chrono::steady_clock::now();
        cost.result = work();
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.peakRiseKiB = PeakResidentKiB(::getpid()) - before;
        cost.finished = reset;
        const ssize_t written = ::write(fds[1], &cost, sizeof cost);
        ::_exit(written == static_cast<ssize_t>(sizeof cost) ? 0 : 1);
    }
    ::close(fds[1]);
    ChildCost cost;
    if (pid < 0 || ::read(fds[0], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost))
        cost = {};
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return cost;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An MP4 atom as the file builders below edit it: its own bytes, then its
// children, then `fill` bytes of `fillByte` (large payloads are written
// without being held in memory).
struct Mp4Box
{
    std::string type;
    std::vector<std::uint8_t> data;
    std::vector<Mp4Box> children;
    std::uint64_t fill = 0;
    std::uint8_t fillByte = 0;

    std::uint64_t size() const
    {
        std::uint64_t n = 8 + data.size() + fill;
        for (const Mp4Box& c : children)
            n += c.size();
        return n;
    }
    Mp4Box* child(const std::string& name)
    {
        for (Mp4Box& c : children)
            if (c.type == name)
                return &c;
        return nullptr;
    }
};

inline Mp4Box MakeMp4Box(const std::string& type, std::vector<std::uint8_t> data = {})
{
    Mp4Box box;
    box.type = type;
    box.data = std::move(data);
    return box;
}

namespace detail
{
inline std::uint32_t ReadBigEndian(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void ParseMp4Boxes(const std::uint8_t* p, std::size_t size, std::vector<Mp4Box>& out)
{
    static const std::vector<std::string> parents = {"moov", "trak", "mdia", "minf", "stbl", "edts", "dinf",
                                                     "udta", "ilst", "mvex", "meta", "moof", "traf"};
    std::size_t at = 0;
    while (size - at >= 8)
    {
        const std::uint32_t boxSize = ReadBigEndian(p + at);
        ASSERT_GE(boxSize, 8u);
        ASSERT_LE(boxSize, size - at);
        Mp4Box box;
        box.type.assign(reinterpret_cast<const char*>(p + at + 4), 4);
        const std::uint8_t* body = p + at + 8;
        std::size_t bodySize = boxSize - 8;
        if (std::find(parents.begin(), parents.end(), box.type) != parents.end())
        {
            const std::size_t prefix = box.type == "meta" ? 4 : 0; // a full box: version and flags
            box.data.assign(body, body + prefix);
            ParseMp4Boxes(body + prefix, bodySize - prefix, box.children);
        }
        else
            box.data.assign(body, body + bodySize);
        out.push_back(std::move(box));
        at += boxSize;
    }
}

inline void WriteMp4Box(std::ostream& out, const Mp4Box& box)
{
    const std::uint64_t size = box.size();
    const std::uint8_t header[8] = {static_cast<std::uint8_t>(size >> 24),  static_cast<std::uint8_t>(size >> 16),
                                    static_cast<std::uint8_t>(size >> 8),   static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(box.type[0]), static_cast<std::uint8_t>(box.type[1]),
                                    static_cast<std::uint8_t>(box.type[2]), static_cast<std::uint8_t>(box.type[3])};
    out.write(reinterpret_cast<const char*>(header), 8);
    out.write(reinterpret_cast<const char*>(box.data.data()), static_cast<std::streamsize>(box.data.size()));
    for (const Mp4Box& c : box.children)
        WriteMp4Box(out, c);
    const std::vector<char> chunk(1 << 20, static_cast<char>(box.fillByte));
    for (std::uint64_t left = box.fill; left > 0;)
    {
        const std::uint64_t n = std::min<std::uint64_t>(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

inline std::vector<std::uint8_t> BigEndianWords(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> out;
    for (const std::uint32_t w : words)
        AppendBigEndian(out, w);
    return out;
}
} // namespace detail

// The top-level atoms of an MP4 file as ffmpeg writes it by default: the
// media data before the movie header, so that the header can be edited
// without moving any chunk.
inline std::vector<Mp4Box> ReadMp4(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::vector<Mp4Box> boxes;
    detail::ParseMp4Boxes(bytes.data(), bytes.size(), boxes);
    bool mediaSeen = false;
    for (const Mp4Box& b : boxes)
    {
        mediaSeen = mediaSeen || b.type == "mdat";
        if (b.type == "moov")
        {
            EXPECT_TRUE(mediaSeen) << path << ": the movie header comes before the media data";
        }
    }
    return boxes;
}

inline void WriteMp4(const std::filesystem::path& path, const std::vector<Mp4Box>& boxes)
{
    std::ofstream out(path, std::ios::binary);
    for (const Mp4Box& b : boxes)
        detail::WriteMp4Box(out, b);
    ASSERT_TRUE(out.good()) << path;
}

inline Mp4Box& Mp4Moov(std::vector<Mp4Box>& boxes)
{
    for (Mp4Box& b : boxes)
        if (b.type == "moov")
            return b;
    ADD_FAILURE() << "no movie header";
    static Mp4Box none;
    return none;
}

// Rewrites the plain MP4's sound track to declare `samples` samples of a
// constant `sampleSize` bytes (stsz), each 1024 ticks long (stts), all in
// its one chunk (stsc): a few dozen bytes declaring what the library would
// index entry by entry. With `tracks` > 1 the track is repeated.
inline void WriteMp4WithSampleTableBomb(const std::filesystem::path& plain, const std::filesystem::path& path,
                                        std::uint32_t samples, std::uint32_t sampleSize, int tracks)
{
    using detail::BigEndianWords;
    std::vector<Mp4Box> boxes = ReadMp4(plain);
    Mp4Box& moov = Mp4Moov(boxes);
    Mp4Box* trak = moov.child("trak");
    ASSERT_NE(trak, nullptr);
    Mp4Box* stbl = trak->child("mdia")->child("minf")->child("stbl");
    ASSERT_NE(stbl, nullptr);
    Mp4Box* stco = stbl->child("stco");
    ASSERT_NE(stco, nullptr);
    const std::uint32_t firstChunk = detail::ReadBigEndian(stco->data.data() + 8);
    for (Mp4Box& b : stbl->children)
    {
        if (b.type == "stsz")
            b.data = BigEndianWords({0, sampleSize, samples});
        else if (b.type == "stts")
            b.data = BigEndianWords({0, 1, samples, 1024});
        else if (b.type == "stsc")
            b.data = BigEndianWords({0, 1, 1, samples, 1});
        else if (b.type == "stco")
            b.data = BigEndianWords({0, 1, firstChunk});
    }
    std::vector<Mp4Box> others;
    for (Mp4Box& b : moov.children)
        if (b.type != "trak")
            others.push_back(b);
    const Mp4Box track = *trak;
    moov.children = others;
    for (int i = 0; i < tracks; ++i)
        moov.children.push_back(track);
    WriteMp4(path, boxes);
}

// The sample tables of the first track; null when there are none.
inline Mp4Box* Mp4SampleTables(std::vector<Mp4Box>& boxes)
{
    Mp4Box* trak = Mp4Moov(boxes).child("trak");
    Mp4Box* mdia = trak ? trak->child("mdia") : nullptr;
    Mp4Box* minf = mdia ? mdia->child("minf") : nullptr;
    return minf ? minf->child("stbl") : nullptr;
}

// Rewrites the plain MP4's sample-to-chunk table to declare `perChunk`
// samples in every chunk, and its time-to-sample table to one tick a
// sample, as uncompressed audio has: the library then indexes each chunk in
// blocks of the declared samples.
inline void WriteMp4WithChunkSampleBomb(const std::filesystem::path& plain, const std::filesystem::path& path,
                                        std::uint32_t perChunk)
{
    using detail::BigEndianWords;
    std::vector<Mp4Box> boxes = ReadMp4(plain);
    Mp4Box* stbl = Mp4SampleTables(boxes);
    ASSERT_NE(stbl, nullptr);
    for (Mp4Box& b : stbl->children)
    {
        if (b.type == "stts")
            b.data = BigEndianWords({0, 1, detail::ReadBigEndian(stbl->child("stsz")->data.data() + 8), 1});
        else if (b.type == "stsc")
            b.data = BigEndianWords({0, 1, 1, perChunk, 1});
    }
    WriteMp4(path, boxes);
}

// Rewrites the plain MP4's sound track to one-tick samples of 4 bytes
// (`samples` of them), in `chunks` chunks, placed by the sample-to-chunk
// `runs` (first chunk, samples per chunk, description) as they stand: the
// library indexes such chunks in blocks of samples, counted from the runs.
inline void WriteMp4WithChunkRuns(const std::filesystem::path& plain, const std::filesystem::path& path,
                                  std::uint32_t samples, std::uint32_t chunks,
                                  const std::vector<std::array<std::uint32_t, 3>>& runs)
{
    using detail::BigEndianWords;
    std::vector<Mp4Box> boxes = ReadMp4(plain);
    Mp4Box* stbl = Mp4SampleTables(boxes);
    ASSERT_NE(stbl, nullptr);
    const std::uint32_t firstChunk = detail::ReadBigEndian(stbl->child("stco")->data.data() + 8);
    for (Mp4Box& b : stbl->children)
    {
        if (b.type == "stsz")
            b.data = BigEndianWords({0, 4, samples});
        else if (b.type == "stts")
            b.data = BigEndianWords({0, 1, samples, 1});
        else if (b.type == "stsc")
        {
            b.data = BigEndianWords({0, static_cast<std::uint32_t>(runs.size())});
            for (const auto& run : runs)
                for (const std::uint32_t word : run)
                    detail::AppendBigEndian(b.data, word);
        }
        else if (b.type == "stco")
        {
            b.data = BigEndianWords({0, chunks});
            for (std::uint32_t i = 0; i < chunks; ++i)
                detail::AppendBigEndian(b.data, firstChunk);
        }
    }
    WriteMp4(path, boxes);
}

// Appends a movie fragment cut short to a fragmented MP4: its track run
// declares `samples` samples with a size each, and the file ends a few bytes
// into them, as a download that broke off there would.
inline void AppendCutMp4Fragment(const std::filesystem::path& fragmented, std::uint32_t samples)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(fragmented);
    std::vector<Mp4Box> boxes;
    detail::ParseMp4Boxes(bytes.data(), bytes.size(), boxes);
    std::vector<std::uint8_t> header;
    for (Mp4Box& moof : boxes)
    {
        Mp4Box* traf = moof.type == "moof" ? moof.child("traf") : nullptr;
        if (Mp4Box* tfhd = traf ? traf->child("tfhd") : nullptr)
            header = tfhd->data;
    }
    ASSERT_FALSE(header.empty()) << fragmented << " has no fragment";
    const std::uint64_t runBytes = 8 + 8 + 4 * std::uint64_t{samples};
    const std::uint64_t trafBytes = 8 + (8 + header.size()) + runBytes;
    const std::uint64_t moofBytes = 8 + 16 + trafBytes;
    std::vector<std::uint8_t> out;
    auto box = [&](std::uint64_t size, const char* type) {
        detail::AppendBigEndian(out, static_cast<std::uint32_t>(size));
        out.insert(out.end(), type, type + 4);
    };
    box(moofBytes, "moof");
    box(16, "mfhd");
    detail::AppendBigEndian(out, 0);
    detail::AppendBigEndian(out, 1000);
    box(trafBytes, "traf");
    box(8 + header.size(), "tfhd");
    out.insert(out.end(), header.begin(), header.end());
    box(runBytes, "trun");
    detail::AppendBigEndian(out, 0x200); // a size per sample
    detail::AppendBigEndian(out, samples);
    out.resize(out.size() + 64, 0); // the first sizes, then the file ends
    std::ofstream file(fragmented, std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(file.good()) << fragmented;
}

// Rewrites the first track run of a fragmented MP4 to declare `samples`
// samples whose entries take no bytes (each sample of the fragment's default
// size and duration).
inline void WriteMp4WithFragmentRunBomb(const std::filesystem::path& fragmented, const std::filesystem::path& path,
                                        std::uint32_t samples)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(fragmented);
    std::vector<Mp4Box> boxes;
    detail::ParseMp4Boxes(bytes.data(), bytes.size(), boxes);
    for (Mp4Box& moof : boxes)
    {
        Mp4Box* traf = moof.type == "moof" ? moof.child("traf") : nullptr;
        Mp4Box* trun = traf ? traf->child("trun") : nullptr;
        if (trun == nullptr)
            continue;
        // Version and flags: keep only the data offset, which the run's
        // size does not change (the atom shrinks, so it is padded back).
        const std::size_t before = trun->data.size();
        const std::uint32_t flags = detail::ReadBigEndian(trun->data.data()) & 0x1;
        std::vector<std::uint8_t> data = detail::BigEndianWords({flags, samples});
        if (flags & 0x1)
            data.insert(data.end(), trun->data.begin() + 8, trun->data.begin() + 12);
        trun->data = data;
        Mp4Box pad = MakeMp4Box("free", std::vector<std::uint8_t>(before - data.size() - 8, 0));
        traf->children.push_back(std::move(pad));
        WriteMp4(path, boxes);
        return;
    }
    ADD_FAILURE() << fragmented << " has no track run";
}

// An item of an MP4 item list: `count` data atoms of `size` bytes each, of
// the stated type (1 text, 13 JPEG).
struct Mp4Item
{
    std::string type;
    std::uint32_t dataType = 1;
    std::uint64_t size = 0;
    int count = 1;
};

// The plain MP4 with its tags replaced by an item list of those items.
inline void WriteMp4WithItems(const std::filesystem::path& plain, const std::filesystem::path& path,
                              const std::vector<Mp4Item>& items)
{
    using detail::BigEndianWords;
    std::vector<Mp4Box> boxes = ReadMp4(plain);
    Mp4Box& moov = Mp4Moov(boxes);
    std::erase_if(moov.children, [](const Mp4Box& b) { return b.type == "udta"; });
    Mp4Box ilst = MakeMp4Box("ilst");
    for (const Mp4Item& item : items)
    {
        Mp4Box entry = MakeMp4Box(item.type);
        for (int i = 0; i < item.count; ++i)
        {
            Mp4Box data = MakeMp4Box("data", BigEndianWords({item.dataType, 0}));
            data.fill = item.size;
            data.fillByte = item.dataType == 1 ? 'a' : 0;
            entry.children.push_back(std::move(data));
        }
        ilst.children.push_back(std::move(entry));
    }
    Mp4Box hdlr = MakeMp4Box("hdlr", BigEndianWords({0, 0, 0x6D646972 /* mdir */, 0x6170706C /* appl */, 0, 0}));
    hdlr.data.push_back(0);
    Mp4Box meta = MakeMp4Box("meta", BigEndianWords({0}));
    meta.children.push_back(std::move(hdlr));
    meta.children.push_back(std::move(ilst));
    Mp4Box udta = MakeMp4Box("udta");
    udta.children.push_back(std::move(meta));
    moov.children.push_back(std::move(udta));
    WriteMp4(path, boxes);
}

namespace detail
{
inline void AppendLittleEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline void AppendFile(const std::filesystem::path& path, const std::string& bytes, std::uint64_t zeros = 0,
                       const std::string& after = {})
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
    const std::vector<char> chunk(1 << 20, 'x');
    for (std::uint64_t left = zeros; left > 0;)
    {
        const std::uint64_t n = std::min<std::uint64_t>(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out << after;
    ASSERT_TRUE(out.good()) << path;
}
} // namespace detail

// Appends an APEv2 tag with a header and `items` text items of `itemSize`
// bytes each.
inline void AppendApeTag(const std::filesystem::path& path, int items, std::uint32_t itemSize)
{
    const std::string key = "Comment";
    const std::uint32_t itemBytes = 8 + static_cast<std::uint32_t>(key.size()) + 1 + itemSize;
    const std::uint32_t size = static_cast<std::uint32_t>(items) * itemBytes + 32; // items and footer
    auto frame = [&](std::uint32_t flags) {
        std::string s = "APETAGEX";
        detail::AppendLittleEndian(s, 2000);
        detail::AppendLittleEndian(s, size);
        detail::AppendLittleEndian(s, static_cast<std::uint32_t>(items));
        detail::AppendLittleEndian(s, flags);
        return s + std::string(8, '\0');
    };
    ASSERT_NO_FATAL_FAILURE(detail::AppendFile(path, frame(0xA0000000u)));
    for (int i = 0; i < items; ++i)
    {
        std::string head;
        detail::AppendLittleEndian(head, itemSize);
        detail::AppendLittleEndian(head, 0);
        head += key + '\0';
        ASSERT_NO_FATAL_FAILURE(detail::AppendFile(path, head, itemSize));
    }
    ASSERT_NO_FATAL_FAILURE(detail::AppendFile(path, frame(0x80000000u)));
}

// Appends an ID3v2.4 tag with a footer (as tags at a file's end carry one)
// and a text frame of `textSize` bytes.
inline void AppendId3v2WithFooter(const std::filesystem::path& path, std::uint32_t textSize)
{
    std::string frame = "TIT2";
    const std::uint32_t frameSize = textSize + 1;
    for (int shift = 21; shift >= 0; shift -= 7)
        frame += static_cast<char>((frameSize >> shift) & 0x7F);
    frame += std::string(2, '\0');
    frame += '\x03';
    const std::uint32_t tagSize = static_cast<std::uint32_t>(frame.size()) + textSize;
    auto header = [&](const char* id) {
        std::string h = id;
        h += std::string{'\x04', '\0', '\x10'};
        for (int shift = 21; shift >= 0; shift -= 7)
            h += static_cast<char>((tagSize >> shift) & 0x7F);
        return h;
    };
    ASSERT_NO_FATAL_FAILURE(detail::AppendFile(path, header("ID3") + frame, textSize, header("3DI")));
}

// Appends Lyrics3 v2 lyrics (one LYR field of `textSize` bytes).
inline void AppendLyrics3v2(const std::filesystem::path& path, std::uint32_t textSize)
{
    char field[16];
    std::snprintf(field, sizeof field, "LYR%05u", textSize);
    const std::uint32_t total = 11 + 8 + textSize; // LYRICSBEGIN, the field
    char size[8];
    std::snprintf(size, sizeof size, "%06u", total);
    ASSERT_NO_FATAL_FAILURE(
        detail::AppendFile(path, std::string("LYRICSBEGIN") + field, textSize, std::string(size) + "LYRICS200"));
}

// Appends an ID3v1 tag, with the extended tag before it when asked.
inline void AppendId3v1(const std::filesystem::path& path, bool extended)
{
    std::string tag;
    if (extended)
        tag = "TAG+" + std::string(223, 'e');
    tag += "TAG" + std::string(125, 'v');
    ASSERT_NO_FATAL_FAILURE(detail::AppendFile(path, tag));
}
} // namespace qm::test
