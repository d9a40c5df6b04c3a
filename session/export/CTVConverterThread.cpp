/*
 * Converts the chosen songs on a background juce::Thread, either to files or to the tracks of a
 * disc burn. For each song row in the settings, the run copies the track record under the
 * message-manager lock and opens a disc track or a file writer under a temporary name. It then
 * opens the reader and the PCM converter, runs the converter and renames the temporary files to
 * their final names, or records why the song failed. The message thread reads progress, position,
 * levels and the failure sets through getters that take m_stateLock. cancel, pause and resume act
 * directly on the converter and the atomic cancel flag. At the end the run lets go of its input
 * and output, sets the finished flag, calls the finish callback and sets the end flag that the
 * destructor waits on.
 */
#include "session/export/CTVConverterThread.h"

#include <algorithm>
#include <cmath>

#include "app/core/WideText.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "disc/CAudioDiscBurnBase.h"
#include "engine/audiofile/io/AudioFileWriterFactory.h"
#include "engine/audiofile/song/CChannelGroupWrite.h"
#include "engine/audiofile/song/CSongRead.h"
#include "engine/audiofile/song/CSongWrite.h"
#include "engine/dsp/convert/CAudioFileConverterPcmOutput.h"
#include "platform/files/FileSafety.h"
#include "platform/thread/ThreadName.h"

namespace Tavrel
{
namespace
{
// Output rates from here up are 1-bit rates, which the file converter does
// not make.
constexpr unsigned kOneBitRate = 2822400;

// A linear search for the first output entry with this row. A null result makes openFileWriter
// report a failed open.
const SongOutputFiles* OutputsOf(const ConverterSettings& settings, int row)
{
    for (const SongOutputFiles& out : settings.outputs)
        if (out.row == row)
            return &out;
    return nullptr;
}

// Builds the name of temporary file index out of count from the base and extension.
// finishFileOutput renames files by these names, and deleteTemporaryFiles removes them.
juce::File TemporaryFile(const juce::String& temporaryBase, const juce::String& extension, int count, int index)
{
    return juce::File(toJuceString(
        CChannelGroupWrite::MakeTrackFileName(toEngineText(temporaryBase), toEngineText(extension), count, index)));
}
} // namespace

CTVConverterThread::CTVConverterThread(const ConverterSettings& settings)
    : juce::Thread("Converter"),
      m_settings(settings),
      m_reader(std::make_unique<CSongRead>())
{
    // At 2822400 and above no converter is made. Every song then fails to open, pause and resume
    // do nothing, and the read-outs stay at zero (the levels at -200).
    if (settings.sampleRate < kOneBitRate)
    {
        m_converter = std::make_unique<CAudioFileConverterPcmOutput>(2);
        m_converter->SetDitherMode(ditherModeFromSetting(settings.ditherType));
    }
}

CTVConverterThread::~CTVConverterThread()
{
    // Never killed: asked to stop, then waited for. Its message-manager
    // locks give up once it is asked to exit.
    cancel();
    signalThreadShouldExit();
    // Waits with no time limit. cancel comes first, so that a converter holding at a pause is
    // released and sees the cancel, and the thread can end.
    stopThread(-1);
    // Pairs with the run's release store: what the run wrote is seen before the writer goes.
    (void)m_runEnded.load(std::memory_order_acquire);
    if (m_writer != nullptr)
        m_writer->Cancel();
    // The converter was opened with pointers to the reader and to the output, so it is released
    // before them.
    m_converter.reset();
    m_reader.reset();
    m_writer.reset();
}

// Clears the converter's pause so that it can act on the cancel. m_cancel is read by the loop
// between songs and before each converter run.
void CTVConverterThread::cancel()
{
    if (m_converter != nullptr)
    {
        m_converter->SetCancel(true);
        m_converter->SetPause(false);
    }
    m_cancel.store(true);
}

// pause and resume do nothing when there is no converter.
void CTVConverterThread::pause()
{
    if (m_converter != nullptr)
        m_converter->SetPause(true);
}

void CTVConverterThread::resume()
{
    if (m_converter != nullptr)
        m_converter->SetPause(false);
}

// True only once the converter reports that it is holding, not as soon as a pause is asked for.
bool CTVConverterThread::isPaused() const
{
    return m_converter != nullptr && m_converter->IsHoldingAtPause();
}

// Reads the converter's published position. For example, 441000 samples at 44100 Hz is 10 s, which
// in a 40 s song gives 25%. The result is clamped to 100.
double CTVConverterThread::getPositionPercent() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (!m_songActive || m_converter == nullptr || m_currentLengthSeconds <= 0.0)
        return 0.0;
    const uint32_t rate = m_converter->GetPublishedSampleRate();
    if (rate == 0)
        return 0.0;
    const double seconds = static_cast<double>(m_converter->GetPublishedPosition()) / rate;
    return std::min(100.0, seconds / m_currentLengthSeconds * 100.0);
}

void CTVConverterThread::getPositionHourMinSec(int& hours, int& minutes, float& seconds) const
{
    hours = 0;
    minutes = 0;
    seconds = 0.0f;
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (!m_songActive || m_converter == nullptr)
        return;
    const uint32_t rate = m_converter->GetPublishedSampleRate();
    if (rate == 0)
        return;
    const double position = static_cast<double>(m_converter->GetPublishedPosition()) / rate;
    hours = static_cast<int>(position / 3600.0);
    minutes = static_cast<int>((position - hours * 3600.0) / 60.0);
    seconds = static_cast<float>(position - hours * 3600.0 - minutes * 60.0);
}

// Adds the lengths of finished songs to the current position, capped at the current song's length,
// and divides by the total. For example, a total of 300 s, 120 s done and 30 s into the current
// song gives 50%.
double CTVConverterThread::getProgress()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (m_totalSeconds <= 0.0)
        return 0.0;
    double seconds = m_doneSeconds;
    if (m_songActive && m_converter != nullptr)
    {
        const uint32_t rate = m_converter->GetPublishedSampleRate();
        if (rate != 0)
            seconds +=
                std::min(m_currentLengthSeconds, static_cast<double>(m_converter->GetPublishedPosition()) / rate);
    }
    // Read-outs race the song's end by a block: never show a step back.
    m_lastProgress = std::max(m_lastProgress, std::min(100.0, seconds / m_totalSeconds * 100.0));
    return m_lastProgress;
}

// levels must hold two values. Without a converter both are -200 and clipState is 0.
void CTVConverterThread::getLevels(float* levels, int& clipState)
{
    clipState = 0;
    if (m_converter == nullptr)
    {
        levels[0] = levels[1] = -200.0f;
        return;
    }
    m_converter->GetPeakLevels(levels, &clipState);
}

// Each failure set is returned as a copy made under the lock, so the caller can read it while the
// thread keeps adding to the set.
juce::SparseSet<int> CTVConverterThread::getFailedSongs() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_failed;
}

juce::SparseSet<int> CTVConverterThread::getWriteFailedSongs() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_writeFailed;
}

juce::SparseSet<int> CTVConverterThread::getSongsWithoutPicture() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_withoutPicture;
}

juce::SparseSet<int> CTVConverterThread::getReadFailedSongs() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_readFailed;
}

// Write and read failures go to their own sets, and any other result (such as OpenFailed) goes to
// m_failed. The row is added as the one-element range [row, row + 1).
void CTVConverterThread::markFailed(int row, SongResult failure)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    juce::SparseSet<int>& set = failure == SongResult::WriteFailed  ? m_writeFailed
                                : failure == SongResult::ReadFailed ? m_readFailed
                                                                    : m_failed;
    set.addRange({row, row + 1});
}

void CTVConverterThread::markWithoutPicture(int row)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_withoutPicture.addRange({row, row + 1});
}

// Clears m_songActive, so the position read-outs report zero until showSongAsCurrent marks the
// next song active.
void CTVConverterThread::songEnded(double lengthSeconds)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_doneSeconds += lengthSeconds;
    m_songActive = false;
}

void CTVConverterThread::run()
{
    qm::platform::setCurrentThreadName(getThreadName().toStdString());
    {
        // The total length, from the records as they are now.
        const juce::MessageManagerLock lock(this);
        // If the lock is not gained, the thread has been asked to exit, and the run cancels at
        // once.
        if (!lock.lockWasGained())
            m_cancel.store(true);
        else if (CTVHost* host = CTVHost::GetStoredInstance())
        {
            double total = 0.0;
            // Only tracks the host still has are counted. copySongRecord likewise credits nothing
            // for a missing row, so the two totals agree.
            for (int i = 0; i < m_settings.songs.size(); ++i)
                if (const TrackInfo* track = host->GetTrack(m_settings.songs[i]))
                    total += track->getLengthInSeconds();
            std::lock_guard<std::mutex> guard(m_stateLock);
            m_totalSeconds = total;
            m_doneSeconds = 0.0;
        }
    }

    // The row of the last song that finished as Done, used below to blame a failed end of the
    // burn's track files on it.
    int lastConverted = -1;
    for (int i = 0; i < m_settings.songs.size() && !threadShouldExit() && !m_cancel.load(); ++i)
    {
        const SongResult result = convertSong(i);
        if (result == SongResult::Done)
            lastConverted = m_settings.songs[i];
        else if (result == SongResult::OpenFailed || result == SongResult::ReadFailed ||
                 result == SongResult::WriteFailed)
        {
            // The first open, read or write failure is recorded and ends the loop. Skipped and
            // cancelled songs are not recorded as failures.
            markFailed(m_settings.songs[i], result);
            m_cancel.store(true);
        }
    }

    // The burn's last track file ends here, so that its failure is known
    // before any disc is asked for.
    if (m_settings.burner != nullptr && lastConverted >= 0 && !m_cancel.load() &&
        !m_settings.burner->FinishTrackFiles())
        markFailed(lastConverted, SongResult::WriteFailed);

    {
        const juce::MessageManagerLock lock(this);
        if (lock.lockWasGained())
        {
            // Clears the host's current track after the last song.
            if (CTVHost* host = CTVHost::GetStoredInstance())
                host->SetCurrentTrack(-1, host->GetMode() == CTVHost::kPlayerMode, false);
        }
    }
    if (m_converter != nullptr)
        m_converter->Open(nullptr, nullptr, false); // lets go of input and output
    if (m_writer != nullptr)
    {
        m_writer->Cancel();
        m_writer.reset();
    }
    m_reader->Close();
    m_song.reset();
    // Nothing of this object but the end flag is touched after the finished
    // flag; the owner deletes it only after joining the thread.
    const std::function<void()> onFinished = m_onFinished;
    m_finished.store(true);
    if (onFinished)
        onFinished();
    m_runEnded.store(true, std::memory_order_release);
}

// Copying the record can end the song early as Skipped or Cancelled. The reader and the converter
// are opened only when the output opened. The song is shown as current even when opening failed.
// Only a Done song adds its length to the progress.
CTVConverterThread::SongResult CTVConverterThread::convertSong(int index)
{
    SongPlan plan;
    if (const std::optional<SongResult> ended = copySongRecord(index, plan))
        return *ended;
    SongOutput output = openOutput(plan);
    bool pictureLeftOut = false;
    const bool opened = !output.failed && openReaderAndConverter(output, plan.mayJoinNext, pictureLeftOut);
    showSongAsCurrent(plan, opened);
    if (!opened)
    {
        abandonSong();
        return SongResult::OpenFailed;
    }
    const SongResult result = runAndFinishSong(output);
    if (result == SongResult::Done && pictureLeftOut)
        markWithoutPicture(plan.row);
    songEnded(result == SongResult::Done ? plan.length : 0.0);
    return result;
}

std::optional<CTVConverterThread::SongResult> CTVConverterThread::copySongRecord(int index, SongPlan& plan)
{
    plan.row = m_settings.songs[index];
    // A seamless join is possible only when both gap settings are zero.
    const bool gapsZero = m_settings.gap == 0.0f && m_settings.secondGap == 0.0f;
    const juce::MessageManagerLock lock(this);
    // If the lock is not gained, the thread is exiting, and the song counts as Cancelled.
    if (!lock.lockWasGained())
        return SongResult::Cancelled;
    CTVHost* host = CTVHost::GetStoredInstance();
    const TrackInfo* track = host != nullptr ? host->GetTrack(plan.row) : nullptr;
    // An unreadable track is skipped but its full length is credited, so the progress can still
    // reach 100.
    if (track == nullptr || !track->readable)
    {
        if (track != nullptr)
            songEnded(track->getLengthInSeconds());
        return SongResult::Skipped;
    }
    const TrackInfo* previous = index > 0 ? host->GetTrack(m_settings.songs[index - 1]) : nullptr;
    const TrackInfo* next = index + 1 < m_settings.songs.size() ? host->GetTrack(m_settings.songs[index + 1]) : nullptr;
    plan.index = index;
    // CanJoinSeamlessly takes the later track first and the earlier one second.
    plan.mayJoinPrevious =
        gapsZero && previous != nullptr && previous->readable && TrackInfo::CanJoinSeamlessly(track, previous);
    plan.mayJoinNext = gapsZero && next != nullptr && next->readable && TrackInfo::CanJoinSeamlessly(next, track);
    // The reader reads a copy: the list may change while it converts.
    m_song = std::make_unique<TrackInfo>(*track);
    m_song->normalizeGainValid = track->normalizeGainValid;
    m_song->normalizeGain = track->normalizeGain;
    plan.length = track->getLengthInSeconds();
    plan.name = track->getTextField(TrackInfo::kSongName);
    return std::nullopt;
}

CTVConverterThread::SongOutput CTVConverterThread::openOutput(const SongPlan& plan)
{
    return m_settings.burner != nullptr ? openBurnTrack(plan) : openFileWriter(plan);
}

CTVConverterThread::SongOutput CTVConverterThread::openBurnTrack(const SongPlan& plan)
{
    SongOutput out;
    out.output = m_settings.burner;
    const bool joined = plan.mayJoinPrevious && out.output->CanWrite();
    // Every pause is a pregap the disc writer makes, so that it is the
    // chosen gap in any write mode: none before the first song or a
    // joined one, and nothing added after the last.
    const float gap = plan.index == 0 || joined ? 0.0f : m_settings.gap;
    // For example, with gap 2: the first song gets 0, a song joined to the one before gets 0, and
    // any other song gets a 2-second pregap. A result other than DiscResult::Ok counts as a failed
    // open.
    out.failed = m_settings.burner->AddTrack(toEngineText(plan.name), joined, true, gap, 0.0f) != DiscResult::Ok;
    return out;
}

// The writer is made and stored even when the open fails; abandonSong then cancels and drops it.
CTVConverterThread::SongOutput CTVConverterThread::openFileWriter(const SongPlan& plan)
{
    SongOutput out;
    out.names = OutputsOf(m_settings, plan.row);
    // fileType 0 keeps the song's own channel count, at least 1, with perFile 1. fileType 1 uses 2
    // and 2. Any other fileType fails below.
    const int channels = m_settings.fileType == 0 ? std::max(1, m_song->channels) : 2;
    const int perFile = m_settings.fileType == 0 ? 1 : 2;
    m_writer =
        std::make_unique<CSongWrite>(m_settings.formatName.toRawUTF8(), m_settings.sampleRate,
                                     static_cast<uint16_t>(m_settings.bitDepth), static_cast<uint16_t>(channels),
                                     static_cast<uint16_t>(perFile), static_cast<uint32_t>(m_settings.qualityOption));
    // Written under a short temporary name in the destination, so that
    // any name that fits as the final one fits here too.
    out.temporaryBase =
        m_settings.outputFolder
            .getChildFile(".qm-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt()) + ".part")
            .getFullPathName();
    out.failed = out.names == nullptr || (m_settings.fileType != 0 && m_settings.fileType != 1) ||
                 !m_writer->Open(toEngineText(out.temporaryBase), toEngineText(m_settings.extension));
    out.output = m_writer.get();
    return out;
}

// Opens the reader on the copied song and writes its metadata. pictureLeftOut is set only for a
// file export in a format that can carry a picture.
bool CTVConverterThread::openReaderAndConverter(const SongOutput& out, bool mayJoinNext, bool& pictureLeftOut)
{
    pictureLeftOut = false;
    if (!m_reader->Open(m_song->song.get()))
        return false;
    // A picture whose path the metadata cannot hold is left out; the
    // user hears of it when the file is written in a format that would
    // have carried it (a disc and WAV carry none).
    if (CAudioMetaData* metaData = m_reader->GetMetaData())
        pictureLeftOut = m_song->writeMetadata(*metaData) == MetadataWriteResult::PictureLeftOut &&
                         m_settings.burner == nullptr && ExportFormatSupportsPicture(m_settings.formatName.toRawUTF8());
    // The song's controls are applied before the converter is opened.
    if (m_converter != nullptr)
        m_song->applyControls(*m_converter->GetDynamicControl(), true);
    // Joining into the next song is asked for only when the output reports that it can write.
    return m_converter != nullptr &&
           m_converter->Open(m_reader.get(), out.output, mayJoinNext && out.output->CanWrite());
}

void CTVConverterThread::showSongAsCurrent(const SongPlan& plan, bool opened)
{
    {
        // The state lock is released before the message-manager lock is taken. Elsewhere in the
        // run it is only taken while the message-manager lock is held, never the other way round.
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_currentLengthSeconds = plan.length;
        m_songActive = opened;
    }
    const juce::MessageManagerLock lock(this);
    if (lock.lockWasGained())
        if (CTVHost* host = CTVHost::GetStoredInstance())
            host->SetCurrentTrack(plan.row, host->GetMode() == CTVHost::kPlayerMode, false);
}

// Credits no length to the progress for a song that failed to open.
void CTVConverterThread::abandonSong()
{
    if (m_writer != nullptr)
    {
        m_writer->Cancel();
        m_writer.reset();
    }
    songEnded(0.0);
}

// Reached only after a successful open, which needs a converter, so m_converter is not null here.
// If cancel was set before the run, the converter is not run and the song counts as Cancelled.
CTVConverterThread::SongResult CTVConverterThread::runAndFinishSong(const SongOutput& out)
{
    if (!m_cancel.load())
        m_converter->Run();
    // A cancel requested after the run started is seen through either flag.
    const bool cancelled = m_cancel.load() || m_converter->IsCancelled();
    // A source that stopped short (its file shrank while it was read) leaves
    // an output that lacks the rest of the song: a failed song, never a
    // completed one.
    const bool sourceShort = !cancelled && m_converter->HasSourceEndedEarly();
    SongResult result = cancelled ? SongResult::Cancelled : SongResult::Done;
    // File export: a cancelled song's writer is cancelled, and a short source discards its
    // temporary files. Otherwise the files are closed and renamed into place.
    if (m_writer != nullptr)
    {
        if (cancelled)
            m_writer->Cancel();
        else if (sourceShort)
        {
            m_writer->Cancel();
            deleteTemporaryFiles(*out.names, out.temporaryBase);
            result = SongResult::ReadFailed;
        }
        else
            result = finishFileOutput(*out.names, out.temporaryBase);
        m_writer.reset();
    }
    else if (sourceShort)
        result = SongResult::ReadFailed;
    else if (!cancelled && m_settings.burner->HasTrackFileFailed())
        result = SongResult::WriteFailed;
    return result;
}

// A failed close is a write failure. After a successful close, each temporary file i of count is
// renamed to names.files[i].
CTVConverterThread::SongResult CTVConverterThread::finishFileOutput(const SongOutputFiles& names,
                                                                    const juce::String& temporaryBase)
{
    if (!m_writer->Close())
    {
        m_writer->Cancel();
        deleteTemporaryFiles(names, temporaryBase);
        return SongResult::WriteFailed;
    }
    const int count = names.files.size();
    bool ok = true;
    // Stops at the first rename that fails.
    for (int i = 0; i < count && ok; ++i)
    {
        const std::string from =
            TemporaryFile(temporaryBase, m_settings.extension, count, i).getFullPathName().toStdString();
        const juce::File target = names.files[i];
        const std::string to = target.getFullPathName().toStdString();
        // Only targets listed in replaceable may be overwritten. Every other target uses the
        // rename that does not replace.
        const qm::platform::RenameResult moved = m_settings.replaceable.contains(target)
                                                     ? qm::platform::renameReplacing(from, to)
                                                     : qm::platform::renameNoReplace(from, to);
        ok = moved == qm::platform::RenameResult::Ok;
    }
    if (ok)
        return SongResult::Done;
    // Whatever took a name (a folder made meanwhile) or refused the rename,
    // the file could not be put where it belongs: an open failure, not a
    // full disk.
    deleteTemporaryFiles(names, temporaryBase);
    return SongResult::OpenFailed;
}

// Tries every temporary name for count files and ignores the result of each removal.
void CTVConverterThread::deleteTemporaryFiles(const SongOutputFiles& names, const juce::String& temporaryBase) const
{
    const int count = names.files.size();
    for (int i = 0; i < count; ++i)
        // A temporary file that is already gone (or never made) needs nothing more.
        (void)qm::platform::removeFile(
            TemporaryFile(temporaryBase, m_settings.extension, count, i).getFullPathName().toStdString());
}
} // namespace Tavrel
