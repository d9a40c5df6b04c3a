#pragma once

#include <cstdint>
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
// INDEX times as mm:ss:ff, and a CDTEXTFILE (when there is one) naming a
// regular file of 5 bytes to kMaxCdTextFileBytes. Any thread.
inline constexpr size_t kMaxCueSheetBytes = 256 * 1024;
inline constexpr size_t kMaxCueLineBytes = 1000;
// Eight blocks of 256 packs with their header fit well below this.
inline constexpr uintmax_t kMaxCdTextFileBytes = 64 * 1024;
// The library reads past its tables from a first track of 66 and writes
// past them from 81 on; 60 keeps a margin below both.
inline constexpr int kMaxFirstCueTrack = 60;

// The sheet's text, with FILE names looked up in `folder`. `dataFile`, when
// given, is the file the library reads the samples from: a FILE line naming
// it with other letter case passes too.
bool isUsableCueSheet(std::string_view text, const std::filesystem::path& folder,
                      const std::filesystem::path& dataFile = {});

// The sheet in a file (a regular file, not larger than the cap).
bool isUsableCueSheetFile(const std::filesystem::path& cuePath, const std::filesystem::path& dataFile = {});
} // namespace qm::platform
