/*
 * Plays the tracks of one playlist section side by side as a single input whose channels are the
 * tracks' channels laid end to end. Open opens a CTrackRead for each track, requires one sample
 * rate across them, and notes the longest track, whose length and position stand for the group's.
 * Each read hands every track its slice of the caller's channel pointers through a scratch vector,
 * limited to the count set by SetOutputChannelCount. Output channels that no track supplied are
 * then filled with silence, or with a copy of the first channel when a single channel feeds two
 * outputs. Seeking and splitting are passed to every track.
 */
#include "engine/audiofile/song/CChannelGroupRead.h"

#include <algorithm>
#include <cstring>

#include "engine/audiofile/io/ChainedInputs.h"
#include "engine/audiofile/pcm/PcmBuffers.h"

CChannelGroupRead::CChannelGroupRead() = default;

CChannelGroupRead::~CChannelGroupRead()
{
    Close();
}

bool CChannelGroupRead::Open(const CPlaylistSection* section)
{
    // Reopening starts from no tracks and m_longestTrack 0.
    Close();
    // The group's length is its longest track's, so a section needs a track.
    if (section == nullptr || section->GetTrackCount() == 0)
        return false;
    for (int i = 0; i < section->GetTrackCount(); ++i)
    {
        // Added before it is opened, so a failed Open releases it together with the rest in Close.
        m_tracks.push_back(std::make_unique<CTrackRead>());
        if (!m_tracks.back()->Open(section->GetTrack(i)))
        {
            Close();
            return false;
        }
    }
    // Tracks share frame positions, so every track must match the first track's rate or the whole
    // section fails to open.
    const uint32_t rate = m_tracks.front()->GetSampleRate();
    for (size_t i = 1; i < m_tracks.size(); ++i)
    {
        if (m_tracks[i]->GetSampleRate() != rate)
        {
            Close();
            return false;
        }
    }
    // On equal lengths the earlier track stays the longest.
    uint64_t longest = m_tracks.front()->GetLength();
    // Example: lengths 100, 200, 200 give m_longestTrack 1.
    for (size_t i = 1; i < m_tracks.size(); ++i)
    {
        const uint64_t length = m_tracks[i]->GetLength();
        if (length > longest)
        {
            longest = length;
            m_longestTrack = static_cast<uint32_t>(i);
        }
    }
    // Scratch vectors are sized here for the widest track; ReadTracks still grows them if a track
    // reports more channels later.
    size_t widest = 0;
    for (const auto& track : m_tracks)
        widest = std::max<size_t>(widest, track->GetChannelCount());
    if (m_scratchInt.size() < widest)
    {
        m_scratchInt.resize(widest, nullptr);
        m_scratchFloat.resize(widest, nullptr);
        m_scratchDsd.resize(widest, nullptr);
    }
    return true;
}

void CChannelGroupRead::Close()
{
    m_tracks.clear();
    m_scratchInt.clear();
    m_scratchFloat.clear();
    m_scratchDsd.clear();
    m_longestTrack = 0;
}

void CChannelGroupRead::SetOutputChannelCount(uint16_t count)
{
    // Only stored here; each read takes the current value, so a change applies from the next read.
    m_outputChannels = count;
}

std::string CChannelGroupRead::GetFormatName()
{
    return m_tracks.empty() ? std::string() : m_tracks.front()->GetFormatName();
}

void CChannelGroupRead::SplitAt(CPlaylistSection* first, CPlaylistSection* second, double seconds)
{
    // Seconds become frames at the group's rate, which every track shares.
    SplitAtFrame(first, second, qm::chained::FramesFromSeconds(GetSampleRate(), seconds));
}

void CChannelGroupRead::SplitAtFrame(CPlaylistSection* first, CPlaylistSection* second, int64_t frame)
{
    if (first == nullptr || second == nullptr)
        return;
    // Both halves are emptied first, so that they receive only the tracks' pieces.
    const CPlaylistSection empty;
    first->CopyFrom(empty);
    second->CopyFrom(empty);
    for (const auto& track : m_tracks)
    {
        CPlaylistTrack before;
        CPlaylistTrack after;
        track->SplitAtFrame(&before, &after, frame);
        // Halves without files are left out, so either result can hold fewer tracks than the
        // section.
        if (before.GetFileCount() > 0)
            first->AddTrack()->CopyFrom(before);
        if (after.GetFileCount() > 0)
            second->AddTrack()->CopyFrom(after);
    }
}

uint16_t CChannelGroupRead::GetChannelCount()
{
    // Summed in 32 bits and capped at UINT16_MAX; tracks of 2 and 1 channels give 3, whatever the
    // output count.
    uint32_t sum = 0;
    for (const auto& track : m_tracks)
        sum += track->GetChannelCount();
    return static_cast<uint16_t>(std::min<uint32_t>(sum, UINT16_MAX));
}

uint32_t CChannelGroupRead::GetBitRate()
{
    // Without tracks, the rate is bits per sample times sample rate as this object reports them.
    if (m_tracks.empty())
        return uint32_t(GetBitsPerSample()) * GetSampleRate();
    uint64_t sum = 0;
    for (const auto& track : m_tracks)
        sum += track->GetBitRate();
    // Summed in 64 bits and capped at UINT32_MAX.
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

uint64_t CChannelGroupRead::GetLength()
{
    return m_tracks.empty() ? 0 : m_tracks[m_longestTrack]->GetLength();
}

uint64_t CChannelGroupRead::GetPosition()
{
    return m_tracks.empty() ? 0 : m_tracks[m_longestTrack]->GetPosition();
}

uint64_t CChannelGroupRead::SetPosition(uint64_t frame)
{
    // Every track seeks to the same frame; the result is the longest track's position, as in
    // GetPosition.
    for (const auto& track : m_tracks)
        track->SetPosition(frame);
    return GetPosition();
}

// c walks the output channels across tracks, so a track with k channels gets out[c] to out[c+k-1],
// and nullptr for any of those past outputs. The result is the most frames any track gave, so the
// group goes on until its longest track ends. Example: tracks of 2 and 1 channels with two
// outputs: the first track gets out[0] and out[1], the second only nullptr, and nothing is filled.
template <class Sample, class Read, class Fill>
uint32_t CChannelGroupRead::ReadTracks(Sample** out, std::vector<Sample*>& scratch, Read read, Fill fill)
{
    const uint32_t outputs = m_outputChannels;
    uint32_t c = 0;
    uint32_t result = 0;
    for (const auto& track : m_tracks)
    {
        const uint16_t k = track->GetChannelCount();
        // Grows the scratch when a track is wider than any seen at Open.
        if (scratch.size() < k)
            scratch.resize(k, nullptr);
        for (uint16_t j = 0; j < k; ++j, ++c)
            scratch[j] = out != nullptr && c < outputs ? out[c] : nullptr;
        // A lone mono track whose first channel is not wanted still feeds
        // channel 2, which would otherwise copy from nowhere.
        if (m_tracks.size() == 1 && k == 1 && outputs >= 2 && out != nullptr && out[0] == nullptr)
            scratch[0] = out[1];
        result = std::max(result, read(*track, scratch.data(), k));
    }
    // Outputs no track reached: one mono channel with two or more outputs is copied into the
    // second output, then c skips to 2 and the rest get silence.
    if (out != nullptr && c < outputs)
    {
        if (c == 1 && outputs >= 2)
        {
            if (out[0] != nullptr && out[1] != nullptr)
                fill(out[1], out[0]);
            c = 2;
        }
        for (; c < outputs; ++c)
            if (out[c] != nullptr)
                fill(out[c], nullptr);
    }
    return result;
}

uint32_t CChannelGroupRead::ReadDsd(uint8_t** channels, uint32_t bits, uint32_t bitOffset)
{
    // The fill works in whole bytes: 4096 bits at bitOffset 8192 copy or clear 512 bytes from byte
    // 1024.
    const uint32_t bytes = bits / 8;
    const uint32_t byteOffset = bitOffset / 8;
    return ReadTracks(
        channels, m_scratchDsd,
        [&](CTrackRead& track, uint8_t** trackChannels, uint16_t) {
            return track.ReadDsd(trackChannels, bits, bitOffset);
        },
        [&](uint8_t* channel, const uint8_t* copyFrom) {
            if (copyFrom != nullptr)
                std::memcpy(channel + byteOffset, copyFrom + byteOffset, bytes);
            else
                FillDsdSilence(1, &channel, bytes, byteOffset);
        });
}

uint32_t CChannelGroupRead::ReadInt32(int32_t** channels, uint32_t frames, uint32_t offset)
{
    // The group's sample kind; each track's channels are passed to MatchSampleKind with that
    // track's kind right after it reads.
    const bool isFloat = IsFloat();
    return ReadTracks(
        channels, m_scratchInt,
        [&](CTrackRead& track, int32_t** trackChannels, uint16_t count) {
            const uint32_t got = track.ReadInt32(trackChannels, frames, offset);
            qm::chained::MatchSampleKind(trackChannels, count, frames, offset, track.IsFloat(), isFloat);
            return got;
        },
        [&](int32_t* channel, const int32_t* copyFrom) {
            // Only frames from offset on are written, as the tracks write them.
            if (copyFrom != nullptr)
                std::copy_n(copyFrom + offset, frames, channel + offset);
            else
                std::fill_n(channel + offset, frames, 0);
        });
}

uint32_t CChannelGroupRead::ReadFloat(float** channels, uint32_t frames, uint32_t offset)
{
    return ReadTracks(
        channels, m_scratchFloat,
        [&](CTrackRead& track, float** trackChannels, uint16_t) {
            return track.ReadFloat(trackChannels, frames, offset);
        },
        [&](float* channel, const float* copyFrom) {
            if (copyFrom != nullptr)
                std::copy_n(copyFrom + offset, frames, channel + offset);
            else
                std::fill_n(channel + offset, frames, 0.0f);
        });
}

CMarker* CChannelGroupRead::GetMarker()
{
    // The first track's marker, or the base class's when there are no tracks.
    return m_tracks.empty() ? CAudioPlayerInput::GetMarker() : m_tracks.front()->GetMarker();
}

bool CChannelGroupRead::HasReadFailed()
{
    // A failure in any one track counts as a failure of the group.
    for (const auto& track : m_tracks)
        if (track->HasReadFailed())
            return true;
    return false;
}

size_t CChannelGroupRead::GetPartCount() const
{
    return m_tracks.size();
}

CAudioPlayerInput* CChannelGroupRead::GetPart(size_t index) const
{
    // index must be below GetPartCount.
    return m_tracks[index].get();
}
