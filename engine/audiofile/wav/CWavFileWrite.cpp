/*
 * Writes a RIFF/WAVE file whose fixed-size header sits in front of the samples that the staged PCM
 * writer lays down. Open checks the format, stores the fmt fields in the shared CWavFormat members
 * and writes a first header. Close finishes the samples, appends a "cue " chunk and a "LIST" chunk
 * after them, and only then rewrites the header, so that its sizes cover everything the file
 * holds.
 */
#include "engine/audiofile/wav/CWavFileWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audiofile/foundation/NumberHelpers.h"
#include "engine/audiofile/io/CBinaryFileWriteBuffer.h"
#include "engine/audiofile/wav/CListInfoChunkCreate.h"

namespace
{
// Room kept below 4 GiB for what follows the samples: a pad byte, the "cue "
// chunk of at most 1024 points (24 588 bytes) and the "LIST" chunk of six
// texts of at most 128 bytes (840 bytes).
constexpr uint64_t kWavTrailerReserve = 32768;

// Turns a mark's time into a frame offset by adding half a millisecond and truncating, e.g. 0.01 s
// at 48000 Hz gives trunc(0.0105 × 48000) = 504.
uint32_t CueSampleOffset(double seconds, uint32_t rate)
{
    // Zero, negative and NaN times all give frame 0, since a NaN fails the comparison.
    if (!(seconds > 0.0))
        return 0;
    const double offset = std::trunc((seconds + 0.0005) * rate);
    // Offsets past the 32-bit range are held at the largest value rather than overflowing the
    // cast.
    return offset >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
}
} // namespace

CWavFileWrite::CWavFileWrite()
    : CStagedPcmFileWrite(ByteOrder::LittleEndian)
{
}

CWavFileWrite::~CWavFileWrite()
{
    CWavFileWrite::Close();
}

const char* CWavFileWrite::GetFormatName()
{
    return "WAV";
}

WriterOpenResult CWavFileWrite::Open(const char16_t* path, uint32_t sampleRate, uint16_t bitsPerSample,
                                     uint16_t channelCount, uint32_t)
{
    Close();
    // For example, 24-bit stereo gives 3 × 2 = 6 bytes a frame, and at 48000 Hz a byte rate of
    // 288000.
    const uint64_t blockAlign = uint64_t(bitsPerSample / 8) * channelCount;
    const uint64_t byteRate = blockAlign * sampleRate;
    // The byte-rate bound keeps the value inside the header's 4-byte field.
    if ((bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) ||
        (channelCount != 1 && channelCount != 2) || sampleRate == 0 || byteRate > 0xFFFFFFFFu)
        return WriterOpenResult::CannotCreate;
    if (!CBinaryFile64::Open(path))
        return WriterOpenResult::CannotCreate;

    // 32 bits is written only as float, and 16 or 24 bits only as integer PCM.
    m_formatTag = bitsPerSample == 32 ? kFormatIeeeFloat : kFormatPcm;
    m_channelCount = channelCount;
    m_sampleRate = sampleRate;
    m_byteRate = static_cast<uint32_t>(byteRate);
    m_blockAlign = static_cast<uint16_t>(blockAlign);
    m_bitsPerSample = bitsPerSample;
    // The samples start right after the header, and the reserve keeps room for the trailing chunks
    // under the 4 GiB limit.
    BeginData(kHeaderSize, channelCount, bitsPerSample, kWavTrailerReserve);

    if (!WriteHeader())
    {
        // Not even the header fits (a full disk): leave no file behind.
        DeleteCreatedFile();
        ResetWavFormat();
        return WriterOpenResult::CannotCreate;
    }
    return WriterOpenResult::Ok;
}

bool CWavFileWrite::WriteHeader()
{
    const int64_t length = GetFileLength();
    uint8_t header[kHeaderSize];
    std::memcpy(header, "RIFF", 4);
    IntToLittleEndianBytes(header + 4, static_cast<uint64_t>(length - 8), 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    IntToLittleEndianBytes(header + 16, 16, 4);
    IntToLittleEndianBytes(header + 20, m_formatTag, 2);
    IntToLittleEndianBytes(header + 22, m_channelCount, 2);
    IntToLittleEndianBytes(header + 24, m_sampleRate, 4);
    IntToLittleEndianBytes(header + 28, m_byteRate, 4);
    IntToLittleEndianBytes(header + 32, m_blockAlign, 2);
    IntToLittleEndianBytes(header + 34, m_bitsPerSample, 2);
    std::memcpy(header + 36, "data", 4);
    IntToLittleEndianBytes(header + 40, GetDataBytes(), 4);
    // At Close this runs after the trailing chunks are written, so the header overwrites the
    // file's start with the final sizes.
    Seek(0, SEEK_SET);
    return Write(header, kHeaderSize) == kHeaderSize;
}

bool CWavFileWrite::Close()
{
    bool ok = true;
    if (IsOpen())
    {
        ok = FinishData();

        // Marks beyond kMaxCuePoints are dropped.
        const int markCount = std::min<int>(m_marker.GetCount(), kMaxCuePoints);
        if (markCount > 0)
        {
            CBinaryFileWriteBuffer cue;
            cue.Append("cue ", 4);
            // The chunk size counts the 4-byte point count plus 24 bytes a point; 3 marks give 76.
            cue.WriteUInt(24u * markCount + 4, 4);
            cue.WriteUInt(static_cast<uint32_t>(markCount), 4);
            for (int i = 0; i < markCount; ++i)
            {
                // Each 24-byte record holds an id counting from 1, four zero fields, and the frame
                // offset last, at byte 20, where the reader looks for it.
                cue.WriteUInt(static_cast<uint32_t>(i + 1), 4);
                cue.WriteUInt(0, 4);
                cue.WriteUInt(0, 4);
                cue.WriteUInt(0, 4);
                cue.WriteUInt(0, 4);
                cue.WriteUInt(CueSampleOffset(m_marker.GetAt(i), m_sampleRate), 4);
            }
            // Appending "&& ok" keeps an earlier failure from being overwritten by a later
            // success.
            ok = Write(cue.GetData(), cue.GetSize()) == cue.GetSize() && ok;
        }

        CListInfoChunkCreate info;
        info.CreateListInfo(m_metaData);
        if (info.HasTexts())
            ok = Write(info.GetData(), info.GetSize()) == info.GetSize() && ok;

        // The header comes last so that the file length it reads includes the cue and LIST chunks.
        ok = WriteHeader() && ok;
        ok = CBinaryFile64::Close() && ok;
    }
    // The format and data state are reset even when no file was open.
    ResetWavFormat();
    ResetData();
    return ok;
}

uint32_t CWavFileWrite::GetSampleRate()
{
    return m_sampleRate;
}

uint16_t CWavFileWrite::GetChannelCount()
{
    return m_channelCount;
}

uint16_t CWavFileWrite::GetBitsPerSample()
{
    return m_bitsPerSample;
}

bool CWavFileWrite::IsFloat()
{
    return m_formatTag == kFormatIeeeFloat;
}
