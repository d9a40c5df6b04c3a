/*
 * Writes one song as a run of pieces, each a CChannelGroupWrite that spreads the song's channels
 * over files of channelsPerFile channels. Open stores the base name and extension and opens the
 * first piece, and WriteInt32 and WriteFloat feed whichever piece is open. SplitAtMarker finishes
 * the open piece: it hands over the song markers that fall inside the piece and the metadata, then
 * closes or renames it and records its files; OpenNextGroupWriter starts the next piece. Close
 * finishes the last piece and reports any failed close. Cancel deletes the open piece's files and
 * every recorded file. ResetNames clears the shared piece state.
 */
#include "engine/audiofile/song/CSongWrite.h"

#include <cstdio>

#include "engine/audiofile/foundation/CBinaryFile64.h"
#include "platform/files/FileSafety.h"

// A null format name is stored as an empty string. The stored settings are reused for every piece
// made later.
CSongWrite::CSongWrite(const char* formatName, uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channelCount,
                       uint16_t channelsPerFile, uint32_t formatOption)
    : m_formatName(formatName != nullptr ? formatName : ""),
      m_sampleRate(sampleRate),
      m_bitsPerSample(bitsPerSample),
      m_channelCount(channelCount),
      m_formatOption(formatOption),
      m_channelsPerFile(channelsPerFile)
{
}

CSongWrite::~CSongWrite()
{
    Close();
}

// This returns the writer to its state before Open. m_marker and m_metaData are kept, so they
// outlive a Close.
void CSongWrite::ResetNames()
{
    m_piece.reset();
    m_pieceStartTime = 0.0;
    m_pieceCount = 0;
    m_metaDataUpdated = false;
    m_baseName.clear();
    m_extension.clear();
    m_finishedFiles.clear();
    m_renameFailed = false;
    m_closeFailed = false;
}

bool CSongWrite::Open(const std::u16string& baseName, const std::u16string& extension)
{
    Close();
    m_baseName = baseName;
    m_extension = extension;
    return OpenNextGroupWriter();
}

bool CSongWrite::OpenNextGroupWriter()
{
    // Once a rename has failed, no further piece opens until ResetNames runs.
    m_piece.reset();
    if (m_renameFailed)
        return false;
    auto piece =
        std::make_unique<CChannelGroupWrite>(m_formatName.c_str(), m_sampleRate, m_bitsPerSample, m_formatOption);
    if (!piece->Open(m_extension, m_baseName, m_channelCount, m_channelsPerFile))
        return false;
    // The piece is kept and counted only after its Open succeeds. A failed open leaves m_piece
    // null and m_pieceCount unchanged.
    m_piece = std::move(piece);
    ++m_pieceCount;
    // Metadata set through UpdateMetaData before this piece existed goes into it as soon as it
    // opens.
    if (m_metaDataUpdated)
    {
        m_piece->GetMetaData()->CopyFrom(m_metaData);
        m_piece->UpdateMetaData();
    }
    return true;
}

bool CSongWrite::SplitAtMarker(bool numbered)
{
    if (m_piece == nullptr)
        return false;
    const uint32_t rate = m_piece->GetSampleRate();
    // This is the piece's length in seconds, taken from the frames written. For example, 441000
    // frames at 44100 Hz give 10.0. A rate of 0 gives 0.
    const double length = rate == 0 ? 0.0 : static_cast<double>(m_piece->GetWrittenFrames()) / rate;
    for (int i = 0; i < m_marker.GetCount(); ++i)
    {
        // Markers are held in song time and shifted by the piece's start. Only those in [0,
        // length) go to this piece. With a start of 10.0 and a length of 10.0, a marker at 12.5 is
        // added as 2.5, and one at 20.0 (giving 10.0) is left for the next piece.
        const double t = m_marker.GetAt(i) - m_pieceStartTime;
        if (t >= 0.0 && t < length)
            m_piece->GetMarker()->Add(t);
    }
    if (!m_metaDataUpdated)
        m_piece->GetMetaData()->CopyFrom(m_metaData);
    m_pieceStartTime += length;

    bool ok;
    // The first piece keeps the plain base name unless numbering is asked for. Every later piece
    // is renamed with its count as three digits: the third piece of "song" becomes "song.003".
    if (numbered || m_pieceCount >= 2)
    {
        char number[16];
        std::snprintf(number, sizeof number, ".%03d", m_pieceCount);
        const std::u16string newBase =
            m_baseName + std::u16string(number, number + std::char_traits<char>::length(number));
        std::vector<std::u16string> paths;
        ok = m_piece->RenameAndClose(newBase, m_extension, paths);
        // The returned paths are recorded whatever the result, so Cancel can remove them.
        m_finishedFiles.insert(m_finishedFiles.end(), paths.begin(), paths.end());
        if (!ok)
            m_renameFailed = true;
    }
    else
    {
        const std::vector<std::u16string> paths = m_piece->GetFilePaths();
        m_finishedFiles.insert(m_finishedFiles.end(), paths.begin(), paths.end());
        ok = m_piece->CloseAll();
    }
    // The failure stays set until ResetNames, so Close reports a failure of any piece, not only
    // the last.
    if (!ok)
        m_closeFailed = true;
    m_piece.reset();
    return ok;
}

bool CSongWrite::Close()
{
    // The last piece is closed without forced numbering. It is numbered only if it is the second
    // or a later piece.
    if (m_piece != nullptr)
        SplitAtMarker(false);
    const bool ok = !m_closeFailed;
    ResetNames();
    return ok;
}

void CSongWrite::Cancel()
{
    // The open piece deletes its own files; the finished ones go by the
    // names they ended up with (never by guessed names, which could be
    // someone else's files).
    if (m_piece != nullptr)
        m_piece->Cancel();
    m_piece.reset();
    for (const std::u16string& path : m_finishedFiles)
    {
        std::string narrow;
        // A cancelled write tells nobody; a file that will not go is only left over.
        if (CBinaryFile64::PathToUtf8(path, narrow))
            (void)qm::platform::removeFile(narrow);
    }
    // After Cancel the writer is reset exactly as after Close.
    ResetNames();
}

uint32_t CSongWrite::GetSampleRate()
{
    // While a piece is open its own values are reported; otherwise the values given to the
    // constructor are.
    return m_piece != nullptr ? m_piece->GetSampleRate() : m_sampleRate;
}

uint16_t CSongWrite::GetChannelCount()
{
    return m_piece != nullptr ? m_piece->GetChannelCount() : m_channelCount;
}

uint16_t CSongWrite::GetBitsPerSample()
{
    return m_piece != nullptr ? m_piece->GetBitsPerSample() : m_bitsPerSample;
}

bool CSongWrite::IsFloat()
{
    return m_piece != nullptr && m_piece->IsFloat();
}

bool CSongWrite::CanWrite()
{
    return true;
}

uint32_t CSongWrite::WriteInt32(int32_t** channels, uint32_t frames)
{
    // Between a split and the next opened piece, nothing is written and 0 is returned.
    return m_piece != nullptr ? m_piece->WriteInt32(channels, frames) : 0;
}

uint32_t CSongWrite::WriteFloat(float** channels, uint32_t frames)
{
    return m_piece != nullptr ? m_piece->WriteFloat(channels, frames) : 0;
}

void CSongWrite::UpdateMetaData()
{
    // The flag makes every piece opened later receive the metadata at once, instead of only when
    // it closes.
    m_metaDataUpdated = true;
    if (m_piece != nullptr)
    {
        m_piece->GetMetaData()->CopyFrom(m_metaData);
        m_piece->UpdateMetaData();
    }
}
