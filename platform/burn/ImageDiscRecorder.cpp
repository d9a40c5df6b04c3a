/*
 * Writes audio sessions into a CUE/BIN image instead of onto a disc. A write first checks every
 * source WAV and sizes the session. AppendTrack then streams pregap silence and sector-padded
 * samples into the .bin sibling held in m_bin, while m_tracks records where each track starts.
 * Finish turns those records into a cue sheet and names the siblings, and Abandon drops everything
 * after a failure. WriteDisc does all of this in one call; WriteTrack opens the session on its
 * first call and CloseSession finishes it. A non-null m_bin marks an open session, and both it and
 * the files on disk decide whether the target counts as blank.
 */
#include "platform/burn/ImageDiscRecorder.h"

#include <algorithm>
#include <cstdio>

#include "platform/burn/CdAudioWavSource.h"
#include "platform/burn/CdTextPackWriter.h"
#include "platform/files/FileAccess.h"

namespace qm::platform
{
namespace
{
constexpr uint64_t kSectorBytes = 2352;
// Sectors copied between two progress reports and cancel checks.
constexpr uint64_t kChunkSectors = 64;

// Formats a sector count as minutes:seconds:frames at 75 sectors a second, the time form of the
// cue sheet; 4650 sectors are 62 seconds, so "01:02:00".
std::string Msf(uint64_t sectors)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(sectors / 75 / 60), unsigned(sectors / 75 % 60),
                  unsigned(sectors % 75));
    return text;
}

// The error_code overload makes a failing check count as absent instead of throwing.
bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Clean-up after a failure that is already answered; a file that will not
// go is only left over.
void RemoveQuietly(const std::filesystem::path& path)
{
    (void)removeFile(path.string());
}

// A short read counts as a failure, so a truncated WAV file ends the track as BadSource in
// AppendTrack.
bool ReadAll(int fd, uint64_t offset, uint8_t* bytes, size_t size)
{
    return readAt(fd, bytes, size, int64_t(offset)) == size;
}

// Rounds up to whole 2352-byte sectors: 2353 bytes take 2 sectors, 0 bytes take none.
uint64_t SectorsOf(uint64_t bytes)
{
    return (bytes + kSectorBytes - 1) / kSectorBytes;
}
} // namespace

// Built once on first use; the ascending order matters, since SetSpeeds keeps the last entry not
// above a request and back() is taken as the fastest.
const std::vector<uint32_t>& ImageDiscRecorder::Speeds()
{
    static const std::vector<uint32_t> speeds{706, 1400, 2800, 4224, 7040};
    return speeds;
}

// A new target writes at the fastest listed speed until SetSpeeds is called.
ImageDiscRecorder::ImageDiscRecorder(std::string name, const ImageRecorderOptions& options)
    : m_name(std::move(name)),
      m_options(options),
      m_writeSpeed(Speeds().back())
{
}

// A track-at-once session that was never closed is dropped here, so its unnamed .bin sibling never
// becomes part of the target.
ImageDiscRecorder::~ImageDiscRecorder()
{
    Abandon();
}

// Only the last path component is checked, since only it appears inside the quotes of the cue
// sheet's lines; "/tmp/" has an empty file name and is refused, as are "." and "..".
bool ImageDiscRecorder::IsUsableName(const std::string& name)
{
    const std::string file = std::filesystem::path(name).filename().string();
    if (file.empty() || file == "." || file == "..")
        return false;
    return std::none_of(file.begin(), file.end(),
                        [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The extension is appended to the whole name, not substituted, so a name "disc.v2" gives
// "disc.v2.bin".
std::filesystem::path ImageDiscRecorder::File(const char* extension) const
{
    return std::filesystem::path(m_name + extension);
}

// m_bin is reset on failure so that a non-null m_bin keeps meaning an open session; the counters
// restart only once the sibling exists.
bool ImageDiscRecorder::BeginImage()
{
    m_bin = std::make_unique<SafeFileReplacer>();
    if (m_bin->begin(File(".bin").string()) != ReplaceResult::Ok)
    {
        m_bin.reset();
        return false;
    }
    m_sectorsWritten = 0;
    m_tracks.clear();
    return true;
}

// Either file alone makes the target count as written, so a half-removed image is not offered as
// blank.
bool ImageDiscRecorder::IsBlank() const
{
    return !Exists(File(".cue")) && !Exists(File(".bin"));
}

bool ImageDiscRecorder::ReadDiscInfo(RecorderDiscInfo& info)
{
    info = {};
    std::error_code error;
    // The folder that would hold the image stands for the tray: without it the info stays at its
    // defaults, with media None.
    if (!std::filesystem::is_directory(File(".bin").parent_path(), error))
        return true; // no folder: no disc in the "drive"
    info.media = m_options.rewritable ? DiscMedia::CdRw : DiscMedia::CdR;
    info.erasable = m_options.rewritable;
    // An open session makes the target not blank even before its files are named, so another job
    // cannot start on it.
    info.blank = IsBlank() && m_bin == nullptr;
    if (info.blank)
    {
        info.freeSectors = kCapacitySectors;
    }
    else
    {
        // The size of the named .bin file is the used space; when it cannot be read, usedSectors
        // stays 0.
        const uintmax_t size = std::filesystem::file_size(File(".bin"), error);
        info.usedSectors = error ? 0 : SectorsOf(size);
    }
    return true;
}

uint32_t ImageDiscRecorder::GetMaxWriteSpeed()
{
    return Speeds().back();
}

bool ImageDiscRecorder::SetSpeeds(uint32_t, uint32_t writeKBps)
{
    // The fastest listed speed not above the request; the slowest for a
    // request below them all.
    uint32_t chosen = Speeds().front();
    // A request of 3000 KB/s ends at 2800, one of 500 stays at 706, and kMaxSpeed gives 7040; the
    // read speed is ignored.
    for (uint32_t speed : Speeds())
        if (speed <= writeKBps)
            chosen = speed;
    m_writeSpeed = chosen;
    return true;
}

bool ImageDiscRecorder::ProbeWriteModes(RecorderWriteModes& modes)
{
    modes = m_options.modes;
    return true;
}

// The track's start is recorded before writing so Finish can place its indexes; on any result
// other than Ok the caller abandons the session, which also drops that record. Progress and cancel
// are checked once per chunk of at most 64 sectors.
RecorderResult ImageDiscRecorder::AppendTrack(const RecorderTrack& track, uint64_t totalBytes, uint64_t& writtenBytes,
                                              RecorderProgressListener* listener, const std::atomic<bool>& cancel)
{
    CdAudioWavData data;
    if (!FindCdAudioWavData(track.wavPath, data) || data.bytes == 0)
        return RecorderResult::BadSource;
    const int source = openRegularFile(track.wavPath, FileOpenMode::Read);
    if (source < 0)
        return RecorderResult::BadSource;

    RecorderResult result = RecorderResult::Ok;
    std::vector<uint8_t> buffer(kChunkSectors * kSectorBytes);
    m_tracks.push_back({m_sectorsWritten, track.pregapSectors});

    // The pregap: silent sectors before the track's start.
    std::fill(buffer.begin(), buffer.end(), uint8_t(0));
    // The buffer was zeroed just above, so each pregap chunk writes silence; the loop stops at the
    // first failure or cancel.
    for (uint64_t left = track.pregapSectors; left > 0 && result == RecorderResult::Ok;)
    {
        const uint64_t sectors = std::min(left, kChunkSectors);
        if (cancel.load())
            result = RecorderResult::Cancelled;
        else if (!m_bin->write(buffer.data(), size_t(sectors * kSectorBytes)))
            result = RecorderResult::Failed;
        else
        {
            left -= sectors;
            m_sectorsWritten += sectors;
            writtenBytes += sectors * kSectorBytes;
            if (listener != nullptr)
                listener->OnWriteProgress(totalBytes, writtenBytes);
        }
    }

    // The samples, the last sector filled up with silence.
    for (uint64_t done = 0; done < data.bytes && result == RecorderResult::Ok;)
    {
        // Every chunk but the last fills the buffer, whose size is a whole number of sectors, so
        // only the last is padded: with 1000 bytes left, bytes 1000 to 2351 are zeroed and one
        // 2352-byte sector is written.
        const uint64_t bytes = std::min<uint64_t>(data.bytes - done, buffer.size());
        const uint64_t padded = SectorsOf(bytes) * kSectorBytes;
        std::fill(buffer.begin() + std::ptrdiff_t(bytes), buffer.begin() + std::ptrdiff_t(padded), uint8_t(0));
        if (cancel.load())
            result = RecorderResult::Cancelled;
        else if (!ReadAll(source, data.offset + done, buffer.data(), size_t(bytes)))
            result = RecorderResult::BadSource;
        else if (!m_bin->write(buffer.data(), size_t(padded)))
            result = RecorderResult::Failed;
        else
        {
            done += bytes;
            m_sectorsWritten += padded / kSectorBytes;
            writtenBytes += padded;
            if (listener != nullptr)
                listener->OnWriteProgress(totalBytes, writtenBytes);
        }
    }
    // Only read: a failing close loses nothing.
    (void)closeFile(source);
    return result;
}

RecorderResult ImageDiscRecorder::WriteDisc(RecorderWriteMethod method, const RecorderDisc& disc,
                                            RecorderProgressListener* listener, const std::atomic<bool>& cancel)
{
    // Any method other than the two disc-at-once ones is checked against sessionAtOnce.
    const bool supported = method == RecorderWriteMethod::DiscAtOnceRawPW ? m_options.modes.discAtOnceRawPW
                           : method == RecorderWriteMethod::DiscAtOncePQ  ? m_options.modes.discAtOncePQ
                                                                          : m_options.modes.sessionAtOnce;
    if (!supported)
        return RecorderResult::Unsupported;
    // A non-null m_bin means a track-at-once session is already open; the cue sheet numbers tracks
    // with two digits, so at most 99.
    if (m_bin != nullptr || !IsBlank() || disc.tracks.empty() || disc.tracks.size() > 99)
        return RecorderResult::Failed;

    // Every source is checked and the whole session sized before writing.
    uint64_t totalBytes = 0;
    for (const auto& track : disc.tracks)
    {
        CdAudioWavData data;
        if (!FindCdAudioWavData(track.wavPath, data) || data.bytes == 0)
            return RecorderResult::BadSource;
        totalBytes += (uint64_t(track.pregapSectors) + SectorsOf(data.bytes)) * kSectorBytes;
    }
    // The check runs before any file is created, so a session of 360001 sectors, pregaps included,
    // leaves the target untouched.
    if (totalBytes / kSectorBytes > kCapacitySectors)
        return RecorderResult::Failed;
    std::vector<uint8_t> packs;
    // The packs are built before BeginImage, so a CD-TEXT failure leaves no sibling behind.
    if (disc.withCdText && !BuildCdTextPacks(disc, packs))
        return RecorderResult::Failed;

    if (!BeginImage())
        return RecorderResult::Failed;
    uint64_t writtenBytes = 0;
    for (const auto& track : disc.tracks)
    {
        const RecorderResult result = AppendTrack(track, totalBytes, writtenBytes, listener, cancel);
        if (result != RecorderResult::Ok)
        {
            Abandon();
            return result;
        }
    }
    // A cancel that comes after the last chunk still keeps the image from being named.
    if (cancel.load())
    {
        Abandon();
        return RecorderResult::Cancelled;
    }
    return Finish(packs);
}

RecorderResult ImageDiscRecorder::WriteTrack(const RecorderTrack& track, RecorderProgressListener* listener,
                                             const std::atomic<bool>& cancel)
{
    if (!m_options.modes.trackAtOnce)
        return RecorderResult::Unsupported;
    CdAudioWavData data;
    if (!FindCdAudioWavData(track.wavPath, data) || data.bytes == 0)
        return RecorderResult::BadSource;
    // The first track-at-once call on a blank target opens the session and later calls append to
    // it; a target that already holds an image is refused.
    if (m_bin == nullptr && (!IsBlank() || !BeginImage()))
        return RecorderResult::Failed;
    // This total covers only the one track, so the listener sees per-track progress here.
    const uint64_t totalBytes = (uint64_t(track.pregapSectors) + SectorsOf(data.bytes)) * kSectorBytes;
    // Going past 99 tracks or the capacity discards the whole open session, not only this track.
    if (m_tracks.size() >= 99 || m_sectorsWritten + totalBytes / kSectorBytes > kCapacitySectors)
    {
        Abandon();
        return RecorderResult::Failed;
    }
    uint64_t writtenBytes = 0;
    const RecorderResult result = AppendTrack(track, totalBytes, writtenBytes, listener, cancel);
    if (result != RecorderResult::Ok)
        Abandon();
    return result;
}

RecorderResult ImageDiscRecorder::CloseSession()
{
    if (m_bin == nullptr || m_tracks.empty())
        return RecorderResult::Failed;
    // Sessions written track by track are finished without packs, so they never carry CD-TEXT.
    return Finish({});
}

RecorderResult ImageDiscRecorder::Finish(const std::vector<uint8_t>& cdTextPacks)
{
    // Only the file name goes into the cue sheet, so the FILE and CDTEXTFILE lines refer to files
    // next to the cue sheet itself.
    const std::string base = std::filesystem::path(m_name).filename().string();
    std::string cue;
    SafeFileReplacer packs;
    if (!cdTextPacks.empty())
    {
        if (packs.begin(File(".cdt").string()) != ReplaceResult::Ok ||
            !packs.write(cdTextPacks.data(), cdTextPacks.size()))
        {
            Abandon();
            return RecorderResult::Failed;
        }
        cue += "CDTEXTFILE \"" + base + ".cdt\"\n";
    }
    cue += "FILE \"" + base + ".bin\" BINARY\n";
    for (size_t i = 0; i < m_tracks.size(); ++i)
    {
        char line[32];
        std::snprintf(line, sizeof line, "  TRACK %02u AUDIO\n", unsigned(i + 1));
        cue += line;
        const WrittenTrack& track = m_tracks[i];
        // A track starting at sector 4650 with a 150-sector pregap gets INDEX 00 01:02:00 and
        // INDEX 01 01:04:00.
        if (track.pregapSectors > 0)
            cue += "    INDEX 00 " + Msf(track.startSector) + "\n";
        cue += "    INDEX 01 " + Msf(track.startSector + track.pregapSectors) + "\n";
    }
    SafeFileReplacer sheet;
    if (sheet.begin(File(".cue").string()) != ReplaceResult::Ok || !sheet.write(cue.data(), cue.size()))
    {
        Abandon();
        return RecorderResult::Failed;
    }

    // A pack file without a cue sheet is a leftover of this blank target (a
    // disc whose other files were removed by hand): it makes way.
    RemoveQuietly(File(".cdt"));
    // The cue sheet comes last: its presence makes the disc a written one.
    // No file takes a name that something already has.
    const bool packsNamed = !cdTextPacks.empty() && packs.commitAsNew() == ReplaceResult::Ok;
    // Each commit runs only after the one before succeeded, in the order pack file, .bin, cue
    // sheet, so a failure stops any later file from taking its name.
    const bool binNamed = (cdTextPacks.empty() || packsNamed) && m_bin->commitAsNew() == ReplaceResult::Ok;
    const bool sheetNamed = binNamed && sheet.commitAsNew() == ReplaceResult::Ok;
    // Abandon also clears the track records; by now m_bin has either taken its name or its unnamed
    // sibling goes with it.
    Abandon();
    if (!sheetNamed)
    {
        // Only what this write named goes; a file someone else put there stays.
        if (binNamed)
            RemoveQuietly(File(".bin"));
        if (packsNamed)
            RemoveQuietly(File(".cdt"));
        return RecorderResult::Failed;
    }
    return RecorderResult::Ok;
}

void ImageDiscRecorder::Abandon()
{
    m_bin.reset(); // a sibling not yet named is removed with it
    m_tracks.clear();
    m_sectorsWritten = 0;
}

// The quick flag and the cancel flag are not used; an open session must be finished or dropped
// before blanking.
RecorderResult ImageDiscRecorder::Blank(bool, const std::atomic<bool>&)
{
    if (!m_options.rewritable)
        return RecorderResult::Unsupported;
    if (m_bin != nullptr)
        return RecorderResult::Failed;
    // The files are removed in this order, and the first removal that fails ends the call with
    // Failed.
    for (const char* extension : {".cue", ".bin", ".cdt"})
        if (!removeFile(File(extension).string()))
            return RecorderResult::Failed;
    return RecorderResult::Ok;
}
} // namespace qm::platform
