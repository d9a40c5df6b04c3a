// Files that declare far more than they hold, or carry large tags around
// their audio: each opens (or is refused) at once, in little memory, and
// what opens decodes the same samples as the plain file.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"
#include "tests/support/AudioCompare.h"
#include "tests/support/HostileMedia.h"
#include "tests/support/TempFolder.h"

using qm::platform::MediaChooseResult;
using qm::platform::MediaDecoder;
using qm::platform::MediaOpenResult;

namespace
{
constexpr std::uint32_t k60MB = 60u << 20;

// Peak memory an open may add (the library's reading buffer, a stream
// probe's packets, a sanitizer build's bookkeeping), far below any of the
// declared sizes here.
constexpr std::int64_t kOpenBudgetKiB = 24 * 1024;
// Time an open and stream choice may take beyond twice what the plain song
// takes on this machine now (in a sanitizer build on a busy machine a 3 s
// song takes from half a second to two); the files here cost from seconds
// to minutes where their declarations are believed.
constexpr double kOpenSeconds = 2.0;

class Files
{
public:
    Files()
    {
        sh("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a aac -b:a 96k -aac_pns 0 " +
           q("plain.m4a"));
        sh("ffmpeg -v error -y -i " + q("plain.m4a") +
           " -c copy -movflags empty_moov+separate_moof "
           "-frag_duration 1000000 " +
           q("fragmented.m4a"));
        sh("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a libmp3lame -b:a 128k " +
           q("plain.mp3"));
        sh("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a aac -b:a 96k -aac_pns 0 "
           "-f adts " +
           q("plain.aac"));
    }
    std::filesystem::path path(const std::string& name) const { return folder.file(name); }
    std::string q(const std::string& name) const { return qm::test::shellQuote(path(name).string()); }
    void sh(const std::string& cmd) const { ASSERT_EQ(qm::test::runCommand(cmd), 0) << cmd; }

    qm::test::TempFolder folder;
};

Files& boundsFiles()
{
    static Files instance;
    return instance;
}

struct Decoded
{
    MediaOpenResult open = MediaOpenResult::CannotOpen;
    uint64_t length = 0;
    std::vector<std::vector<int32_t>> samples;
};

Decoded decode(const std::filesystem::path& path)
{
    Decoded out;
    MediaDecoder d;
    out.open = d.open(path.string());
    if (out.open != MediaOpenResult::Ok || d.chooseAudioStream(0) != MediaChooseResult::Ok)
        return out;
    out.length = d.length();
    out.samples = qm::test::readAllBlocks(d.chosenStream().channels, 4096, [&](int32_t** channels, uint32_t frames) {
        return d.read(channels, frames, 0);
    });
    return out;
}

// Opens the file and chooses its stream in a child process: 0 when both
// succeed, 1 when the open is refused, 2 when the stream is.
qm::test::ChildCost openCost(const std::filesystem::path& path)
{
    return qm::test::CostInChild([&] {
        MediaDecoder d;
        if (d.open(path.string()) != MediaOpenResult::Ok)
            return 1;
        return d.chooseAudioStream(0) == MediaChooseResult::Ok ? 0 : 2;
    });
}

// What opening the plain song costs here, measured once.
double plainOpenSeconds()
{
    static const double seconds = openCost(boundsFiles().path("plain.m4a")).seconds;
    return seconds;
}

void expectCheap(const qm::test::ChildCost& cost, int result)
{
    ASSERT_TRUE(cost.finished);
    EXPECT_EQ(cost.result, result);
    EXPECT_LT(cost.seconds, kOpenSeconds + 2 * plainOpenSeconds());
    EXPECT_LT(cost.peakRiseKiB, kOpenBudgetKiB);
    std::cout << "  open: " << cost.seconds << " s, peak +" << cost.peakRiseKiB / 1024 << " MiB\n";
}

// Sample tables declaring far more samples than the file holds, which the
// library would index entry by entry (24 bytes each) before the stream is
// looked at: a track of 3,300,000 samples of a constant size in a file of a
// few kilobytes (about 80 MB of index a track), the same in eight tracks,
// chunks declaring 4,000,000,000 samples each (indexed in blocks of 1024),
// 4,000,000,000 samples of one tick in one chunk, a fragment's run of
// 50,000,000 samples whose entries take no bytes, and sample-to-chunk runs
// the library mends or counts backwards into tens of millions of blocks
// (runs without samples that take the next run's 40,000,000; a last run
// starting past the chunks). Each is refused before the library opens it; a
// fragmented song opens, and so does one whose last fragment, declaring
// 50,000,000 samples, is cut short after a few.
TEST(MediaDecoderBounds, SampleTableBombsAreRefusedAtOnce)
{
    const auto plain = boundsFiles().path("plain.m4a");
    const struct
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"bomb1.m4a", [&](const auto& p) { qm::test::WriteMp4WithSampleTableBomb(plain, p, 3300000, 400, 1); }},
        {"bomb8.m4a", [&](const auto& p) { qm::test::WriteMp4WithSampleTableBomb(plain, p, 3300000, 400, 8); }},
        {"chunks.m4a", [&](const auto& p) { qm::test::WriteMp4WithChunkSampleBomb(plain, p, 4000000000u); }},
        {"one-chunk.m4a",
         [&](const auto& p) {
             qm::test::WriteMp4WithChunkRuns(plain, p, 4000000000u, 1, {{1, 4000000000u, 1}});
         }},
        {"runs.m4a",
         [&](const auto& p) {
             qm::test::WriteMp4WithFragmentRunBomb(boundsFiles().path("fragmented.m4a"), p, 50000000);
         }},
        {"mended-runs.m4a",
         [&](const auto& p) {
             std::vector<std::array<std::uint32_t, 3>> runs;
             for (std::uint32_t chunk = 1; chunk <= 1000; ++chunk)
                 runs.push_back({chunk, 0, 1});
             runs.push_back({1001, 40000000, 1});
             qm::test::WriteMp4WithChunkRuns(plain, p, 40000000, 1001, runs);
         }},
        {"backward-runs.m4a",
         [&](const auto& p) {
             qm::test::WriteMp4WithChunkRuns(plain, p, 1000, 2, {{1, 1, 1}, {1061241827u, 4096, 1}});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = boundsFiles().path(c.name);
        ASSERT_NO_FATAL_FAILURE(c.make(path));
        expectCheap(openCost(path), 1);
    }

    expectCheap(openCost(boundsFiles().path("fragmented.m4a")), 0);
    const Decoded fragmented = decode(boundsFiles().path("fragmented.m4a"));
    const Decoded whole = decode(plain);
    EXPECT_EQ(fragmented.open, MediaOpenResult::Ok);
    EXPECT_NEAR(static_cast<double>(fragmented.length), static_cast<double>(whole.length), 2048);

    const auto cut = boundsFiles().path("cut-fragment.m4a");
    std::filesystem::copy_file(boundsFiles().path("fragmented.m4a"), cut,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(qm::test::AppendCutMp4Fragment(cut, 50000000));
    expectCheap(openCost(cut), 0);
    const Decoded cutShort = decode(cut);
    EXPECT_EQ(cutShort.length, fragmented.length);
    EXPECT_TRUE(cutShort.samples == fragmented.samples) << "the cut fragment changed the samples";
}

// Large items in an MP4's item list (a long comment, covers) are not the
// audio's: the song opens in little memory and decodes as without them.
TEST(MediaDecoderBounds, LargeMp4ItemsAreNotRead)
{
    const Decoded plain = decode(boundsFiles().path("plain.m4a"));
    ASSERT_EQ(plain.open, MediaOpenResult::Ok);
    ASSERT_EQ(plain.samples.size(), 2u);
    ASSERT_GT(plain.length, 3u * 44100 - 1100);

    const struct
    {
        const char* name;
        std::vector<qm::test::Mp4Item> items;
    } cases[] = {
        {"comment.m4a",
         {{"\xA9"
           "cmt",
           1, k60MB, 1}}},
        {"cover.m4a", {{"covr", 13, k60MB, 1}}},
        {"covers.m4a", {{"\xA9nam", 1, 5, 1}, {"covr", 13, k60MB, 4}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = boundsFiles().path(c.name);
        ASSERT_NO_FATAL_FAILURE(qm::test::WriteMp4WithItems(boundsFiles().path("plain.m4a"), path, c.items));
        expectCheap(openCost(path), 0);
        const Decoded tagged = decode(path);
        EXPECT_EQ(tagged.open, MediaOpenResult::Ok);
        EXPECT_EQ(tagged.length, plain.length);
        EXPECT_TRUE(tagged.samples == plain.samples) << "the items changed the samples";
        std::filesystem::remove(path);
    }
}

// Tags after the audio of an MP3 or raw AAC stream (APEv2, ID3v1 and its
// extension, Lyrics3, an ID3v2 tag with a footer), or after an MP4 file's
// last atom, are not part of the stream: the length and the samples are the audio's alone, and no
// measurement or seek reads through them.
TEST(MediaDecoderBounds, TagsAfterTheAudioAreCutOff)
{
    using Append = std::function<void(const std::filesystem::path&)>;
    const struct
    {
        const char* name;
        const char* plain;
        Append append;
    } cases[] = {
        {"ape60.mp3", "plain.mp3", [](const auto& p) { qm::test::AppendApeTag(p, 1, k60MB); }},
        {"ape4x60.mp3", "plain.mp3", [](const auto& p) { qm::test::AppendApeTag(p, 4, k60MB); }},
        {"ends.mp3", "plain.mp3",
         [](const auto& p) {
             qm::test::AppendId3v2WithFooter(p, 300000);
             qm::test::AppendLyrics3v2(p, 50000);
             qm::test::AppendId3v1(p, true);
         }},
        {"ape-id3v1.mp3", "plain.mp3",
         [](const auto& p) {
             qm::test::AppendApeTag(p, 2, 100000);
             qm::test::AppendId3v1(p, false);
         }},
        // Some programs append an ID3v1 tag to any file, MP4 ones included.
        {"id3v1.m4a", "plain.m4a", [](const auto& p) { qm::test::AppendId3v1(p, false); }},
        {"ape-id3v1.aac", "plain.aac",
         [](const auto& p) {
             qm::test::AppendApeTag(p, 1, 4000000);
             qm::test::AppendId3v1(p, false);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded plain = decode(boundsFiles().path(c.plain));
        ASSERT_EQ(plain.open, MediaOpenResult::Ok);
        const auto path = boundsFiles().path(c.name);
        std::filesystem::copy_file(boundsFiles().path(c.plain), path,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(c.append(path));
        expectCheap(openCost(path), 0);
        const Decoded tagged = decode(path);
        EXPECT_EQ(tagged.open, MediaOpenResult::Ok);
        EXPECT_EQ(tagged.length, plain.length);
        EXPECT_TRUE(tagged.samples == plain.samples) << "the tags changed the samples";
        std::filesystem::remove(path);
    }
}

} // namespace
