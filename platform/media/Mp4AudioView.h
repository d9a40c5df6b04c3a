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
    // Where the atoms end when bytes that are no atom follow the movie (a
    // tag some programs append): the view ends there. -1: the file's end.
    int64_t end = -1;
    // Tracks left out of the view: every track but the sound track opened.
    int otherTracks = 0;
};

enum class Mp4ViewResult
{
    Ok,
    NotMp4,  // the bytes do not begin with an MP4 atom
    Refused, // an MP4 file whose tables would cost the demuxer more than the budget
};

// Walks the atom tree of the `size` bytes `read` gives (only the atoms the
// audio needs are entered, a fixed few levels deep, at most a bounded number
// of atoms in all; no atom may be larger than its parent; a size of 0 runs
// to the end of its parent; bytes after the movie header that are no atom
// end the view) and makes the view.
// A file cut short (a download broken off, a copy from a failing card) is
// read as every player reads it: the atom the file ends in ends there with
// all its children; when that is the media data or the movie header, what is
// there is walked as usual, and any other atom cut short (a fragment, whose
// samples would follow it, or an index of fragments) is hidden. Chunk offsets
// past the end are allowed: those samples are simply not in the file.
// - the sound track is the first track whose handler is 'soun'; every other
//   track, and the fragments and fragment defaults of other tracks, are
//   hidden;
// - of the sound track only what describes its samples stays (header, media
//   header and handler, data reference, sample tables, edit list); its and
//   the movie's user data and metadata (item lists with their covers and
//   texts) and every other atom the demuxer would load whole are hidden, as
//   are unknown top-level atoms;
// - what the demuxer would allocate from the sound track's tables is bounded
//   before it builds its index: entry counts times entry sizes within their
//   atoms (the tables the demuxer copies are paid for by the file's bytes),
//   the samples of fragments within their run atoms, a sample description
//   of at most 1 MiB, sample-to-chunk runs as every writer writes them where
//   the demuxer counts chunks in blocks, edits that repeat a small index
//   only, and the index entries in all within what a real file of this size
//   pays for (4 bytes of table or data an entry) or a small fixed number
//   (a song cut short keeps the tables of samples whose data is gone);
//   otherwise Refused.
// A file without a sound track gets a view without tracks.
Mp4ViewResult MakeMp4AudioView(const ByteReader& read, int64_t size, Mp4AudioView& view);

} // namespace qm::platform
