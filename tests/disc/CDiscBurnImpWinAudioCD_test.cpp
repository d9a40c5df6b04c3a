/*
 * Drives CDiscBurnImpWinAudioCD against a scripted fake recorder system and checks drive
 * selection, speed lists, the choice of write mode, CD-TEXT text, progress and state, cancel and
 * erase. Each test builds a FakeRecorderScript and hands the burner a FakeRecorderSystem over it.
 * It then selects a drive and starts a job, which runs on the burner's worker thread while the
 * script's callbacks watch the burner from inside the write. WaitIdle follows every started job
 * before the script's recordings are read. Each test declares the system before the burner, so the
 * burner, which shuts the system down when destroyed, goes first.
 */
#include <gtest/gtest.h>

#include "disc/CDiscBurnImpWinAudioCD.h"
#include "tests/disc/FakeDiscRecorders.h"

using namespace qm::test;
using qm::platform::RecorderResult;
using qm::platform::RecorderWriteMethod;
using qm::platform::RecorderWriteModes;

namespace
{
// Builds a job whose tracks take their frame counts from `frames`, in order; the first track has
// no gap and each later one a 150-sector gap. The digit in the title and path is u'1' + i, a
// single character, so the names run Song 1, Song 2 … and /tmp/Track 01.wav … for the first nine
// tracks.
CAudioCDBurnJob MakeJob(const std::vector<uint64_t>& frames)
{
    CAudioCDBurnJob job;
    job.albumTitle = u"Album";
    job.albumPerformer = u"Band";
    for (size_t i = 0; i < frames.size(); ++i)
    {
        CAudioCDTrackEntry entry;
        entry.title = u"Song " + std::u16string(1, char16_t(u'1' + i));
        entry.performer = u"Singer";
        entry.path = u"/tmp/Track 0" + std::u16string(1, char16_t(u'1' + i)) + u".wav";
        entry.gapSectors = i == 0 ? 0 : 150;
        entry.frames = frames[i];
        job.tracks.push_back(entry);
    }
    return job;
}

// True once the burner reports it is not busy, false if WaitFor's 20 s timeout passes first; tests
// assert it so a hung worker fails the test instead of blocking it.
bool WaitIdle(const CDiscBurnImpWinAudioCD& burner)
{
    return WaitFor([&burner] { return !burner.IsBusy(); });
}
} // namespace

TEST(CDiscBurnImpWinAudioCD, WithoutDrivesNothingCanBeSelectedOrStarted)
{
    FakeRecorderScript script;
    // All four write modes are offered, so the failures below come from the missing drive and not
    // from the modes.
    script.modes = {true, true, true, true};
    // An empty name list: the system starts but scans no recorders.
    FakeRecorderSystem none(script, {});
    CDiscBurnImpWinAudioCD burner(&none);
    EXPECT_TRUE(burner.GetDevices().empty());
    // With no drives every index is out of range, 0 as much as -1, and the queries that need a
    // selected drive give their empty answers: disc type -1 and no capabilities.
    EXPECT_EQ(burner.SelectDevice(0), DiscResult::Failed);
    EXPECT_EQ(burner.SelectDevice(-1), DiscResult::Failed);
    EXPECT_EQ(burner.RefreshDiscInfo(), DiscResult::Failed);
    EXPECT_EQ(burner.GetDiscType(), -1);
    EXPECT_FALSE(burner.CanWriteRawPW());
    EXPECT_FALSE(burner.CanWriteCdText());
    EXPECT_FALSE(burner.WillWriteTrackAtOnce());
    EXPECT_TRUE(burner.CannotWriteRawPW());
    // Starting a job without a drive fails at once and leaves the burner idle.
    EXPECT_EQ(burner.StartBurn(MakeJob({176400})), DiscResult::Failed);
    EXPECT_EQ(burner.StartErase(true), DiscResult::Failed);
    EXPECT_FALSE(burner.IsBusy());

    // A library that does not start gives no drives and is not shut down.
    FakeRecorderSystem broken(script);
    // The burner is built after this, so it meets a library whose Start returns false.
    broken.startWorks = false;
    {
        CDiscBurnImpWinAudioCD other(&broken);
        EXPECT_TRUE(other.GetDevices().empty());
    }
    // Shutdown is paired only with a Start that succeeded.
    EXPECT_EQ(broken.shutdowns, 0);
}

TEST(CDiscBurnImpWinAudioCD, SelectsADriveAndReadsItsDisc)
{
    FakeRecorderScript script;
    // Two drives; each opened recorder reads the same script, a blank CD-R by default.
    FakeRecorderSystem system(script, {"/dev/sr0", "/dev/sr1"});
    {
        CDiscBurnImpWinAudioCD burner(&system);
        ASSERT_EQ(burner.GetDevices().size(), 2u);
        EXPECT_EQ(burner.GetDevices()[1].drive, "/dev/sr1");
        EXPECT_EQ(burner.GetDevices()[1].vendor, "Vendor");
        EXPECT_EQ(burner.GetDevices()[1].mediaFlags[2], 1);
        // Index 2 is one past the last of two drives.
        EXPECT_EQ(burner.SelectDevice(2), DiscResult::Failed);
        ASSERT_EQ(burner.SelectDevice(1), DiscResult::Ok);
        EXPECT_EQ(burner.GetDrivePath(), u"/dev/sr1");
        // 2 is the code of a CD-R, as in FakeDiscBurnImp's default.
        EXPECT_EQ(burner.GetDiscType(), 2);
        EXPECT_TRUE(burner.IsDiscBlank());
        EXPECT_FALSE(burner.IsDiscErasable());
        // A blank script disc has 360000 free sectors: kind 1 counts them at 2352 bytes, the raw
        // audio sector, and kind 0 at 2048, the data sector.
        EXPECT_EQ(burner.GetDiscFreeSpace(1), 360000ull * 2352);
        EXPECT_EQ(burner.GetDiscFreeSpace(0), 360000ull * 2048);

        // After a rescan the same index may name another drive.
        system.SetNames({"/dev/sr2", "/dev/sr3"});
        // The rescan rebuilds the list from the new names, and selection is by index into that
        // list.
        burner.RescanDevices();
        ASSERT_EQ(burner.SelectDevice(1), DiscResult::Ok);
        EXPECT_EQ(burner.GetDrivePath(), u"/dev/sr3");

        // Eject forgets the disc: its type and speeds are cleared.
        burner.Eject();
        EXPECT_EQ(burner.GetDiscType(), -1);
        EXPECT_TRUE(burner.GetSpeeds().empty());
        // CloseDevice drops the selection, so later disc queries fail until a drive is selected
        // again.
        burner.CloseDevice();
        EXPECT_TRUE(burner.GetDrivePath().empty());
        EXPECT_EQ(burner.RefreshDiscInfo(), DiscResult::Failed);
    }
    // One Start for the burner's whole life and one Shutdown when it is destroyed, with the rescan
    // and reselection in between.
    EXPECT_EQ(system.starts, 1);
    EXPECT_EQ(system.shutdowns, 1);
}

TEST(CDiscBurnImpWinAudioCD, TriesTheCdSpeedsUpToTheDrivesMaximum)
{
    FakeRecorderScript script;
    script.maxSpeed = 1760;
    // The fake's SetSpeeds picks the fastest of these not above the request, so each request maps
    // onto one of these four values.
    script.speeds = {353, 706, 1400, 1760};
    FakeRecorderSystem system(script);
    CDiscBurnImpWinAudioCD burner(&system);
    ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);

    // The drive's maximum first (selection), then the table up to 1760.
    const std::vector<uint32_t> expected{0xFFFF, 176, 353, 387, 528, 706, 1056, 1400, 1760};
    // Traced through the fake: 0xFFFF lands on 1760; 176 is below every listed speed and takes the
    // first, 353, as do 353, 387 and 528; 706 and 1056 land on 706, 1400 on 1400 and 1760 on 1760.
    EXPECT_EQ(script.speedRequests, expected);
    // What the drive set, read back: no duplicates, ascending.
    EXPECT_EQ(burner.GetSpeeds(), (std::vector<uint32_t>{353, 706, 1400, 1760}));

    // A DVD gets the DVD table; a disc of another kind no speeds.
    script.media = qm::platform::DiscMedia::DvdR;
    script.maxSpeed = 5540;
    script.speeds = {2770, 5540};
    script.speedRequests.clear();
    // RefreshDiscInfo reads the media again and rebuilds the speed list from the DVD table, which
    // stops at the maximum of 5540; 1385, 2770, 3324 and 4155 all land on 2770.
    ASSERT_EQ(burner.RefreshDiscInfo(), DiscResult::Ok);
    EXPECT_EQ(script.speedRequests, (std::vector<uint32_t>{1385, 2770, 3324, 4155, 5540}));
    EXPECT_EQ(burner.GetSpeeds(), (std::vector<uint32_t>{2770, 5540}));
    script.media = qm::platform::DiscMedia::BdR;
    ASSERT_EQ(burner.RefreshDiscInfo(), DiscResult::Ok);
    // A BD-R gets no table and an empty speed list.
    EXPECT_TRUE(burner.GetSpeeds().empty());
}

TEST(CDiscBurnImpWinAudioCD, ChoosesTheFirstSupportedWriteMode)
{
    struct Case
    {
        RecorderWriteModes modes; // TAO, SAO, DAO PQ, DAO raw P-W
        int expectedMode;
        DiscResult started;
    };
    // Raw P-W wins over TAO and DAO PQ over SAO; SAO is taken when it is the only mode offered,
    // and with nothing offered the start fails.
    const Case cases[] = {
        {{true, false, false, false}, CDiscBurnImpWinAudioCD::kModeTrackAtOnce, DiscResult::Ok},
        {{true, false, false, true}, CDiscBurnImpWinAudioCD::kModeDiscAtOnceRawPW, DiscResult::Ok},
        {{false, true, true, false}, CDiscBurnImpWinAudioCD::kModeDiscAtOncePQ, DiscResult::Ok},
        {{false, true, false, false}, CDiscBurnImpWinAudioCD::kModeSessionAtOnce, DiscResult::Ok},
        {{false, false, false, false}, CDiscBurnImpWinAudioCD::kModeIdle, DiscResult::Failed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expectedMode);
        FakeRecorderScript script;
        script.modes = c.modes;
        // seenMode keeps -1 unless a write callback runs; current is set once the burner exists,
        // before any write can start.
        int seenMode = -1;
        CDiscBurnImpWinAudioCD* current = nullptr;
        // The write callbacks run on the burner's worker during the write, so they read the mode
        // the burner chose for this job.
        script.writeDisc = [&](const auto&, auto*, const auto&) {
            seenMode = current->GetWriteMode();
            return RecorderResult::Ok;
        };
        script.writeTrack = [&](size_t, const auto&, auto*, const auto&) {
            seenMode = current->GetWriteMode();
            return RecorderResult::Ok;
        };
        FakeRecorderSystem system(script);
        CDiscBurnImpWinAudioCD burner(&system);
        current = &burner;
        ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
        // CD-TEXT and raw P-W capability follow the raw P-W mode alone, and TAO is announced only
        // when raw P-W is missing.
        EXPECT_EQ(burner.CanWriteRawPW(), c.modes.discAtOnceRawPW);
        EXPECT_EQ(burner.CanWriteCdText(), c.modes.discAtOnceRawPW);
        EXPECT_EQ(burner.CannotWriteRawPW(), !c.modes.discAtOnceRawPW);
        EXPECT_EQ(burner.WillWriteTrackAtOnce(), c.modes.trackAtOnce && !c.modes.discAtOnceRawPW);

        ASSERT_EQ(burner.StartBurn(MakeJob({176400, 176400})), c.started);
        ASSERT_TRUE(WaitIdle(burner));
        // Once idle the mode falls back to kModeIdle, also after a start that failed.
        EXPECT_EQ(burner.GetWriteMode(), CDiscBurnImpWinAudioCD::kModeIdle);
        EXPECT_EQ(burner.GetState(), CDiscBurnImpWinAudioCD::kStateIdle);
        if (c.started != DiscResult::Ok)
        {
            // A failed start never reached the recorder.
            EXPECT_EQ(seenMode, -1);
            continue;
        }
        EXPECT_EQ(seenMode, c.expectedMode);
        EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Ok);
        if (c.expectedMode == CDiscBurnImpWinAudioCD::kModeTrackAtOnce)
        {
            // TAO writes each track on its own, then closes the session once; the second track
            // keeps its 150-sector gap.
            ASSERT_EQ(script.tracks.size(), 2u);
            EXPECT_EQ(script.tracks[0].wavPath, "/tmp/Track 01.wav");
            EXPECT_EQ(script.tracks[1].pregapSectors, 150u);
            EXPECT_EQ(script.closeCalls, 1);
        }
        else
        {
            ASSERT_EQ(script.disc.tracks.size(), 2u);
            EXPECT_EQ(script.disc.tracks[1].wavPath, "/tmp/Track 02.wav");
            // The gaps reach the recorder in every mode.
            EXPECT_EQ(script.disc.tracks[1].pregapSectors, 150u);
            // Both disc-at-once modes carry CD-TEXT; session-at-once sends the disc without it and
            // with empty titles and performer.
            const bool discAtOnce = c.expectedMode != CDiscBurnImpWinAudioCD::kModeSessionAtOnce;
            EXPECT_EQ(script.disc.withCdText, discAtOnce);
            EXPECT_EQ(script.disc.tracks[0].title, discAtOnce ? "Song 1" : "");
            EXPECT_EQ(script.disc.albumPerformer, discAtOnce ? "Band" : "");
        }
    }
}

TEST(CDiscBurnImpWinAudioCD, CdTextKeepsOnlyPrintableAscii)
{
    // 600 characters, to show the cut to 511.
    const std::u16string longText(600, u'x');
    const struct
    {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"Plain Title ~!", "Plain Title ~!"}, {u"Caf\u00e9", ""}, {u"\u65e5\u672c", ""}, {u"Tab\there", ""}, {u"", ""},
        {longText, std::string(511, 'x')},
    };
    // Any character outside printable ASCII, a tab as much as é or CJK, empties the whole string
    // instead of being dropped or replaced; a long string is cut to 511 characters.
    for (const auto& c : cases)
        EXPECT_EQ(CDiscBurnImpWinAudioCD::CdTextFromWide(c.in), c.out);

    // Through a burn: the title with a non-ASCII character arrives empty.
    FakeRecorderScript script;
    // Only raw P-W, so the job is disc-at-once with CD-TEXT and the titles reach script.disc.
    script.modes = {false, false, false, true};
    FakeRecorderSystem system(script);
    CDiscBurnImpWinAudioCD burner(&system);
    ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
    CAudioCDBurnJob job = MakeJob({176400});
    job.tracks[0].title = u"Na\u00efve";
    ASSERT_EQ(burner.StartBurn(job), DiscResult::Ok);
    ASSERT_TRUE(WaitIdle(burner));
    ASSERT_EQ(script.disc.tracks.size(), 1u);
    // Only the title holding ï is emptied; the other fields arrive as given.
    EXPECT_EQ(script.disc.tracks[0].title, "");
    EXPECT_EQ(script.disc.tracks[0].performer, "Singer");
    EXPECT_EQ(script.disc.albumTitle, "Album");
}

TEST(CDiscBurnImpWinAudioCD, DiscAtOnceProgressAndState)
{
    FakeRecorderScript script;
    // With every mode offered raw P-W is chosen, so the single WriteDisc callback carries the
    // whole progress.
    script.modes = {true, true, true, true};
    std::vector<std::pair<float, int>> seen;
    CDiscBurnImpWinAudioCD* current = nullptr;
    script.writeDisc = [&](const auto&, qm::platform::RecorderProgressListener* listener, const auto&) {
        // Reports 100 to 900 of 1000 bytes and samples progress and state right after each report.
        for (uint64_t written = 100; written <= 900; written += 100)
        {
            listener->OnWriteProgress(1000, written);
            seen.emplace_back(current->GetProgress(), current->GetState());
        }
        return RecorderResult::Ok;
    };
    FakeRecorderSystem system(script);
    CDiscBurnImpWinAudioCD burner(&system);
    current = &burner;
    ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
    ASSERT_EQ(burner.StartBurn(MakeJob({176400})), DiscResult::Ok);
    ASSERT_TRUE(WaitIdle(burner));

    ASSERT_EQ(seen.size(), 9u);
    // Reports 100 to 800 show written / total as a percentage while still writing: 100 of 1000
    // gives 10.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(seen[i].first, float(10 * (i + 1)));
        EXPECT_EQ(seen[i].second, CDiscBurnImpWinAudioCD::kStateWriting);
    }
    // 900 after 800: one more step of 100 reaches the total.
    EXPECT_FLOAT_EQ(seen[8].first, 100.0f);
    EXPECT_EQ(seen[8].second, CDiscBurnImpWinAudioCD::kStateFinishing);
    // After the worker ends the state is idle, but the last progress stays at 100.
    EXPECT_EQ(burner.GetState(), CDiscBurnImpWinAudioCD::kStateIdle);
    EXPECT_FLOAT_EQ(burner.GetProgress(), 100.0f);
    EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Ok);
}

TEST(CDiscBurnImpWinAudioCD, TrackAtOnceProgressRunsOverTheWholeDisc)
{
    FakeRecorderScript script;
    // TAO only, so each track goes through WriteTrack and the session is closed afterwards.
    script.modes = {true, false, false, false};
    std::vector<std::pair<float, int>> seen;
    std::pair<float, int> atClose{-1.0f, -1};
    CDiscBurnImpWinAudioCD* current = nullptr;
    script.writeTrack = [&](size_t, const auto&, qm::platform::RecorderProgressListener* listener, const auto&) {
        // Each track counts its own bytes; the last report of one track
        // must not make the next one look finished.
        listener->OnWriteProgress(1000, 250);
        listener->OnWriteProgress(1000, 500);
        // Sampled at half of each track's own 1000 bytes.
        seen.emplace_back(current->GetProgress(), current->GetState());
        listener->OnWriteProgress(1000, 1000);
        return RecorderResult::Ok;
    };
    script.closeSession = [&] {
        atClose = {current->GetProgress(), current->GetState()};
        return RecorderResult::Ok;
    };
    FakeRecorderSystem system(script);
    CDiscBurnImpWinAudioCD burner(&system);
    current = &burner;
    ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
    ASSERT_TRUE(burner.WillWriteTrackAtOnce());
    // Frame counts 441000, 441000 and 882000 make the tracks 25 %, 25 % and 50 % of the disc. Half
    // of track one gives 12.5; half of track two adds 12.5 to the 25 done, 37.5; half of track
    // three adds 25 to the 50 done, 75.
    ASSERT_EQ(burner.StartBurn(MakeJob({441000, 441000, 882000})), DiscResult::Ok);
    ASSERT_TRUE(WaitIdle(burner));

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0].first, 12.5f);
    EXPECT_FLOAT_EQ(seen[1].first, 37.5f);
    EXPECT_FLOAT_EQ(seen[2].first, 75.0f);
    for (const auto& s : seen)
        EXPECT_EQ(s.second, CDiscBurnImpWinAudioCD::kStateWriting);
    // CloseSession runs after all three tracks: progress has reached 100 and the state is
    // finishing.
    EXPECT_FLOAT_EQ(atClose.first, 100.0f);
    EXPECT_EQ(atClose.second, CDiscBurnImpWinAudioCD::kStateFinishing);
    EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Ok);
}

TEST(CDiscBurnImpWinAudioCD, FailedOrCancelledTrackAtOnceLeavesTheSessionOpenAndReportsIt)
{
    // A failing second track: the third is not written, the session not closed.
    {
        FakeRecorderScript script;
        script.modes = {true, false, false, false};
        // The index is the 0-based order of WriteTrack calls, so the second track fails.
        script.writeTrack = [](size_t index, const auto&, auto*, const auto&) {
            return index == 1 ? RecorderResult::Failed : RecorderResult::Ok;
        };
        FakeRecorderSystem system(script);
        CDiscBurnImpWinAudioCD burner(&system);
        ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
        ASSERT_EQ(burner.StartBurn(MakeJob({176400, 176400, 176400})), DiscResult::Ok);
        ASSERT_TRUE(WaitIdle(burner));
        // Two tracks recorded: the failing second one ended the run before the third.
        EXPECT_EQ(script.tracks.size(), 2u);
        EXPECT_EQ(script.closeCalls, 0);
        EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Failed);
    }
    // A cancel while the last track is written: every track reports
    // success, but the session stays open and the job is not a success.
    {
        FakeRecorderScript script;
        script.modes = {true, false, false, false};
        CDiscBurnImpWinAudioCD* current = nullptr;
        // The cancel comes from inside the last of the two track writes, which then returns Ok
        // anyway.
        script.writeTrack = [&](size_t index, const auto&, auto*, const auto&) {
            if (index == 1)
                current->Cancel();
            return RecorderResult::Ok;
        };
        FakeRecorderSystem system(script);
        CDiscBurnImpWinAudioCD burner(&system);
        current = &burner;
        ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
        ASSERT_EQ(burner.StartBurn(MakeJob({176400, 176400})), DiscResult::Ok);
        ASSERT_TRUE(WaitIdle(burner));
        EXPECT_EQ(script.closeCalls, 0);
        EXPECT_NE(burner.GetLastResult(), qm::platform::RecorderResult::Ok);
    }
}

TEST(CDiscBurnImpWinAudioCD, ARunningBurnHoldsTheDriveAndEndsOnCancelOrDestruction)
{
    FakeRecorderScript script;
    // Raw P-W only, so the job runs through the blocking writeDisc below.
    script.modes = {false, false, false, true};
    std::atomic<bool> writing{false};
    script.writeDisc = [&](const auto&, qm::platform::RecorderProgressListener* listener,
                           const std::atomic<bool>& cancel) {
        // Reported before the test is told the write runs, so the cancel
        // that follows always comes after this progress.
        listener->OnWriteProgress(1000, 100);
        writing = true;
        // Blocks the worker until the burner sets its cancel flag.
        while (!cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        listener->OnWriteProgress(1000, 200); // after the cancel: no longer shown
        return RecorderResult::Cancelled;
    };
    FakeRecorderSystem system(script);
    {
        CDiscBurnImpWinAudioCD burner(&system);
        ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
        ASSERT_EQ(burner.StartBurn(MakeJob({176400})), DiscResult::Ok);
        // From here the worker is inside WriteDisc, so the burner is busy.
        ASSERT_TRUE(WaitFor([&] { return writing.load(); }));
        EXPECT_TRUE(burner.IsBusy());
        // The drive is not touched while it writes.
        EXPECT_EQ(burner.StartBurn(MakeJob({176400})), DiscResult::Failed);
        EXPECT_EQ(burner.StartErase(true), DiscResult::Failed);
        EXPECT_EQ(burner.RefreshDiscInfo(), DiscResult::Failed);
        // The disc type read before the burn is still answered.
        EXPECT_EQ(burner.GetDiscType(), 2);
        EXPECT_EQ(burner.SelectDevice(0), DiscResult::Failed);
        burner.CloseDevice();
        // CloseDevice is ignored while busy; the selection and its path stay.
        EXPECT_EQ(burner.GetDrivePath(), u"/dev/sr0");

        burner.Cancel();
        ASSERT_TRUE(WaitIdle(burner));
        EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Cancelled);
        // Only the 100 of 1000 reported before the cancel counts, so progress stays at 10.
        EXPECT_FLOAT_EQ(burner.GetProgress(), 10.0f);

        // A new burn after the cancel runs again; destroying the burner
        // while it writes cancels the job and waits for the worker.
        writing = false;
        // A second burn starts after the cancelled one, and the scope ends while it blocks.
        ASSERT_EQ(burner.StartBurn(MakeJob({176400})), DiscResult::Ok);
        ASSERT_TRUE(WaitFor([&] { return writing.load(); }));
    }
    // The write only ends on a cancel, so the burner's destructor set it, waited for the worker
    // and shut the system down once.
    EXPECT_EQ(system.shutdowns, 1);
}

TEST(CDiscBurnImpWinAudioCD, EraseNeedsAnErasableDiscAndEstimatesItsDuration)
{
    FakeRecorderScript script;
    FakeRecorderSystem system(script);
    CDiscBurnImpWinAudioCD burner(&system);
    ASSERT_EQ(burner.SelectDevice(0), DiscResult::Ok);
    // The default script disc is a CD-R that is not erasable, so the erase fails before any Blank
    // call.
    EXPECT_EQ(burner.StartErase(true), DiscResult::Failed); // a CD-R
    EXPECT_EQ(script.blankCalls, 0);

    script.media = qm::platform::DiscMedia::CdRw;
    script.erasable = true;
    // A used CD-RW: ReadDiscInfo now gives 0 free and 1000 used sectors.
    script.blank = false;
    script.speeds = {706, 1760};
    std::atomic<bool> release{false};
    std::atomic<int> blankKind{-1};
    // Records which erase was asked and holds the worker until release is set, so the busy state
    // can be checked.
    script.blank_ = [&](bool quick, const std::atomic<bool>&) {
        blankKind = quick ? 1 : 2;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return RecorderResult::Ok;
    };
    ASSERT_EQ(burner.StartErase(true), DiscResult::Ok);
    // 40960 KB at 1760 KB/s, in milliseconds.
    EXPECT_EQ(burner.GetEraseDurationEstimate(), 23272);
    EXPECT_TRUE(burner.IsBusy());
    const float progress = burner.GetEraseProgress();
    EXPECT_GE(progress, 0.0f);
    EXPECT_LE(progress, 100.0f);
    EXPECT_EQ(burner.StartErase(true), DiscResult::Failed); // one job at a time
    release = true;
    ASSERT_TRUE(WaitIdle(burner));
    // 1 means the quick flag reached Blank as true.
    EXPECT_EQ(blankKind.load(), 1);
    EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Ok);

    // A full erase covers the whole disc as well: (free + used) / 1024 KB more.
    script.blank_ = [](bool, const std::atomic<bool>&) { return RecorderResult::Failed; };
    ASSERT_EQ(burner.StartErase(false), DiscResult::Ok);
    ASSERT_TRUE(WaitIdle(burner));
    // Full erase of the used CD-RW: (0 + 1000) * 2048 / 1024 = 2000 KB on top of 40960, so 42960 *
    // 1000 / 1760 = 24409 ms; the estimate remains after Blank fails.
    EXPECT_EQ(burner.GetEraseDurationEstimate(), int32_t((1000ull * 2048 / 1024 + 40960) * 1000 / 1760));
    EXPECT_EQ(burner.GetLastResult(), qm::platform::RecorderResult::Failed);
}
