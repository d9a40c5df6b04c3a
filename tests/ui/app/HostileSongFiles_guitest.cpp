// Song files that declare more than they hold or carry huge tags, handed to
// the built program on a later start's command line and opened in its
// information sheet: sample tables declaring millions of samples (in one
// track and in eight), 60 MB covers (one and four), a 60 MB comment and a
// 60 MB APEv2 tag after an MP3's audio, and a song cut short whose index
// declares samples that are not in the file. The program lists or refuses each at
// once and goes on, its peak memory never more than 100 MB over the program
// at rest (the decoding library believed the sample tables and loaded every
// cover whole, hundreds of megabytes), and keeps nothing of a cover once its
// sheet is closed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "resources/images/SongListColumns.h"
#include "tests/support/ChildMemory.h"
#include "tests/support/HostileMedia.h"
#include "tests/support/ScopedEnv.h"
#include "tests/ui/app/MainWindowPlaces.h"
#include "tests/ui/app/ProgramUnderTest.h"

namespace
{
namespace fs = std::filesystem;

// What adding a file and opening its sheet may add to the program's peak
// resident memory over the program at rest.
constexpr std::int64_t kMostSongMemoryRiseKiB = 100 * 1024;
constexpr std::uint64_t k60MB = 60'000'000;

class HostileSongFiles : public ::testing::Test,
                         protected qm::test::ProgramUnderTest,
                         protected qm::test::MainWindowPlaces
{
protected:
    void SetUp() override
    {
        Make("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a aac -b:a 96k ", "plain.m4a");
        Make("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a libmp3lame -b:a 128k ",
             "plain.mp3");
        Make("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a aac -b:a 96k "
             "-movflags +faststart ",
             "front.m4a");
    }

    void Make(const std::string& command, const std::string& name)
    {
        ASSERT_EQ(qm::test::runCommand(command + qm::test::shellQuote(File(name).string())), 0) << command;
    }
    fs::path File(const std::string& name) const { return home.path() / name; }

    std::string StartAtRest()
    {
        Start({}, home.path());
        const std::string window = Window("untitled.qmpl - QUILLMARK");
        EXPECT_FALSE(window.empty()) << Log();
        EXPECT_TRUE(FindPlace(*this, window)) << "the main window's size";
        Still();
        m_rest = qm::test::ResidentKiB(Pid());
        EXPECT_TRUE(qm::test::ResetPeakResident(Pid()));
        return window;
    }

    void ExpectPeakWithinBudget(const std::string& when)
    {
        const std::int64_t peak = qm::test::PeakResidentKiB(Pid());
        std::printf("%s: a peak of %lld KiB over %lld KiB at rest\n", when.c_str(),
                    static_cast<long long>(peak - m_rest), static_cast<long long>(m_rest));
        EXPECT_LT(peak - m_rest, kMostSongMemoryRiseKiB)
            << when << ": " << m_rest << " KiB at rest, a peak of " << peak << " KiB";
    }

    // Hands the file to the running program as a later start does: a file
    // the program lists reaches the recovery copy, one it refuses never does
    // (the program has handled the hand-over once its window is still).
    void AddByLaterStart(const fs::path& file, bool listed)
    {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(qm::test::runCommand(qm::test::shellQuote(QM_PROGRAM) + " " + qm::test::shellQuote(file.string()) +
                                       " >/dev/null 2>&1"),
                  0);
        if (listed)
        {
            ASSERT_TRUE(BackupHas(file.filename().string()));
        }
        else
        {
            Still();
            EXPECT_EQ(Read(Backup()).find(file.filename().string()), std::string::npos) << "a refused file was listed";
        }
        ASSERT_FALSE(Ended()) << Log();
        ExpectPeakWithinBudget("after adding " + file.filename().string());
    }

    // Opens the information sheet of the song in the row and closes it: the
    // program must stay within the budget with the sheet open, and give the
    // cover back once it is closed.
    void OpenTheSheetOf(const std::string& window, int row, const std::string& name)
    {
        SCOPED_TRACE(name);
        Click(At(kListTopLeft + juce::Point<int>(qm::images::kSongListColumnEdges[2] + 20, 12 + row * kRowHeight)));
        const std::int64_t before = qm::test::ResidentKiB(Pid());
        AndSettle([&] { Keys(window, "ctrl+shift+i"); });
        Still();
        Capture("HostileSongFiles", name);
        ASSERT_FALSE(Ended()) << Log();
        ExpectPeakWithinBudget("with the sheet of " + name + " open");
        AndSettle([&] { Keys(window, "Escape"); });
        // A 60 MB cover copied for the sheet is not kept once it closed.
        EXPECT_TRUE(qm::test::PumpUntil([&] { return qm::test::ResidentKiB(Pid()) < before + 30 * 1024; }, 5))
            << name << ": " << qm::test::ResidentKiB(Pid()) << " KiB resident after the sheet closed, " << before
            << " KiB before it opened";
        ASSERT_FALSE(Ended()) << Log();
    }

    std::int64_t m_rest = 0;
    qm::test::ScopedEnv m_sanitizer{"ASAN_OPTIONS", qm::test::WithSmallQuarantine()};
};

TEST_F(HostileSongFiles, ListedOrRefusedInBoundedMemory)
{
    using qm::test::Mp4Item;
    struct Song
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool listed;
    };
    const fs::path m4a = File("plain.m4a");
    const fs::path mp3 = File("plain.mp3");
    const std::vector<Song> songs = {
        {"bomb-one-track.m4a", [&](const fs::path& p) { qm::test::WriteMp4WithSampleTableBomb(m4a, p, 3300000, 1, 1); },
         false},
        {"bomb-eight-tracks.m4a",
         [&](const fs::path& p) { qm::test::WriteMp4WithSampleTableBomb(m4a, p, 3300000, 1, 8); }, false},
        {"cover-60mb.m4a",
         [&](const fs::path& p) {
             qm::test::WriteMp4WithItems(m4a, p, {{"covr", 13, k60MB, 1}});
         },
         true},
        {"covers-4x60mb.m4a",
         [&](const fs::path& p) {
             qm::test::WriteMp4WithItems(m4a, p, {{"covr", 13, k60MB, 4}});
         },
         true},
        {"comment-60mb.m4a",
         [&](const fs::path& p) {
             qm::test::WriteMp4WithItems(m4a, p,
                                         {{"\xA9"
                                           "cmt",
                                           1, k60MB, 1}});
         },
         true},
        {"ape-60mb.mp3",
         [&](const fs::path& p) {
             fs::copy_file(mp3, p);
             qm::test::AppendApeTag(p, 1, k60MB);
         },
         true},
        // A download that broke off: the index at the front, 40 % of the
        // media data gone.
        {"cut-short.m4a",
         [&](const fs::path& p) {
             std::vector<std::uint8_t> bytes = qm::test::ReadBytes(File("front.m4a"));
             bytes.resize(bytes.size() * 6 / 10);
             qm::test::WriteBytes(p, bytes);
         },
         true},
    };
    for (const Song& song : songs)
        ASSERT_NO_FATAL_FAILURE(song.make(File(song.name)));

    const std::string window = StartAtRest();
    ASSERT_FALSE(window.empty());
    int row = 0;
    for (const Song& song : songs)
    {
        AddByLaterStart(File(song.name), song.listed);
        if (song.listed)
            OpenTheSheetOf(window, row++, fs::path(song.name).stem().string());
    }
    EXPECT_TRUE(QuitByShortcut(window, 60));
    EXPECT_EQ(Finish(), 0) << Log();
}
} // namespace
