/*
 * Turns PCM written through WriteInt32 into an encoded Windows Media file and then adds tag
 * attributes to it. Open checks the sample width, lets the derived CreateProfile fill m_profile,
 * creates the file and opens m_encoder on this object. The encoder's write, seek and size calls
 * then reach that same file through CBinaryFile64. Close finishes the encoder and closes the file,
 * and only when both succeed reopens the path to add texts and a picture with CAsfAttributeWriter.
 * ResetFormat brings the reported format back to 44100 Hz, two channels and 16 bits after every
 * Close and every failed Open.
 */
#include "engine/audiofile/media/CWindowsMediaFileWriteBase.h"

#include <memory>
#include <string>

#include "engine/audiofile/foundation/FileNameHelpers.h"
#include "engine/audiofile/media/CAsfAttributeWriter.h"
#include "engine/audiofile/tags/CImageFileRead.h"
#include "platform/files/FileSafety.h"

CWindowsMediaFileWriteBase::CWindowsMediaFileWriteBase() = default;

CWindowsMediaFileWriteBase::~CWindowsMediaFileWriteBase()
{
    // The derived writer closes first; this closes the stream without
    // finishing when it is still open.
    m_encoder.close();
}

// Restores the values the getters report while nothing is open, and empties m_profile so that no
// earlier profile reaches the next Open.
void CWindowsMediaFileWriteBase::ResetFormat()
{
    m_sampleRate = 44100;
    m_channels = 2;
    m_bitsPerSample = 16;
    m_framesWritten = 0;
    m_profile = Profile{};
}

WriterOpenResult CWindowsMediaFileWriteBase::Open(const char16_t* path, uint32_t sampleRate, uint16_t bitsPerSample,
                                                  uint16_t channelCount, uint32_t option)
{
    // A writer that is still open is finished and tagged before the new file is created.
    Close();
    // Checked before the profile, so 8-bit input fails without any file being created.
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return WriterOpenResult::CannotCreate;
    if (!CreateProfile(sampleRate, bitsPerSample, channelCount, option))
    {
        ResetFormat();
        return WriterOpenResult::CannotCreate;
    }
    if (!CBinaryFile64::Open(path))
    {
        ResetFormat();
        return WriterOpenResult::CannotCreate;
    }
    // The encoder gets the profile's rate, channels and bit rate, and writes through this object
    // (write, seek and size below).
    if (!m_encoder.open(*this, m_profile.sampleRate, m_profile.channels, m_profile.bitRate))
    {
        // Refused by the encoder: the file just created goes again.
        std::string narrow;
        // The narrow path is taken while the file is still open. The file is removed only after it
        // is closed, and only if that conversion succeeded.
        const bool named = PathToUtf8(GetPath(), narrow);
        CBinaryFile64::Close();
        // Open answers CannotCreate whether or not the empty file goes.
        if (named)
            (void)qm::platform::removeFile(narrow);
        ResetFormat();
        return WriterOpenResult::CannotCreate;
    }
    // The caller's format is stored only once everything has succeeded; m_profile holds the
    // encoder's values separately.
    m_sampleRate = sampleRate;
    m_channels = channelCount;
    m_bitsPerSample = bitsPerSample;
    return WriterOpenResult::Ok;
}

// Encoder output callbacks: bytes, seeks and size queries all go to the file opened in Open.
uint32_t CWindowsMediaFileWriteBase::write(const uint8_t* data, uint32_t size)
{
    return Write(data, size);
}

int64_t CWindowsMediaFileWriteBase::seek(int64_t offset, int origin)
{
    return Seek(offset, origin);
}

int64_t CWindowsMediaFileWriteBase::size()
{
    return GetFileLength();
}

uint32_t CWindowsMediaFileWriteBase::WriteInt32(int32_t** channels, uint32_t frames)
{
    // Returns 0 rather than encoding when the file or the encoder is closed, or no channel
    // pointers are given.
    if (!IsOpen() || !m_encoder.isOpen() || channels == nullptr)
        return 0;
    const uint32_t taken = m_encoder.write(channels, frames);
    // Only the frames the encoder took are counted.
    m_framesWritten += taken;
    return taken;
}

uint32_t CWindowsMediaFileWriteBase::WriteFloat(float** channels, uint32_t frames)
{
    return WriteFloatAsInt32(channels, frames);
}

bool CWindowsMediaFileWriteBase::Close()
{
    // With no file open there is nothing to finish, but the encoder is still closed and the format
    // reset, and true is returned.
    if (!IsOpen())
    {
        m_encoder.close();
        ResetFormat();
        return true;
    }
    // Copied before the file closes, because the attributes are written to the closed file
    // afterwards.
    const std::u16string path = GetPath();
    // Finishing comes first because the encoder writes its last data through this file. The close
    // is attempted even if finishing failed, and either failure makes the result false.
    bool ok = m_encoder.finish();
    ok = CBinaryFile64::Close() && ok;
    if (ok)
        WriteAttributes(path.c_str());
    ResetFormat();
    return ok;
}

void CWindowsMediaFileWriteBase::WriteAttributes(const char16_t* path)
{
    // An attribute name, the metadata field that fills it, and how many characters of the field to
    // keep.
    struct Text
    {
        const char16_t* name;
        int field;
        size_t maxLength;
    };
    static const Text kTexts[] = {
        {u"WM/AlbumTitle", CAudioMetaData::kAlbum, std::u16string::npos},
        {u"Title", CAudioMetaData::kTitle, std::u16string::npos},
        {u"Author", CAudioMetaData::kArtist, std::u16string::npos},
        {u"WM/Genre", CAudioMetaData::kGenre, std::u16string::npos},
        {u"WM/Year", CAudioMetaData::kDate, 4}, // the year at the start of the date
        {u"WM/EncodingSettings", CAudioMetaData::kSoftware, std::u16string::npos},
    };
    CAsfAttributeWriter attributes;
    for (const Text& text : kTexts)
    {
        // substr with npos keeps the whole field. For WM/Year, a 10-character date keeps its first
        // 4 characters.
        const std::u16string value =
            std::u16string(m_metaData.GetField(text.field)->GetWide()).substr(0, text.maxLength);
        if (!value.empty())
            attributes.AddText(text.name, value);
    }
    // An empty picture path means no picture.
    if (m_metaData.GetPicturePath()[0] != 0)
    {
        const std::unique_ptr<CImageFileReadBase> picture(CreateImageFileRead(m_metaData.GetPicturePath()));
        if (picture != nullptr && picture->GetDataSize() > 0 && picture->Load() > 0)
        {
            const uint8_t* data = picture->GetData();
            const uint32_t size = picture->GetLoadedSize();
            // Only JPEG and PNG are embedded, told apart by signature and reached only with at
            // least 10 or 4 bytes loaded. Any other image is skipped without error.
            if (size >= 10 && IsJpegSignature(data))
                attributes.AddPicture(u"image/jpeg", data, size);
            else if (size >= 4 && IsPngSignature(data))
                attributes.AddPicture(u"image/png", data, size);
        }
    }
    // The closed file is rewritten only when at least one attribute was gathered.
    if (!attributes.GetAttributes().empty())
        attributes.WriteTo(path);
}

uint64_t CWindowsMediaFileWriteBase::GetWrittenFrames()
{
    // Frames the encoder accepted since Open; 0 again after Close.
    return m_framesWritten;
}

uint32_t CWindowsMediaFileWriteBase::GetSampleRate()
{
    // The rate the caller asked for, which may differ from the encoder's m_profile.sampleRate.
    return m_sampleRate;
}

uint16_t CWindowsMediaFileWriteBase::GetChannelCount()
{
    return m_channels;
}

uint16_t CWindowsMediaFileWriteBase::GetBitsPerSample()
{
    return m_bitsPerSample;
}
