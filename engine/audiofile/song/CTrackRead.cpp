/*
 * Reads a playlist track made of one or more file segments as one continuous input. Open makes a
 * reader per entry through a replaceable factory, refuses entries from the wrong disc or with a
 * different rate or channel count, limits each reader to its segment's frame range, and shifts
 * each file's markers by the length of the files before it. Length, position and reads go through
 * the qm::chained helpers over m_files, with m_currentFile as the file being read. SplitAt turns
 * the chain back into two playlist tracks at a frame. Readers still preparing are handed to
 * deferred disposal instead of being deleted.
 */
#include "engine/audiofile/song/CTrackRead.h"

#include <algorithm>
#include <atomic>

#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/ChainedInputs.h"
#include "engine/audiofile/media/CAudioDecodeTempFileManager.h"

namespace
{
// This factory is process-wide and is read and replaced atomically. Null selects the direct file
// reader.
std::atomic<CTrackRead::FileReaderFactory> g_factory{nullptr};

CAudioFileReadBase* MakeReader(const char16_t* path)
{
    CTrackRead::FileReaderFactory factory = g_factory.load();
    return factory != nullptr ? factory(path, true) : CreateDirectAudioFileReader(path, true);
}

// Deletes a reader that is no longer needed; one that is still preparing must
// not be deleted while it works and goes to the deferred disposal instead.
void DisposeReader(std::unique_ptr<CAudioFileReadBase> reader)
{
    // A reader that is not preparing is deleted when the parameter goes out of scope at return.
    if (reader->IsPreparing())
        CAudioDecodeTempFileManager::GetInstance()->AppendDeferredReader(reader.release());
}

void AppendEntry(CPlaylistTrack* track, const std::u16string& path, int64_t start, int64_t end, uint32_t mediaId)
{
    CPlaylistFile* entry = track->AddFile();
    entry->SetPath(path);
    entry->SetStart(start);
    entry->SetEnd(end);
    entry->SetMediaUniqueId(mediaId);
}
} // namespace

CTrackRead::CTrackRead() = default;

CTrackRead::~CTrackRead()
{
    Close();
}

void CTrackRead::SetFileReaderFactory(FileReaderFactory factory)
{
    // The new factory applies only to later opens. Readers already open stay as they are.
    g_factory.store(factory);
}

bool CTrackRead::Open(const CPlaylistTrack* track)
{
    Close();
    // A track without segments would read nothing for ever: refused.
    if (track == nullptr || track->GetFileCount() == 0)
        return false;
    for (int i = 0; i < track->GetFileCount(); ++i)
    {
        // One failing entry discards the whole chain, so a track opens either completely or not at
        // all.
        if (!OpenFile(track->GetFile(i)))
        {
            Close();
            return false;
        }
    }
    return true;
}

bool CTrackRead::OpenFile(const CPlaylistFile* entry)
{
    if (entry == nullptr)
        return false;
    // The reader is owned from the start, so every early return below frees it or hands it over.
    std::unique_ptr<CAudioFileReadBase> reader(MakeReader(entry->GetPath().c_str()));
    if (!reader)
        return false;
    // A segment taken from a disc opens only on that disc.
    if (entry->GetMediaUniqueId() != 0 && static_cast<uint32_t>(reader->GetDiscId()) != entry->GetMediaUniqueId())
    {
        DisposeReader(std::move(reader));
        return false;
    }
    // The files of one track are never resampled or remixed.
    if (!m_files.empty() && (reader->GetSampleRate() != m_files.front()->GetSampleRate() ||
                             reader->GetChannelCount() != m_files.front()->GetChannelCount()))
    {
        DisposeReader(std::move(reader));
        return false;
    }
    // A negative start means the file's start; any negative end its end.
    const uint64_t start = entry->GetStart() > 0 ? static_cast<uint64_t>(entry->GetStart()) : 0;
    // For example, start -1 becomes 0, and end -1 becomes UINT64_MAX, meaning the file's end.
    const uint64_t end = entry->GetEnd() >= 0 ? static_cast<uint64_t>(entry->GetEnd()) : UINT64_MAX;
    reader->SetRange(start, end);

    // The new file begins where the files before it end.
    const uint64_t framesBefore = qm::chained::SumOfLengths(m_files);
    m_files.push_back(std::move(reader));
    m_paths.push_back(entry->GetPath());
    const uint32_t rate = GetSampleRate();
    const double begins = rate != 0 ? static_cast<double>(framesBefore) / rate : 0.0;
    CMarker* marks = m_files.back()->GetMarker();
    for (int i = 0; i < marks->GetCount(); ++i)
        m_marker.Add(marks->GetAt(i) + begins);
    return true;
}

void CTrackRead::Close()
{
    for (auto& reader : m_files)
        DisposeReader(std::move(reader));
    m_files.clear();
    m_paths.clear();
    m_currentFile = 0;
    m_marker.Clear();
}

std::string CTrackRead::GetFormatName()
{
    if (m_files.empty())
        return std::string();
    // Only the first file's format name is reported.
    const char* name = m_files.front()->GetFormatName();
    return name != nullptr ? std::string(name) : std::string();
}

void CTrackRead::SplitAt(CPlaylistTrack* first, CPlaylistTrack* second, double seconds)
{
    SplitAtFrame(first, second, qm::chained::FramesFromSeconds(GetSampleRate(), seconds));
}

void CTrackRead::SplitAtFrame(CPlaylistTrack* first, CPlaylistTrack* second, int64_t frame)
{
    if (first == nullptr || second == nullptr)
        return;
    // Both outputs are reset to an empty track first, so anything they held before is dropped.
    const CPlaylistTrack empty;
    first->CopyFrom(empty);
    second->CopyFrom(empty);

    int64_t pos = frame;
    // A 1-bit stream is cut on a byte boundary.
    if (GetBitsPerSample() == 1)
        pos = pos >= 0 ? pos - pos % 8 : -((-pos + 7) / 8 * 8);
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        CAudioFileReadBase* reader = m_files[i].get();
        const int64_t len = static_cast<int64_t>(reader->GetLength());
        const int64_t rs = static_cast<int64_t>(reader->GetRangeStart());
        const std::u16string& path = m_paths[i];
        const uint32_t id = static_cast<uint32_t>(reader->GetDiscId());
        // pos is the cut measured from this file's start. A file ending at or before the cut goes
        // wholly to first, and one starting at or after it goes wholly to second. Entries are
        // written in file coordinates by adding the range start. For example, with files of 100
        // and 200 frames starting at 0, a cut at 150 gives first [0,100] and [0,50], and second
        // [50,200].
        if (pos >= len)
        {
            AppendEntry(first, path, rs, rs + len, id);
        }
        else if (pos <= 0)
        {
            AppendEntry(second, path, rs, rs + len, id);
        }
        else
        {
            AppendEntry(first, path, rs, rs + pos, id);
            AppendEntry(second, path, rs + pos, rs + len, id);
        }
        pos -= len;
    }
}

uint16_t CTrackRead::GetChannelCount()
{
    uint16_t largest = 0;
    for (const auto& reader : m_files)
        largest = std::max(largest, reader->GetChannelCount());
    return largest;
}

uint64_t CTrackRead::GetLength()
{
    return qm::chained::SumOfLengths(m_files);
}

uint64_t CTrackRead::GetPosition()
{
    return qm::chained::ChainPosition(m_files, m_currentFile);
}

uint64_t CTrackRead::SetPosition(uint64_t frame)
{
    qm::chained::ChainSetPosition(m_files, m_currentFile, frame);
    // The position actually reached is returned, which can differ from the one asked for.
    return GetPosition();
}

uint32_t CTrackRead::ReadDsd(uint8_t** channels, uint32_t bits, uint32_t bitOffset)
{
    if (m_files.empty())
        return CAudioPlayerInput::ReadDsd(channels, bits, bitOffset);
    return qm::chained::ChainRead(m_files, m_currentFile, bits,
                                  [&](CAudioFileReadBase& file, uint32_t count, uint32_t extra) {
                                      // extra is the number of units earlier files already filled
                                      // in this call. It is added to the caller's offset, so each
                                      // file writes after the previous one.
                                      return file.ReadDsd(channels, count, bitOffset + extra);
                                  });
}

uint32_t CTrackRead::ReadInt32(int32_t** channels, uint32_t frames, uint32_t offset)
{
    if (m_files.empty())
        return CAudioPlayerInput::ReadInt32(channels, frames, offset);
    const bool isFloat = IsFloat();
    const uint16_t channelCount = GetChannelCount();
    return qm::chained::ChainRead(
        m_files, m_currentFile, frames, [&](CAudioFileReadBase& file, uint32_t count, uint32_t extra) {
            const uint32_t got = file.ReadInt32(channels, count, offset + extra);
            // The track's IsFloat and channel count are taken once, before reading. Each file's
            // block is then passed to MatchSampleKind with the file's own kind and the track's
            // kind, at the offset the file wrote to.
            qm::chained::MatchSampleKind(channels, channelCount, count, offset + extra, file.IsFloat(), isFloat);
            return got;
        });
}

uint32_t CTrackRead::ReadFloat(float** channels, uint32_t frames, uint32_t offset)
{
    if (m_files.empty())
        return CAudioPlayerInput::ReadFloat(channels, frames, offset);
    return qm::chained::ChainRead(m_files, m_currentFile, frames,
                                  [&](CAudioFileReadBase& file, uint32_t count, uint32_t extra) {
                                      return file.ReadFloat(channels, count, offset + extra);
                                  });
}

bool CTrackRead::HasReadFailed()
{
    // Only the file currently being read is checked. Past the last file this is false.
    return m_currentFile < m_files.size() && m_files[m_currentFile]->HasReadFailed();
}

size_t CTrackRead::GetPartCount() const
{
    return m_files.size();
}

CAudioPlayerInput* CTrackRead::GetPart(size_t index) const
{
    // The index is not checked and must be below GetPartCount.
    return m_files[index].get();
}
