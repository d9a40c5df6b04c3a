#pragma once

// Files from outside that try to make the program spend what they declare:
// pictures of a huge declared size made of a few hundred kilobytes, and the
// audio files that carry them as covers. Made at run time (the large ones
// would be megabytes in the tree); the same bytes each time.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
} // namespace qm::test
