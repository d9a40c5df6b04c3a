// Songs cut short, as a download that broke off, a copy from a failing card or
// a recording on a full disk leaves them: every container the program reads,
// cut at a few points, opens with the length and the samples the reference
// decoder gives for the bytes present, and ends there (no silence after).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "tests/engine/audiofile/MediaFixtures.h"
#include "tests/support/HostileMedia.h"

using qm::test::MediaFixtures;

namespace
{
// A song of 25 seconds: its length is measured near its declared end, which
// a song cut short does not reach.
std::string LongSource()
{
    const std::string name = "long25.wav";
    if (!std::filesystem::exists(MediaFixtures::get().path(name)))
        MediaFixtures::get().run("sox -D -r 44100 -n -r 44100 -c 2 -b 16 " + MediaFixtures::get().q(name) +
                                 " synth 25 sine 300-3000 sine 2500-200 gain -3");
    return name;
}

// Where a song is cut: a share of its bytes, or all but a few.
struct Cut
{
    double share;
    std::uintmax_t bytesShort;
};
using Cuts = std::vector<Cut>;
const Cuts kEveryCut = {{0.3, 0}, {0.6, 0}, {0.95, 0}, {0.999, 0}, {1.0, 7}};
const Cuts kSomeCuts = {{0.6, 0}, {1.0, 7}};

struct Song
{
    const char* name;
    bool longSource;
    const char* options; // ffmpeg output options
    const Cuts& cuts;
};

// MP4 files with the index at the front (+faststart) and at the end (the
// encoder's default), fragmented, and long enough for the length to be
// measured near the declared end; every other container the program reads.
const Song kSongs[] = {
    {"aac.m4a", false, "-c:a aac -b:a 96k -aac_pns 0 -movflags +faststart", kEveryCut},
    {"alac.m4a", false, "-c:a alac -movflags +faststart", kEveryCut},
    {"mp3.mp4", false, "-c:a libmp3lame -b:a 128k -movflags +faststart", kEveryCut},
    {"index-at-end.m4a", false, "-c:a aac -b:a 96k -aac_pns 0", kEveryCut},
    {"fragmented.m4a", false, "-c:a aac -b:a 96k -aac_pns 0 -movflags empty_moov+separate_moof -frag_duration 300000",
     kEveryCut},
    {"long.m4a", true, "-c:a aac -b:a 96k -aac_pns 0 -movflags +faststart", kSomeCuts},
    {"adts.aac", false, "-c:a aac -b:a 96k -aac_pns 0 -f adts", kSomeCuts},
    {"plain.mp3", false, "-c:a libmp3lame -b:a 128k", kSomeCuts},
    {"plain.wma", false, "-c:a wmav2 -b:a 128k", kSomeCuts},
    {"plain.wav", false, "-c:a pcm_s16le", kSomeCuts},
    {"plain.aiff", false, "-c:a pcm_s16be", kSomeCuts},
};

struct Decoded
{
    bool opened = false;
    std::uint64_t length = 0;
    std::vector<std::vector<std::int32_t>> samples;
};

// What the reference decoder gives for the file: nothing opened when it
// delivers no sample and fails.
Decoded ReferenceDecode(const std::string& name)
{
    Decoded out;
    const std::string raw = name + ".ref.s32";
    const int status = qm::test::runCommand("ffmpeg -v quiet -y -i " + MediaFixtures::get().q(name) + " -f s32le " +
                                            MediaFixtures::get().q(raw));
    const auto size = std::filesystem::exists(MediaFixtures::get().path(raw))
                          ? std::filesystem::file_size(MediaFixtures::get().path(raw))
                          : 0;
    out.opened = status == 0 || size > 0;
    if (out.opened)
    {
        out.samples = qm::test::readRawS32(MediaFixtures::get().path(raw), 2);
        out.length = out.samples[0].size();
    }
    std::filesystem::remove(MediaFixtures::get().path(raw));
    return out;
}

Decoded ProgramDecode(const std::string& name)
{
    Decoded out;
    std::unique_ptr<CAudioFileReadBase> reader(
        CreateAudioFileReader(MediaFixtures::get().widePath(name).c_str(), true));
    if (reader == nullptr)
        return out;
    out.opened = true;
    out.length = reader->GetLength();
    out.samples = qm::test::readAllInt32(*reader);
    EXPECT_FALSE(reader->HasReadFailed()) << name;
    return out;
}

TEST(CutShortSongs, OpenWithTheSamplesTheirBytesHold)
{
    for (const Song& song : kSongs)
    {
        const std::string source = song.longSource ? LongSource() : MediaFixtures::get().source();
        MediaFixtures::get().make(song.name, "-i " + MediaFixtures::get().q(source) + " " + song.options);
        const std::vector<std::uint8_t> whole = MediaFixtures::get().bytes(song.name);
        ASSERT_FALSE(whole.empty()) << song.name;
        // The whole song's length: an MP4 edit list ends the song before the
        // encoder's padding, which the reference decoder delivers.
        const Decoded wholeSong = ProgramDecode(song.name);
        ASSERT_TRUE(wholeSong.opened) << song.name;
        for (const Cut& cut : song.cuts)
        {
            const auto kept = static_cast<std::size_t>(static_cast<double>(whole.size()) * cut.share) - cut.bytesShort;
            const std::string name = "cut-" + std::to_string(kept) + "-" + song.name;
            SCOPED_TRACE(name);
            qm::test::WriteBytes(MediaFixtures::get().path(name),
                                 std::vector<std::uint8_t>(whole.begin(), whole.begin() + kept));

            Decoded reference = ReferenceDecode(name);
            const Decoded program = ProgramDecode(name);
            // Only a song whose index is at its end can lose it with its
            // last bytes; then no player opens it.
            EXPECT_EQ(program.opened, reference.opened);
            if (program.opened && reference.opened)
            {
                const std::uint64_t length = std::min(reference.length, wholeSong.length);
                EXPECT_GT(program.length, 0u);
                EXPECT_EQ(program.length, length);
                ASSERT_EQ(program.samples.size(), 2u);
                EXPECT_EQ(program.samples[0].size(), program.length) << "a straight read delivers the length";
                for (auto& channel : reference.samples)
                    channel.resize(std::min<std::size_t>(channel.size(), length));
                EXPECT_TRUE(program.samples == reference.samples) << "the samples differ from the reference";
            }
            std::filesystem::remove(MediaFixtures::get().path(name));
        }
    }
}

} // namespace
