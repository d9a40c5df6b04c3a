/*
 * Tests the parts of disc burning that need no drive: finding CD audio samples in WAV files,
 * building CD-TEXT packs, writing disc images as files, picking a write speed, and listing image
 * targets in the registry. The helpers build a WAV file in memory from a WavShape, write it into a
 * TempFolder and list the folder's files in sorted order. Each test checks both the returned
 * result and which files exist afterwards. The registry is a process-wide instance, so the last
 * test unregisters what it registered and clears the environment variable once its scan is done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/burn/CdAudioWavSource.h"
#include "platform/burn/CdTextPackWriter.h"
#include "platform/burn/DiscRecorderRegistry.h"
#include "platform/burn/ImageDiscRecorder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

using namespace qm::platform;

namespace
{
using Bytes = std::vector<uint8_t>;

// Appends the low count bytes of value, least significant first, as RIFF fields are stored;
// Put(bytes, 16, 4) appends 16, 0, 0, 0.
void Put(Bytes& bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Copies exactly four characters and no terminating nul, so it only suits four-letter chunk ids
// such as "fmt ".
void PutText(Bytes& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + 4);
}

// The defaults describe CD audio (PCM format 1, two channels, 44100 Hz, 16 bits) holding one
// 2352-byte sector, and each case below changes only the fields it tests.
struct WavShape
{
    uint16_t format = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t dataBytes = 2352;     // written
    uint32_t declaredBytes = 2352; // in the data chunk's header
    bool withFormat = true;
    bool withData = true;
};

// With both chunks present the samples start at 12 (RIFF header) + 8 + 16 (format chunk) + 8 (data
// header) = 44 bytes, which is the offset the WAV test expects.
Bytes Wav(const WavShape& shape)
{
    Bytes bytes;
    PutText(bytes, "RIFF");
    // The RIFF size stays zero, and the cases that expect success show that the search does not
    // rely on it.
    Put(bytes, 0, 4);
    PutText(bytes, "WAVE");
    if (shape.withFormat)
    {
        PutText(bytes, "fmt ");
        Put(bytes, 16, 4);
        Put(bytes, shape.format, 2);
        Put(bytes, shape.channels, 2);
        Put(bytes, shape.rate, 4);
        // Byte rate and block alignment follow from the shape, e.g. 44100 * 2 * 16 / 8 = 176400
        // and 2 * 16 / 8 = 4.
        Put(bytes, shape.rate * shape.channels * shape.bits / 8, 4);
        Put(bytes, shape.channels * shape.bits / 8, 2);
        Put(bytes, shape.bits, 2);
    }
    if (shape.withData)
    {
        PutText(bytes, "data");
        Put(bytes, shape.declaredBytes, 4);
        // dataBytes sets how many sample bytes are written, independent of the size declared in
        // the header.
        for (uint32_t i = 0; i < shape.dataBytes; ++i)
            bytes.push_back(uint8_t(i * 7 + 1));
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // The stream is a temporary, so it is closed and flushed at the end of the statement, before
    // the file is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Sorted so that the result can be compared with a fixed list whatever order the directory yields.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST(CdAudioWavSource, FindsTheSamplesOfCdAudioFilesOnly)
{
    struct Case
    {
        const char* what;
        WavShape shape;
        bool found;
        uint64_t bytes;
    };
    // With 4-byte frames, 1002 bytes hold 250 whole frames, which is 1000 bytes; a header
    // declaring 5000 bytes over 1000 written ones yields the 1000 that are really there.
    const Case cases[] = {
        {"CD audio", {}, true, 2352},
        {"declared beyond the file's end", {.dataBytes = 1000, .declaredBytes = 5000}, true, 1000},
        {"a partial frame at the end", {.dataBytes = 1002, .declaredBytes = 1002}, true, 1000},
        {"mono", {.channels = 1}, false, 0},
        {"48 kHz", {.rate = 48000}, false, 0},
        {"24-bit", {.bits = 24}, false, 0},
        {"float", {.format = 3, .bits = 32}, false, 0},
        {"no format chunk", {.withFormat = false}, false, 0},
        {"no data chunk", {.withData = false}, false, 0},
    };
    qm::test::TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case writes over the same t.wav, so no file from an earlier case is left to be
        // read.
        const auto path = folder.file("t.wav");
        WriteFile(path, Wav(c.shape));
        CdAudioWavData data;
        ASSERT_EQ(FindCdAudioWavData(path.string(), data), c.found);
        // data is fresh in each case, so a case that is not found expects bytes to stay 0.
        EXPECT_EQ(data.bytes, c.bytes);
        if (c.found)
        {
            EXPECT_EQ(data.offset, 44u);
        }
    }
    CdAudioWavData data;
    // A missing file and a 5-byte file with no RIFF header are both rejected.
    EXPECT_FALSE(FindCdAudioWavData(folder.file("missing.wav").string(), data));
    WriteFile(folder.file("text.wav"), Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(FindCdAudioWavData(folder.file("text.wav").string(), data));
}

TEST(CdTextPackWriter, BuildsPacksOnlyForTextsThatFit)
{
    RecorderDisc disc;
    disc.tracks.resize(2);
    // packs starts non-empty to show that a disc with no text clears it rather than leaving old
    // bytes behind.
    std::vector<uint8_t> packs{1, 2, 3};
    ASSERT_TRUE(BuildCdTextPacks(disc, packs));
    EXPECT_TRUE(packs.empty()); // no text at all

    disc.tracks[1].title = "Second";
    ASSERT_TRUE(BuildCdTextPacks(disc, packs));
    ASSERT_FALSE(packs.empty());
    // A CD-TEXT pack is 18 bytes, so any whole set of packs is a multiple of 18.
    EXPECT_EQ(packs.size() % 18, 0u);
    EXPECT_EQ(packs[0], 0x80); // title packs come first

    // More text than one block holds (253 packs of 12 bytes); repeated
    // texts would be stored once, so each title differs.
    disc.tracks.assign(40, RecorderTrack{});
    for (size_t i = 0; i < disc.tracks.size(); ++i)
        disc.tracks[i].title = std::string(200, char('A' + i % 26)) + std::to_string(i);
    EXPECT_FALSE(BuildCdTextPacks(disc, packs));
    disc.tracks.resize(100);
    EXPECT_FALSE(BuildCdTextPacks(disc, packs)); // more tracks than a disc holds
}

TEST(ImageDiscRecorder, ACancelledOrUnfinishedWriteLeavesTheDiscBlank)
{
    qm::test::TempFolder folder;
    WavShape shape;
    // 3000 bytes are one 2352-byte sector and 648 more, so the image takes 2 sectors, which is
    // where the later size 2 * 2352 and usedSectors 2 come from.
    shape.dataBytes = shape.declaredBytes = 3000; // one sector and a part
    WriteFile(folder.file("a.wav"), Wav(shape));
    RecorderDisc disc;
    disc.tracks.push_back({folder.file("a.wav").string(), 0, "A", ""});
    disc.withCdText = true;
    const std::string name = folder.file("disc").string();
    ImageDiscRecorder recorder(name, {});

    RecorderDiscInfo info;
    ASSERT_TRUE(recorder.ReadDiscInfo(info));
    EXPECT_EQ(info.media, DiscMedia::CdR);
    EXPECT_TRUE(info.blank);
    EXPECT_FALSE(info.erasable);
    EXPECT_EQ(info.freeSectors, ImageDiscRecorder::kCapacitySectors);

    // The flag is set before the call, so the write stops as Cancelled and the folder still holds
    // only the source WAV.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(recorder.WriteDisc(RecorderWriteMethod::DiscAtOnceRawPW, disc, nullptr, cancel),
              RecorderResult::Cancelled);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"a.wav"});

    cancel = false;
    {
        // A second recorder on the same name writes one track in track-at-once mode and is
        // destroyed without CloseSession; it leaves no disc files behind, and the first recorder
        // has no session to close.
        ImageDiscRecorder tao(name, {});
        ASSERT_EQ(tao.WriteTrack(disc.tracks[0], nullptr, cancel), RecorderResult::Ok);
    } // never closed
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(recorder.CloseSession(), RecorderResult::Failed);

    // The partial last sector is filled up with silence.
    ASSERT_EQ(recorder.WriteDisc(RecorderWriteMethod::DiscAtOnceRawPW, disc, nullptr, cancel), RecorderResult::Ok);
    EXPECT_EQ(std::filesystem::file_size(name + ".bin"), 2u * 2352);
    // A disc-at-once write with withCdText set leaves the image data, the pack file and the cue
    // sheet next to each other.
    EXPECT_EQ(FilesIn(folder.path()), (std::vector<std::string>{"a.wav", "disc.bin", "disc.cdt", "disc.cue"}));
    ASSERT_TRUE(recorder.ReadDiscInfo(info));
    EXPECT_FALSE(info.blank);
    EXPECT_EQ(info.usedSectors, 2u);
    EXPECT_EQ(recorder.Blank(true, cancel), RecorderResult::Unsupported); // a CD-R
    // Once the image exists the CD-R is no longer blank, so a second write to it fails.
    EXPECT_EQ(recorder.WriteDisc(RecorderWriteMethod::DiscAtOnceRawPW, disc, nullptr, cancel), RecorderResult::Failed);
}

TEST(ImageDiscRecorder, NeverReplacesAFileAndLeavesNothingOfAFailedWrite)
{
    qm::test::TempFolder folder;
    WavShape shape;
    // Twenty sectors of audio against a file-size limit of ten sectors makes the image write fail
    // partway through.
    shape.dataBytes = shape.declaredBytes = 20 * 2352;
    WriteFile(folder.file("a.wav"), Wav(shape));
    RecorderDisc disc;
    disc.tracks.push_back({folder.file("a.wav").string(), 0, "A", ""});
    disc.withCdText = true;
    const std::string name = folder.file("disc").string();
    std::atomic<bool> cancel{false};

    // A full disk while the image is written: no file of the disc stays.
    {
        // The recorder and the limit live in this block, so both are gone before the folder is
        // listed.
        ImageDiscRecorder recorder(name, {});
        qm::test::ScopedFileSizeLimit limit(10 * 2352);
        ASSERT_TRUE(limit.isSet());
        EXPECT_EQ(recorder.WriteDisc(RecorderWriteMethod::DiscAtOnceRawPW, disc, nullptr, cancel),
                  RecorderResult::Failed);
    }
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"a.wav"});

    // A .bin that appears while a track-at-once session is open is someone
    // else's: closing the session fails and leaves it as it was.
    ImageDiscRecorder recorder(name, {});
    ASSERT_EQ(recorder.WriteTrack(disc.tracks[0], nullptr, cancel), RecorderResult::Ok);
    // A 4-byte .bin written by the test while the session is open stands for a file the recorder
    // did not make.
    WriteFile(name + ".bin", Bytes{'k', 'e', 'p', 't'});
    EXPECT_EQ(recorder.CloseSession(), RecorderResult::Failed);
    EXPECT_EQ(FilesIn(folder.path()), (std::vector<std::string>{"a.wav", "disc.bin"}));
    // The foreign file keeps its 4 bytes, so closing the session did not write over it.
    EXPECT_EQ(std::filesystem::file_size(name + ".bin"), 4u);
}

TEST(ImageDiscRecorder, SetsTheNearestListedSpeed)
{
    // A folder that does not exist still yields disc info, with no medium reported.
    ImageDiscRecorder recorder("/nonexistent/folder/disc", {});
    RecorderDiscInfo info;
    ASSERT_TRUE(recorder.ReadDiscInfo(info));
    EXPECT_EQ(info.media, DiscMedia::None); // no folder: no disc
    const struct
    {
        uint32_t asked, set;
    } cases[] = {{100, 706}, {706, 706}, {1760, 1400}, {4224, 4224}, {0xFFFF, 7040}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(recorder.SetSpeeds(0xFFFF, c.asked));
        EXPECT_EQ(recorder.GetCurrentWriteSpeed(), c.set) << c.asked;
    }
    EXPECT_EQ(recorder.GetMaxWriteSpeed(), 7040u);
}

TEST(DiscRecorderRegistry, ListsImageTargetsFromRegistrationAndEnvironment)
{
    auto& registry = DiscRecorderRegistry::Instance();
    // An empty name and a name holding a double quote are refused.
    EXPECT_FALSE(registry.RegisterImageTarget(""));
    EXPECT_FALSE(registry.RegisterImageTarget("/tmp/bad\"name"));
    std::string name;
    ASSERT_TRUE(registry.RegisterImageTarget("/tmp/x/../registered", {}, &name));
    // The registered name is the path normalized lexically, so "/tmp/x/../registered" becomes
    // "/tmp/registered".
    EXPECT_EQ(name, "/tmp/registered");

    ::setenv(DiscRecorderRegistry::kImagesVariable, "/tmp/env1::/tmp/bad\"one:/tmp/registered", 1);
    std::vector<std::string> names;
    for (const auto& info : registry.ScanRecorders())
        names.push_back(info.name);
    ::unsetenv(DiscRecorderRegistry::kImagesVariable);
    const auto count = [&names](const std::string& n) { return std::count(names.begin(), names.end(), n); };
    EXPECT_EQ(count("/tmp/registered"), 1);
    EXPECT_EQ(count("/tmp/env1"), 1);
    EXPECT_EQ(count("/tmp/bad\"one"), 0);

    auto recorder = registry.OpenRecorder("/tmp/registered");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetName(), "/tmp/registered");
    EXPECT_EQ(registry.OpenRecorder("/tmp/env1"), nullptr); // the environment is read anew
    EXPECT_TRUE(registry.UnregisterImageTarget("/tmp/registered"));
    // A name that is no longer registered cannot be unregistered a second time.
    EXPECT_FALSE(registry.UnregisterImageTarget("/tmp/registered"));
    EXPECT_EQ(registry.OpenRecorder("/tmp/registered"), nullptr);
}
