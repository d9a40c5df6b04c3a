// The built program driven as a user drives it, from outside: real keys and
// clicks at computed places in its own X server, sound through a JACK
// server of the test's own on the dummy back end, a disc image standing in
// for a CD drive and an image target for a recorder. A whole-screen capture
// is kept for every step; the program's state is read from the files it
// writes (the recovery copy of the list, exports, the burned image).

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tests/support/AudioCompare.h"
#include "tests/support/CdImageBuilder.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/Waits.h"
#include "tests/support/WavWriter.h"
#include "tests/ui/app/MainWindowPlaces.h"
#include "tests/ui/app/ProgramUnderTest.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kSongFrames = 5 * kRate;

int16_t FirstSongSample(int channel, int frame)
{
    const double t = frame + 1;
    const double v = channel == 0 ? 0.5 * std::sin(t * 0.013) + 0.01 : -0.25 * std::cos(t * 0.007) - 0.3;
    return static_cast<int16_t>(std::lround(v * 32767.0));
}

// Songs of a song-list file: its top-level track elements.
int SongsIn(const std::string& text)
{
    const std::string part = "\n  <Track>";
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class EndToEnd : public qm::test::JackServer, protected qm::test::ProgramUnderTest, protected qm::test::MainWindowPlaces
{
protected:
    void Step(const std::string& name) { Capture("EndToEnd", name); }
    std::string MainWindow() { return Window("[^ ]+\\.qmpl\\*? - QUILLMARK"); }
};

TEST_F(EndToEnd, AUserWorksThroughEveryFeature)
{
    const fs::path songs = home.path() / "songs";
    fs::create_directories(songs / "elsewhere");
    qm::test::WriteWav(songs / "first.wav", kRate, 2, kSongFrames, false,
                       [](int i, int c) { return FirstSongSample(c, i) / 32767.0f; });
    for (const char* name : {"second.wav", "third.wav", "fourth.wav"})
        qm::test::WriteWav(songs / name, kRate, 2, kSongFrames, false,
                           [](int i, int c) { return 0.2f * std::sin(0.02f * static_cast<float>(i + c)); });
    const fs::path exports = home.path() / "exports";
    fs::create_directories(exports);
    const std::string disc = qm::test::WriteCdImage(home.path(), "disc", {{true, 5 * 75}, {true, 5 * 75}});
    qm::test::ScopedEnv cdImages{"QUILLMARK_CD_IMAGES", disc + ".cue"};
    const fs::path burned = home.path() / "burned";
    qm::test::ScopedEnv burnImages{"QUILLMARK_BURN_IMAGES", burned.string()};
    {
        // The sound goes to the test's JACK server; exports go to their folder.
        CHfcPreferences preferences;
        ASSERT_TRUE(preferences.Open());
        preferences.SetInt("AudioDriverType", 1);
        preferences.SetString("AudioDevice", "system");
        preferences.SetString("AudioSampleRate", "44100");
        preferences.SetString("Export_File_OutputPath", juce::String(exports.string()));
    }

    // Two songs from the command line.
    Start(qm::test::shellQuote((songs / "first.wav").string()) + " " +
              qm::test::shellQuote((songs / "second.wav").string()),
          home.path());
    std::string window = MainWindow();
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(FindPlace(*this, window)) << "the main window's size";
    ASSERT_TRUE(BackupHas((songs / "second.wav").string()));
    EXPECT_TRUE(BackupHas((songs / "first.wav").string()));
    Step("01-started-with-two-songs");

    // A later start from another folder hands its relative name over.
    EXPECT_EQ(qm::test::runCommand("cd " + qm::test::shellQuote((songs / "elsewhere").string()) + " && " +
                                   qm::test::shellQuote(QM_PROGRAM) + " ../third.wav >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(BackupHas((songs / "third.wav").string()));

    // A file dragged in from another program. The two programs agree on a
    // drop through several round trips while the pointer moves; on a loaded
    // machine a drag can end before they have, and is made again.
    //
    // The button is let go once the list shows the mark of where the drop
    // goes. The program draws it once it has fetched the names of the files
    // dragged and has been told of a place of the pointer over the list; it
    // answers each such message with its acceptance before it draws, and the
    // X server passes messages on in order: once the mark is on the screen,
    // the acceptance is queued for the source ahead of the release. The
    // source tells where the pointer is only when it moves, and not while the
    // answer to its last message is awaited: between looks at the list the
    // pointer moves by a pixel.
    const juce::Rectangle<int> markStrip(
        At(kListTopLeft + juce::Point<int>(0, 3 * kRowHeight - 4)),
        At(kListTopLeft + juce::Point<int>(CTVListBox::kRowDrawWidth, 3 * kRowHeight)));
    // After the last of the three songs: a line of the mark's colour across
    // the bottom of the third row.
    const auto markShown = [&] {
        const juce::Image strip = qm::test::ScreenPicture(markStrip);
        for (int y = 0; y < strip.getHeight(); ++y)
        {
            int marked = 0;
            for (int x = 0; x < strip.getWidth(); ++x)
                marked += strip.getPixelAt(x, y).getARGB() == CTVListBox::kInsertMarkColour;
            if (marked > strip.getWidth() / 2)
                return true;
        }
        return false;
    };
    bool dropped = false;
    for (int attempt = 0; attempt < 4 && !dropped; ++attempt)
    {
        juce::ChildProcess source;
        ASSERT_TRUE(source.start(juce::StringArray{juce::String(QM_DRAG_SOURCE), "1100", "40",
                                                   juce::String((songs / "fourth.wav").string())},
                                 0));
        ASSERT_FALSE(Window("QmDragSource").empty());
        // The source's window is named before it is shown.
        ASSERT_TRUE(qm::test::PumpUntil(
            [] { return !qm::test::runCommandOutput("xdotool search --onlyvisible --name '^QmDragSource$'").empty(); },
            30));
        qm::test::xinput::moveToScreen({1150, 90});
        qm::test::xinput::buttonDown();
        const juce::Point<int> target = Row(5);
        for (int step = 1; step <= 8; ++step)
        {
            qm::test::xinput::moveToScreen({1150 + (target.x - 1150) * step / 8, 90 + (target.y - 90) * step / 8});
            qm::test::PumpFor(150);
        }
        bool nudged = false;
        const bool agreed = qm::test::PumpUntil(
            [&] {
                if (markShown())
                    return true;
                nudged = !nudged;
                qm::test::xinput::moveToScreen(target + juce::Point<int>(nudged ? 2 : 3, 2));
                return false;
            },
            15);
        // Without the mark in time the button is let go all the same: the
        // drag is then most likely lost, and the next try makes it again.
        if (!agreed)
            std::fprintf(stderr, "drag %d: the list showed no drop mark within 15 s; released all the same\n",
                         attempt + 1);
        qm::test::xinput::buttonUp();
        dropped = BackupHas((songs / "fourth.wav").string(), true, 15);
        if (!dropped)
            Step("02-drag-" + std::to_string(attempt + 1) + "-lost");
        const bool ended = source.waitForProcessToFinish(5000);
        if (!ended)
            source.kill();
        if (!dropped)
            std::fprintf(stderr, "drag %d lost; the source %s\n", attempt + 1,
                         ended ? ("ended with status " + std::to_string(source.getExitCode())).c_str()
                               : "was still running");
    }
    ASSERT_TRUE(dropped) << "the program's output:\n" << Log() << "\nits threads:\n" << Stacks();
    Step("02-four-songs");

    // Space plays the selected first song: its samples reach a JACK client,
    // and the time bar moves on.
    {
        qm::test::CaptureClient capture;
        ASSERT_TRUE(capture.IsValid());
        ASSERT_TRUE(qm::test::PumpUntil([&] { return capture.ConnectToDevice(); }, 30)) << "the program's output";
        Click(Row(0));
        capture.StartRecording();
        Keys(window, "space");
        ASSERT_TRUE(qm::test::PumpUntil([&] { return capture.Frames() > 3 * kRate; }, 30));
        const juce::File playing = ProgramUnderTest::Capture("EndToEnd", "03-playing");
        EXPECT_TRUE(qm::test::PumpUntil(
            [&] {
                const juce::File later = ProgramUnderTest::Capture("EndToEnd", "04-playing-later");
                return !playing.hasIdenticalContentTo(later);
            },
            30))
            << "the time bar and the position moved on";
        Keys(window, "space");
        capture.StopRecording();

        const auto& left = capture.Channel(0);
        const auto& right = capture.Channel(1);
        const int frames = capture.Frames();
        int at = 0;
        while (at < frames && left[at] == 0.0f)
            ++at;
        ASSERT_LE(at + kRate, frames) << "a second of the song arrived";
        // A period a loaded machine could not serve in time repeats or
        // drops a block; the second must be the song's own, in order, but
        // for a tenth of it or two periods per xrun counted, whichever is
        // more. After such blocks the song is followed again from where it
        // goes on (found within half a second either way, as a stall of
        // several periods in a row moves it that far), so lost blocks cost
        // themselves, not the rest of the second.
        const auto isSongFrame = [&](int i, int k) {
            return k >= 0 && left[at + i] == FirstSongSample(0, k) / 32768.0f &&
                   right[at + i] == FirstSongSample(1, k) / 32768.0f;
        };
        const int xruns = capture.XRuns();
        const int same = qm::test::followSong(kRate, std::numeric_limits<int>::max(), isSongFrame, kRate / 2).matched;
        EXPECT_GE(same, kRate - std::max(kRate / 10, xruns * 2 * 512)) << xruns << " xruns";
    }

    // Batch Edit Metadata on the first song: a title and the artist go in,
    // Undo takes them out, Redo puts them back.
    constexpr int kInfoSheetWidth = 480;
    Click(Row(0));
    AndSettle([&] { Keys(window, "ctrl+shift+i"); });
    // Each click reaches the program before the typed keys that follow it.
    Click(InSheet(kInfoSheetWidth, {200, 164}));
    Type(window, "Opening Title");
    Click(InSheet(kInfoSheetWidth, {200, 188}));
    Type(window, "Chorus Lane");
    Still();
    Step("05-artist-typed");
    AndSettle([&] { Click(InSheet(kInfoSheetWidth, {388, 308})); });
    EXPECT_TRUE(BackupHas("Chorus Lane"));
    Keys(window, "ctrl+z");
    EXPECT_TRUE(BackupHas("Chorus Lane", false)) << "undone";
    Keys(window, "ctrl+shift+z");
    EXPECT_TRUE(BackupHas("Chorus Lane")) << "redone";

    // Export: the sheet's own shortcut starts it; the files carry the songs'
    // lengths, and the first its title and artist.
    AndSettle([&] { Keys(window, "ctrl+shift+e"); });
    Step("06-export-sheet");
    Keys(window, "ctrl+shift+e");
    const std::string completed = Window("Export");
    ASSERT_FALSE(completed.empty());
    Step("07-export-completed");
    Keys(completed, "Return");
    for (const char* name : {"first", "second", "third", "fourth"})
    {
        const fs::path file = exports / (std::string(name) + ".wav");
        ASSERT_TRUE(fs::exists(file)) << file;
        const std::string probe = qm::test::runCommandOutput(
            "ffprobe -v error -show_entries stream=duration_ts:format_tags=title,artist -of default=nw=1 " +
            qm::test::shellQuote(file.string()));
        EXPECT_NE(probe.find("duration_ts=" + std::to_string(kSongFrames)), std::string::npos) << probe;
        if (std::string(name) == "first")
        {
            EXPECT_NE(probe.find("TAG:title=Opening Title"), std::string::npos) << probe;
            EXPECT_NE(probe.find("TAG:artist=Chorus Lane"), std::string::npos) << probe;
        }
    }

    // Open Disc: the image's drive is listed; its row and the sheet's
    // shortcut add its two tracks.
    constexpr int kDiscSheetWidth = 400;
    AndSettle([&] { Keys(window, "ctrl+alt+o"); });
    Step("08-open-disc-sheet");
    Click(InSheet(kDiscSheetWidth, {200, 56 + 24 + 12}));
    Keys(window, "ctrl+alt+o");
    EXPECT_TRUE(qm::test::PumpUntil([&] { return SongsIn(Read(Backup())) == 6; }, 30)) << Read(Backup());
    Still();
    Step("09-disc-tracks-added");

    // Burn Disc onto the image target: every song becomes an audio track;
    // the burn-again question is answered No with Escape.
    AndSettle([&] { Keys(window, "ctrl+shift+b"); });
    Step("10-burn-sheet");
    Keys(window, "ctrl+shift+b");
    const std::string cue = burned.string() + ".cue";
    ASSERT_TRUE(qm::test::PumpUntil([&] { return fs::exists(cue); }, 120)) << Log();
    const std::string progress = Window("Burn Disc");
    ASSERT_FALSE(progress.empty());
    // Pictured once the progress window has come to rest with the question:
    // its own area, as the song rows' converting icons beside it go on
    // turning while the question waits.
    EXPECT_TRUE(qm::test::PumpUntilScreenStill(WindowBounds(progress)));
    Step("11-burn-again-question");
    EXPECT_TRUE(qm::test::PumpUntil(
        [&] {
            Keys(progress, "Escape");
            qm::test::PumpFor(500);
            return qm::test::runCommandOutput("xdotool search --name '^Burn Disc$'").empty();
        },
        20));
    const auto tracks = qm::test::CdInfoTracks(cue);
    ASSERT_EQ(tracks.size(), 7u);
    EXPECT_TRUE(std::all_of(tracks.begin(), tracks.end() - 1, [](const auto& t) { return t.type == "audio"; }));

    // Save As: the name typed in the chooser; the window's name follows.
    Keys(window, "ctrl+shift+s");
    const std::string chooser = Window("Save Songlist As\\.\\.\\.");
    ASSERT_FALSE(chooser.empty());
    // The file name box lies over the chooser's buttons at its bottom; it
    // takes the click once the chooser has been drawn.
    // Its place is taken once it has stayed the same while the chooser came
    // to rest (a window is made at a default size and then given its own).
    juce::Rectangle<int> box = WindowBounds(chooser);
    for (int tries = 0; tries < 5; ++tries)
    {
        ASSERT_TRUE(qm::test::PumpUntilScreenStill(box));
        const juce::Rectangle<int> again = WindowBounds(chooser);
        if (again == box)
            break;
        box = again;
    }
    Click({box.getX() + 300, box.getBottom() - 62});
    Type(chooser, (home.path() / "Live 1.5").string());
    Step("12-save-as");
    Keys(chooser, "Return");
    qm::test::PumpFor(300);
    Keys(chooser, "Return");
    EXPECT_FALSE(Window("Live 1\\.5\\.qmpl - QUILLMARK").empty());
    EXPECT_TRUE(fs::exists(home.path() / "Live 1.5.qmpl"));
    Step("13-saved");

    Keys(window, "ctrl+q");
    EXPECT_EQ(Finish(), 0) << Log();
    EXPECT_EQ(NormalQuit(), 1);
}
} // namespace
