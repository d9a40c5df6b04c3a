#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "session/export/ConverterSettings.h"

class CAudioFileConverterPcmOutput;
class CAudioRecorderOutput;
class CSongRead;
class CSongWrite;

namespace Tavrel
{
class TrackInfo;

// Renders the songs of a session one after another: the song's reader, its
// texts, its gain (with the detected normalise gain), balance, fades and DC
// cut, into a song writer (file export) or the disc burner (burn).
//
// Each file-export song is written under temporary names in the destination
// and moved to its names only once its writer has closed without an error;
// a cancelled or failed song leaves none of its files, and a file the user
// agreed to replace is replaced only by a complete one. The first song that
// fails stops the conversion; the songs before it stay written.
//
// Threads: run is the "Converter" thread. The controller and its records are
// touched only under the message-manager lock, never across a conversion.
// cancel, pause, resume and the read-outs are for any thread: they reach only
// the file converter (which lives as long as this object) and atomics.
class CTVConverterThread : public juce::Thread
{
public:
    explicit CTVConverterThread(const ConverterSettings& settings);
    // Stops the thread (cancel, then wait without a limit), then deletes the
    // converter, the reader and the writer.
    ~CTVConverterThread() override;

    void run() override;

    void cancel();
    void pause();
    void resume();
    // The converter holds at its pause point.
    bool isPaused() const;

    // Percent of the total length; 0.0 while the total is 0. Never falls,
    // and reads 100 once the last song is done.
    double getProgress();
    // The position in the song being converted.
    double getPositionPercent() const;
    void getPositionHourMinSec(int& hours, int& minutes, float& seconds) const;
    // The converter's levels (dB, read and reset) and clip state (0, 1, 2).
    void getLevels(float* levels, int& clipState);

    // Songs whose reader, converter or output could not be opened.
    juce::SparseSet<int> getFailedSongs() const;
    // Songs whose output could not be written completely (a full disk).
    juce::SparseSet<int> getWriteFailedSongs() const;
    // The songs whose source ended before its length (a file that shrank or
    // went away while it was read); none of their output is kept.
    juce::SparseSet<int> getReadFailedSongs() const;
    // Songs of a file export written without their attached picture, in a
    // format that carries one: the picture's path does not fit the metadata.
    juce::SparseSet<int> getSongsWithoutPicture() const;
    bool isFinished() const { return m_finished.load(); }
    // Called on the converter thread right after the finished flag is set
    // (the session wakes its thread with it); set before the thread starts.
    void setFinishedCallback(std::function<void()> callback) { m_onFinished = std::move(callback); }

private:
    enum class SongResult
    {
        Done,
        Skipped,
        OpenFailed,
        ReadFailed, // the source ended before its length: the output lacks the rest
        WriteFailed,
        Cancelled,
    };
    // What a song's conversion needs of its record, copied under the lock.
    struct SongPlan
    {
        int index = 0;
        int row = -1;
        double length = 0.0;
        juce::String name;
        bool mayJoinPrevious = false;
        bool mayJoinNext = false;
    };
    // Where a song is written: the burner or the song's writer (with its
    // final names and its temporary name in the destination).
    struct SongOutput
    {
        CAudioRecorderOutput* output = nullptr;
        const SongOutputFiles* names = nullptr;
        juce::String temporaryBase;
        bool failed = false;
    };

    SongResult convertSong(int index);
    // The song's record copied under the message-manager lock; the result
    // that ends the song at once (cancelled, skipped), or none.
    std::optional<SongResult> copySongRecord(int index, SongPlan& plan);
    SongOutput openOutput(const SongPlan& plan);
    SongOutput openBurnTrack(const SongPlan& plan);
    SongOutput openFileWriter(const SongPlan& plan);
    // Opens the reader on the song with its texts and controls, and the
    // converter from it to the output; tells whether the picture was left
    // out of a format that would carry it.
    bool openReaderAndConverter(const SongOutput& out, bool mayJoinNext, bool& pictureLeftOut);
    // The read-outs follow the song; the controller makes it current.
    void showSongAsCurrent(const SongPlan& plan, bool opened);
    // A song that could not be opened: its writer cancelled, nothing done.
    void abandonSong();
    // Runs the converter over the song and closes its output.
    SongResult runAndFinishSong(const SongOutput& out);
    // Closes the song's writer and moves its files to their names: Done,
    // WriteFailed when the writer could not finish its files, OpenFailed
    // when a file could not take its name.
    SongResult finishFileOutput(const SongOutputFiles& names, const juce::String& temporaryBase);
    void deleteTemporaryFiles(const SongOutputFiles& names, const juce::String& temporaryBase) const;
    // Notes the row in the set of the failure (OpenFailed, ReadFailed or WriteFailed).
    void markFailed(int row, SongResult failure);
    void markWithoutPicture(int row);
    // Done seconds and the current song's position together.
    void songEnded(double lengthSeconds);

    const ConverterSettings m_settings;
    std::unique_ptr<CSongRead> m_reader;
    std::unique_ptr<CAudioFileConverterPcmOutput> m_converter;
    std::unique_ptr<CSongWrite> m_writer;
    // The record of the song being converted, copied under the lock: the
    // reader reads its song while the list may change.
    std::unique_ptr<TrackInfo> m_song;

    mutable std::mutex m_stateLock;
    juce::SparseSet<int> m_failed;
    juce::SparseSet<int> m_writeFailed;
    juce::SparseSet<int> m_readFailed;
    juce::SparseSet<int> m_withoutPicture;
    double m_totalSeconds = 0.0;
    double m_doneSeconds = 0.0;
    double m_currentLengthSeconds = 0.0;
    bool m_songActive = false;
    double m_lastProgress = 0.0;

    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::function<void()> m_onFinished;
    // Set as run's very last step (after the callback). The framework joins
    // its threads by polling, which the thread sanitizer cannot follow: the
    // destructor reads this after the join.
    std::atomic<bool> m_runEnded{false};
};
} // namespace Tavrel
