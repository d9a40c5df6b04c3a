#include <gtest/gtest.h>

#include <chrono>

#include "app/adding/AddSongThreadWithProgressWindow.h"
#include "app/core/CBJXResource.h"
#include "app/core/WideText.h"
#include "app/songlist/SongListFile.h"
#include "tests/app/host/HostFixture.h"
#include "tests/support/RegisteredCdImage.h"

using qm::test::Host;
using Tavrel::AddSongThreadWithProgressWindow;
using Tavrel::TrackInfo;

using qm::test::RowSet;
using qm::test::SongNames;

namespace
{
class AddSongs : public Host
{
protected:
    // The program's own strings, as the application holds them.
    AddSongs()
    {
        CBJXResource::GetInstance();
        CreateHost();
    }
    ~AddSongs() override
    {
        DestroyHost();
        CBJXResource::Release();
    }

    // A one-tenth-second WAV file at the path below the test folder.
    std::string Wav(const std::string& relative, int rate = 44100)
    {
        const auto path = folder.file(relative);
        std::filesystem::create_directories(path.parent_path());
        qm::test::WriteWav(path, rate, 2, rate / 10, false, [](int i, int) { return 0.001f * (i % 100); });
        return path.string();
    }

    // Runs the worker on this thread, without the window.
    int Add(const juce::StringArray& paths, int row)
    {
        AddSongThreadWithProgressWindow adder(paths, row);
        adder.run();
        trail = adder.getProgressTrail();
        refused = adder.getRefusedNames();
        return adder.getNextRow() - row;
    }

    // The path below the test folder as a string of exactly its bytes, as
    // the file system and a drop hand over names that are not valid text.
    juce::String Raw(const std::string& relative) const
    {
        const std::string bytes = folder.file(relative).string();
        return juce::String(juce::CharPointer_UTF8(bytes.c_str()),
                            juce::CharPointer_UTF8(bytes.c_str() + bytes.size()));
    }
    juce::String Shown(const std::string& relative) const { return shownBytes(folder.file(relative).string()); }

    void Clear()
    {
        while (host->GetTrackCount() > 0)
            ASSERT_TRUE(host->RemoveTracks(0, false, false, true));
    }

    // The path of the first source file of the song at the row.
    juce::String SourceOf(int row) const
    {
        std::vector<CPlaylistFile*> files;
        host->GetTrack(row)->getSourceFiles(files);
        return files.empty() ? juce::String() : toJuceString(files[0]->GetPath());
    }

    std::vector<double> trail;
    juce::StringArray refused;
};

TEST_F(AddSongs, FilesFoldersAndSongLists)
{
    for (const char* n : {"one", "two", "three"})
        AddSong(std::string(n) + ".wav", 0.1);
    host->RebuildNameIndex();
    for (int i = 0; i < 3; ++i)
        host->GetTrack(i)->setTextField(juce::String("old") + juce::String(i), TrackInfo::kSongName, true);

    // Sorted by whole path: a before b, at consecutive rows from row 2.
    EXPECT_EQ(Add({Wav("b.wav"), Wav("a.wav")}, 2), 2);
    EXPECT_EQ(SongNames(*host), (std::vector<juce::String>{"old0", "old1", "a", "b", "old2"}));

    // A folder: sub/y before x, the text file skipped without a word.
    Wav("m/x.wav");
    Wav("m/sub/y.wav");
    std::ofstream(folder.file("m/notes.txt")) << "not audio";
    EXPECT_EQ(Add({juce::String(folder.file("m").string())}, 99), 2);
    EXPECT_EQ(SongNames(*host).back(), "x");
    EXPECT_EQ(SongNames(*host)[5], "y");

    // Two song.wav from two folders; what nothing can read adds nothing.
    std::ofstream(folder.file("unknown.xyz")) << "?";
    EXPECT_EQ(
        Add({Wav("p/song.wav"), Wav("q/song.wav"), Wav("high.wav", 192000),
             juce::String(folder.file("unknown.xyz").string()), "", juce::String(folder.file("gone.wav").string())},
            0),
        2);
    EXPECT_EQ(SongNames(*host)[0], "song");
    EXPECT_EQ(SongNames(*host)[1], "song.1");

    // A song list adds its songs, whatever the letter case of its extension.
    std::vector<TrackInfo*> stored(host->tracks.begin(), host->tracks.begin() + 2);
    ASSERT_TRUE(Tavrel::writeSongListFile(stored, juce::File(folder.file("list.qmpl").string())));
    std::filesystem::copy_file(folder.file("list.qmpl"), folder.file("LIST.QMPL"));
    const int before = host->GetTrackCount();
    EXPECT_EQ(Add({juce::String(folder.file("list.qmpl").string())}, 0), 2);
    EXPECT_EQ(SongNames(*host)[0], "song.2");
    EXPECT_EQ(Add({juce::String(folder.file("LIST.QMPL").string())}, 0), 2);
    std::ofstream(folder.file("broken.qmpl")) << "<TavrelSonglist><Track>";
    EXPECT_EQ(Add({juce::String(folder.file("broken.qmpl").string())}, 0), 0) << "document errors add nothing";
    EXPECT_EQ(host->GetTrackCount(), before + 4);
}

// 2 files and a folder of 5: 12 units; the files end at 1/12 and 2/12, the
// folder's files at 4/12 .. 12/12.
TEST_F(AddSongs, ProgressByUnits)
{
    for (int i = 0; i < 5; ++i)
        Wav("f/" + std::to_string(i) + ".wav");
    EXPECT_EQ(Add({Wav("a.wav"), Wav("b.wav"), juce::String(folder.file("f").string())}, 0), 7);
    const std::vector<double> expected = {1 / 12.0, 2 / 12.0, 4 / 12.0, 6 / 12.0, 8 / 12.0, 10 / 12.0, 12 / 12.0};
    ASSERT_EQ(trail.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(trail[i], expected[i], 1e-12) << i;
}

// A link back to the parent folder does not make the walk go round.
TEST_F(AddSongs, ALinkToAParentIsWalkedOnce)
{
    Wav("loop/x.wav");
    Wav("loop/sub/y.wav");
    std::filesystem::create_directory_symlink("..", folder.file("loop/sub/back"));
    EXPECT_EQ(Add({juce::String(folder.file("loop").string())}, 0), 2);
}

// A name that is not valid UTF-8 is refused, never read as another: cut
// short at its overlong NUL, "nul" C0 80 "x.wav" would name the file "nul"
// beside it. The file "nul" is added under its own name, and only when it is
// audio.
TEST_F(AddSongs, NamesThatAreNotTextAreRefusedNotReadAsOthers)
{
    const std::string bad = "nul\xC0\x80x.wav";
    for (const bool nulIsAudio : {true, false})
    {
        SCOPED_TRACE(nulIsAudio ? "beside audio" : "beside text");
        Clear();
        const std::string dir = nulIsAudio ? "audio/" : "text/";
        Wav(dir + bad);
        if (nulIsAudio)
            Wav(dir + "nul");
        else
            std::ofstream(folder.file(dir + "nul")) << "not audio";

        // A folder, opened or dropped: its listing.
        EXPECT_EQ(Add({juce::String(folder.file(dir).string())}, 0), nulIsAudio ? 1 : 0);
        EXPECT_EQ(refused, juce::StringArray(Shown(dir + bad)));
        if (nulIsAudio)
        {
            EXPECT_EQ(SongNames(*host), std::vector<juce::String>{"nul"});
            EXPECT_EQ(SourceOf(0), juce::String(folder.file(dir + "nul").string()));
        }

        // The name itself, dropped or chosen, alone and among others.
        Clear();
        EXPECT_EQ(Add({Raw(dir + bad)}, 0), 0);
        EXPECT_EQ(refused, juce::StringArray(Shown(dir + bad)));
        EXPECT_EQ(Add({Raw(dir + bad), juce::String(Wav(dir + "ok.wav"))}, 0), 1);
        EXPECT_EQ(SongNames(*host), std::vector<juce::String>{"ok"});
    }

    // A folder whose name is not text is refused with everything in it, and
    // so is a song list's name.
    Wav("tree/kept.wav");
    Wav("tree/bad\xC0\x80/in.wav");
    Wav("tree/bad");
    Clear();
    EXPECT_EQ(Add({juce::String(folder.file("tree").string())}, 0), 2);
    EXPECT_EQ(SongNames(*host), (std::vector<juce::String>{"bad", "kept"}));
    EXPECT_EQ(refused, juce::StringArray(Shown("tree/bad\xC0\x80")));
    std::vector<TrackInfo*> stored(host->tracks.begin(), host->tracks.end());
    ASSERT_TRUE(Tavrel::writeSongListFile(stored, juce::File(folder.file("l.qmpl").string())));
    std::filesystem::copy_file(folder.file("l.qmpl"), folder.file("l\xC0\x80x.qmpl"));
    EXPECT_EQ(Add({Raw("l\xC0\x80x.qmpl")}, 0), 0);
    EXPECT_EQ(refused, juce::StringArray(Shown("l\xC0\x80x.qmpl")));
}

// A CD drive's name adds one song per audio track.
TEST_F(AddSongs, ADriveAddsItsTracks)
{
    qm::test::RegisteredCdImage disc(folder, "disc", {{true, 150}, {true, 150}});
    const juce::String drive(disc.Name());
    EXPECT_EQ(Add({drive}, 0), 2);
    EXPECT_EQ(SongNames(*host), (std::vector<juce::String>{"Track 01", "Track 02"}));
}

// Cancelling stops the walk of a folder before any of its files is added,
// and while a song list is read keeps what was inserted (the records read
// after the cancel are deleted: LeakSanitizer would tell).
TEST_F(AddSongs, Cancelling)
{
    std::filesystem::create_directories(folder.file("many"));
    for (int i = 0; i < 20000; ++i)
        qm::test::WriteWav(folder.file("many/" + std::to_string(i) + ".wav"), 44100, 1, 1, false,
                           [](int, int) { return 0.0f; });
    {
        AddSongThreadWithProgressWindow adder({juce::String(folder.file("many").string())}, 0);
        const juce::String searching = CBJXResource::GetString("Songlist_SearchDirectory");
        adder.startThread();
        // The search of 20000 files is caught while it runs. On a loaded
        // machine this thread may not look while it does; the worker then
        // waits for the message-manager lock, which this thread does not
        // give, until the deadline: the cancel then finds it there, and the
        // lock gives up, so nothing is added either way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (adder.getStatusMessage() != searching && adder.isThreadRunning() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        adder.signalThreadShouldExit();
        EXPECT_TRUE(adder.waitForThreadToExit(-1));
        EXPECT_EQ(adder.getNextRow(), 0);
    }
    EXPECT_EQ(host->GetTrackCount(), 0);

    const std::string one = Wav("one.wav");
    std::unique_ptr<CAudioFileReadBase> reader(
        CreateAudioFileReader(std::filesystem::path(one).u16string().c_str(), false));
    ASSERT_NE(reader, nullptr);
    std::vector<std::unique_ptr<TrackInfo>> records;
    std::vector<TrackInfo*> pointers;
    for (int i = 0; i < 200; ++i)
    {
        records.push_back(std::make_unique<TrackInfo>(*reader));
        pointers.push_back(records.back().get());
    }
    ASSERT_TRUE(Tavrel::writeSongListFile(pointers, juce::File(folder.file("long.qmpl").string())));
    AddSongThreadWithProgressWindow adder({juce::String(folder.file("long.qmpl").string())}, 0);
    adder.startThread();
    // The worker inserts under the message-manager lock: keep the loop going.
    ASSERT_TRUE(qm::test::PumpUntil([&] { return adder.getNextRow() >= 5; }));
    adder.signalThreadShouldExit();
    while (adder.isThreadRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_GE(adder.getNextRow(), 5);
    EXPECT_LT(adder.getNextRow(), 200);
    EXPECT_EQ(host->GetTrackCount(), adder.getNextRow());
}
} // namespace

// The controller's timer steps songs while the worker inserts: the list
// changes only under the message-manager lock (ThreadSanitizer runs this).
TEST_F(AddSongs, AddingWhileTheListPlays)
{
    OpenDevice(44100.0);
    for (int i = 0; i < 3; ++i)
        AddSong("short" + std::to_string(i) + ".wav", 0.05);
    host->SetPlayMode(CTVHost::kPlayList);
    host->SetRepeat(true);
    ASSERT_TRUE(host->SetCurrentTrack(0, true, true));
    StartBlocks();
    host->SetTransportState(CTVHost::kPlaying);
    // Enough files that the add outlasts several steps of the timer even on
    // a machine busy with other tests.
    constexpr int kFiles = 400;
    juce::StringArray paths;
    for (int i = 0; i < kFiles; ++i)
        paths.add(Wav("new/" + std::to_string(i) + ".wav"));
    AddSongThreadWithProgressWindow adder(paths, 1);
    listener.take();
    adder.startThread();
    ASSERT_TRUE(qm::test::PumpUntil([&] { return !adder.isThreadRunning(); }, 120));
    StopBlocks();
    host->StopPlayback();
    EXPECT_EQ(adder.getNextRow(), kFiles + 1);
    EXPECT_EQ(host->GetTrackCount(), kFiles + 3);
    EXPECT_FALSE(listener.values("currentTrackChanged").empty()) << "the timer stepped songs meanwhile";
}
