#pragma once

#include <cstdint>

#include "platform/media/Mp4AudioView.h"

namespace qm::platform
{

// Where the audio of an MP3 or raw AAC stream ends: before the tags that
// may follow it at the file's end, in any order and each at most a few
// times over: APEv2 (and v1, with or without a header), ID3v1 with the
// extended tag before it, Lyrics3 v1 and v2, and an ID3v2 tag with a
// footer. Only their headers and footers are read. `begin` is where the
// audio starts (no tag is taken from before it), `end` the source's end.
int64_t AudioEndBeforeTrailingTags(const ByteReader& read, int64_t begin, int64_t end);

} // namespace qm::platform
