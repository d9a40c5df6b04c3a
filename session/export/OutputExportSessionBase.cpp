/*
 * The shared base of the export sessions. It holds the common settings, the gathered song rows,
 * the normalise detector and the converter thread; both threads are owned under the session lock.
 * The message thread reaches the converter only through withConverter, which reports false when
 * there is none. Threads are moved out under the lock and joined after it is released, so no join
 * ever waits while the lock is held. A session's thread runs runNormalizePass, then driveConverter
 * on the converter set by setConverterThread, and finally takes the converter away.
 */
#include "session/export/OutputExportSessionBase.h"

#include <mutex>

#include "app/commands/CommandManager.h"
#include "app/commands/ValueActions.h"
#include "app/core/CBJXResource.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "session/export/CTVConverterThread.h"
#include "session/export/NormalizeGainDetectThread.h"
#include "session/parameters/SongListAccess.h"

namespace Tavrel
{
namespace
{
// An empty query means the volume's own free-space figure is used.
OutputExportSessionBase::FreeSpaceQuery g_freeSpace;
constexpr int kIndexPollMs = 10;
} // namespace

void OutputExportSessionBase::setFreeSpaceQuery(FreeSpaceQuery query)
{
    g_freeSpace = std::move(query);
}

int64_t OutputExportSessionBase::freeSpaceOf(const juce::File& folder)
{
    return g_freeSpace ? g_freeSpace(folder) : folder.getBytesFreeOnVolume();
}

OutputExportSessionBase::OutputExportSessionBase(const CommonExportParameter& common)
    : m_common(common)
{
}

OutputExportSessionBase::~OutputExportSessionBase()
{
    // Both threads are taken under the lock and joined and deleted after it is released, detector
    // first.
    std::unique_ptr<NormalizeGainDetectThread> normalize;
    std::unique_ptr<CTVConverterThread> converter;
    {
        std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
        normalize = std::move(m_normalize);
        converter = std::move(m_converter);
    }
    normalize.reset();
    converter.reset();
}

// The call runs with the lock held, so it sees the converter while it still exists; the result
// tells whether there was one.
bool OutputExportSessionBase::withConverter(const std::function<void(CTVConverterThread&)>& call)
{
    std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
    if (m_converter == nullptr)
        return false;
    call(*m_converter);
    return true;
}

void OutputExportSessionBase::cancel()
{
    // Set before the lock is taken, so a pass waiting for the lock still sees the cancel.
    m_cancelled.store(true);
    {
        std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
        if (m_normalize != nullptr)
            m_normalize->stop();
        if (m_converter != nullptr)
            m_converter->cancel();
    }
    // Called outside the lock, after both threads have been told to stop.
    cancelHook();
}

void OutputExportSessionBase::pause()
{
    withConverter([](CTVConverterThread& c) { c.pause(); });
}

void OutputExportSessionBase::resume()
{
    withConverter([](CTVConverterThread& c) { c.resume(); });
}

bool OutputExportSessionBase::isNormalizeOn()
{
    return m_common.getChoiceValue(CommonExportParameter::kNormalizeMode) != 0;
}

juce::SparseSet<int> OutputExportSessionBase::getSongIndices()
{
    return m_songs;
}

bool OutputExportSessionBase::isPaused()
{
    bool paused = false;
    withConverter([&](CTVConverterThread& c) { paused = c.isPaused(); });
    return paused;
}

void OutputExportSessionBase::getPositionHourMinSec(int& hours, int& minutes, float& seconds)
{
    hours = 0;
    minutes = 0;
    seconds = 0.0f;
    withConverter([&](CTVConverterThread& c) { c.getPositionHourMinSec(hours, minutes, seconds); });
}

double OutputExportSessionBase::getProgress()
{
    double progress = 0.0;
    withConverter([&](CTVConverterThread& c) { progress = c.getProgress(); });
    return progress;
}

void OutputExportSessionBase::getLevels(float* levels, int& clipState)
{
    // With no converter, both levels read -200 and the clip state reads 0.
    levels[0] = levels[1] = -200.0f;
    clipState = 0;
    withConverter([&](CTVConverterThread& c) { c.getLevels(levels, clipState); });
}

bool OutputExportSessionBase::isConverting()
{
    bool converting = false;
    // False both without a converter and once the converter has finished.
    withConverter([&](CTVConverterThread& c) { converting = !c.isFinished(); });
    return converting;
}

void OutputExportSessionBase::setConverterThread(std::unique_ptr<CTVConverterThread> converter)
{
    std::unique_ptr<CTVConverterThread> old;
    {
        std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
        old = std::move(m_converter);
        // The replaced converter is joined and deleted at the end of this method, outside the
        // lock.
        m_converter = std::move(converter);
    }
}

OutputExportSessionBase::ConversionOutcome OutputExportSessionBase::driveConverter(juce::Thread& sessionThread,
                                                                                   const char* progressKey)
{
    withConverter([](CTVConverterThread& c) { c.startThread(); });
    for (;;)
    {
        // Defaults to finished, so a missing converter ends the loop after one progress report of
        // 0.
        bool finished = true;
        double progress = 0.0;
        withConverter([&](CTVConverterThread& c) {
            finished = c.isFinished();
            progress = c.getProgress();
        });
        notifyProgress(progress, progressKey, {});
        // An exit request from stopSessionThread ends the loop too; the outcome is then read from
        // the converter as it stands.
        if (finished || sessionThread.threadShouldExit())
            break;
        // The wait returns early on notify, from the converter's finished callback or from
        // stopSessionThread.
        sessionThread.wait(kPollMs);
    }
    ConversionOutcome outcome;
    withConverter([&](CTVConverterThread& c) {
        outcome.failed = c.getFailedSongs();
        outcome.writeFailed = c.getWriteFailedSongs();
        outcome.readFailed = c.getReadFailedSongs();
        outcome.withoutPicture = c.getSongsWithoutPicture();
    });
    return outcome;
}

void OutputExportSessionBase::stopSessionThread(juce::Thread& sessionThread)
{
    // Order: stop the worker threads, flag and wake the session thread, join it, and only then
    // delete the converter.
    cancel();
    sessionThread.signalThreadShouldExit();
    sessionThread.notify();
    sessionThread.stopThread(-1);
    // Pairs with the thread's release store: what the run wrote is seen before its parts go.
    (void)m_runEnded.load(std::memory_order_acquire);
    takeConverterThread().reset();
}

std::unique_ptr<CTVConverterThread> OutputExportSessionBase::takeConverterThread()
{
    std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
    return std::move(m_converter);
}

bool OutputExportSessionBase::gatherSongs(const char* warningKey, const char* errorKey)
{
    // For example, with rows 0 to 3, source "selected" and a selection of {1, 2}, where row 2
    // cannot be read: the songs are {1}, row 2 is missing, and the warning's answer decides.
    m_songs.clear();
    juce::SparseSet<int> missing;
    CTVHost* host = CTVHost::GetStoredInstance();
    if (host != nullptr)
    {
        const bool selectedOnly =
            m_common.getChoiceValue(CommonExportParameter::kSource) == CommonExportParameter::kSourceSelected;
        const juce::SparseSet<int> selection = host->GetSelection();
        for (int row = 0; row < host->GetTrackCount(); ++row)
        {
            if (selectedOnly && !selection.contains(row))
                continue;
            TrackInfo* track = host->GetTrack(row);
            (track != nullptr && track->isReadable() ? m_songs : missing).addRange({row, row + 1});
        }
    }
    if (m_songs.isEmpty())
    {
        // With no readable song the error lists the missing rows; without a host that list is
        // empty.
        notifyError(errorKey, missing, {});
        return false;
    }
    if (!missing.isEmpty())
        return notifyWarning(warningKey, missing, {});
    return true;
}

bool OutputExportSessionBase::storeDetectedGains(juce::Thread* sessionThread, const std::vector<float>* gains)
{
    // Passing the thread lets the lock attempt give up when that thread is asked to exit.
    const juce::MessageManagerLock lock(sessionThread);
    if (!lock.lockWasGained())
        return false;
    // A cancel that came while the lock was awaited (the message thread ran
    // it first) ends the session here: no gain of it is stored.
    if (gains != nullptr && m_cancelled.load())
        return false;
    CTVHost* host = CTVHost::GetStoredInstance();
    // Without a host nothing is stored, yet the pass counts as done.
    if (host == nullptr)
        return true;
    for (int i = 0; i < m_songs.size(); ++i)
    {
        if (TrackInfo* track = host->GetTrack(m_songs[i]))
        {
            // With no gains (normalise off), every song's gain is cleared and marked invalid; a
            // song beyond the list of gains is treated the same way.
            const bool valid = gains != nullptr && static_cast<size_t>(i) < gains->size();
            track->normalizeGainValid = valid;
            track->normalizeGain = valid ? (*gains)[static_cast<size_t>(i)] : 0.0f;
        }
    }
    return true;
}

bool OutputExportSessionBase::runNormalizePass(juce::Thread* sessionThread)
{
    m_detected.store(false);
    const int mode = m_common.getChoiceValue(CommonExportParameter::kNormalizeMode);
    // Normalise off clears the stored gains instead of measuring.
    if (mode == 0)
        return storeDetectedGains(sessionThread, nullptr);

    {
        std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
        // cancel sets its flag before taking this lock, so either this check sees the flag or
        // cancel sees the new detector and stops it.
        if (m_cancelled.load())
            return false;
        m_normalize = std::make_unique<NormalizeGainDetectThread>(
            m_songs, getOutputSampleRate(), m_common.getChoiceValue(CommonExportParameter::kDsdFilter), mode == 2);
        m_normalize->startThread();
    }
    const int count = m_songs.size();
    // Every song is named once it begins (also one measured between two
    // polls), and the current one again every 200 ms.
    int shownIndex = -1;
    juce::uint32 lastShown = 0;
    auto show = [&](int index, float progress) {
        juce::String name;
        {
            std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
            name = m_normalize->getName(index);
        }
        notifyProgress(progress, "Export_DetectNormalizeGain",
                       {name + juce::String::formatted(" (%d / %d)", index + 1, count)});
        shownIndex = index;
        lastShown = juce::Time::getMillisecondCounter();
    };
    for (;;)
    {
        int index = 0;
        float progress = 0.0f;
        bool finished = false;
        {
            std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
            finished = m_normalize->isFinished();
            index = m_normalize->getCurrentIndex();
            progress = m_normalize->getProgress();
        }
        // Songs that began and ended between two polls are still named. For example, with
        // shownIndex 1 and index 4, songs 2 and 3 are shown at 100 before song 4 is shown with its
        // own progress.
        for (int i = shownIndex + 1; i < index; ++i)
            show(i, 100.0f);
        if (finished)
        {
            // On a normal finish, the songs up to the last one are completed at 100; after a
            // cancel they are not.
            if (!m_cancelled.load())
                for (int i = shownIndex + 1; i <= index; ++i)
                    show(i, 100.0f);
            break;
        }
        // A negative index shows nothing; the current song is named again once kPollMs have
        // passed.
        if (index >= 0 && (index != shownIndex || juce::Time::getMillisecondCounter() - lastShown >= kPollMs))
            show(index, progress);
        // The session thread's wait also returns early when it is notified.
        if (sessionThread != nullptr)
            sessionThread->wait(kIndexPollMs);
        else
            juce::Thread::sleep(kIndexPollMs);
    }
    std::unique_ptr<NormalizeGainDetectThread> normalize;
    {
        std::lock_guard<std::recursive_mutex> guard(getLock().m_section);
        normalize = std::move(m_normalize);
    }
    const std::vector<float> gains = normalize->getGains();
    // Joined here, outside the lock.
    normalize.reset(); // joined outside the lock
    // Fewer gains than songs means the detector stopped early; nothing is stored.
    if (m_cancelled.load() || gains.size() != static_cast<size_t>(count))
        return false;
    if (!storeDetectedGains(sessionThread, &gains))
        return false;
    m_detected.store(true);
    return true;
}

void OutputExportSessionBase::applyNormalizedGain()
{
    CTVHost* host = CTVHost::GetStoredInstance();
    CommandManager* commands = CommandManager::GetStoredInstance();
    if (!isNormalizeOn() || host == nullptr || commands == nullptr)
        return;
    bool first = true;
    for (int i = 0; i < m_songs.size(); ++i)
    {
        const TrackInfo* track = host->GetTrack(m_songs[i]);
        if (track == nullptr)
            continue;
        // One value change per song, setting its gain to the track's effective gain. Only the
        // first change is performed with the action's name, and first stays true until a change is
        // actually performed.
        auto* change = new CTVActionChangeValue(host);
        change->setFloatValue(m_songs[i], TrackInfo::kGain, track->getEffectiveGain());
        if (commands->performUndoable(change, first,
                                      first ? CBJXResource::GetString("Action_ApplyNormalizedGain") : juce::String()))
            first = false;
    }
}
} // namespace Tavrel
