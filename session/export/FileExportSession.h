#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "session/export/ExportFileNames.h"
#include "session/export/OutputExportSessionBase.h"
#include "session/parameters/FileExportParameter.h"

namespace Tavrel
{
// Writes the chosen songs of the song list to audio files in a folder.
// start (message thread) runs the checks before anything is written: the
// folder, missing songs, names that clash with the song list's own files or
// with existing files, free space and the 4 GiB limit; then the session's
// thread ("File Export Session") runs the normalise pass and drives the
// converter thread until every song is written, reporting progress every
// 200 ms and, at the end, the songs that failed.
class FileExportSession : public OutputExportSessionBase, public juce::Thread
{
public:
    // Copies both settings sets; the thread is not started.
    FileExportSession(const FileExportParameter& file, const CommonExportParameter& common);
    // Stops the session's thread (cancel, then wait without a limit) before
    // anything else goes.
    ~FileExportSession() override;

    const char* getTitleKey() const override { return kExportTitleKey; }
    bool start() override;
    unsigned getOutputSampleRate() override;
    void run() override;

private:
    // The steps of start, in order; each check that fails has told the user.
    // The destination folder; none when it is not an existing folder.
    juce::File checkedDestination();
    // The output files of each song, named in the folder.
    std::vector<SongOutputFiles> nameOutputFiles(const juce::File& folder) const;
    // Names of the song list's own files and of non-files are refused;
    // existing files are replaced only when the user agrees (they are added
    // to `replaceable`).
    bool checkOutputNames(const juce::File& folder, const std::vector<SongOutputFiles>& outputs,
                          juce::Array<juce::File>& replaceable);
    // Free space on the folder's volume and the 4 GiB limit per file.
    bool checkSpaceAndSizes(const juce::File& folder, const std::vector<SongOutputFiles>& outputs);
    void createConverter(const juce::File& folder, const std::vector<SongOutputFiles>& outputs,
                         const juce::Array<juce::File>& replaceable);
    // 0: one mono file per channel; 1: one stereo file.
    int fileType() const;
    // The format's extension, with its dot.
    juce::String extension() const;

    FileExportParameter m_file;
};
} // namespace Tavrel
