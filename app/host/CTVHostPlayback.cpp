// The controller's playback side: opening the current song into the player,
// the transport state on top of the player's transport, winding and cue play,
// seeking, the play order, stepping, the meters, the timer and the audio
// callback.

#include <algorithm>
#include <cmath>
#include <random>

#include "app/core/CBJXResource.h"
#include "app/core/SessionMonitor.h"
#include "app/core/UiServices.h"
#include "app/host/CTVHost.h"
#include "engine/audiofile/foundation/NumberHelpers.h"
#include "engine/audiofile/song/CSongRead.h"
#include "engine/audiofile/tags/CMarker.h"
#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/dsp/player/CAudioFilePlayerPcmOutput.h"

namespace
{
// A tenth of a second as the single-precision 0.1, widened.
constexpr double kTenth = static_cast<double>(0.1f);
// Clip states of the meters.
constexpr double kHardClipDb = 3.0;
} // namespace

// The length is the sample count divided by the sample rate, so 441000 samples at 44100 Hz gives
// 10.0 s. A zero rate gives 0.0 and avoids a division by zero.
double CTVHost::SongLengthSeconds() const
{
    const uint32_t rate = songReader->GetSampleRate();
    return rate > 0 ? static_cast<double>(songReader->GetLength()) / rate : 0.0;
}

void CTVHost::UpdateHoldAtEnd()
{
    // The player holds at the end only when Tick must act there: with repeat on, or in the list or
    // shuffle mode. With one song and no repeat, the end is left to the player.
    player->SetHoldAtEnd(repeat || playMode != kPlayOneSong);
}

void CTVHost::StopPlayback()
{
    // Each state change restarts the settle count, so the display gets a few more ticks even when
    // nothing else needs them.
    WakeTimer();
    transportState = kStopped;
    // The cue message is posted only when a cue was running, so stopping twice posts nothing new.
    if (cueState != kCueNone)
    {
        cueState = kCueNone;
        PostCueMessage(kCueNone);
    }
    player->Stop();
    if (deviceManager != nullptr)
        deviceManager->SetPlaybackActive(false);
    CallListeners([&](CTVHostListener& l) { l.transportStateChanged(this, kStopped); });
    player->Stop();
}

void CTVHost::ReturnToSongStart()
{
    WakeTimer();
    player->SetPositionPercent(0.0);
}

void CTVHost::SetTransportState(int state)
{
    WakeTimer();
    if (state == kPlaying || state == kPaused)
    {
        // A device lost to a sound-server restart, or not found at start, is
        // looked for again; the user hears of one that is still missing.
        const bool deviceRuns = deviceManager != nullptr && deviceManager->ReopenDevice().isEmpty() &&
                                deviceManager->GetCurrentDevice() != nullptr && deviceManager->IsRunning();
        // The box is posted to the message loop, so this call returns at once and the state below
        // falls back without waiting for the user.
        if (!deviceRuns && deviceManager != nullptr)
            juce::MessageManager::callAsync([] {
                // One box at a time: a play asked for again while the box is
                // up (its loop dispatches posted messages) has nothing new to
                // say, and stacked copies of one box would each need an answer.
                static bool shown = false;
                if (shown)
                    return;
                // The setter clears the flag when the lambda returns, so a later failure shows a
                // box again.
                const juce::ScopedValueSetter<bool> showing(shown, true);
                Tavrel::UiServices::get().showOkMessageBox(juce::MessageBoxIconType::WarningIcon,
                                                           CBJXResource::GetString("Common_WarningDialogTitle"),
                                                           CBJXResource::GetString("Audio_DeviceUnavailable"), {});
            });
        // A reader without channel groups is reopened from the current song; if that fails, or no
        // device runs, a request to play or pause becomes a stop.
        if (!deviceRuns || (!songReader->HasChannelGroups() && !OpenCurrentTrack()))
            state = kStopped;
    }
    // The state is stored after the fallback, so the device and the listeners below get the state
    // actually taken, which may be kStopped though kPlaying was asked.
    transportState = state;
    if (deviceManager != nullptr)
        deviceManager->SetPlaybackActive(state != kStopped);
    if (state == kPlaying)
        player->Play();
    else if (state == kPaused)
    {
        // Pausing ends any winding, and the listeners hear of it before the player pauses.
        windState = kWindNone;
        CallListeners([&](CTVHostListener& l) { l.windStateChanged(this, kWindNone); });
        player->Pause();
    }
    else if (state == kStopped)
    {
        // Stopping ends any cue play, as StopPlayback does.
        if (cueState != kCueNone)
        {
            cueState = kCueNone;
            PostCueMessage(kCueNone);
        }
        player->Stop();
    }
    CallListeners([&](CTVHostListener& l) { l.transportStateChanged(this, transportState); });
}

void CTVHost::SetWindState(int state)
{
    WakeTimer();
    windState = state;
    // While playing, winding maps straight onto the player's own fast-forward and rewind. While
    // paused, the player is not called here: Tick moves the position instead.
    if (transportState == kPlaying)
    {
        if (state == kWindNone)
            player->Play();
        else if (state == kWindForward)
            player->FastForward();
        else if (state == kWindRewind)
            player->Rewind();
    }
    else if (transportState == kStopped && state != kWindNone)
        SetTransportState(kPaused);
    CallListeners([&](CTVHostListener& l) { l.windStateChanged(this, windState); });
}

void CTVHost::SetCueState(int state)
{
    // Asking for the same cue state returns early, with no wake-up and no posted message.
    if (state == cueState)
        return;
    WakeTimer();
    cueState = state;
    // kCueNone makes no player call; only the message below tells of it.
    if (state == kCueFrom)
        player->CuePlayFrom();
    else if (state == kCueTo)
        player->CuePlayTo();
    PostCueMessage(state);
}

void CTVHost::SetPlayMode(int newMode)
{
    WakeTimer();
    playMode = newMode;
    UpdateHoldAtEnd();
    // The order is rebuilt so that the current song stands first in it.
    BuildShuffleOrder();
}

void CTVHost::SetRepeat(bool on)
{
    WakeTimer();
    repeat = on;
    UpdateHoldAtEnd();
}

bool CTVHost::OpenCurrentTrack()
{
    WakeTimer();
    // The old source is detached and the reader closed before anything is checked, so any early
    // return leaves the player with no source.
    if (player->GetSource() != nullptr)
        player->DetachSource();
    songReader->Close();
    // Only the player and session modes open songs.
    if (mode != kPlayerMode && mode != kSessionMode)
        return false;
    Tavrel::TrackInfo* track = GetTrack(GetCurrentIndex());
    if (track == nullptr)
        return false;

    bool moved = false;
    // The reader is opened from the song's data. The moved flag reports that its disc was found in
    // another drive.
    const bool opened = track->refreshDataSpec(*songReader, &moved, true);
    if (moved)
    {
        // The disc was found in another drive: the other CD songs look for
        // their discs again too.
        for (Tavrel::TrackInfo* other : tracks)
        {
            // The result of isReadable is not used; it is called only so each other CD song looks
            // for its disc again.
            if (other != track && other->getFormatName() == "CD")
                other->isReadable();
        }
    }
    if (!opened)
        return false;
    player->SetSource(songReader.get());
    // The song's own markers and control settings are copied onto the player after the source is
    // set.
    if (CMarker* marks = player->GetMarkers(); marks != nullptr && track->markers != nullptr)
        marks->CopyFrom(*track->markers);
    if (CDynamicControl* dynamics = player->GetDynamicControl())
        track->applyControls(*dynamics, false);
    return true;
}

bool CTVHost::SetCurrentTrack(int index, bool openInPlayer, bool rebuildShuffle)
{
    WakeTimer();
    bool openFailed = false;
    // In session mode only the index and the listeners change; nothing is opened or stopped.
    if (mode == kSessionMode)
    {
        sessionTrackIndex = index;
        CallListeners([&](CTVHostListener& l) { l.currentTrackChanged(this, GetCurrentIndex()); });
    }
    else
    {
        currentTrackIndex = index;
        if (openInPlayer)
        {
            StopPlayback();
            // An index that is out of range is still stored, nothing is opened, and the call
            // reports success.
            if (IsValidTrackIndex(index))
            {
                for (Tavrel::TrackInfo* track : tracks)
                    track->isCurrent = false;
                tracks[static_cast<size_t>(index)]->isCurrent = true;
                openFailed = !OpenCurrentTrack();
            }
            CallListeners([&](CTVHostListener& l) { l.currentTrackChanged(this, GetCurrentIndex()); });
        }
    }
    if (rebuildShuffle)
        BuildShuffleOrder();
    // The result is false only when an open was tried and failed.
    return !openFailed;
}

void CTVHost::BuildShuffleOrder()
{
    const int n = GetTrackCount();
    shuffleOrder.clearQuick();
    for (int i = 0; i < n; ++i)
        shuffleOrder.add(i);
    const int c = GetCurrentIndex();
    // The current song is swapped to the front, so with n = 4 and the current index 2, the order
    // starts as [2,1,0,3].
    if (c >= 0 && c < n)
        shuffleOrder.swap(0, c);
    shufflePosition = 0;
    // A set shuffleSeed gives the same order on every build; otherwise the clock seeds it.
    std::mt19937 random(shuffleSeed ? *shuffleSeed : static_cast<uint32_t>(juce::Time::currentTimeMillis()));
    // The current song stays first; the others are shuffled behind it.
    for (int i = n - 1; i >= 2; --i)
    {
        // k is in 1..i, so slot 0 is never touched. The loop stops at i = 2 because slot 1 is the
        // only one left after that.
        const int k = 1 + static_cast<int>(random() % static_cast<uint32_t>(i));
        shuffleOrder.swap(i, k);
    }
}

bool CTVHost::StepTrack(bool forward, bool skipUnplayable)
{
    const int n = GetTrackCount();
    const int c = GetCurrentIndex();
    std::vector<int> after, before;
    if (playMode == kPlayShuffle)
    {
        for (int i = shufflePosition + 1; i < shuffleOrder.size(); ++i)
            after.push_back(shuffleOrder[i]);
        for (int i = 0; i < shufflePosition && i < shuffleOrder.size(); ++i)
            before.push_back(shuffleOrder[i]);
    }
    else
    {
        // In list order the songs after and before the current index are gathered. Shuffle mode
        // above gathers them by position in shuffleOrder instead.
        for (int i = c + 1; i < n; ++i)
            after.push_back(i);
        for (int i = 0; i < c && i < n; ++i)
            before.push_back(i);
    }
    const bool wrap = repeat && playMode != kPlayOneSong;
    std::vector<int> candidates;
    if (forward)
    {
        candidates = after;
        if (wrap)
        {
            candidates.insert(candidates.end(), before.begin(), before.end());
            candidates.push_back(c);
        }
    }
    else
    {
        // Going back with wrap, a list of 5 at index 2 gives [2,3,4,0,1], which reversed is
        // [1,0,4,3,2]. Without wrap it is just [1,0].
        if (wrap)
        {
            candidates.push_back(c);
            candidates.insert(candidates.end(), after.begin(), after.end());
        }
        candidates.insert(candidates.end(), before.begin(), before.end());
        std::reverse(candidates.begin(), candidates.end());
    }
    if (candidates.empty())
        return false;

    // SetCurrentTrack stops playback, so the transport and wind states are kept and put back
    // below.
    const int keptState = transportState;
    const int keptWind = windState;
    int taken = -1;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // The shuffle order is not rebuilt here, or the position stepped below would point into a
        // new order.
        if (SetCurrentTrack(candidates[i], true, false))
        {
            taken = static_cast<int>(i);
            break;
        }
        // Without skipping, the first song that fails to open ends the search.
        if (!skipUnplayable)
            break;
    }
    if (taken >= 0)
    {
        player->SetPosition(0.0);
        if (playMode == kPlayShuffle && n > 0)
        {
            // Going back by taken+1 is done as a forward step of n-taken-1 modulo n. With n = 5,
            // position 1 and taken 0, the step is 4, and (1+4)%5 gives 0.
            const int step = forward ? taken + 1 : n - taken - 1;
            shufflePosition = (shufflePosition + step) % n;
        }
    }
    SetTransportState(keptState);
    SetWindState(keptWind);
    // True is returned whenever there was a candidate, even if none of them opened.
    return true;
}

void CTVHost::SeekBy(double tenths)
{
    if (tenths == 0.0)
        return;
    WakeTimer();
    const double length = SongLengthSeconds();
    // Tick passes ±10, which moves the position by about one second per tick.
    double target = player->GetPosition() + tenths * kTenth;
    if (playMode == kPlayOneSong)
        target = std::clamp(target, 0.0, length);
    else if (target < 0.0)
        target = StepTrack(false, true) ? SongLengthSeconds() : 0.0;
    else if (target > length)
        target = StepTrack(true, true) ? 0.0 : length;
    player->SetPosition(target);
    // Seeking past 0 from stopped pauses the transport, so the new position is kept.
    if (transportState == kStopped && target > 0.0)
        SetTransportState(kPaused);
}

void CTVHost::SetPositionFraction(double fraction)
{
    WakeTimer();
    player->SetPositionPercent(fraction * 100.0);
}

void CTVHost::SetSeekFraction(double fraction)
{
    seekFraction = fraction;
    WakeTimer();
}

void CTVHost::SetPositionSource(int source)
{
    positionSource = source;
    WakeTimer();
}

void CTVHost::SetPeakHoldTime(int ms)
{
    peakHoldTimeMs = ms;
    // A held peak may now be due to fall.
    WakeTimer();
}

void CTVHost::SetClipHoldTime(int ms)
{
    clipHoldTimeMs = ms;
    WakeTimer();
}

bool CTVHost::IsTimeInsideSong(double seconds) const
{
    // Only times strictly between 0 and the length count, and only in player mode with no cue play
    // running.
    return mode == kPlayerMode && cueState == kCueNone && seconds > 0.0 && seconds < SongLengthSeconds();
}

bool CTVHost::IsPositionInsideSong() const
{
    return IsTimeInsideSong(player->GetPosition());
}

float CTVHost::GetProgressFraction() const
{
    if (mode == kSessionMode)
        return sessionMonitor != nullptr ? static_cast<float>(sessionMonitor->getSessionProgress() * 0.01) : 0.0f;
    if (mode != kPlayerMode)
        return 0.0f;
    if (positionSource == kPositionFromTransport)
        return static_cast<float>(player->GetPositionPercent() * 0.01);
    // The time-bar fraction is returned as set; it is clamped only in GetPositionForDisplay.
    if (positionSource == kPositionFromTimeBar)
        return static_cast<float>(seekFraction);
    return 0.0f;
}

bool CTVHost::GetPositionForDisplay(int& hours, int& minutes, float& seconds)
{
    if (mode == kSessionMode)
        return sessionMonitor != nullptr && sessionMonitor->getSessionPosition(hours, minutes, seconds);
    if (mode != kPlayerMode)
        return false;
    double time = 0.0;
    if (positionSource == kPositionFromTransport)
        time = player->GetPosition();
    else if (positionSource == kPositionFromTimeBar)
    {
        // The clamped value is stored back. With a 200 s song, 0.25 shows 50 s.
        seekFraction = std::clamp(seekFraction, 0.0, 1.0);
        time = SongLengthSeconds() * seekFraction;
    }
    else
        return false;
    SecondsToHourMinSec(time, &hours, &minutes, &seconds);
    return true;
}

CTVHost::TransportCommandStates CTVHost::GetTransportCommandStates() const
{
    TransportCommandStates s;
    const int n = GetTrackCount();
    const int c = GetCurrentIndex();
    const bool hasCurrent = IsValidTrackIndex(c);
    s.listEmpty = n == 0;
    s.selectionNotEmpty = !selection.isEmpty();
    s.playerMode = mode == kPlayerMode;
    s.paused = transportState == kPaused;
    s.playingOrNoCurrentSong = transportState == kPlaying || !hasCurrent;
    s.notStoppedWithCurrentSong = transportState != kStopped && hasCurrent;
    // Both end flags are set only when the list does not wrap. With wrap on, they stay as the
    // struct was built.
    if (!(repeat && playMode != kPlayOneSong))
    {
        // In shuffle mode the last song is judged by its place in the order, but the first song is
        // still index 0.
        const int place = playMode == kPlayShuffle ? shufflePosition : c;
        s.atLastSong = place >= n - 1;
        s.atFirstSongStart = c == 0 && player->GetPosition() < 0.0001;
    }
    return s;
}

void CTVHost::UpdateMeters()
{
    double levels[2] = {kNoLevelDb, kNoLevelDb};
    int clip = 0;
    if (mode == kPlayerMode)
    {
        float peaks[2] = {static_cast<float>(kNoLevelDb), static_cast<float>(kNoLevelDb)};
        player->ReadPeakLevels(peaks);
        levels[0] = peaks[0];
        levels[1] = peaks[1];
        // kNoLevelDb is the floor. The clip state is 2 at 3 dB or more and 1 above 0 dB, so peaks
        // of -1 and 1.5 dB give 1.
        const double peak = std::max({levels[0], levels[1], kNoLevelDb});
        clip = peak >= kHardClipDb ? 2 : (peak > 0.0 ? 1 : 0);
    }
    else if (mode == kSessionMode && sessionMonitor != nullptr)
    {
        float session[2] = {static_cast<float>(kNoLevelDb), static_cast<float>(kNoLevelDb)};
        // The session monitor supplies both the levels and the clip state; other modes keep no
        // level and clip 0.
        sessionMonitor->getSessionLevels(session, clip);
        levels[0] = session[0];
        levels[1] = session[1];
    }
    for (int channel = 0; channel < 2; ++channel)
        CallListeners([&](CTVHostListener& l) { l.levelChanged(this, channel, levels[channel]); });
    CallListeners([&](CTVHostListener& l) { l.clipStateChanged(this, clip); });
}

void CTVHost::WakeTimer()
{
    settleTicks = kSettleTicks;
    // A held timer is not restarted; releasing the hold wakes it again.
    if (!timerHeld && !isTimerRunning())
        startTimer(kTimerIntervalMs);
}

void CTVHost::HoldTimer(bool held)
{
    timerHeld = held;
    if (held)
        stopTimer();
    else
        WakeTimer();
}

bool CTVHost::NeedsTicks() const
{
    // A session's progress, time and levels move on their own.
    if (mode == kSessionMode || (sessionMonitor != nullptr && sessionMonitor->getCurrentSessionKind() != 0))
        return true;
    // The position moves (1 s per tick when winding while paused), and the
    // end or the start of the song waits for the tick to act on it (the
    // player holds there only while it runs).
    if (transportState == kPlaying || cueState != kCueNone || (transportState == kPaused && windState != kWindNone) ||
        player->GetState() != CAudioFileTransport::kStateStopped)
        return true;
    // The preparation's progress is shown from the position reports.
    return songReader->IsPreparing();
}

void CTVHost::timerCallback()
{
    // The flag is cleared before Tick, so a request made during Tick keeps the timer running.
    tickRequested = false;
    Tick();
    if (settleTicks > 0)
        --settleTicks;
    // The timer stops once it is held, or once the settle ticks have run out and nothing asked for
    // or needs more ticks.
    if (timerHeld || (settleTicks == 0 && !tickRequested && !NeedsTicks()))
        stopTimer();
}

void CTVHost::Tick()
{
    // The counter resets to 0 and is then raised, so the inside-song check runs on every second
    // tick.
    if (tickCounter > 1)
    {
        const bool inside = IsPositionInsideSong();
        if (inside != lastInsideSong)
        {
            lastInsideSong = inside;
            CallListeners([&](CTVHostListener& l) { l.positionInsideSongChanged(this, inside); });
        }
        tickCounter = 0;
    }
    ++tickCounter;

    UpdateMeters();
    CallListeners([&](CTVHostListener& l) { l.positionChanged(this); });

    if (transportState == kPaused && positionSource == kPositionFromTransport &&
        (windState == kWindForward || windState == kWindRewind))
        SeekBy(windState == kWindForward ? 10.0 : -10.0);

    bool mayAdvance = true;
    // Each listener is asked, because its call stands before the &&. Any one refusing stops the
    // advance.
    CallListeners([&](CTVHostListener& l) { mayAdvance = l.canAdvanceToNextTrack(this) && mayAdvance; });
    if (!mayAdvance)
        return;

    if (player->IsHoldingAtEnd())
    {
        if (playMode == kPlayList || playMode == kPlayShuffle)
        {
            // Stepping from the last song fails. If the player has not stopped on its own, the
            // list goes back to its first song and stops there.
            if (!StepTrack(true, true) && player->GetState() != CAudioFileTransport::kStateStopped)
            {
                // The list has been played through: back to its first song, stopped.
                if (mode == kPlayerMode)
                {
                    currentTrackIndex = 0;
                    StopPlayback();
                    if (!tracks.empty())
                    {
                        for (Tavrel::TrackInfo* track : tracks)
                            track->isCurrent = false;
                        tracks[0]->isCurrent = true;
                        OpenCurrentTrack();
                    }
                }
                else if (mode == kSessionMode)
                    sessionTrackIndex = 0;
                CallListeners([&](CTVHostListener& l) { l.currentTrackChanged(this, GetCurrentIndex()); });
            }
        }
        else
            player->SetPosition(0.0);
    }
    else if (player->IsRewoundToStart())
    {
        // Rewinding past the start wraps to the previous song, or to this one with repeat, landing
        // 2 s before its end.
        const bool stepped = playMode == kPlayOneSong ? repeat : StepTrack(false, true);
        if (stepped)
            player->SetPosition(SongLengthSeconds() - 2.0);
    }
}

void CTVHost::processAudio(const float* const*, int, float* const* outputChannels, int outputCount, int sampleCount)
{
    // Input is ignored. Output is written only to a stereo or wider device, for a block of at
    // least one sample.
    if (outputCount >= 2 && sampleCount > 0)
        player->ProcessBlock(nullptr, outputChannels, static_cast<uint32_t>(sampleCount));
}

void CTVHost::HandleTransportEnd()
{
    // An end reached while paused is the end of a cue play: the transport stays paused and only
    // the cue is cleared.
    if (transportState == kPaused)
    {
        // A cue play ended.
        cueState = kCueNone;
        PostCueMessage(kCueNone);
        return;
    }
    transportState = kStopped;
    if (deviceManager != nullptr)
        deviceManager->SetPlaybackActive(false);
    CallListeners([&](CTVHostListener& l) { l.transportStateChanged(this, kStopped); });
}

void CTVHost::HandleSourceFailed()
{
    StopPlayback();
    // The source is dropped after the stop, so the failed reader is not read again.
    player->DetachSource();
    songReader->Close();
}

void CTVHost::deviceLost(CTVAudioDeviceManager*)
{
    // The time would stand still under a "playing" transport.
    if (transportState != kStopped)
        StopPlayback();
}

void CTVHost::deviceAboutToStart(CTVAudioDeviceManager*, double sampleRate, int)
{
    WakeTimer();
    // A rate that is not above zero, or that is NaN, leaves the player untouched.
    if (!(sampleRate > 0.0))
        return;
    // The position is read before the rate changes and put back last, after the transport state
    // has been set again.
    const double position = player->GetPosition();
    player->SetDeviceSampleRate(static_cast<float>(sampleRate));
    // Setting the same state again repeats the device check and the matching player call.
    SetTransportState(transportState);
    windState = kWindNone;
    if (transportState == kPlaying)
        player->Play();
    CallListeners([&](CTVHostListener& l) { l.windStateChanged(this, kWindNone); });
    if (cueState != kCueNone)
    {
        cueState = kCueNone;
        PostCueMessage(kCueNone);
    }
    player->SetPosition(position);
}
