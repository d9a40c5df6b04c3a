#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/burn/DiscRecorder.h"
#include "platform/files/FileSafety.h"

namespace qm::platform
{
// How an image target presents itself.
struct ImageRecorderOptions
{
    bool rewritable = false; // a CD-RW (erasable) instead of a CD-R
    RecorderWriteModes modes{true, true, true, true};
};

// A disc recorder that writes a CUE/BIN disc image instead of a disc. The
// target's name is a path without extension; a written "disc" is NAME.bin
// (raw 2352-byte audio sectors, little-endian), NAME.cue and, with CD-TEXT,
// NAME.cdt (headerless packs, named by the cue sheet's CDTEXTFILE line), the
// form the CD reading layer opens as a drive. While NAME.cue and NAME.bin do
// not exist the target holds a blank disc; a written CD-R stays written, a
// CD-RW can be blanked (the files are deleted). Each file is written as a
// sibling through platform/files, flushed, and takes its name at the end only
// while nothing has that name (the cue sheet last), so a failed or cancelled
// write leaves the disc blank and never replaces a file that appeared
// meanwhile.
class ImageDiscRecorder final : public DiscRecorder
{
public:
    // An 80-minute disc.
    static constexpr uint64_t kCapacitySectors = 360000;
    // The write speeds (KB/s) of the target: 4x, 8x, 16x, 24x, 40x.
    static const std::vector<uint32_t>& Speeds();

    ImageDiscRecorder(std::string name, const ImageRecorderOptions& options);
    ~ImageDiscRecorder() override;

    const std::string& GetName() const override { return m_name; }
    bool ReadDiscInfo(RecorderDiscInfo& info) override;
    uint32_t GetMaxWriteSpeed() override;
    uint32_t GetCurrentWriteSpeed() override { return m_writeSpeed; }
    bool SetSpeeds(uint32_t readKBps, uint32_t writeKBps) override;
    bool ProbeWriteModes(RecorderWriteModes& modes) override;
    RecorderResult WriteDisc(RecorderWriteMethod method, const RecorderDisc& disc, RecorderProgressListener* listener,
                             const std::atomic<bool>& cancel) override;
    RecorderResult WriteTrack(const RecorderTrack& track, RecorderProgressListener* listener,
                              const std::atomic<bool>& cancel) override;
    RecorderResult CloseSession() override;
    RecorderResult Blank(bool quick, const std::atomic<bool>& cancel) override;
    bool Eject() override { return true; }

    // True when `name` can name a target: its file name part is not empty and
    // holds no quote or control character (it goes into the cue sheet).
    static bool IsUsableName(const std::string& name);

private:
    struct WrittenTrack
    {
        uint64_t startSector = 0; // of the pregap
        uint32_t pregapSectors = 0;
    };

    bool IsBlank() const;
    std::filesystem::path File(const char* extension) const;
    // Starts the sibling of the .bin file; false when it cannot be made.
    bool BeginImage();
    // Appends the pregap and the track's samples to the .bin sibling.
    RecorderResult AppendTrack(const RecorderTrack& track, uint64_t totalBytes, uint64_t& writtenBytes,
                               RecorderProgressListener* listener, const std::atomic<bool>& cancel);
    // Writes the cue sheet (and the pack file) and gives every sibling its
    // name.
    RecorderResult Finish(const std::vector<uint8_t>& cdTextPacks);
    void Abandon();

    std::string m_name;
    ImageRecorderOptions m_options;
    uint32_t m_writeSpeed;
    // The .bin sibling while a session is open; null otherwise.
    std::unique_ptr<SafeFileReplacer> m_bin;
    uint64_t m_sectorsWritten = 0;
    std::vector<WrittenTrack> m_tracks;
};
} // namespace qm::platform
