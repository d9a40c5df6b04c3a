// Damaged and oversized pictures, as picture files of songs in a song list
// and as the covers of MP3 files given on the command line, opened in the
// information sheet of the built program: the program shows them as
// pictures it cannot read and goes on, without a crash, a sanitizer report
// or a rise of its memory by the gigabytes a picture declares.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/songlist/SongListFile.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "tests/support/WavWriter.h"
#include "tests/ui/app/MainWindowPlaces.h"
#include "tests/ui/app/ProgramUnderTest.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kInfoSheetWidth = 480;
// What opening a sheet may add to the program's resident memory; a decoder
// that believed the pictures' declared sizes took gigabytes.
constexpr std::int64_t kMostMemoryRiseKiB = 100 * 1024;

std::vector<char> Fixture(const std::string& name)
{
    const fs::path path = fs::path(QM_SOURCE_DIR) / "tests" / "fuzz" / "seeds" / "picture_decoder" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An MP3 of a short tone whose ID3v2.3 tag carries the bytes as its front
// cover (an APIC frame), whatever they are.
void WriteMp3WithCoverBytes(const fs::path& path, const std::vector<char>& picture, const std::string& mime)
{
    const fs::path audio = path.string() + ".audio";
    const std::string command = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -c:a libmp3lame "
                                "-id3v2_version 0 -f mp3 " +
                                qm::test::shellQuote(audio.string());
    ASSERT_EQ(qm::test::runCommand(command), 0) << command;
    std::string frame = std::string(1, '\0') + mime + '\0' + '\x03' + '\0';
    frame.append(picture.begin(), picture.end());
    std::string tag = "APIC";
    for (int shift = 24; shift >= 0; shift -= 8)
        tag += static_cast<char>((frame.size() >> shift) & 0xFF);
    tag += std::string(2, '\0') + frame;
    std::string header = "ID3";
    header += std::string{'\x03', '\0', '\0'};
    for (int shift = 21; shift >= 0; shift -= 7)
        header += static_cast<char>((tag.size() >> shift) & 0x7F);
    std::ofstream out(path, std::ios::binary);
    std::ifstream in(audio, std::ios::binary);
    out << header << tag << in.rdbuf();
}

// The resident memory of a process in KiB (0 when it cannot be read).
std::int64_t ResidentKiB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

class HostilePictures : public ::testing::Test,
                        protected qm::test::ProgramUnderTest,
                        protected qm::test::MainWindowPlaces
{
protected:
    // Opens the information sheet of the song in the row, keeps a picture of
    // it, and closes it again: the program must still be running and its
    // memory must not have grown by what the picture declares.
    void OpenTheSheetOf(const std::string& window, int row, const std::string& name)
    {
        SCOPED_TRACE(name);
        const std::int64_t before = ResidentKiB(Pid());
        Click(Row(row));
        AndSettle([&] { Keys(window, "ctrl+shift+i"); });
        // The picture is read on the view's own thread; the sheet shows its
        // message once that has ended.
        Still();
        Capture("HostilePictures", name);
        ASSERT_FALSE(Ended()) << Log();
        const std::int64_t after = ResidentKiB(Pid());
        EXPECT_LT(after - before, kMostMemoryRiseKiB) << before << " KiB before, " << after << " KiB after";
        AndSettle([&] { Keys(window, "Escape"); });
        ASSERT_FALSE(Ended()) << Log();
    }

    std::string StartAndPlace(const std::string& arguments)
    {
        Start(arguments, home.path());
        const std::string window = Window("[^ ]+\\.qmpl\\*? - QUILLMARK");
        EXPECT_FALSE(window.empty()) << Log();
        EXPECT_TRUE(FindPlace(*this, window)) << "the main window's size";
        return window;
    }

    void QuitNormally(const std::string& window)
    {
        EXPECT_TRUE(QuitByShortcut(window, 60));
        EXPECT_EQ(Finish(), 0) << Log();
    }
};

TEST_F(HostilePictures, AsCoversOfMp3FilesOnTheCommandLine)
{
    const fs::path jpeg = home.path() / "jfif-random-tail.mp3";
    const fs::path png = home.path() / "png-bomb.mp3";
    WriteMp3WithCoverBytes(jpeg, Fixture("jfif-random-tail.jpg"), "image/jpeg");
    WriteMp3WithCoverBytes(png, Fixture("bomb-30000x30000.png"), "image/png");
    const std::string window =
        StartAndPlace(qm::test::shellQuote(jpeg.string()) + " " + qm::test::shellQuote(png.string()));
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(BackupHas(png.string()));
    OpenTheSheetOf(window, 0, "mp3-cover-jpeg-random-tail");
    OpenTheSheetOf(window, 1, "mp3-cover-png-bomb");
    QuitNormally(window);
}

TEST_F(HostilePictures, AsPictureFilesOfSongsInASongList)
{
    const fs::path song = home.path() / "song.wav";
    qm::test::WriteWav(song, 44100, 2, 22050, false, [](int, int) { return 0.1f; });
    std::vector<Tavrel::TrackInfo*> tracks;
    for (const char* picture : {"jfif-random-tail.jpg", "bomb-30000x30000.png"})
    {
        const fs::path file = home.path() / picture;
        const std::vector<char> bytes = Fixture(picture);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

    const std::string window = StartAndPlace(qm::test::shellQuote(list.getFullPathName().toStdString()));
    ASSERT_FALSE(window.empty());
    OpenTheSheetOf(window, 0, "picture-file-jpeg-random-tail");
    OpenTheSheetOf(window, 1, "picture-file-png-bomb");
    QuitNormally(window);
}
} // namespace
