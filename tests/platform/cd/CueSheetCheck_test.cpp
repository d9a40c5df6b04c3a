/*
 * Tests the check that decides whether a cue sheet may be used, given as text or as a file,
 * against a folder holding the files it names. The cases accept a sheet with one FILE line before
 * its tracks, track numbers that rise by one within the given limits, an INDEX 01 in each track,
 * indexes that rise, times with seconds under 60 and frames under 75, files that exist, and a pack
 * file of more than 4 bytes. Lines and the whole sheet have size caps, and a nul byte or an
 * unknown command rejects the sheet.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/cd/CueSheetCheck.h"
#include "tests/support/TempFolder.h"

using qm::platform::isUsableCueSheet;
using qm::platform::isUsableCueSheetFile;

namespace
{
// Names disc.bin, which the test creates in the folder, so only the sheet's own content can make a
// case fail.
const std::string kFile = "FILE \"disc.bin\" BINARY\n";

// Pads numbers below 10 to two digits and gives each track an INDEX 01 at 00:00:00; a number such
// as 100 keeps its three digits.
std::string track(int number, const char* mode = "AUDIO")
{
    return "  TRACK " + std::string(number < 10 ? "0" : "") + std::to_string(number) + " " + mode +
           "\n    INDEX 01 00:00:00\n";
}
} // namespace

TEST(CueSheetCheck, PassesOnlyPlainDiscSheets)
{
    qm::test::TempFolder folder;
    // disc.cdt holds 5 bytes and tiny.cdt 4, which is the difference between the accepted and the
    // rejected pack file.
    std::ofstream(folder.file("disc.bin")) << "samples";
    std::ofstream(folder.file("disc.cdt")) << "packs";
    std::ofstream(folder.file("tiny.cdt")) << "pack";
    std::filesystem::create_directory(folder.file("sub"));

    // All 99 tracks in one file, the most a sheet may hold.
    std::string all99 = kFile;
    for (int n = 1; n <= 99; ++n)
        all99 += track(n);
    const struct
    {
        const char* name;
        std::string sheet;
        bool usable;
    } cases[] = {
        {"one track", kFile + track(1), true},
        {"cd-text, flags, gaps, CRLF",
         "REM COMMENT \"x\"\r\nCATALOG 0000000000000\r\nPERFORMER \"The Band\"\r\nTITLE \"An Album\"\r\n"
         "CDTEXTFILE \"disc.cdt\"\r\nFILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    FLAGS DCP PRE\r\n"
         "    ISRC ABCDE1234567\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n"
         "    INDEX 00 00:10:00\r\n    INDEX 01 00:12:74\r\n",
         true},
        {"data track last", kFile + track(1) + track(2, "MODE1/2352"), true},
        {"tracks 1 to 99", all99, true},
        {"first track at the limit", kFile + track(qm::platform::kMaxFirstCueTrack) + track(61), true},
        {"unquoted file name, lower case", "file disc.bin binary\ntrack 1 audio\nindex 1 0:00:00\n", true},
        // The sheet that made the library write past its table.
        {"first track 82", "FILE \"disc.bin\" BINARY\nTRACK 82 AUDIO\nINDEX 01 00:00:00\n", false},
        {"first track above the limit", kFile + track(qm::platform::kMaxFirstCueTrack + 1), false},
        {"track 0", kFile + track(0), false},
        {"track 100", kFile + "TRACK 100 AUDIO\n", false},
        {"track 99 after 99", all99 + track(99), false},
        {"numbers not in order", kFile + track(1) + track(3), false},
        {"numbers going back", kFile + track(2) + track(1), false},
        {"no track", kFile, false},
        {"empty", "", false},
        {"track before file", track(1) + kFile, false},
        {"missing file", "FILE \"other.bin\" BINARY\n" + track(1), false},
        {"file is a folder", "FILE \"sub\" BINARY\n" + track(1), false},
        {"second file", kFile + track(1) + kFile + track(2), false},
        {"two files before a track", kFile + kFile + track(1), false},
        {"unknown command", kFile + track(1) + "    SESSION 2\n", false},
        {"unknown track mode", kFile + track(1, "VIDEO"), false},
        {"unknown file type", "FILE \"disc.bin\" OGG\n" + track(1), false},
        {"track without mode", kFile + "TRACK 01\n", false},
        {"title without text", kFile + track(1) + "TITLE\n", false},
        {"open quote", kFile + track(1) + "TITLE \"never closed\n", false},
        {"pack file of 4 bytes", kFile + track(1) + "CDTEXTFILE \"tiny.cdt\"\n", false},
        {"pack file missing", kFile + track(1) + "CDTEXTFILE \"none.cdt\"\n", false},
        {"index outside a track", kFile + "INDEX 01 00:00:00\n" + track(1), false},
        {"index 01 twice", kFile + track(1) + "    INDEX 01 00:00:08\n", false},
        {"indexes going back", kFile + "TRACK 01 AUDIO\nINDEX 02 00:00:00\nINDEX 01 00:00:05\n", false},
        {"track without index 01", kFile + "TRACK 01 AUDIO\nINDEX 00 00:00:00\n" + track(2), false},
        {"last track without index", kFile + track(1) + "TRACK 02 AUDIO\n", false},
        {"seconds of 60", kFile + "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", false},
        {"frames of 75", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", false},
        {"time without frames", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00\n", false},
        {"nul byte", kFile + track(1) + std::string(1, '\0'), false},
        {"line too long", kFile + track(1) + "REM " + std::string(qm::platform::kMaxCueLineBytes, 'x') + "\n", false},
    };
    // Every case is checked against the same folder, so only the sheet text differs between them.
    for (const auto& c : cases)
        EXPECT_EQ(isUsableCueSheet(c.sheet, folder.path()), c.usable) << c.name;

    // The size cap holds for the whole sheet, whatever its lines.
    std::string large = kFile + track(1);
    // Short lines make the sheet pass the size cap while no single line is too long, so the
    // whole-sheet cap alone rejects it.
    while (large.size() <= qm::platform::kMaxCueSheetBytes)
        large += "REM padding\n";
    EXPECT_FALSE(isUsableCueSheet(large, folder.path()));

    std::ofstream(folder.file("disc.cue")) << kFile << track(1);
    EXPECT_TRUE(isUsableCueSheetFile(folder.file("disc.cue")));
    // A cue file that does not exist is not usable.
    EXPECT_FALSE(isUsableCueSheetFile(folder.file("none.cue")));

    // The image's data file named with other letter case.
    std::ofstream(folder.file("UPPER.BIN")) << "samples";
    const std::string upper = "FILE \"UPPER.bin\" BINARY\n" + track(1);
    // The sheet says "UPPER.bin" while the file is UPPER.BIN: it passes only when the real data
    // file is passed as the third argument, and that argument does not stand in for a different
    // name such as "other.bin".
    EXPECT_TRUE(isUsableCueSheet(upper, folder.path(), folder.file("UPPER.BIN")));
    EXPECT_FALSE(isUsableCueSheet(upper, folder.path()));
    EXPECT_FALSE(isUsableCueSheet("FILE \"other.bin\" BINARY\n" + track(1), folder.path(), folder.file("UPPER.BIN")));
}
