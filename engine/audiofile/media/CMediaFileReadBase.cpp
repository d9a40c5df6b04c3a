/*
 * Implements the shared decoding reader. It opens a path both as a file and through the media
 * decoder, then maps range, position and reads onto the chosen audio stream. Positions are kept as
 * absolute frames and reported relative to the range start. Reads stop at the range end, pad the
 * rest of the caller's buffers with silence, and pull the range end back when the stream runs out
 * early. Pictures come either from the ID3v2 tag noted by SetId3Picture or from the container
 * through virtual hooks that return nothing here.
 */
#include "engine/audiofile/media/CMediaFileReadBase.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/audiofile/foundation/Utf8ToWide.h"
#include "engine/audiofile/pcm/PcmBuffers.h"
#include "engine/audiofile/tags/CID3v2Read.h"

CMediaFileReadBase::CMediaFileReadBase() = default;

CMediaFileReadBase::~CMediaFileReadBase() = default;

bool CMediaFileReadBase::OpenMedia(const char16_t* path)
{
    // Any previous file and its state are closed first, so a failed open leaves the reader empty
    // rather than still on the old file.
    CloseMedia();
    if (path == nullptr || !CBinaryFile64::Open(path))
        return false;
    std::string narrow;
    // The decoder opens the UTF-8 form of the path the file layer stored, so both layers refer to
    // the same file.
    if (!PathToUtf8(GetPath(), narrow) || m_media.open(narrow) != qm::platform::MediaOpenResult::Ok)
    {
        CloseMedia();
        return false;
    }
    return true;
}

bool CMediaFileReadBase::StartDecoding(size_t audioStreamIndex)
{
    if (m_media.chooseAudioStream(audioStreamIndex) != qm::platform::MediaChooseResult::Ok)
        return false;
    m_fullLength = m_media.length();
    // The range is reset to the whole stream, so a range set before a stream was chosen does not
    // carry over.
    m_rangeStart = 0;
    m_rangeEnd = m_fullLength.load();
    m_position = 0;
    m_readFailed = false;
    return true;
}

void CMediaFileReadBase::CloseMedia()
{
    m_media.close();
    CBinaryFile64::Close();
    m_sampleRate = 0;
    m_channelCount = 0;
    m_fullLength = 0;
    m_rangeStart = 0;
    m_rangeEnd = 0;
    m_position = 0;
    m_readFailed = false;
    m_pictureFromId3 = false;
    m_pictureSize = 0;
}

void CMediaFileReadBase::SetId3Picture(uint32_t size)
{
    // Size 0 records no ID3 picture, which leaves TakeContainerPicture free to take the
    // container's.
    m_pictureFromId3 = size > 0;
    m_pictureSize = size;
}

uint64_t CMediaFileReadBase::ContainerPictureSize()
{
    return 0;
}

uint32_t CMediaFileReadBase::ReadContainerPicture(uint8_t*, uint32_t)
{
    return 0;
}

bool CMediaFileReadBase::TakeContainerPicture()
{
    if (m_pictureFromId3)
        return false;
    const uint64_t size = ContainerPictureSize();
    // Sizes above 32 bits are refused because the picture size is reported as a 32-bit count.
    if (size == 0 || size > UINT32_MAX || !m_metaData.SetPicturePath(GetPath()))
        return false;
    m_pictureSize = static_cast<uint32_t>(size);
    return true;
}

void CMediaFileReadBase::FillDateFromFileWhenMissing()
{
    if (m_metaData.GetYear() == -1)
        ReadFileDateTime();
}

void CMediaFileReadBase::SetFieldUtf8(int field, const std::string& text)
{
    char16_t wide[CAudioMetaData::kFieldCapacity + 1];
    Utf8ToWide(wide, CAudioMetaData::kFieldCapacity + 1, text.data(), static_cast<uint32_t>(text.size()));
    m_metaData.GetField(field)->SetWide(-1, wide);
}

uint32_t CMediaFileReadBase::GetSampleRate()
{
    return m_sampleRate != 0 ? m_sampleRate : 44100;
}

uint16_t CMediaFileReadBase::GetChannelCount()
{
    return m_channelCount != 0 ? m_channelCount : 2;
}

void CMediaFileReadBase::SetRange(uint64_t startFrame, uint64_t endFrame)
{
    const uint64_t full = m_fullLength;
    const uint64_t start = std::min(startFrame, full);
    m_rangeStart = start;
    // An end at or before the start means the end of the stream. With 1000 frames, SetRange(200,
    // 0) gives 200..1000, and SetRange(1500, 0) gives 1000..1000, length 0.
    m_rangeEnd = endFrame > start ? std::min(endFrame, full) : full;
    SetPosition(0);
}

uint64_t CMediaFileReadBase::GetRangeStart()
{
    return m_rangeStart;
}

uint64_t CMediaFileReadBase::GetLength()
{
    const uint64_t start = m_rangeStart;
    const uint64_t end = m_rangeEnd;
    return end > start ? end - start : 0;
}

uint64_t CMediaFileReadBase::GetPosition()
{
    const uint64_t start = m_rangeStart;
    const uint64_t position = m_position;
    return position > start ? position - start : 0;
}

uint64_t CMediaFileReadBase::SetPosition(uint64_t frame)
{
    m_readFailed = false;
    if (!m_media.hasChosenStream())
        return 0;
    // The frame counts from the range start and is clamped to its length: with range 100..600,
    // SetPosition(900) seeks to absolute 600.
    const uint64_t absolute = m_rangeStart + std::min(frame, GetLength());
    const bool placed = m_media.seek(absolute);
    m_position = m_media.position();
    // A failed seek sets the read-failed flag. A seek that lands short means the stream is shorter
    // than stated, so the range end is pulled back to where it stopped.
    if (!placed)
        m_readFailed = true;
    else if (m_position < absolute)
        m_rangeEnd = std::max<uint64_t>(m_rangeStart, m_position); // the stream ended before the target
    return GetPosition();
}

bool CMediaFileReadBase::HasReadFailed()
{
    return m_readFailed;
}

template <typename Sample>
uint32_t CMediaFileReadBase::ReadSamples(Sample** channels, uint32_t frames, uint32_t offset)
{
    if (channels == nullptr)
        return 0;
    uint32_t produced = 0;
    if (m_media.hasChosenStream() && m_position < m_rangeEnd)
    {
        const uint64_t position = m_position;
        const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(frames, m_rangeEnd - position));
        if constexpr (std::is_same_v<Sample, float>)
            produced = m_media.readFloat(channels, wanted, offset);
        else
            produced = m_media.read(channels, wanted, offset);
        m_position = position + produced;
        // A short read without a decoder failure is the stream's end, so the range end moves back
        // to it and never below the range start. At position 400, with 300 wanted and 120
        // produced, the end becomes 520.
        if (produced < wanted)
        {
            if (m_media.readFailed())
                m_readFailed = true;
            else
                m_rangeEnd = std::max<uint64_t>(m_rangeStart, std::min<uint64_t>(m_rangeEnd, position + produced));
        }
    }
    // Silence fills each channel from offset+produced up to offset+frames, even when nothing was
    // read: with 1024 frames and 300 produced, 724 samples per channel are zeroed.
    for (uint16_t c = 0; c < m_channelCount; ++c)
        if (channels[c] != nullptr && produced < frames)
            std::memset(channels[c] + offset + produced, 0, (frames - produced) * sizeof(Sample));
    return produced;
}

uint32_t CMediaFileReadBase::ReadInt32(int32_t** channels, uint32_t frames, uint32_t offset)
{
    return ReadSamples(channels, frames, offset);
}

// Float reads take the decoder's float samples as they are: a lossy decode
// may overshoot full scale, and a later gain stage must be able to bring
// those peaks back rather than find them clipped.
uint32_t CMediaFileReadBase::ReadFloat(float** channels, uint32_t frames, uint32_t offset)
{
    return ReadSamples(channels, frames, offset);
}

uint32_t CMediaFileReadBase::GetPictureDataSize()
{
    return m_pictureSize;
}

int CMediaFileReadBase::ReadPictureData(uint8_t* buffer, uint32_t size)
{
    // The ID3 picture is read again from the tag on each call; when the tag cannot be read, the
    // buffer is zeroed and 0 is returned.
    if (m_pictureFromId3)
    {
        std::unique_ptr<CID3v2Read> tag(CreateId3v2Reader(GetPath(), 0));
        if (tag == nullptr)
        {
            if (buffer != nullptr)
                std::memset(buffer, 0, size);
            return 0;
        }
        return static_cast<int>(tag->ReadPicture(buffer, size, -1));
    }
    // A null buffer asks only for the size.
    if (buffer == nullptr)
        return static_cast<int>(m_pictureSize);
    const uint32_t got = m_pictureSize > 0 ? ReadContainerPicture(buffer, size) : 0;
    if (got == 0)
        std::memset(buffer, 0, size);
    return static_cast<int>(got);
}
