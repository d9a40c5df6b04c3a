/*
 * Opens Windows Media (ASF) and MP3 files through the media layer and decodes the first audio
 * stream that has an accepted rate, one or two channels, and a decoder that starts. Open records
 * the width, bit rate and losslessness of that stream. For the variable-rate flag it uses the MP3
 * VBR header or, for ASF, the IsVBR tag. ReadMetaData takes ASF attributes, falling back to their
 * common names, then merges the ID3 tags. The cover of an ASF file is found by
 * ContainerPictureSize through CAsfAttributeReader and then copied from the file by
 * ReadContainerPicture.
 */
#include "engine/audiofile/media/CWindowsMediaFileRead.h"

#include <cstdio>
#include <string>

#include "engine/audiofile/media/Mp3VbrHeader.h"
#include "engine/audiofile/tags/Id3MetaDataMerge.h"

CWindowsMediaFileRead::CWindowsMediaFileRead() = default;

CWindowsMediaFileRead::~CWindowsMediaFileRead()
{
    CWindowsMediaFileRead::Close();
}

ReaderOpenResult CWindowsMediaFileRead::Open(const char16_t* path)
{
    Close();
    if (!OpenMedia(path))
        return ReaderOpenResult::CannotOpen;
    const std::string& container = m_media.containerName();
    if (container == "asf")
        m_container = Container::Asf;
    else if (container == "mp3")
        m_container = Container::Mp3;
    else
    {
        Close();
        return ReaderOpenResult::CannotOpen;
    }

    // The first audio stream whose format is usable and that decodes.
    const auto& streams = m_media.audioStreams();
    bool chosen = false;
    // The loop stops at the first stream whose decoder starts; a stream that fails to start is
    // passed over and the next one tried.
    for (size_t i = 0; i < streams.size() && !chosen; ++i)
    {
        const auto& s = streams[i];
        if (!IsAcceptedSampleRate(s.sampleRate) || s.channels < 1 || s.channels > 2)
            continue;
        chosen = StartDecoding(i);
    }
    if (!chosen)
    {
        Close();
        return ReaderOpenResult::NoUsableAudio;
    }
    // The stream that decoding started on, which is not necessarily streams[0].
    const auto& s = m_media.chosenStream();
    m_sampleRate = s.sampleRate;
    m_channelCount = s.channels;
    const int bits = s.bitsPerRawSample > 0 ? s.bitsPerRawSample : m_media.decoderBitsPerRawSample();
    // Any width above 16 reports 24 (20 or 32 alike), and an unknown width of 0 reports 16.
    m_bitsPerSample = bits > 16 ? 24 : 16;
    m_lossless = s.codecLossless;
    m_bitRate = s.bitRate > 0 && s.bitRate <= UINT32_MAX ? static_cast<uint32_t>(s.bitRate) : 0;

    if (m_container == Container::Mp3)
    {
        const Mp3VbrHeader header = ReadMp3VbrHeader(*this);
        // With no VBR header, m_isVbr stays Absent as Close left it.
        if (header != Mp3VbrHeader::None)
            m_isVbr = IsVariableBitRateHeader(header) ? VbrState::True : VbrState::False;
    }
    else
    {
        const std::string vbr = m_media.tag("IsVBR");
        // Any other value, including an empty one, leaves the state Absent.
        if (vbr == "1" || vbr == "true" || vbr == "True")
            m_isVbr = VbrState::True;
        else if (vbr == "0" || vbr == "false" || vbr == "False")
            m_isVbr = VbrState::False;
    }

    ReadMetaData();
    FillDateFromFileWhenMissing();
    return ReaderOpenResult::Ok;
}

void CWindowsMediaFileRead::ReadMetaData()
{
    m_metaData.Clear();
    // MP3 files carry their texts in ID3 tags, which the ID3 readers read;
    // only Windows Media files have attributes.
    const bool attributes = m_container == Container::Asf;
    // The native attribute name wins, and the common name is asked only when it is empty; for MP3
    // every field gets an empty string.
    auto attribute = [&](const char* name, const char* commonName) {
        if (!attributes)
            return std::string();
        std::string value = m_media.tag(name);
        return value.empty() ? m_media.tag(commonName) : value;
    };
    static const struct
    {
        int field;
        const char* name;
        const char* commonName;
    } kAttributes[] = {
        {CAudioMetaData::kAlbum, "WM/AlbumTitle", "album"},
        {CAudioMetaData::kTitle, "Title", "title"},
        {CAudioMetaData::kAlbumArtist, "WM/AlbumArtist", "album_artist"},
        {CAudioMetaData::kArtist, "Author", "artist"},
        {CAudioMetaData::kGenre, "WM/Genre", "genre"},
        {CAudioMetaData::kSoftware, "WM/EncodingSettings", "encoder"},
    };
    for (const auto& a : kAttributes)
        SetFieldUtf8(a.field, attribute(a.name, a.commonName));

    SetId3Picture(MergeId3TagsIntoMetaData(GetPath(), m_metaData));

    // WM/Year is used only when the merged ID3 tags left the date empty.
    if (m_metaData.GetField(CAudioMetaData::kDate)->IsEmpty())
        SetFieldUtf8(CAudioMetaData::kDate, attribute("WM/Year", "date"));

    if (attributes)
        TakeContainerPicture();
}

uint64_t CWindowsMediaFileRead::ContainerPictureSize()
{
    // The decoding layer refuses attribute values over 65535 bytes, which is
    // where larger pictures are stored (the Metadata Library object): the
    // header's own reader finds a picture of any size.
    m_picture = {};
    // Located again on each call; a non-ASF file or a failed search leaves size 0, meaning no
    // picture.
    if (m_container != Container::Asf || !CAsfAttributeReader::LocatePicture(GetPath(), m_picture))
        m_picture = {};
    return m_picture.size;
}

uint32_t CWindowsMediaFileRead::ReadContainerPicture(uint8_t* buffer, uint32_t size)
{
    // As with the size, only a buffer large enough for the whole picture is filled, and nothing is
    // copied otherwise.
    if (m_picture.size == 0 || m_picture.size > size)
        return 0;
    CBinaryFile64 file(false);
    if (!file.Open(GetPath()) || file.Seek(m_picture.offset, SEEK_SET) != m_picture.offset)
        return 0;
    const auto count = static_cast<uint32_t>(m_picture.size);
    return file.Read(buffer, count) == count ? count : 0;
}

void CWindowsMediaFileRead::Close()
{
    CloseMedia();
    m_picture = {};
    m_container = Container::None;
    m_bitsPerSample = 16;
    m_bitRate = 0;
    m_lossless = false;
    m_isVbr = VbrState::Absent;
}

const char* CWindowsMediaFileRead::GetFormatName()
{
    switch (m_container)
    {
    case Container::Mp3:
        return "MP3";
    case Container::Asf:
        return "WMA";
    default:
        return "";
    }
}

uint16_t CWindowsMediaFileRead::GetBitsPerSample()
{
    return m_bitsPerSample;
}

uint32_t CWindowsMediaFileRead::GetBitRate()
{
    // When the stream states no bit rate, 128000 is reported rather than 0.
    return m_bitRate != 0 ? m_bitRate : 128000;
}

bool CWindowsMediaFileRead::IsLossless()
{
    return m_lossless;
}

bool CWindowsMediaFileRead::IsVariableBitRate()
{
    if (m_lossless)
        return true;
    // Without the attribute the file would be variable only when its nominal
    // and current bit rates differ; both come from the one stream bit rate.
    return m_isVbr == VbrState::True;
}
