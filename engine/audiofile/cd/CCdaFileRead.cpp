/*
 * Opens one track of an audio CD through a path whose parent names the drive and whose last part
 * names the track. Open first opens the drive through the audio-CD base, then takes the track
 * number from the RIFF "CDDA" stub when a file at the path opens, otherwise from the name, and
 * last selects the disc's track with that number. Close resets the stub fields, so a failed Open
 * leaves no number behind.
 */
#include "engine/audiofile/cd/CCdaFileRead.h"

#include <cstring>
#include <string>

#include "engine/audiofile/foundation/EngineText.h"

namespace
{
constexpr uint32_t kFormatChunkBytes = 32; // id, size and the 24-byte body
} // namespace

CCdaFileRead::CCdaFileRead()
    : CAudioCDRead(true)
{
    ResetHeader();
}

CCdaFileRead::~CCdaFileRead()
{
    CBinaryFile64::Close();
}

void CCdaFileRead::ResetHeader()
{
    std::memcpy(m_riffId, "RIFF", 4);
    // The defaults describe a 44-byte stub: a RIFF size of 36 (44 less the 8-byte RIFF header) and
    // a 24-byte "fmt " body, with every disc field 0.
    m_riffSize = 36;
    std::memcpy(m_cddaId, "CDDA", 4);
    std::memcpy(m_formatId, "fmt ", 4);
    m_formatSize = 24;
    m_version = 1;
    m_trackNumber = 0;
    m_serialNumber = 0;
    m_firstSector = 0;
    m_sectorCount = 0;
    m_startMsf = 0;
    m_lengthMsf = 0;
    m_afterRiffHeader = 0;
}

int CCdaFileRead::TrackNumberFromName(const char16_t* name)
{
    if (name == nullptr)
        return -1;
    const std::u16string text(name);
    char16_t lower[16] = {};
    // "track" (5 units), ".cda" (4) and 1 or 2 digits make 10 or 11 units; "Track07.cda" is 11
    // long and gives 7.
    if (text.size() < 10 || text.size() > 11)
        return -1;
    ToLowerWide(lower, text.c_str());
    const std::u16string folded(lower);
    if (folded.compare(0, 5, u"track") != 0 || folded.compare(folded.size() - 4, 4, u".cda") != 0)
        return -1;
    int number = 0;
    // Every unit between the prefix and the suffix must be a digit: "Track7.cda" gives 7,
    // "TrackA.cda" gives -1.
    for (size_t i = 5; i < folded.size() - 4; ++i)
    {
        if (folded[i] < u'0' || folded[i] > u'9')
            return -1;
        number = number * 10 + int(folded[i] - u'0');
    }
    return number;
}

ReaderOpenResult CCdaFileRead::Open(const char16_t* path)
{
    Close();
    if (path == nullptr)
        return ReaderOpenResult::CannotOpen;
    const std::u16string full(path);
    // The slash may be neither first nor last, so drive and name are both non-empty:
    // "cd0/Track03.cda" gives drive "cd0" and name "Track03.cda".
    const size_t slash = full.find_last_of(u'/');
    if (slash == std::u16string::npos || slash == 0 || slash + 1 == full.size())
        return ReaderOpenResult::CannotOpen;
    const std::u16string drive = full.substr(0, slash);
    const std::u16string name = full.substr(slash + 1);

    if (CAudioCDRead::Open(drive.c_str()) != ReaderOpenResult::Ok)
        return ReaderOpenResult::CannotOpen;

    // When a file at the path opens, its stub alone decides; a stub that fails its checks ends
    // Open even if the name is well formed.
    if (CBinaryFile64::Open(path))
    {
        const ReaderOpenResult result = ReadStub();
        if (result != ReaderOpenResult::Ok)
        {
            Close();
            return result;
        }
    }
    else
    {
        m_trackNumber = TrackNumberFromName(name.c_str());
        if (m_trackNumber < 0)
        {
            Close();
            return ReaderOpenResult::CannotOpen;
        }
    }

    // The number is the disc's; a number that is no audio track of the disc
    // (0, a data track, beyond the last track) must not leave the whole disc
    // selected.
    for (int index = 0; index < GetTrackCount(); ++index)
        if (GetTrackNumber(index) == m_trackNumber && SelectTrack(index))
            return ReaderOpenResult::Ok;
    // Also reached when the disc reports no tracks, as the loop then never runs.
    Close();
    return ReaderOpenResult::NoUsableAudio;
}

ReaderOpenResult CCdaFileRead::ReadStub()
{
    // The ids start zeroed, so a file shorter than 12 bytes fails the id check instead of
    // comparing unset bytes.
    uint8_t riff[4] = {};
    uint8_t cdda[4] = {};
    Read(riff, 4);
    const uint32_t riffSize = uint32_t(ReadUInt(4));
    Read(cdda, 4);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(cdda, "CDDA", 4) != 0)
        return ReaderOpenResult::NoUsableAudio;
    std::memcpy(m_riffId, riff, 4);
    m_riffSize = riffSize;
    std::memcpy(m_cddaId, cdda, 4);
    // The offset just after the 12-byte RIFF header; the "fmt " search below starts there.
    m_afterRiffHeader = Tell();

    const uint64_t size = FindRiffChunk("fmt ", -1);
    // A size of 0 means no "fmt " chunk; the 32 bytes must also lie inside the file, or the field
    // reads would run past its end.
    if (size < kFormatChunkBytes || Tell() + int64_t(kFormatChunkBytes) > GetFileLength())
        return ReaderOpenResult::FormatNotAccepted;
    // The search left the position at the chunk's id, so the id and size are read again into the
    // fields.
    Read(m_formatId, 4);
    m_formatSize = uint32_t(ReadUInt(4));
    m_version = uint16_t(ReadUInt(2));
    m_trackNumber = int(ReadUInt(2));
    m_serialNumber = uint32_t(ReadUInt(4));
    m_firstSector = uint32_t(ReadUInt(4));
    m_sectorCount = uint32_t(ReadUInt(4));
    m_startMsf = uint32_t(ReadUInt(4));
    m_lengthMsf = uint32_t(ReadUInt(4));
    return ReaderOpenResult::Ok;
}

void CCdaFileRead::Close()
{
    // The drive is closed first, then the stub file, and the fields go back to their defaults
    // last.
    CAudioCDRead::Close();
    CBinaryFile64::Close();
    ResetHeader();
}
