/*
 * Tests CBinaryFile64 on small files written into a TempFolder. It covers clamped skipping,
 * seeking and length queries, byte-order reads that stop at the end of the file, which paths Open
 * accepts, and truncation when a file is opened for writing. It also covers the RIFF chunk and
 * LIST INFO searches and the file's time stamp as text. The constructor flag chooses writing
 * (true) or reading (false). A subclass shows that the chunk search reads sizes through the
 * virtual ReadUInt, so overriding ReadUInt changes the byte order of the search.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/audiofile/foundation/CBinaryFile64.h"
#include "tests/engine/audiofile/RiffBytes.h"
#include "tests/support/TempFolder.h"

using namespace qm::test;

namespace
{
// A file opened for reading on the given bytes.
struct OpenedFile
{
    // Declared before file, so file is destroyed first and is closed before the folder is removed.
    TempFolder folder;
    CBinaryFile64 file{false};

    explicit OpenedFile(const Bytes& bytes)
    {
        writeFile(folder.file("f.bin"), bytes);
        EXPECT_TRUE(file.Open(folder.file("f.bin").u16string().c_str()));
    }
};

// Big-endian sizes, as an IFF reader reads them.
class BigEndianFile : public CBinaryFile64
{
public:
    BigEndianFile()
        : CBinaryFile64(false)
    {
    }
    // FindRiffChunk reads chunk sizes through this virtual, so this override makes the search read
    // big-endian sizes, as IFF files store them.
    uint64_t ReadUInt(int bytes) override { return ReadUIntBigEndian(bytes); }
};
} // namespace

TEST(CBinaryFile64, SkipClampsToTheFile)
{
    OpenedFile f(Bytes(100, 7));
    struct Case
    {
        int64_t from;
        int64_t delta;
        int64_t expected;
    } cases[] = {{10, -11, 0},    {10, -10, 0},           {10, 5, 15},         {10, 90, 100},
                 {10, 1000, 100}, {50, INT64_MIN + 1, 0}, {50, INT64_MAX, 100}};
    for (const Case& c : cases)
    {
        f.file.Seek(c.from, SEEK_SET);
        f.file.Skip(c.delta);
        EXPECT_EQ(f.file.Tell(), c.expected) << c.from << " + " << c.delta;
    }
}

TEST(CBinaryFile64, LengthQueryLeavesThePosition)
{
    OpenedFile f(Bytes(300, 1));
    f.file.Seek(123, SEEK_SET);
    EXPECT_EQ(f.file.GetFileLength(), 300);
    EXPECT_EQ(f.file.Tell(), 123);
    // Seek returns the new position, here 300 − 10 = 290.
    EXPECT_EQ(f.file.Seek(-10, SEEK_END), 290);
    // A seek before the start returns -1 and leaves the position at 290.
    EXPECT_EQ(f.file.Seek(-1000, SEEK_CUR), -1);
    EXPECT_EQ(f.file.Tell(), 290);
}

TEST(CBinaryFile64, ShortReadsAssembleWhatArrived)
{
    OpenedFile f({0x11, 0x22, 0x33});
    // ReadUInt is little-endian: the bytes 0x11 0x22 give 0x2211.
    EXPECT_EQ(f.file.ReadUInt(2), 0x2211u);
    // Only one byte remains, so the 4-byte read returns just 0x33 rather than failing.
    EXPECT_EQ(f.file.ReadUInt(4), 0x33u);
    uint8_t buffer[4];
    EXPECT_EQ(f.file.Read(buffer, 4), 0u);
    f.file.Seek(0, SEEK_SET);
    // Read big-endian, the same three bytes give 0x112233.
    EXPECT_EQ(f.file.ReadUIntBigEndian(3), 0x112233u);
}

TEST(CBinaryFile64, OnlyRegularFilesOpen)
{
    TempFolder folder;
    const auto fifo = folder.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CBinaryFile64 reader(false);
    // A FIFO without a writer would block a plain open for ever.
    EXPECT_FALSE(reader.Open(fifo.u16string().c_str()));
    // A directory, a missing file, an empty path and a path with an unpaired UTF-16 surrogate are
    // refused as well.
    EXPECT_FALSE(reader.Open(folder.path().u16string().c_str()));
    EXPECT_FALSE(reader.Open(folder.file("missing").u16string().c_str()));
    EXPECT_FALSE(reader.Open(u""));
    const char16_t unpaired[] = {u'/', u't', u'm', u'p', u'/', 0xD800, 0};
    EXPECT_FALSE(reader.Open(unpaired));
    // After the failed opens, GetPath reports an empty path.
    EXPECT_TRUE(std::u16string(reader.GetPath()).empty());
}

TEST(CBinaryFile64, WriterCreatesAndTruncates)
{
    TempFolder folder;
    const auto path = folder.file("w.bin");
    writeFile(path, Bytes(50, 9));
    CBinaryFile64 writer(true);
    ASSERT_TRUE(writer.Open(path.u16string().c_str()));
    // Opening for writing truncated the 50 bytes written before.
    EXPECT_EQ(writer.GetFileLength(), 0);
    EXPECT_EQ(writer.WriteUInt(0x0102030405060708ull, 8), 8);
    EXPECT_EQ(writer.GetFileLength(), 8);
    EXPECT_TRUE(writer.Close());
    // WriteUInt stores the lowest byte first.
    EXPECT_EQ(readFile(path), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(CBinaryFile64, FindRiffChunk)
{
    // chunk builds an 8-byte header (tag and size) followed by the body, and adds a pad byte after
    // an odd body when asked.
    const Bytes odd = chunk("odd ", Bytes(3, 'x'), false);      // 11 bytes, no pad
    const Bytes oddPadded = chunk("odd ", Bytes(3, 'x'), true); // 12 bytes
    const Bytes wanted = chunk("want", Bytes(4, 1));
    const Bytes empty = chunk("zero", Bytes());
    const Bytes emptyWanted = chunk("want", Bytes());
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Each case gives the size FindRiffChunk returns, which counts the 8-byte header (12 for a
    // 4-byte body), and where the position ends up. That is the found chunk's header, or 0 again
    // when nothing is found. The first two cases show the chunk is found at 11 or at 12, with or
    // without a pad byte after an odd chunk.
    struct Case
    {
        const char* name;
        Bytes bytes;
        int64_t limit;
        uint64_t size;
        int64_t position;
    } cases[] = {
        {"after an odd chunk without pad byte", join({odd, wanted}), -1, 12, 11},
        {"after an odd chunk with its pad byte", join({oddPadded, wanted}), -1, 12, 12},
        {"a size-0 chunk ends the search", join({empty, wanted}), -1, 0, 0},
        {"the wanted chunk may be empty", join({odd, emptyWanted}), -1, 8, 11},
        {"beyond the limit", join({oddPadded, wanted}), 12, 0, 0},
        {"within the limit", join({oddPadded, wanted}), 20, 12, 12},
        {"a size running past the file", join({chunk("big ", Bytes(4, 0), true, 0x7FFFFFFF), wanted}), -1, 0, 0},
        {"a header cut off by the end", join({oddPadded, Bytes{'w', 'a', 'n', 't', 4}}), -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        OpenedFile f(c.bytes);
        EXPECT_EQ(f.file.FindRiffChunk("want", c.limit), c.size) << c.name;
        EXPECT_EQ(f.file.Tell(), c.position) << c.name;
    }
}

TEST(CBinaryFile64, FindRiffChunkReadsSizesWithTheObjectsByteOrder)
{
    TempFolder folder;
    Bytes bytes = {'C', 'O', 'M', 'T', 0, 0, 0, 3, 1, 2, 3, 0, 'S', 'S', 'N', 'D', 0, 0, 0, 2, 9, 9};
    writeFile(folder.file("f.aif"), bytes);
    BigEndianFile file;
    ASSERT_TRUE(file.Open(folder.file("f.aif").u16string().c_str()));
    // SSND is found after COMT's 3 bytes and its pad, at 8 + 3 + 1 = 12. Its returned size is 8 +
    // 2 = 10.
    EXPECT_EQ(file.FindRiffChunk("SSND", -1), 10u);
    EXPECT_EQ(file.Tell(), 12);
}

TEST(CBinaryFile64, FindRiffListInfoSkipsOtherLists)
{
    Bytes adtl;
    putText(adtl, "adtl");
    // adtl plus abc makes a 7-byte body, so this LIST takes 8 + 7 + 1 = 16 bytes with its pad.
    putText(adtl, "abc"); // odd list, padded
    const Bytes info = infoBody({{"INAM", "x"}});
    Bytes bytes = chunk("LIST", adtl);
    const Bytes infoChunk = chunk("LIST", info);
    bytes.insert(bytes.end(), infoChunk.begin(), infoChunk.end());
    OpenedFile f(bytes);
    // The INFO list is found at 16, and its full size, header included, is returned.
    EXPECT_EQ(f.file.FindRiffListInfo(), infoChunk.size());
    EXPECT_EQ(f.file.Tell(), 16);

    OpenedFile none(chunk("LIST", adtl));
    EXPECT_EQ(none.file.FindRiffListInfo(), 0u);
    // With no INFO list, the search returns 0 and restores the position.
    EXPECT_EQ(none.file.Tell(), 0);
}

TEST(CBinaryFile64, FileDateAndTimeInLocalTime)
{
    TempFolder folder;
    const auto path = folder.file("dated.wav");
    writeFile(path, Bytes(4, 0));
    struct tm local = {};
    local.tm_year = 2009 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 4;
    local.tm_min = 5;
    local.tm_sec = 6;
    // tm_isdst = -1 lets mktime decide whether daylight saving applies, so the stamp matches the
    // local time that is read back.
    local.tm_isdst = -1;
    const struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    // Sets both the access and modification times to that instant.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    CBinaryFile64 file(false);
    char date[11];
    char time[9];
    // Before Open it returns false but still fills both buffers with blanks and separators.
    EXPECT_FALSE(file.GetFileDateTimeStrings(date, time));
    EXPECT_STREQ(date, "    -  -  ");
    EXPECT_STREQ(time, "  :  :  ");
    ASSERT_TRUE(file.Open(path.u16string().c_str()));
    EXPECT_TRUE(file.GetFileDateTimeStrings(date, time));
    EXPECT_STREQ(date, "2009-03-07");
    EXPECT_STREQ(time, "04:05:06");
}
