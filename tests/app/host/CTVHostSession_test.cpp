/*
 * Tests CTVHost session handling on top of the Host fixture, which creates and destroys the host,
 * adds songs and records listener notifications. They cover the recovery files kept in a "Tavrel"
 * folder under the test's temporary folder, the list of recent song lists, stopping playback when
 * a medium leaves a drive, and switching into and out of session mode under a fake session
 * monitor. The checks read the host's public getters and the files it leaves on disk after
 * DestroyHost.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/devices/DeviceChangeMessage.h"
#include "app/songlist/SongListFile.h"
#include "tests/app/host/HostFixture.h"
#include "tests/support/WholeSongListReader.h"

using qm::test::FakeSessionMonitor;
using qm::test::Host;
using Tavrel::TrackInfo;

namespace
{
juce::MemoryBlock Bytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

class HostSession : public Host
{
protected:
    // Builds a recovery file's expected location as folder/Tavrel/name; an empty name gives the
    // folder itself, which the link test removes and recreates.
    juce::File Recovery(const char* name) const
    {
        return juce::File(folder.path().string()).getChildFile("Tavrel").getChildFile(name);
    }
};

// The recovery files live beside the settings: the backup of the previous
// run becomes the last-session file at start-up.
TEST_F(HostSession, RecoveryFiles)
{
    // HOME points to an empty folder, so the last check can show that nothing is written below it.
    qm::test::ScopedEnv home{"HOME", folder.file("home").string()};
    std::filesystem::create_directories(folder.file("home"));
    CreateHost();
    EXPECT_EQ(host->GetBackupPath(), Recovery("TavrelBackup.qmpl").getFullPathName());
    EXPECT_EQ(host->GetLastSessionPath(), Recovery("TavrelLast.qmpl").getFullPathName());
    DestroyHost();
    EXPECT_FALSE(Recovery("TavrelBackup.qmpl").exists()) << "an empty list writes no backup";
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("home"))) << "nothing is written below the home folder";

    // Without a backup the last-session file stays as it was.
    Recovery("TavrelLast.qmpl").replaceWithText("previous");
    CreateHost();
    DestroyHost();
    EXPECT_EQ(Recovery("TavrelLast.qmpl").loadFileAsString(), "previous");

    // A read-only backup becomes writable and is copied byte for byte.
    Recovery("TavrelBackup.qmpl").replaceWithText("backup of the run before");
    // Only read permissions remain, so the next check shows that start-up gives the owner write
    // permission back.
    std::filesystem::permissions(Recovery("TavrelBackup.qmpl").getFullPathName().toStdString(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    CreateHost();
    EXPECT_NE(std::filesystem::status(Recovery("TavrelBackup.qmpl").getFullPathName().toStdString()).permissions() &
                  std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    // At start-up the last-session file becomes a byte-for-byte copy of the backup.
    EXPECT_EQ(Bytes(Recovery("TavrelLast.qmpl")), Bytes(Recovery("TavrelBackup.qmpl")));

    // Going with an empty list leaves the backup; with songs it is written.
    const juce::MemoryBlock before = Bytes(Recovery("TavrelBackup.qmpl"));
    DestroyHost();
    EXPECT_EQ(Bytes(Recovery("TavrelBackup.qmpl")), before);
    CreateHost();
    AddSong("a.wav", 0.2);
    AddSong("b.wav", 0.2);
    host->GetTrack(1)->setTextField("Second", TrackInfo::kSongName, false);
    DestroyHost();
    // The backup is parsed to count its Track elements, two here, and to find the renamed song
    // title.
    const auto document = qm::test::loadSongListDocument(Recovery("TavrelBackup.qmpl"));
    ASSERT_NE(document, nullptr);
    int songs = 0;
    for (auto* element : document->getChildIterator())
        songs += element->getTagName() == "Track";
    EXPECT_EQ(songs, 2);
    EXPECT_TRUE(Recovery("TavrelBackup.qmpl").loadFileAsString().contains("Second"));
}

// A link planted in place of a recovery file is refused at start-up: the
// list is written neither into the linked file nor anywhere else.
TEST_F(HostSession, ALinkedRecoveryFileIsRefused)
{
    // Each pass plants the link at one recovery file and writes the other as a normal file, so the
    // refusal depends only on the link.
    for (const char* name : {"TavrelBackup.qmpl", "TavrelLast.qmpl"})
    {
        SCOPED_TRACE(name);
        // The folder is rebuilt on each pass so no link from the earlier pass remains.
        std::filesystem::remove_all(Recovery("").getFullPathName().toStdString());
        std::filesystem::create_directories(Recovery("").getFullPathName().toStdString());
        const std::filesystem::path elsewhere = folder.file("elsewhere.txt");
        std::ofstream(elsewhere) << "theirs";
        std::filesystem::create_symlink(elsewhere, Recovery(name).getFullPathName().toStdString());
        Recovery(name == std::string("TavrelLast.qmpl") ? "TavrelBackup.qmpl" : "TavrelLast.qmpl")
            .replaceWithText("ours");
        CreateHost();
        EXPECT_EQ(host->GetRefusedRecoveryFile(), Recovery(name).getFullPathName());
        // When either file is refused, both paths are empty, so leaving the host with a song
        // writes nothing.
        EXPECT_TRUE(host->GetBackupPath().isEmpty());
        EXPECT_TRUE(host->GetLastSessionPath().isEmpty());
        AddSong("a.wav", 0.2);
        DestroyHost();
        EXPECT_EQ(juce::File(elsewhere.string()).loadFileAsString(), "theirs");
        EXPECT_TRUE(std::filesystem::is_symlink(Recovery(name).getFullPathName().toStdString()));
    }
    // The second pass leaves TavrelLast as the only link; once it is removed, start-up refuses
    // nothing.
    std::filesystem::remove(Recovery("TavrelLast.qmpl").getFullPathName().toStdString());
    CreateHost();
    EXPECT_TRUE(host->GetRefusedRecoveryFile().isEmpty());
    DestroyHost();
}

TEST_F(HostSession, SongListPathAndRecentLists)
{
    CreateHost();
    listener.take();
    host->SetSonglistPath("/lists/one.qmpl");
    // Setting the same path twice keeps a single entry.
    host->SetSonglistPath("/lists/one.qmpl");
    EXPECT_EQ(host->GetRecentSongLists(), juce::StringArray("/lists/one.qmpl"));
    // Ten more paths push the list to its cap of 10, with the newest first and the oldest dropped.
    for (int i = 2; i <= 11; ++i)
        host->SetSonglistPath("/lists/" + juce::String(i) + ".qmpl");
    EXPECT_EQ(host->GetRecentSongLists().size(), 10);
    EXPECT_EQ(host->GetRecentSongLists()[0], "/lists/11.qmpl");
    EXPECT_FALSE(host->GetRecentSongLists().contains("/lists/one.qmpl")) << "the oldest is dropped";
    const juce::StringArray recent = host->GetRecentSongLists();
    listener.take();
    // An empty path changes the path, and so notifies, but it is not added to the recent list.
    host->SetSonglistPath("");
    EXPECT_EQ(host->GetRecentSongLists(), recent);
    EXPECT_EQ(listener.values("songListPathChanged").size(), 1u);
    host->MarkSongListChanged(true);
    // The second mark changes nothing, so only one more notification follows.
    host->MarkSongListChanged(true);
    EXPECT_TRUE(host->IsModified());
    EXPECT_EQ(listener.values("songListPathChanged").size(), 2u) << "told only of a change";
}

// A medium leaving a drive stops the current song only when it plays from
// that drive, matched by whole path components ("disc" is not "disc1"). The
// songs here lie in folders named like drives.
TEST_F(HostSession, MediaLeavingADrive)
{
    OpenDevice(44100.0);
    CreateHost();
    std::filesystem::create_directories(folder.file("disc1"));
    AddSong("disc1/track.wav", 3.0);
    ASSERT_TRUE(host->SetCurrentTrack(0, true, false));
    host->SetTransportState(CTVHost::kPlaying);
    auto removed = [&](const std::string& drive) {
        host->postMessage(new DeviceChangeMessage(1, DeviceChangeMessage::kMediaRemoved, drive));
        qm::test::PumpPosted();
    };

    // While in session mode, removing the drive that holds the song leaves playback alone.
    host->SetMode(CTVHost::kSessionMode);
    removed(folder.file("disc1").string());
    host->SetMode(CTVHost::kPlayerMode);
    EXPECT_EQ(host->GetTransportState(), CTVHost::kPlaying) << "ignored in session mode";
    // "disc" is only a text prefix of "disc1", not a whole path component, so playback goes on.
    removed(folder.file("disc").string());
    EXPECT_EQ(host->GetTransportState(), CTVHost::kPlaying);
    EXPECT_NE(host->GetPlayer()->GetSource(), nullptr);

    removed(folder.file("disc1").string());
    EXPECT_EQ(host->GetTransportState(), CTVHost::kStopped);
    EXPECT_EQ(host->GetPlayer()->GetSource(), nullptr);
    // The song's reader is closed, which reads as length 0, and nothing reopens it until the next
    // play request.
    EXPECT_EQ(host->GetCurrentInput()->GetLength(), 0u) << "closed, not reopened";
    host->SetTransportState(CTVHost::kPlaying);
    EXPECT_EQ(host->GetTransportState(), CTVHost::kPlaying) << "the next play request reopens it";
    EXPECT_NE(host->GetPlayer()->GetSource(), nullptr);
    host->StopPlayback();
}

TEST_F(HostSession, SessionModeFollowsTheSessions)
{
    FakeSessionMonitor monitor;
    OpenDevice(44100.0);
    CreateHost();
    AddSong("a.wav", 1.0);
    AddSong("b.wav", 1.0);
    host->SetSelection(juce::SparseSet<int>(), 0);
    juce::SparseSet<int> selected;
    selected.addRange({1, 2});
    // Song 1 is selected so that the test can check it is restored after the session.
    host->SetSelection(selected, 0);

    // A file export: session mode, playback stopped, the reader closed.
    listener.take();
    // A session of kind 1, an export, switches to session mode, stops playback, closes the reader
    // and notifies once with 1.
    monitor.start(1);
    EXPECT_EQ(host->GetMode(), CTVHost::kSessionMode);
    EXPECT_EQ(host->GetTransportState(), CTVHost::kStopped);
    EXPECT_EQ(host->GetCurrentInput()->GetLength(), 0u);
    EXPECT_EQ(listener.values("controlsEnabledChanged"), std::vector<int>{1});
    // The selection is cleared during the session to show that finishing puts the earlier one
    // back.
    host->SetSelection(juce::SparseSet<int>(), 0);

    listener.take();
    monitor.finish();
    EXPECT_EQ(host->GetMode(), CTVHost::kPlayerMode);
    // No song was current before the session, so finishing it makes song 0 current.
    EXPECT_EQ(host->GetCurrentIndex(), 0) << "no current song before: song 0";
    EXPECT_EQ(listener.values("transportStateChanged").back(), CTVHost::kStopped);
    EXPECT_EQ(host->GetSelection(), selected) << "the selection is restored";
    EXPECT_EQ(listener.values("controlsEnabledChanged"), std::vector<int>{0});

    // An erase session changes nothing.
    listener.take();
    // A session of kind 3 (erase) neither changes the mode nor notifies.
    monitor.start(3);
    monitor.finish();
    EXPECT_EQ(host->GetMode(), CTVHost::kPlayerMode);
    EXPECT_TRUE(listener.values("controlsEnabledChanged").empty());

    // Quitting after the session: the end only quits (a start clears the flag).
    int quits = 0;
    CTVHost::SetQuitHook([&] { ++quits; });
    host->SetQuitAfterSession(true);
    // Starting a session clears the quit flag, so it is set again before the session finishes.
    monitor.start(1);
    EXPECT_FALSE(host->GetQuitAfterSession());
    host->SetQuitAfterSession(true);
    listener.take();
    monitor.finish();
    EXPECT_EQ(quits, 1);
    // When the flag is set, finishing calls only the quit hook: the mode stays in session and no
    // listener event arrives.
    EXPECT_EQ(host->GetMode(), CTVHost::kSessionMode) << "nothing else happens";
    EXPECT_TRUE(listener.take().empty());
    host->SetQuitAfterSession(false);
    host->SuspendForExport(CTVHost::kPlayerMode);
    CTVHost::SetQuitHook(nullptr);
}
} // namespace
