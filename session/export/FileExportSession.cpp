/*
 * Carries out the file export. start runs its checks in order and stops at the first that refuses:
 * destination folder, gathered songs, output names, free space and sizes. Only when all pass does
 * it build the converter and start the session thread. run measures normalise gains, then drives
 * the converter through the base class and reports the first kind of failure found. The single
 * list of output files made by nameOutputFiles feeds both the checks and the converter, so the
 * files that are checked are the files that get written.
 */
#include "session/export/FileExportSession.h"

#include <set>

#include "app/core/TextFormatting.h"
#include "app/core/WideText.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/io/AudioFileWriterFactory.h"
#include "engine/audiofile/song/CPlaylistSong.h"
#include "platform/files/FileSafety.h"
#include "platform/thread/ThreadName.h"
#include "session/export/CTVConverterThread.h"

namespace Tavrel
{
FileExportSession::FileExportSession(const FileExportParameter& file, const CommonExportParameter& common)
    : OutputExportSessionBase(common),
      juce::Thread("File Export Session"),
      m_file(file)
{
}

FileExportSession::~FileExportSession()
{
    // Cancels, joins the session thread and deletes the converter before this class's members are
    // destroyed.
    stopSessionThread(*this);
}

unsigned FileExportSession::getOutputSampleRate()
{
    // The rate from the file settings; the size estimate and the normalise pass use it too.
    return static_cast<unsigned>(m_file.getSampleRate());
}

bool FileExportSession::start()
{
    const juce::File folder = checkedDestination();
    // An empty File marks a refusal, and the user has already been told.
    if (folder == juce::File())
        return false;
    // A missing host refuses without a message; the later steps use the host without checking it.
    if (!gatherSongs("Export_FileNotFound", "Export_NoSongToExport") || CTVHost::GetStoredInstance() == nullptr)
        return false;
    const std::vector<SongOutputFiles> outputs = nameOutputFiles(folder);
    juce::Array<juce::File> replaceable;
    if (!checkOutputNames(folder, outputs, replaceable))
        return false;
    if (!checkSpaceAndSizes(folder, outputs))
        return false;
    createConverter(folder, outputs, replaceable);
    notifyStarted();
    startThread();
    return true;
}

juce::File FileExportSession::checkedDestination()
{
    const juce::String folderText = m_file.getItemText(FileExportParameter::kDestination);
    // A relative path is treated as no folder at all.
    const juce::File folder = juce::File::isAbsolutePath(folderText) ? juce::File(folderText) : juce::File();
    if (folder == juce::File() || !folder.isDirectory())
    {
        notifyError("Export_DestinationNotFound", {}, {});
        return {};
    }
    return folder;
}

int FileExportSession::fileType() const
{
    // Every index other than 0 chooses the stereo file type.
    return m_file.getSelectedIndex(FileExportParameter::kFileType) == 0 ? 0 : 1;
}

juce::String FileExportSession::extension() const
{
    return toJuceString(GetExportFileExtension(m_file.getFormatName().toRawUTF8()));
}

std::vector<SongOutputFiles> FileExportSession::nameOutputFiles(const juce::File& folder) const
{
    CTVHost* host = CTVHost::GetStoredInstance();
    std::vector<ExportFileNames::Song> songs;
    for (int i = 0; i < m_songs.size(); ++i)
    {
        const TrackInfo* track = host->GetTrack(m_songs[i]);
        songs.push_back({m_songs[i], track->getTextField(TrackInfo::kSongName), track->channels});
    }
    return ExportFileNames::name(folder, songs, fileType(), extension());
}

bool FileExportSession::checkOutputNames(const juce::File& folder, const std::vector<SongOutputFiles>& outputs,
                                         juce::Array<juce::File>& replaceable)
{
    CTVHost* host = CTVHost::GetStoredInstance();
    std::vector<std::string> sources;
    // The exact paths serve the same-file checks; the lower-case set serves the quick name match.
    std::set<juce::String> sourcesFolded;
    for (int row = 0; row < host->GetTrackCount(); ++row)
    {
        std::vector<CPlaylistFile*> files;
        host->GetTrack(row)->getSourceFiles(files);
        for (const CPlaylistFile* f : files)
        {
            const juce::String path = toJuceString(f->GetPath());
            sources.push_back(path.toStdString());
            sourcesFolded.insert(path.toLowerCase());
        }
    }
    // Each set holds song rows. A song with several files appears once however many of its files
    // match.
    juce::SparseSet<int> inList, notFiles, existing;
    for (const SongOutputFiles& out : outputs)
    {
        for (const juce::File& f : out.files)
        {
            const std::string path = f.getFullPathName().toStdString();
            // A folder (or device, FIFO, socket) is never replaced by a song:
            // no question, nothing written.
            if (qm::platform::isNonFile(path))
            {
                notFiles.addRange({out.row, out.row + 1});
                continue;
            }
            // The match ignores case: an output "A.wav" clashes with a source "a.wav".
            bool referred = sourcesFolded.count(f.getFullPathName().toLowerCase()) != 0;
            // A link into the destination names a source under another name.
            if (!referred && qm::platform::pathExists(path))
                for (const std::string& source : sources)
                    if (qm::platform::isSameFile(path, source))
                        referred = true;
            // A clash with the song list outranks an existing file, so a source is never listed as
            // replaceable.
            if (referred)
                inList.addRange({out.row, out.row + 1});
            else if (qm::platform::pathExists(path))
            {
                existing.addRange({out.row, out.row + 1});
                replaceable.add(f);
            }
        }
    }
    // Reports go in a fixed order: song-list clashes, then non-files (both errors), then existing
    // files as a warning.
    if (!inList.isEmpty())
    {
        notifyError("Export_AlreadyExistsInSonglist", inList, {});
        return false;
    }
    if (!notFiles.isEmpty())
    {
        notifyError("Export_OutputIsNotAFile", notFiles, {folder.getFullPathName()});
        return false;
    }
    // With existing files, the user's answer to the warning decides whether start goes on.
    return existing.isEmpty() || notifyWarning("Export_AlreadyExists", existing, {folder.getFullPathName()});
}

bool FileExportSession::checkSpaceAndSizes(const juce::File& folder, const std::vector<SongOutputFiles>& outputs)
{
    CTVHost* host = CTVHost::GetStoredInstance();
    const unsigned rate = getOutputSampleRate();
    const unsigned bits = static_cast<unsigned>(m_file.getBitDepth());
    const int bitRate = m_file.getBitRate();
    // Uncompressed: a format that offers no bit rates (WAV, AIFF).
    const bool uncompressed = bitRate == 0;
    const bool withPicture = ExportFormatSupportsPicture(m_file.getFormatName().toRawUTF8());
    uint64_t total = 0;
    juce::SparseSet<int> over4GiB;
    for (const SongOutputFiles& out : outputs)
    {
        const TrackInfo* track = host->GetTrack(out.row);
        const double seconds = track->getLengthInSeconds();
        const int channelsPerFile = fileType() == 0 ? 1 : 2;
        uint64_t bytes = uncompressed ? static_cast<uint64_t>(seconds * rate) * channelsPerFile * bits / 8
                                      : static_cast<uint64_t>(seconds * bitRate / 8.0);
        bytes += kHeaderBytes + (withPicture ? track->getPictureFileSize() : 0);
        // Every file of a song is counted at the per-file size.
        total += bytes * static_cast<uint64_t>(out.files.size());
        // The 4 GiB limit is tested per file, not for the whole export.
        if (bytes > kFourGiB)
            over4GiB.addRange({out.row, out.row + 1});
    }
    const int64_t free = freeSpaceOf(folder);
    // A negative answer from the space query counts as no space. The error shows the required
    // amount, spare bytes included.
    if (free < 0 || static_cast<uint64_t>(free) < total + kSpareBytes)
    {
        notifyError("Export_DiskFull", {}, {formatByteSize(true, total + kSpareBytes)});
        return false;
    }
    if (!over4GiB.isEmpty())
    {
        // An uncompressed file over 4 GiB is refused; a compressed one only draws a warning the
        // user may accept.
        if (uncompressed)
        {
            notifyError("Export_PCMOver4GB", over4GiB, {});
            return false;
        }
        return notifyWarning("Export_Over4GB", over4GiB, {});
    }
    return true;
}

void FileExportSession::createConverter(const juce::File& folder, const std::vector<SongOutputFiles>& outputs,
                                        const juce::Array<juce::File>& replaceable)
{
    ConverterSettings settings;
    settings.songs = m_songs;
    settings.sampleRate = getOutputSampleRate();
    settings.outputFolder = folder;
    settings.formatName = m_file.getFormatName();
    settings.extension = extension();
    settings.fileType = fileType();
    settings.bitDepth = static_cast<unsigned>(m_file.getBitDepth());
    settings.qualityOption = m_file.getBitRate();
    settings.ditherType = getCommon().getChoiceValue(CommonExportParameter::kDitherType);
    settings.dsdFilter = getCommon().getChoiceValue(CommonExportParameter::kDsdFilter);
    settings.outputs = outputs;
    settings.replaceable = replaceable;
    // The converter receives the same output list and replaceable files the checks used.
    auto converter = std::make_unique<CTVConverterThread>(settings);
    // The end of the conversion ends the progress loop's wait at once.
    converter->setFinishedCallback([this] { notify(); });
    setConverterThread(std::move(converter));
}

void FileExportSession::run()
{
    qm::platform::setCurrentThreadName(getThreadName().toStdString());
    bool aborted = false;
    // False on cancel or a failed measurement; the conversion is then skipped and the run ends as
    // aborted.
    if (!runNormalizePass(this))
        aborted = true;
    else
    {
        notifyProcessingStarted();
        // No progress key is given, so progress is reported without a text.
        const ConversionOutcome outcome = driveConverter(*this, nullptr);
        // The songs written without their pictures are told first: they stay
        // written whatever fails after them.
        if (!outcome.withoutPicture.isEmpty())
            notifyError("Export_PictureLeftOut", outcome.withoutPicture, {});
        // Only the first non-empty kind is reported: open failures, then read failures, then write
        // failures.
        if (!outcome.failed.isEmpty())
        {
            notifyError("Export_CannotOpenOutputFile", outcome.failed, {});
            aborted = true;
        }
        else if (!outcome.readFailed.isEmpty())
        {
            notifyError("Export_CannotReadSourceFile", outcome.readFailed, {});
            aborted = true;
        }
        else if (!outcome.writeFailed.isEmpty())
        {
            notifyError("Export_CannotWriteOutputFile", outcome.writeFailed, {});
            aborted = true;
        }
    }
    // The end is told while the converter is still there: until the
    // listeners have heard it, the progress they read stays where the
    // conversion left it (without a converter it reads 0). Then the converter
    // is joined and deleted outside the session lock.
    notifyFinished(aborted || isCancelled());
    takeConverterThread().reset();
    // Marked last, after the converter is gone; stopSessionThread reads this after its join.
    markRunEnded();
}
} // namespace Tavrel
