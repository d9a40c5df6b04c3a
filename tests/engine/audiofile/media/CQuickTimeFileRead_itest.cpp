/*
 * Integration tests for CQuickTimeFileRead that build real media files through the shared
 * MediaFixtures singleton, then check what the reader reports and decodes. A parameterised suite
 * checks the format, length and decoded samples against the generated source, then range and
 * position handling. Tag tests cover texts, the cover and dates, including files cut short inside
 * their item list, with ffprobe's reading of the same bytes as the reference. Memory tests run
 * each open or load in a forked child and compare peak resident memory with a slack. A last table
 * checks which files Open refuses and the result code it gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/audiofile/media/CQuickTimeFileRead.h"
#include "tests/engine/audiofile/MediaFixtures.h"
#include "tests/engine/audiofile/media/Mp4ItemFiles.h"
#include "tests/support/HostileMedia.h"

using qm::test::MediaFixtures;
using qm::test::metaField;

namespace
{
// Kept signed so that offsets such as lengthVsSource and kSource - 1000 are computed without
// unsigned wraparound.
constexpr long kSource = static_cast<long>(MediaFixtures::kSourceFrames);

// One encoded file, the tool options that make it, and everything the reader should report about
// it.
struct QtCase
{
    const char* name;
    const char* options;
    int bits; // of the source
    const char* format;
    uint16_t bitsPerSample;
    bool lossless;
    bool variable;
    // Added to kSource to get the expected length; for the raw AAC stream it makes the expected
    // length exactly 99 frames of 1024 samples.
    long lengthVsSource; // decoded length - source length
    long lengthTolerance;
    long lag; // decoded[i + lag] ~ source[i]
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const QtCase& c, std::ostream* os)
{
    *os << c.name;
}

// An MP4 edit list gives the length in milliseconds: AAC comes within one
// millisecond of the source; ALAC and MP3 (info tag) are exact. A raw AAC
// stream has no place for the encoder's priming (1024 frames) and padding, so
// both are decoded. AAC is encoded without noise substitution, whose random
// numbers would make two decodes of one stretch differ slightly.
const QtCase kCases[] = {
    {"song.m4a", "-c:a aac -b:a 128k -aac_pns 0", 16, "AAC", 32, false, false, 0, 45, 0},
    {"song16.m4a", "-c:a alac", 16, "ALAC", 16, true, true, 0, 0, 0},
    {"song24.m4a", "-c:a alac", 24, "ALAC", 24, true, true, 0, 0, 0},
    {"song.aac", "-c:a aac -b:a 128k -aac_pns 0 -f adts", 16, "AAC", 32, false, false, 99 * 1024 - kSource, 0, 1024},
    {"song.mp3", "-c:a libmp3lame -b:a 128k", 16, "MP3", 32, false, true, 0, 0, 0},
};

class QuickTimeRead : public ::testing::TestWithParam<QtCase>
{
};

// Each case is encoded from a 44100 Hz source at the case's bit depth and compared with that
// source's own samples.
TEST_P(QuickTimeRead, DescribesAndDecodesTheFile)
{
    const QtCase& c = GetParam();
    const std::string src = MediaFixtures::get().source(44100, c.bits);
    MediaFixtures::get().make(c.name, "-i " + MediaFixtures::get().q(src) + " " + c.options);
    const auto source = MediaFixtures::get().sourceSamples(44100, c.bits);

    CQuickTimeFileRead reader;
    ASSERT_EQ(reader.Open(MediaFixtures::get().widePath(c.name).c_str()), ReaderOpenResult::Ok);
    EXPECT_STREQ(reader.GetFormatName(), c.format);
    EXPECT_EQ(reader.GetSampleRate(), 44100u);
    EXPECT_EQ(reader.GetChannelCount(), 2);
    // The lossy decoders (AAC, MP3) report 32 bits in the cases, while ALAC reports the source's
    // depth.
    EXPECT_EQ(reader.GetBitsPerSample(), c.bitsPerSample);
    EXPECT_EQ(reader.IsLossless(), c.lossless);
    EXPECT_EQ(reader.IsVariableBitRate(), c.variable);
    // Every case is either 128 kbit/s or lossless, so anything at or under 64000 means the rate
    // was misread.
    EXPECT_GT(reader.GetBitRate(), 64000u);
    // The AAC tolerance of 45 frames is the one millisecond the edit list allows: 44100 / 1000 =
    // 44.1 frames.
    EXPECT_NEAR(static_cast<double>(reader.GetLength()), static_cast<double>(kSource + c.lengthVsSource),
                static_cast<double>(c.lengthTolerance));

    const auto decoded = qm::test::readAllInt32(reader);
    // Everything the reader decodes must match the length it announced, frame for frame.
    ASSERT_EQ(decoded[0].size(), reader.GetLength());
    if (c.lossless)
    {
        // Lossless decodes must equal the source sample for sample in both channels.
        EXPECT_EQ(decoded, source);
    }
    else
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Lossy output is compared by the lag findLag reports and its correlation. The raw AAC
            // case expects lag 1024 because its priming frames are decoded.
            const auto m = qm::test::findLag(source[ch], decoded[ch], 20000, 8000, 2500);
            EXPECT_EQ(m.lag, c.lag) << "channel " << ch;
            EXPECT_GT(m.correlation, 0.999) << "channel " << ch;
        }
    }

    // The range end lies past the decoded end on purpose, so the length is clamped to decoded size
    // minus the start. For the M4A files that leaves about 1000 frames.
    reader.SetRange(kSource - 1000, kSource + 5000);
    EXPECT_EQ(reader.GetRangeStart(), static_cast<uint64_t>(kSource - 1000));
    EXPECT_EQ(reader.GetLength(), decoded[0].size() - static_cast<size_t>(kSource - 1000)) << "end clamped";
    // The position is relative to the range start, so 50 frames read from 10 are decoded[kSource -
    // 1000 + 10], that is kSource - 990. The position then advances to 60.
    reader.SetPosition(10);
    std::vector<int32_t> a(50), b(50);
    int32_t* ints[2] = {a.data(), b.data()};
    ASSERT_EQ(reader.ReadInt32(ints, 50, 0), 50u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), decoded[0].begin() + kSource - 990));
    EXPECT_EQ(reader.GetPosition(), 60u);
}

// CaseFileName names each instance after its file.
INSTANTIATE_TEST_SUITE_P(Files, QuickTimeRead, ::testing::ValuesIn(kCases), qm::test::CaseFileName());

TEST(QuickTimeReadTags, Mp4TagsCoverAndDates)
{
    const std::string src = MediaFixtures::get().source();
    const std::string cover = MediaFixtures::get().cover("cover.png");
    // The cover is mapped in as an attached picture stream, which the reader must not count as a
    // second track.
    MediaFixtures::get().make("tagged.m4a",
                              "-i " + MediaFixtures::get().q(src) + " -i " + MediaFixtures::get().q(cover) +
                                  " -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic"
                                  " -metadata title=Title3 -metadata artist=Artist3 -metadata album=Album3"
                                  " -metadata genre=Blues -metadata date=2009");
    CQuickTimeFileRead reader;
    ASSERT_EQ(reader.Open(MediaFixtures::get().widePath("tagged.m4a").c_str()), ReaderOpenResult::Ok)
        << "a cover is not a second track";
    EXPECT_EQ(metaField(reader, CAudioMetaData::kTitle), "Title3");
    EXPECT_EQ(metaField(reader, CAudioMetaData::kArtist), "Artist3");
    EXPECT_EQ(metaField(reader, CAudioMetaData::kAlbum), "Album3");
    EXPECT_EQ(metaField(reader, CAudioMetaData::kGenre), "Blues");
    // A date of a year alone is kept, not replaced by the file's time.
    EXPECT_EQ(metaField(reader, CAudioMetaData::kDate), "2009");
    EXPECT_EQ(metaField(reader, CAudioMetaData::kTime), "");

    ASSERT_NO_FATAL_FAILURE(MediaFixtures::get().expectPicture(reader, "tagged.m4a", cover));
    const auto coverBytes = MediaFixtures::get().bytes(cover);
    // A buffer one byte smaller than the cover gets nothing. The call returns 0, and the buffer,
    // filled with 0xEE first, comes back all zeros.
    std::vector<uint8_t> small(coverBytes.size() - 1, 0xEE);
    EXPECT_EQ(reader.ReadPictureData(small.data(), static_cast<uint32_t>(small.size())), 0);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t v) { return v == 0; }));

    // A full timestamp is split into a date and a time of day, while a date alone leaves the time
    // empty.
    const struct
    {
        const char* stamp;
        const char* date;
        const char* time;
    } stamps[] = {
        {"2009-12-31T23:59:58Z", "2009-12-31", "23:59:58"},
        {"2010-06-07", "2010-06-07", ""},
    };
    int i = 0;
    for (const auto& s : stamps)
    {
        const std::string name = "stamp" + std::to_string(i++) + ".m4a";
        MediaFixtures::get().make(name, "-i " + MediaFixtures::get().q(src) + " -c:a aac -metadata date=" + s.stamp);
        // The same reader is reopened for each file without Close, so Open must replace what the
        // previous file set.
        ASSERT_EQ(reader.Open(MediaFixtures::get().widePath(name).c_str()), ReaderOpenResult::Ok);
        EXPECT_EQ(metaField(reader, CAudioMetaData::kDate), s.date) << s.stamp;
        EXPECT_EQ(metaField(reader, CAudioMetaData::kTime), s.time) << s.stamp;
    }
}

// A cover of about 3 MB reads back byte for byte.
TEST(QuickTimeReadTags, ALargeCoverReadsBackWhole)
{
    const std::string src = MediaFixtures::get().source();
    // Noise does not compress, so the cover stays large enough to exercise reading a picture of
    // several megabytes.
    const std::string cover = MediaFixtures::get().noiseCover("cover3m.jpg", 1700);
    MediaFixtures::get().make("covered.m4a", "-i " + MediaFixtures::get().q(src) + " -i " +
                                                 MediaFixtures::get().q(cover) +
                                                 " -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic");
    CQuickTimeFileRead reader;
    ASSERT_EQ(reader.Open(MediaFixtures::get().widePath("covered.m4a").c_str()), ReaderOpenResult::Ok);
    ASSERT_NO_FATAL_FAILURE(MediaFixtures::get().expectPicture(reader, "covered.m4a", cover));
}

// An item of an M4A's list (moov/udta/meta/ilst) and where it lies in the
// file.
struct PlacedItem
{
    std::string type;
    // File offsets of the item's first byte and one past its last.
    uint64_t at = 0;
    uint64_t end = 0;
};

// Walks moov/udta/meta/ilst through the atoms ReadMp4 parsed. It adds up the sizes of the atoms
// before each wanted one to get the item list's offset in the file. Every item is then placed one
// after another from there.
std::vector<PlacedItem> PlacedItems(const std::filesystem::path& file)
{
    const std::vector<qm::test::Mp4Box> top = qm::test::ReadMp4(file);
    const std::vector<qm::test::Mp4Box>* level = &top;
    uint64_t at = 0; // where the level's first atom begins
    for (const std::string type : {"moov", "udta", "meta", "ilst"})
    {
        auto box = level->begin();
        for (; box != level->end() && box->type != type; ++box)
            at += box->size();
        // A missing level is recorded as a test failure and yields an empty list.
        if (box == level->end())
        {
            ADD_FAILURE() << "no " << type << " in " << file;
            return {};
        }
        at += 8 + box->data.size(); // past its header and a full atom's version
        level = &box->children;
    }
    std::vector<PlacedItem> items;
    for (const qm::test::Mp4Box& item : *level)
    {
        items.push_back({item.type, at, at + item.size()});
        at += item.size();
    }
    return items;
}

// What the command-line tools read of a file, in one run: its format tags
// (title, artist, album, encoder) and whether it has a picture stream (an
// MP4's cover).
struct ProbedFile
{
    std::map<std::string, std::string> tags;
    bool picture = false;
};

// Runs ffprobe once with the flat default writer. Each line is then either "codec_type=..." for a
// stream or "TAG:key=value" for a format tag.
ProbedFile Probe(const std::filesystem::path& path)
{
    std::istringstream lines(qm::test::runCommandOutput(
        "ffprobe -v error -show_entries format_tags=title,artist,album,encoder:stream=codec_type -of default=nw=1 " +
        qm::test::shellQuote(path.string())));
    ProbedFile probed;
    for (std::string line; std::getline(lines, line);)
    {
        // Any video stream counts as a picture, since the audio files here carry no other video.
        if (line == "codec_type=video")
            probed.picture = true;
        else if (line.rfind("TAG:", 0) == 0 && line.find('=') != std::string::npos)
            probed.tags[line.substr(4, line.find('=') - 4)] = line.substr(line.find('=') + 1);
    }
    return probed;
}

// An M4A with its movie header last (as the encoder writes it), cut short
// in its item list where a download that broke off may end: the song opens
// with all its sound, its texts are those the file holds whole, as the
// command-line tools read them, and a cover cut short is no cover.
TEST(QuickTimeReadTags, AFileCutInItsItemListKeepsWhatItHoldsWhole)
{
    const std::string src = MediaFixtures::get().source();
    const std::string cover = MediaFixtures::get().cover("cover.png");
    const std::string name = MediaFixtures::get().make(
        "listed.m4a", "-i " + MediaFixtures::get().q(src) + " -i " + MediaFixtures::get().q(cover) +
                          " -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic -metadata title=Title5"
                          " -metadata artist=Artist5 -metadata album=Album5 -metadata comment=Comment5");
    const std::vector<uint8_t> whole = MediaFixtures::get().bytes(name);
    const std::vector<uint8_t> coverBytes = MediaFixtures::get().bytes(cover);
    CQuickTimeFileRead reader;
    ASSERT_EQ(reader.Open(MediaFixtures::get().widePath(name).c_str()), ReaderOpenResult::Ok);
    // The length of the whole file is the reference each cut must keep.
    const uint64_t length = reader.GetLength();

    const std::vector<PlacedItem> items = PlacedItems(MediaFixtures::get().path(name));
    // A missing item fails the test and yields a PlacedItem at offset 0.
    auto item = [&items](const std::string& type) {
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const PlacedItem& i) { return i.type == type; });
        EXPECT_NE(found, items.end()) << type;
        return found != items.end() ? *found : PlacedItem{};
    };
    const std::string sign = "\xA9"; // the copyright sign the texts' types begin with
    const PlacedItem title = item(sign + "nam"), album = item(sign + "alb"), comment = item(sign + "cmt"),
                     covr = item("covr");
    // With the cover last, every cut from covr.at onward leaves all texts whole and only the cover
    // in question.
    ASSERT_EQ(covr.end, whole.size()) << "the cover ends the file";
    const uint64_t dataHead = 16; // of a value: size, type, its type and locale
    // Each row gives the prefix length to keep and which values should survive in it.
    const struct
    {
        const char* name;
        uint64_t size;
        bool title, artist, album, cover;
    } cuts[] = {
        {"at the first item", title.at, false, false, false, false},
        {"in the title's header", title.at + 5, false, false, false, false},
        {"in the title's value header", title.at + 8 + 10, false, false, false, false},
        {"in the title's text", title.end - 2, false, false, false, false},
        {"in the album's text", album.end - 1, true, true, false, false},
        {"in the comment's text", comment.end - 3, true, true, true, false},
        {"before the cover", covr.at, true, true, true, false},
        {"in the cover's picture", covr.at + 8 + dataHead + coverBytes.size() / 2, true, true, true, false},
        {"seven bytes short", whole.size() - 7, true, true, true, false},
        {"whole", whole.size(), true, true, true, true},
    };
    for (const auto& cut : cuts)
    {
        SCOPED_TRACE(cut.name);
        const std::filesystem::path path = MediaFixtures::get().path("listed-cut.m4a");
        // Every cut overwrites the same path, and the reader is closed at the end of each pass
        // before the next Open.
        qm::test::WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut.size)));
        ASSERT_EQ(reader.Open(path.u16string().c_str()), ReaderOpenResult::Ok);
        EXPECT_EQ(reader.GetLength(), length) << "the sound lies before the list";

        EXPECT_EQ(metaField(reader, CAudioMetaData::kTitle), cut.title ? "Title5" : "");
        EXPECT_EQ(metaField(reader, CAudioMetaData::kArtist), cut.artist ? "Artist5" : "");
        EXPECT_EQ(metaField(reader, CAudioMetaData::kAlbum), cut.album ? "Album5" : "");
        ProbedFile probed = Probe(path);
        // Beyond the fixed expectations, the reader must agree with ffprobe on the same cut bytes,
        // including the encoder ffprobe reports as kSoftware.
        EXPECT_EQ(metaField(reader, CAudioMetaData::kTitle), probed.tags["title"]);
        EXPECT_EQ(metaField(reader, CAudioMetaData::kArtist), probed.tags["artist"]);
        EXPECT_EQ(metaField(reader, CAudioMetaData::kAlbum), probed.tags["album"]);
        EXPECT_EQ(metaField(reader, CAudioMetaData::kSoftware), probed.tags["encoder"]);
        EXPECT_EQ(probed.picture, cut.cover);
        if (cut.cover)
        {
            ASSERT_NO_FATAL_FAILURE(MediaFixtures::get().expectPicture(reader, "listed-cut.m4a", cover));
        }
        else
        {
            // Without a whole cover, no picture size is reported and the picture path is empty.
            EXPECT_EQ(reader.GetPictureDataSize(), 0u);
            EXPECT_EQ(reader.GetMetaData()->GetPicturePath()[0], u'\0');
        }
        reader.Close();
    }
}

// What `work` returned in a child process of its own, and how far that
// child's peak resident memory rose over what it held when it began (KiB).
struct ChildRun
{
    // The -1 defaults are what the parent sees if the pipe, the fork, the peak reset or the
    // child's write failed.
    int64_t result = -1;
    int64_t riseKiB = -1;
};

// Forks so that peak resident memory reflects only work(), not the test process's history. The
// child resets its peak, records resident memory, runs work and sends the struct back through a
// pipe.
ChildRun RunInChild(const std::function<int64_t()>& work)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(pipeFds[0]);
        ChildRun run;
        if (qm::test::ResetPeakResident(getpid()))
        {
            const int64_t before = qm::test::ResidentKiB(getpid());
            run.result = work();
            run.riseKiB = qm::test::PeakResidentKiB(getpid()) - before;
        }
        const ssize_t put = write(pipeFds[1], &run, sizeof run);
        // _exit ends the child at once, without the atexit handlers or gtest teardown it inherited
        // from the parent.
        _exit(put == sizeof run ? 0 : 1);
    }
    close(pipeFds[1]);
    ChildRun run;
    // A failed fork or a short read leaves both fields at -1.
    if (pid < 0 || read(pipeFds[0], &run, sizeof run) != sizeof run)
        run = {};
    close(pipeFds[0]);
    int status = 0;
    // The child is reaped, but its exit status is not checked.
    if (pid > 0)
        waitpid(pid, &status, 0);
    return run;
}

// Items of tens of megabytes in the item list: opening the file (as adding a
// song does) reads none of them, and the cover costs its own size once, when
// its picture is loaded, read straight from the file.
TEST(QuickTimeReadTags, LargeItemsCostNothingUntilTheCoverIsLoaded)
{
    // Items of 60,000,000 bytes against 24 MiB of slack, so reading any one of them into memory
    // would exceed the bound.
    constexpr uint64_t kLarge = 60'000'000;
    constexpr int64_t kSlackKiB = 24 * 1024;
    const std::string src = MediaFixtures::get().source();
    MediaFixtures::get().make("plain.m4a", "-i " + MediaFixtures::get().q(src) + " -c:a aac -b:a 64k");
    const std::string jpegName = MediaFixtures::get().cover("cover.jpg");
    const std::vector<uint8_t> jpeg = MediaFixtures::get().bytes(jpegName);
    const qm::test::M4aValue cover{13, jpeg, kLarge - jpeg.size()};
    const qm::test::M4aItem title = qm::test::M4aText("\xA9nam", "After them");
    const struct
    {
        const char* name;
        std::vector<qm::test::M4aItem> items;
        uint64_t picture;
    } cases[] = {
        {"one 60 MB cover", {{"covr", {cover}}, title}, kLarge},
        {"four 60 MB covers", {{"covr", {cover, cover, cover, cover}}, title}, kLarge},
        {"a 60 MB comment", {{std::string("\xA9") + "cmt", {{1, {'x'}, kLarge}}}, title}, 0},
        {"a cover declaring more than the file holds", {{"covr", {{13, jpeg, 1000, kLarge}}}, title}, 0},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = MediaFixtures::get().path("large" + std::to_string(n++) + ".m4a");
        ASSERT_NO_FATAL_FAILURE(qm::test::WriteM4aWithItems(MediaFixtures::get().path("plain.m4a"), path, c.items));
        const std::u16string wide = path.u16string();

        // Returns the picture size if the file opens and the title stored after the large items is
        // read, otherwise -1. Reaching that title shows the reader passed over the items.
        const ChildRun opened = RunInChild([&wide]() -> int64_t {
            CQuickTimeFileRead reader;
            if (reader.Open(wide.c_str()) != ReaderOpenResult::Ok ||
                metaField(reader, CAudioMetaData::kTitle) != "After them")
                return -1;
            return reader.GetPictureDataSize();
        });
        EXPECT_EQ(opened.result, static_cast<int64_t>(c.picture)) << "opened with its title and cover size";
        EXPECT_GE(opened.riseKiB, 0);
        EXPECT_LT(opened.riseKiB, kSlackKiB) << "KiB of peak memory to open";

        // Loads the cover through the image reader on the song's path. It returns -2 if the loaded
        // bytes do not begin with the JPEG.
        const ChildRun loaded = RunInChild([&wide, &jpeg]() -> int64_t {
            const std::unique_ptr<CImageFileReadBase> image(CreateImageFileRead(wide.c_str()));
            if (image == nullptr)
                return -1;
            const uint32_t size = image->Load();
            if (size > 0 && !std::equal(jpeg.begin(), jpeg.end(), image->GetData()))
                return -2;
            return size;
        });
        EXPECT_EQ(loaded.result, static_cast<int64_t>(c.picture)) << "the cover loaded";
        EXPECT_GE(loaded.riseKiB, 0);
        // One copy of the picture (and, in the sanitizer build, its shadow of
        // an eighth of that) over what opening the file costs.
        EXPECT_LT(loaded.riseKiB, static_cast<int64_t>(c.picture / 1024 * 9 / 8) + kSlackKiB)
            << "KiB of peak memory to load";
        std::filesystem::remove(path);
    }
}

// Code 3 here covers a 22050 Hz rate, six channels, a movie with a video track and AC-3 audio.
// Code 2 covers a WMA file and a missing file.
TEST(QuickTimeReadOpen, RefusesWhatItCannotPlay)
{
    const std::string src = MediaFixtures::get().source();
    MediaFixtures::get().make("rate22k.m4a", "-i " + MediaFixtures::get().q(src) + " -ar 22050 -c:a aac");
    MediaFixtures::get().make("six.m4a", "-f lavfi -i sine=f=440:d=1 -ac 6 -c:a aac");
    MediaFixtures::get().make("movie.mp4", "-f lavfi -i color=c=blue:s=32x32:d=1 -i " + MediaFixtures::get().q(src) +
                                               " -c:v mpeg4 -c:a aac -shortest");
    MediaFixtures::get().make("song.wma", "-i " + MediaFixtures::get().q(src) + " -c:a wmav2 -b:a 128k");
    MediaFixtures::get().make("ac3.m4a", "-i " + MediaFixtures::get().q(src) + " -c:a ac3 -f mp4");
    const struct
    {
        const char* name;
        int result;
    } rows[] = {
        {"rate22k.m4a", 3}, {"six.m4a", 3}, {"movie.mp4", 3}, {"ac3.m4a", 3}, {"song.wma", 2}, {"missing.m4a", 2},
    };
    for (const auto& row : rows)
    {
        CQuickTimeFileRead reader;
        EXPECT_EQ(static_cast<int>(reader.Open(MediaFixtures::get().widePath(row.name).c_str())), row.result)
            << row.name;
        // A refused reader has no format name, yet still reports 44100 Hz and two channels.
        EXPECT_STREQ(reader.GetFormatName(), "") << row.name;
        EXPECT_EQ(reader.GetSampleRate(), 44100u);
        EXPECT_EQ(reader.GetChannelCount(), 2);
    }
}

} // namespace
