/*
 * Tests the WAV writer by opening it, adding markers, texts and samples, and closing, cancelling
 * or renaming the result. Each test then checks the file either byte by byte, using the RiffBytes
 * helpers (readFile, readLE, textAt, putText, putLE), or by reopening it with CWavFileRead. Calls
 * run in a fixed order: Open, then markers, metadata and writes, then Close, Cancel or
 * CloseAndRename. The size fields and the trailing cue and LIST chunks are only checked after that
 * last call. writeWavRamp supplies sample values that 16- and 24-bit files keep exactly, and
 * findChunk walks the chunk list to locate them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audiofile/wav/CWavFileRead.h"
#include "engine/audiofile/wav/CWavFileWrite.h"
#include "tests/engine/audiofile/RiffBytes.h"
#include "tests/support/TempFolder.h"

using namespace qm::test;
namespace fs = std::filesystem;

namespace
{
// Open takes a UTF-16 path, so every path built here is converted through this helper.
std::u16string wide(const fs::path& path)
{
    return path.u16string();
}

void setText(CAudioRecorderOutput& writer, int field, const char* text)
{
    writer.GetMetaData()->GetField(field)->SetNarrow(-1, text);
}

// Writes frames of a ramp (left) and its negative (right) as 32-bit integers.
uint32_t writeWavRamp(CAudioRecorderOutput& writer, uint32_t frames, uint32_t first = 0)
{
    std::vector<int32_t> left(frames);
    std::vector<int32_t> right(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // The ramp sits in the upper 16 bits, with the low 16 bits zero, so 16- and 24-bit files
        // store it exactly; for example i = 3 gives 0x30000. The unsigned product is converted
        // only after multiplying, and the largest index used here, 32006, gives 0x7D060000, which
        // still fits in int32.
        left[i] = static_cast<int32_t>((first + i) * 0x10000u);
        right[i] = -left[i];
    }
    int32_t* channels[2] = {left.data(), right.data()};
    // The result is the number of frames the writer accepted, which is fewer than asked once the
    // size limit is reached.
    return writer.WriteInt32(channels, frames);
}

// The offset of the first chunk with the id after the 12-byte head, or 0.
size_t findChunk(const Bytes& bytes, const std::string& id)
{
    // Scanning starts at 12 to skip "RIFF", its size and "WAVE". Each chunk head is 8 bytes: the
    // id followed by a little-endian size.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        if (textAt(bytes, at, 4) == id)
            return at;
        const uint64_t size = readLE(bytes, at + 4, 4);
        // Odd-sized chunks are followed by one pad byte. For example, data at 36 holding 9 bytes
        // puts the next chunk at 36 + 8 + 9 + 1 = 54.
        at += 8 + size + (size & 1);
    }
    return 0;
}

// Lowers the size limit so that the 4 GiB rule can be seen on a small file.
class SmallLimitWavWrite : public CWavFileWrite
{
public:
    // This writes the protected m_dataByteLimit of CWavFileWrite after Open, capping the number of
    // data bytes the writer accepts.
    void SetLimit(uint64_t bytes) { m_dataByteLimit = bytes; }
};
} // namespace

TEST(CWavFileWrite, EmptyFileLayoutAndReopen)
{
    TempFolder folder;
    const auto path = folder.file("empty.wav");
    CWavFileWrite writer;
    ASSERT_EQ(writer.Open(wide(path).c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);
    // While the file is open, the RIFF size field holds 0xFFFFFFF8, which is 2^32 − 8, until Close
    // writes the real size.
    EXPECT_EQ(readLE(readFile(path), 4, 4), 0xFFFFFFF8u);
    EXPECT_TRUE(writer.Close());

    Bytes expected;
    putText(expected, "RIFF");
    // 36 = 4 ("WAVE") + 24 (the fmt chunk with its head) + 8 (the empty data chunk's head).
    putLE(expected, 36, 4);
    putText(expected, "WAVEfmt ");
    putLE(expected, 16, 4);
    putLE(expected, 1, 2);
    putLE(expected, 2, 2);
    putLE(expected, 44100, 4);
    // The byte rate is 44100 × 2 channels × 2 bytes = 176400, and each frame takes 4 bytes.
    putLE(expected, 176400, 4);
    putLE(expected, 4, 2);
    putLE(expected, 16, 2);
    putText(expected, "data");
    putLE(expected, 0, 4);
    EXPECT_EQ(readFile(path), expected);

    CWavFileRead reader;
    EXPECT_EQ(reader.Open(wide(path).c_str()), ReaderOpenResult::Ok);
    EXPECT_EQ(reader.GetLength(), 0u);
}

TEST(CWavFileWrite, OpenRefusesWhatItCannotWrite)
{
    TempFolder folder;
    struct Case
    {
        uint32_t rate;
        uint16_t bits;
        uint16_t channels;
    } cases[] = {{44100, 24, 3}, {44100, 8, 1}, {44100, 20, 2}, {44100, 16, 0}, {0, 16, 2}, {44100, 32, 6}};
    for (const Case& c : cases)
    {
        const auto path = folder.file("refused.wav");
        CWavFileWrite writer;
        EXPECT_EQ(writer.Open(wide(path).c_str(), c.rate, c.bits, c.channels, 0), WriterOpenResult::CannotCreate)
            << c.rate << " " << c.bits << " " << c.channels;
        EXPECT_FALSE(fs::exists(path));
    }
    CWavFileWrite writer;
    EXPECT_EQ(writer.Open(u"/nonexistent/folder/x.wav", 44100, 16, 2, 0), WriterOpenResult::CannotCreate);
    // Close on a writer that never opened still reports success.
    EXPECT_TRUE(writer.Close());
}

TEST(CWavFileWrite, CueChunk)
{
    TempFolder folder;
    const auto path = folder.file("cue.wav");
    CWavFileWrite writer;
    ASSERT_EQ(writer.Open(wide(path).c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);
    // 1025 marks are added, at 0 to 10.24 s, plus one at 1000 s; only 1024 are written.
    for (int i = 0; i < 1025; ++i)
        writer.GetMarker()->Add(i * 0.01);
    writer.GetMarker()->Add(1000.0); // the 1026th mark
    ASSERT_TRUE(writer.Close());

    const Bytes bytes = readFile(path);
    const size_t cue = findChunk(bytes, "cue ");
    // With no data and no texts, the cue chunk follows straight after the 44-byte head.
    ASSERT_EQ(cue, 44u);
    // 24580 = a 4-byte count + 1024 entries × 24 bytes.
    EXPECT_EQ(readLE(bytes, cue + 4, 4), 24580u);
    EXPECT_EQ(readLE(bytes, cue + 8, 4), 1024u);
    // The cue chunk ends the file; no LIST chunk is written because no text was set.
    EXPECT_EQ(bytes.size(), cue + 8 + 24580);
    const size_t first = cue + 12;
    EXPECT_EQ(readLE(bytes, first, 4), 1u);
    // Each 24-byte entry holds the id, 16 zero bytes, and the sample offset at +20.
    EXPECT_EQ(Bytes(bytes.begin() + first + 4, bytes.begin() + first + 20), Bytes(16, 0));
    EXPECT_EQ(readLE(bytes, first + 20, 4), 0u);                // 0.0 s
    // Ids count from 1, so entry 100 has id 101.
    EXPECT_EQ(readLE(bytes, first + 100 * 24, 4), 101u);        // cue id
    EXPECT_EQ(readLE(bytes, first + 100 * 24 + 20, 4), 44122u); // 1.0 s: truncate(1.0005 x 44100)
}

TEST(CWavFileWrite, InfoChunk)
{
    struct Case
    {
        const char* name;
        const char* title;
        const char* artist;
        Bytes expected; // the LIST chunk, or nothing
    } cases[] = {
        {"four letters", "Abcd", "",
         [] {
             Bytes b;
             putText(b, "LIST");
             // 18 = "INFO" + "INAM" + 4-byte size + 6 text bytes. A text gets a zero terminator
             // and is padded to an even length, so "Abcd" takes 4 + 1 → 6 bytes and "Abcde" takes
             // 5 + 1 = 6.
             putLE(b, 18, 4);
             putText(b, "INFOINAM");
             putLE(b, 6, 4);
             putText(b, "Abcd");
             putLE(b, 0, 2);
             return b;
         }()},
        {"five letters", "Abcde", "",
         [] {
             Bytes b;
             putText(b, "LIST");
             putLE(b, 18, 4);
             putText(b, "INFOINAM");
             putLE(b, 6, 4);
             putText(b, "Abcde");
             putLE(b, 0, 1);
             return b;
         }()},
        {"a title outside printable ASCII is left out", "Caf\xc3\xa9", "Me",
         [] {
             Bytes b;
             putText(b, "LIST");
             // Here only the artist is kept: "Me" plus its terminator is 3 bytes, padded to 4, and
             // 4 + 4 + 4 + 4 = 16.
             putLE(b, 16, 4);
             putText(b, "INFOIART");
             putLE(b, 4, 4);
             putText(b, "Me");
             putLE(b, 0, 2);
             return b;
         }()},
        {"no texts", "", "", Bytes()},
    };
    for (const Case& c : cases)
    {
        TempFolder folder;
        const auto path = folder.file("info.wav");
        CWavFileWrite writer;
        ASSERT_EQ(writer.Open(wide(path).c_str(), 48000, 24, 1, 0), WriterOpenResult::Ok);
        setText(writer, CAudioMetaData::kTitle, c.title);
        setText(writer, CAudioMetaData::kArtist, c.artist);
        ASSERT_TRUE(writer.Close());
        const Bytes bytes = readFile(path);
        // With no samples, everything after the 44-byte head and the empty data chunk is the LIST
        // chunk.
        EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.end()), c.expected) << c.name;
        // The RIFF size must always equal the file length minus 8, whatever chunks follow.
        EXPECT_EQ(readLE(bytes, 4, 4), bytes.size() - 8) << c.name;
    }
}

TEST(CWavFileWrite, OddDataIsPaddedBeforeTheTrailingChunks)
{
    TempFolder folder;
    const auto path = folder.file("odd.wav");
    CWavFileWrite writer;
    ASSERT_EQ(writer.Open(wide(path).c_str(), 44100, 24, 1, 0), WriterOpenResult::Ok);
    writer.GetMarker()->Add(0.0);
    setText(writer, CAudioMetaData::kTitle, "t");
    // 3 mono 24-bit frames give 9 data bytes, an odd count.
    EXPECT_EQ(writeWavRamp(writer, 3), 3u);
    EXPECT_EQ(writer.GetWrittenFrames(), 3u);
    ASSERT_TRUE(writer.Close());

    const Bytes bytes = readFile(path);
    EXPECT_EQ(readLE(bytes, 40, 4), 9u);
    // Byte 53 = 44 + 9 is the pad byte, which comes before the cue chunk.
    EXPECT_EQ(bytes[53], 0);
    EXPECT_EQ(textAt(bytes, 54, 4), "cue ");
    // A cue chunk with one entry has a 28-byte body (4 + 24), so LIST starts at 54 + 8 + 28 = 90.
    EXPECT_EQ(findChunk(bytes, "LIST"), 54u + 8 + 28);
    EXPECT_EQ(readLE(bytes, 4, 4), bytes.size() - 8);

    CWavFileRead reader;
    ASSERT_EQ(reader.Open(wide(path).c_str()), ReaderOpenResult::Ok);
    EXPECT_EQ(reader.GetLength(), 3u);
    EXPECT_EQ(reader.GetMarker()->GetCount(), 1);
    EXPECT_STREQ(reader.GetMetaData()->GetField(CAudioMetaData::kTitle)->GetNarrow(), "t");
}

TEST(CWavFileWrite, WriteFloat)
{
    TempFolder folder;
    const float original[2] = {0.5f, -0.25f};
    for (const uint16_t bits : {uint16_t(32), uint16_t(16)})
    {
        const auto path = folder.file("float" + std::to_string(bits) + ".wav");
        CWavFileWrite writer;
        ASSERT_EQ(writer.Open(wide(path).c_str(), 44100, bits, 1, 0), WriterOpenResult::Ok);
        // Only the 32-bit file stores floats; the 16-bit file stores integers.
        EXPECT_EQ(writer.IsFloat(), bits == 32);
        float samples[2] = {original[0], original[1]};
        float* channels[1] = {samples};
        EXPECT_EQ(writer.WriteFloat(channels, 2), 2u);
        ASSERT_TRUE(writer.Close());
        const Bytes bytes = readFile(path);
        if (bits == 32)
        {
            EXPECT_EQ(std::memcmp(samples, original, sizeof original), 0);
            // Format tag 3 at offset 20 is the WAVE IEEE float tag; PCM files use 1.
            EXPECT_EQ(readLE(bytes, 20, 2), 3u);
            uint32_t stored;
            std::memcpy(&stored, &original[1], 4);
            EXPECT_EQ(readLE(bytes, 48, 4), stored);
        }
        else
        {
            // At 16 bits the caller's buffer is rewritten in place as int32. 0.5 becomes
            // 0x40000000 (0.5 × 2^31) and −0.25 becomes −0x20000000; their top 16 bits, 0x4000 and
            // 0xE000, are what gets stored.
            int32_t asIntegers[2];
            std::memcpy(asIntegers, samples, sizeof asIntegers);
            EXPECT_EQ(asIntegers[0], 0x40000000);
            EXPECT_EQ(asIntegers[1], -0x20000000);
            EXPECT_EQ(readLE(bytes, 44, 2), 0x4000u);
            EXPECT_EQ(readLE(bytes, 46, 2), 0xE000u);
        }
    }
}

TEST(CWavFileWrite, RoundTripThroughTheReader)
{
    for (const uint16_t bits : {uint16_t(16), uint16_t(24)})
    {
        TempFolder folder;
        const auto path = folder.file("round.wav");
        CWavFileWrite writer;
        ASSERT_EQ(writer.Open(wide(path).c_str(), 96000, bits, 2, 0), WriterOpenResult::Ok);
        writer.GetMarker()->Add(0.005);
        setText(writer, CAudioMetaData::kArtist, "Artist");
        setText(writer, CAudioMetaData::kDate, "2009-03-07");
        // A call small enough to stay staged, then calls larger than one read
        // of the reader (whose 64 KiB hold no whole number of 6-byte frames).
        const uint32_t frames = 32007;
        // 7 + 20000 + 12000 = 32007 frames. Each call continues the ramp from where the previous
        // one ended.
        EXPECT_EQ(writeWavRamp(writer, 7), 7u);
        EXPECT_EQ(writeWavRamp(writer, 20000, 7), 20000u);
        EXPECT_EQ(writeWavRamp(writer, 12000, 20007), 12000u);
        EXPECT_DOUBLE_EQ(writer.GetLengthInSeconds(), frames / 96000.0);
        ASSERT_TRUE(writer.Close());

        CWavFileRead reader;
        ASSERT_EQ(reader.Open(wide(path).c_str()), ReaderOpenResult::Ok);
        EXPECT_EQ(reader.GetSampleRate(), 96000u);
        EXPECT_EQ(reader.GetBitsPerSample(), bits);
        ASSERT_EQ(reader.GetLength(), frames);
        std::vector<int32_t> left(frames);
        std::vector<int32_t> right(frames);
        int32_t* channels[2] = {left.data(), right.data()};
        ASSERT_EQ(reader.ReadInt32(channels, frames, 0), frames);
        for (uint32_t i = 0; i < frames; ++i)
        {
            // The comparison is exact because the ramp's low 16 bits are zero at both depths.
            ASSERT_EQ(left[i], static_cast<int32_t>(i * 0x10000u)) << i;
            ASSERT_EQ(right[i], -left[i]) << i;
        }
        EXPECT_EQ(reader.GetMarker()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(reader.GetMarker()->GetAt(0), 0.005);
        EXPECT_STREQ(reader.GetMetaData()->GetField(CAudioMetaData::kArtist)->GetNarrow(), "Artist");
        EXPECT_STREQ(reader.GetMetaData()->GetField(CAudioMetaData::kDate)->GetNarrow(), "2009-03-07");
    }
}

TEST(CWavFileWrite, StopsBeforeTheSizeLimit)
{
    TempFolder folder;
    const auto path = folder.file("limit.wav");
    SmallLimitWavWrite writer;
    ASSERT_EQ(writer.Open(wide(path).c_str(), 44100, 24, 2, 0), WriterOpenResult::Ok);
    // 6000 bytes is 1000 frames of 24-bit stereo at 6 bytes per frame.
    writer.SetLimit(6 * 1000);
    EXPECT_EQ(writeWavRamp(writer, 600), 600u);
    // After the first 600 frames, only 400 more fit under the limit.
    EXPECT_EQ(writeWavRamp(writer, 600), 400u);
    EXPECT_EQ(writeWavRamp(writer, 1), 0u);
    EXPECT_EQ(writer.GetWrittenFrames(), 1000u);
    EXPECT_TRUE(writer.Close());
    // The data size written at Close is exactly the limit.
    EXPECT_EQ(readLE(readFile(path), 40, 4), 6000u);
}

TEST(CWavFileWrite, CancelDeletesTheFileReallyOpened)
{
    TempFolder folder;
    CWavFileWrite never;
    // Cancel on a writer that never opened must do nothing harmful.
    never.Cancel();

    // A path longer than 1025 units.
    fs::path deep = folder.path();
    // 12 components of 100 letters give a path well over 1200 units.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(100, char('a' + i));
    fs::create_directories(deep);
    const auto path = deep / "long.wav";
    ASSERT_GT(wide(path).size(), 1025u);
    CWavFileWrite writer;
    ASSERT_EQ(writer.Open(wide(path).c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);
    writeWavRamp(writer, 10);
    EXPECT_TRUE(fs::exists(path));
    writer.Cancel();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(writer.IsOpen());
}

TEST(CWavFileWrite, CloseAndRenameNeverReplaces)
{
    TempFolder folder;
    const auto first = folder.file("a.wav");
    const auto target = folder.file("b.wav");
    CWavFileWrite writer;
    ASSERT_EQ(writer.Open(wide(first).c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);
    EXPECT_TRUE(writer.CloseAndRename(wide(target).c_str()));
    EXPECT_FALSE(fs::exists(first));
    // 44 bytes is the head with an empty data chunk.
    EXPECT_EQ(fs::file_size(target), 44u);

    ASSERT_EQ(writer.Open(wide(first).c_str(), 44100, 16, 2, 0), WriterOpenResult::Ok);
    writeWavRamp(writer, 10);
    // The rename is refused because the target exists, yet the call still closes the file: 44 + 10
    // frames × 4 bytes = 84 bytes stay under the first name.
    EXPECT_FALSE(writer.CloseAndRename(wide(target).c_str()));
    EXPECT_EQ(fs::file_size(first), 84u);
    EXPECT_EQ(fs::file_size(target), 44u);
    EXPECT_FALSE(writer.CloseAndRename(wide(target).c_str())); // nothing open
}
