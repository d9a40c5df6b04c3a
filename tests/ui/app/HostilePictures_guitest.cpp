// Damaged, oversized and memory-bomb pictures, as the covers of MP3 files
// handed to the program on a later start's command line and as picture
// files of songs in a song list, opened in the information sheet of the
// built program: the program shows them as pictures it cannot read and goes
// on, without a crash or a sanitizer report, its peak memory never more than
// 100 MB over the program at rest (a decoder that believed the pictures'
// declared sizes took hundreds of megabytes to gigabytes), and a picture's
// decode ended within 2 s of its sheet closing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/songlist/SongListFile.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "resources/images/SongListColumns.h"
#include "tests/support/ChildMemory.h"
#include "tests/support/HostileMedia.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WavWriter.h"
#include "tests/ui/app/MainWindowPlaces.h"
#include "tests/ui/app/ProgramUnderTest.h"

namespace
{
namespace fs = std::filesystem;

// What adding a file and opening its sheet may add to the program's peak
// resident memory over the program at rest.
constexpr std::int64_t kMostMemoryRiseKiB = 100 * 1024;
// The picture view's loading thread, as the system names it (15 characters).
constexpr const char* kLoadingThread = "image loading t";

std::vector<std::uint8_t> Seed(const std::string& name)
{
    const fs::path path = fs::path(QM_SOURCE_DIR) / "tests" / "fuzz" / "seeds" / "picture_decoder" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True while a thread of the process has the name.
bool HasThread(int pid, const std::string& name)
{
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}

class HostilePictures : public ::testing::Test,
                        protected qm::test::ProgramUnderTest,
                        protected qm::test::MainWindowPlaces
{
protected:
    // Starts the program with the arguments and notes its memory once it is
    // at rest with its window placed; the peak starts over from there.
    std::string StartAtRest(const std::string& arguments, const std::string& title)
    {
        Start(arguments, home.path());
        const std::string window = Window(title);
        EXPECT_FALSE(window.empty()) << Log();
        EXPECT_TRUE(FindPlace(*this, window)) << "the main window's size";
        Still();
        m_rest = qm::test::ResidentKiB(Pid());
        EXPECT_TRUE(qm::test::ResetPeakResident(Pid()));
        return window;
    }

    // The peak since the program was at rest must stay within the rise.
    void ExpectPeakWithinBudget(const std::string& when)
    {
        const std::int64_t peak = qm::test::PeakResidentKiB(Pid());
        std::printf("%s: a peak of %lld KiB over %lld KiB at rest\n", when.c_str(),
                    static_cast<long long>(peak - m_rest), static_cast<long long>(m_rest));
        EXPECT_LT(peak - m_rest, kMostMemoryRiseKiB)
            << when << ": " << m_rest << " KiB at rest, a peak of " << peak << " KiB";
    }

    // Hands the file to the running program as a later start does, and waits
    // until it is in the list.
    void AddByLaterStart(const fs::path& file)
    {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(qm::test::runCommand(qm::test::shellQuote(QM_PROGRAM) + " " + qm::test::shellQuote(file.string()) +
                                       " >/dev/null 2>&1"),
                  0);
        ASSERT_TRUE(BackupHas(file.string()));
        ASSERT_FALSE(Ended()) << Log();
        ExpectPeakWithinBudget("after adding " + file.filename().string());
    }

    // Opens the information sheet of the song in the row, keeps a picture of
    // it, and closes it again: the program must still be running, within the
    // memory budget, and its picture's decode over within 2 s of the close.
    void OpenTheSheetOf(const std::string& window, int row, const std::string& name)
    {
        SCOPED_TRACE(name);
        // In the row's time column: a click on the name of the row selected
        // already would start renaming it.
        Click(At(kListTopLeft + juce::Point<int>(qm::images::kSongListColumnEdges[2] + 20, 12 + row * kRowHeight)));
        AndSettle([&] { Keys(window, "ctrl+shift+i"); });
        // The picture is read on the view's own thread; the sheet shows its
        // message once that has ended.
        Still();
        Capture("HostilePictures", name);
        ASSERT_FALSE(Ended()) << Log();
        ExpectPeakWithinBudget("with the sheet of " + name + " open");
        AndSettle([&] { Keys(window, "Escape"); });
        EXPECT_TRUE(qm::test::PumpUntil([&] { return !HasThread(Pid(), kLoadingThread); }, 2))
            << "the picture's decode goes on after its sheet closed";
        ASSERT_FALSE(Ended()) << Log();
        ExpectPeakWithinBudget("after the sheet of " + name + " closed");
    }

    void QuitNormally(const std::string& window)
    {
        EXPECT_TRUE(QuitByShortcut(window, 60));
        EXPECT_EQ(Finish(), 0) << Log();
    }

    std::int64_t m_rest = 0;
    qm::test::ScopedEnv m_sanitizer{"ASAN_OPTIONS", qm::test::WithSmallQuarantine()};
};

TEST_F(HostilePictures, AsCoversOfMp3FilesOnALaterStartsCommandLine)
{
    struct Cover
    {
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* mime;
        std::size_t padding;
    };
    const std::vector<Cover> covers = {
        {"jfif-random-tail.mp3", Seed("jfif-random-tail.jpg"), "image/jpeg", 0},
        {"png-bomb-30000.mp3", Seed("bomb-30000x30000.png"), "image/png", 0},
        // 746 KB declaring 16000 x 16000 RGB: 768 MB in a decoder that
        // believes it.
        {"png-16000-rgb.mp3", qm::test::PngOfBlackPixels(16000, 16000, 8, 2), "image/png", 0},
        // 1.1 MB declaring 12000 x 12000 RGBA of 16 bits: 1.1 GB.
        {"png-12000-rgba16.mp3", qm::test::PngOfBlackPixels(12000, 12000, 16, 6), "image/png", 0},
        // 669 bytes of progressive JPEG declaring 11000 x 11000: 363 MB of
        // coefficients.
        {"progressive-11000.mp3", Seed("declared-11000x11000-progressive.jpg"), "image/jpeg", 0},
        // A small picture in a 100 MB cover, past the picture byte budget.
        {"cover-100mb.mp3", Seed("yuv420.jpg"), "image/jpeg", std::size_t{100} << 20},
    };
    for (const Cover& cover : covers)
        qm::test::WriteMp3WithCoverBytes(home.path() / cover.file, cover.bytes, cover.mime, cover.padding);

    const std::string window = StartAtRest({}, "untitled.qmpl - QUILLMARK");
    ASSERT_FALSE(window.empty());
    for (std::size_t row = 0; row < covers.size(); ++row)
    {
        AddByLaterStart(home.path() / covers[row].file);
        OpenTheSheetOf(window, static_cast<int>(row), fs::path(covers[row].file).stem().string());
    }
    QuitNormally(window);
}

TEST_F(HostilePictures, AsPictureFilesOfSongsInASongList)
{
    const fs::path song = home.path() / "song.wav";
    qm::test::WriteWav(song, 44100, 2, 22050, false, [](int, int) { return 0.1f; });
    const std::vector<std::string> pictures = {"jfif-random-tail.jpg", "bomb-30000x30000.png",
                                               "declared-11000x11000-progressive.jpg"};
    std::vector<Tavrel::TrackInfo*> tracks;
    for (const std::string& picture : pictures)
    {
        const fs::path file = home.path() / picture;
        qm::test::WriteBytes(file, Seed(picture));
        std::unique_ptr<CAudioFileReadBase> reader(CreateAudioFileReader(song.u16string().c_str(), false));
        ASSERT_NE(reader, nullptr);
        tracks.push_back(new Tavrel::TrackInfo(*reader));
        tracks.back()->setPicturePath(juce::String(file.string()));
    }
    const juce::File list(juce::String((home.path() / "pictures.qmpl").string()));
    const bool written = Tavrel::writeSongListFile(tracks, list);
    for (Tavrel::TrackInfo* track : tracks)
        delete track;
    ASSERT_TRUE(written);

    const std::string window =
        StartAtRest(qm::test::shellQuote(list.getFullPathName().toStdString()), "[^ ]+\\.qmpl\\*? - QUILLMARK");
    ASSERT_FALSE(window.empty());
    for (std::size_t row = 0; row < pictures.size(); ++row)
        OpenTheSheetOf(window, static_cast<int>(row), "picture-file-" + fs::path(pictures[row]).stem().string());
    QuitNormally(window);
}
} // namespace
