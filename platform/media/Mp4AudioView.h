#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qm::platform
{

// Reads up to `count` bytes at `at` into `to`: the number read, 0 past the
// end, -1 when the source cannot be read.
using ByteReader = std::function<int64_t(int64_t at, uint8_t* to, size_t count)>;

// What the MP4 demuxer is let see of an MP4/QuickTime file: the atoms whose
// 4-byte type is read as "free" (at these offsets: where the type begins),
// so that the demuxer passes over them unread.
struct Mp4AudioView
{
    std::vector<int64_t> hiddenTypes; // ascending
    // Tracks left out of the view: every track but the sound track opened.
    int otherTracks = 0;
};

enum class Mp4ViewResult
{
    Ok,
    NotMp4,  // the bytes do not begin with an MP4 atom
    Refused, // an MP4 file whose atoms or tables declare more than it holds
};

// Walks the atom tree of the `size` bytes `read` gives (only the atoms the
// audio needs are entered, a fixed few levels deep, at most a bounded number
// of atoms in all; every size is checked against its parent and the file;
// a size of 0, to the end of the file, only at the top) and makes the view:
// - the sound track is the first track whose handler is 'soun'; every other
//   track, and the fragments and fragment defaults of other tracks, are
//   hidden;
// - of the sound track only what describes its samples stays (header, media
//   header and handler, data reference, sample tables, edit list); its and
//   the movie's user data and metadata (item lists with their covers and
//   texts) and every other atom the demuxer would load whole are hidden, as
//   are unknown top-level atoms;
// - every sample table of the sound track is checked before the demuxer
//   builds its index from it: entry counts times entry sizes within their
//   atoms, chunk offsets within the file, a constant sample size times the
//   sample count within the media data the file holds, the samples of
//   fragments within their run atoms, and the whole sample count within what
//   a real file of this size can index (every sample indexed one by one
//   costs a real file at least 4 bytes: its size entry or its data);
//   otherwise Refused.
// A file without a sound track gets a view without tracks.
Mp4ViewResult MakeMp4AudioView(const ByteReader& read, int64_t size, Mp4AudioView& view);

} // namespace qm::platform
