/*
 * Opens a file through the media layer and accepts it only when the container is MP4-family, raw
 * AAC or MP3 and holds exactly one audio stream and no other streams, in AAC, ALAC or MP3, with
 * one or two channels at an accepted rate. Open calls Close first and again on each failure, so a
 * refused file leaves the reader as Close leaves it. ReadMetaData then fills the texts from
 * CMp4TagReader, merges the ID3 tags and fills in a missing date. It also records where the MP4
 * cover lies, and ReadContainerPicture later reopens the file to copy those bytes.
 */
#include "engine/audiofile/media/CQuickTimeFileRead.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "engine/audiofile/tags/Id3MetaDataMerge.h"

namespace
{
// Process-wide override read by IsAvailable: -1 asks the decoding layer, while 0 and 1 force the
// answer for every reader.
std::atomic<int> g_availability{-1};

bool IsMp4Container(const std::string& name)
{
    // rfind at position 0 is a prefix test, so any container name that begins with "mov" counts as
    // MP4, whatever follows.
    return name.rfind("mov", 0) == 0;
}
} // namespace

bool CQuickTimeFileRead::IsAvailable()
{
    // Read into a local once, so the test and the returned answer come from the same value.
    const int state = g_availability;
    if (state >= 0)
        return state == 1;
    return qm::platform::MediaDecoder::hasDecoder("aac");
}

void CQuickTimeFileRead::SetAvailabilityOverride(int state)
{
    // Any negative state clears the override and any positive one forces availability, so 5 is
    // stored as 1.
    g_availability = state < 0 ? -1 : (state > 0 ? 1 : 0);
}

CQuickTimeFileRead::CQuickTimeFileRead() = default;

CQuickTimeFileRead::~CQuickTimeFileRead()
{
    CQuickTimeFileRead::Close();
}

ReaderOpenResult CQuickTimeFileRead::Open(const char16_t* path)
{
    Close();
    if (!OpenMedia(path))
        return ReaderOpenResult::CannotOpen;
    const std::string& container = m_media.containerName();
    if (!IsMp4Container(container) && container != "aac" && container != "mp3")
    {
        Close();
        return ReaderOpenResult::CannotOpen;
    }
    // Exactly one track, and it must be sound.
    if (m_media.audioStreams().size() != 1 || m_media.otherStreamCount() != 0)
    {
        Close();
        return ReaderOpenResult::FormatNotAccepted;
    }
    const auto& s = m_media.audioStreams()[0];
    // A codec matching none of these leaves m_format as None, which the check below refuses.
    if (s.codecName == "aac")
        m_format = Format::Aac;
    else if (s.codecName == "alac")
        m_format = Format::Alac;
    else if (s.codecName == "mp3")
        m_format = Format::Mp3;
    if (m_format == Format::None || s.channels < 1 || s.channels > 2 || !IsAcceptedSampleRate(s.sampleRate))
    {
        Close();
        return ReaderOpenResult::FormatNotAccepted;
    }
    if (!StartDecoding(0))
    {
        Close();
        return ReaderOpenResult::CannotOpen;
    }
    m_sampleRate = s.sampleRate;
    m_channelCount = s.channels;
    const int bits = s.bitsPerRawSample > 0 ? s.bitsPerRawSample : m_media.decoderBitsPerRawSample();
    // A width from the stream, else from the decoder, is kept when it is 1 to 32; an unknown or
    // larger width reports 32.
    m_bitsPerSample = bits > 0 && bits <= 32 ? static_cast<uint16_t>(bits) : 32;
    // An MP3 stream states no bit rate of its own here; its average is used.
    if (m_format != Format::Mp3 && s.bitRate > 0 && s.bitRate <= UINT32_MAX)
        m_statedBitRate = static_cast<uint32_t>(s.bitRate);
    m_fileSize = m_media.fileSize();

    ReadMetaData();
    FillDateFromFileWhenMissing();
    return ReaderOpenResult::Ok;
}

void CQuickTimeFileRead::ReadMetaData()
{
    m_metaData.Clear();
    m_cover = {};
    // MP4 tags; an MP3 or raw AAC file has its texts in ID3 tags only.
    CMp4TagReader tags;
    // The && skips the tag walk for raw AAC and MP3, so tag() then yields empty strings for every
    // field.
    const bool mp4 = IsMp4Container(m_media.containerName()) && tags.ReadFrom(GetPath());
    auto tag = [&](CMp4TagReader::Text field) { return mp4 ? tags.GetText(field) : std::string(); };
    SetFieldUtf8(CAudioMetaData::kAlbum, tag(CMp4TagReader::kAlbum));
    SetFieldUtf8(CAudioMetaData::kTitle, tag(CMp4TagReader::kTitle));
    SetFieldUtf8(CAudioMetaData::kArtist, tag(CMp4TagReader::kArtist));
    SetFieldUtf8(CAudioMetaData::kGenre, tag(CMp4TagReader::kGenre));
    SetFieldUtf8(CAudioMetaData::kSoftware, tag(CMp4TagReader::kEncoder));

    // Runs after the MP4 fields are set, so the merge works on a record that already holds them.
    SetId3Picture(MergeId3TagsIntoMetaData(GetPath(), m_metaData));

    CMultiString* date = m_metaData.GetField(CAudioMetaData::kDate);
    if (date->IsEmpty())
    {
        const std::string day = tag(CMp4TagReader::kDate);
        // "2009-12-31T23:59:58Z" has 20 characters: substr(0, 10) gives "2009-12-31" and
        // substr(11, 8) gives "23:59:58".
        if (day.size() >= 20)
        {
            // A timestamp such as 2009-12-31T23:59:58Z: date and time.
            SetFieldUtf8(CAudioMetaData::kDate, day.substr(0, 10));
            SetFieldUtf8(CAudioMetaData::kTime, day.substr(11, 8));
        }
        else if (!day.empty())
        {
            // A date alone ("2009", "2009-12-31"): keep its date part rather
            // than lose it to the file's time.
            SetFieldUtf8(CAudioMetaData::kDate, day.substr(0, std::min<size_t>(day.size(), 10)));
        }
    }

    if (mp4)
    {
        // Set before TakeContainerPicture so that ContainerPictureSize and ReadContainerPicture,
        // which answer from m_cover, see this file's cover.
        m_cover = tags.GetPicture();
        TakeContainerPicture();
    }
}

uint64_t CQuickTimeFileRead::ContainerPictureSize()
{
    return m_cover.size;
}

uint32_t CQuickTimeFileRead::ReadContainerPicture(uint8_t* buffer, uint32_t size)
{
    // Only a buffer that holds the whole picture is filled. Because the size is then at most a
    // uint32_t, the cast below loses nothing.
    if (m_cover.size == 0 || m_cover.size > size)
        return 0;
    CBinaryFile64 file(false);
    if (!file.Open(GetPath()) || file.Seek(m_cover.offset, SEEK_SET) != m_cover.offset)
        return 0;
    const auto count = static_cast<uint32_t>(m_cover.size);
    return file.Read(buffer, count) == count ? count : 0;
}

void CQuickTimeFileRead::Close()
{
    CloseMedia();
    m_format = Format::None;
    m_bitsPerSample = 0;
    m_statedBitRate = 0;
    m_fileSize = 0;
    m_cover = {};
}

const char* CQuickTimeFileRead::GetFormatName()
{
    switch (m_format)
    {
    case Format::Aac:
        return "AAC";
    case Format::Alac:
        return "ALAC";
    case Format::Mp3:
        return "MP3";
    default:
        return "";
    }
}

uint16_t CQuickTimeFileRead::GetBitsPerSample()
{
    return m_bitsPerSample != 0 ? m_bitsPerSample : 32;
}

uint32_t CQuickTimeFileRead::GetBitRate()
{
    if (m_statedBitRate != 0)
        return m_statedBitRate;
    const uint64_t length = GetFullLength();
    // Length 0 would divide by zero, and the bound keeps m_fileSize * 8 * rate within 64 bits.
    if (length == 0 || m_fileSize <= 0 || static_cast<uint64_t>(m_fileSize) > (UINT64_MAX / 8) / GetSampleRate())
        return 0;
    // Bits over seconds: a 4,000,000-byte file of 8,820,000 frames at 44100 Hz gives 4000000 * 8 *
    // 44100 / 8820000 = 160000.
    const uint64_t rate = static_cast<uint64_t>(m_fileSize) * 8u * GetSampleRate() / length;
    return rate > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rate);
}

bool CQuickTimeFileRead::IsLossless()
{
    return m_format == Format::Alac;
}

bool CQuickTimeFileRead::IsVariableBitRate()
{
    if (IsLossless())
        return true;
    // MP3 never stores a stated rate in Open, so every MP3 file counts as variable here.
    return m_statedBitRate == 0;
}
