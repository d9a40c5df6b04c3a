#pragma once

#include <filesystem>
#include <string_view>

namespace qm::platform
{
// The disc library's cue-sheet parser trusts what it reads: a first track
// numbered high enough makes it write past its table of tracks. A sheet is
// therefore looked over before the library sees it, and only a plain audio
// disc's sheet passes: at most kMaxCueSheetBytes, lines of at most
// kMaxCueLineBytes, known commands only, quotes closed, tracks numbered one
// after another from a first number of at most kMaxFirstCueTrack up to 99,
// after the one FILE line, which names a regular file (relative to the
// sheet's folder), each track with rising INDEX numbers that include 01,
// and INDEX times as mm:ss:ff. Any thread.
inline constexpr size_t kMaxCueSheetBytes = 256 * 1024;
inline constexpr size_t kMaxCueLineBytes = 1000;
// The library reads past its tables from a first track of 66 and writes
// past them from 81 on; 60 keeps a margin below both.
inline constexpr int kMaxFirstCueTrack = 60;

// The sheet's text, with FILE names looked up in `folder`.
bool isUsableCueSheet(std::string_view text, const std::filesystem::path& folder);

// The sheet in a file (a regular file, not larger than the cap).
bool isUsableCueSheetFile(const std::filesystem::path& cuePath);
} // namespace qm::platform
