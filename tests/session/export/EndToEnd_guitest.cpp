/*
 * Builds five songs of different kinds in the list and exports them through the fixture to WAV,
 * AIFF, MP3 and WMA at several rates and depths: a tagged stereo WAV with a picture, a mono 24-bit
 * AIFF, an MP3, two WAV files combined, and a CD track. For each case it checks the listener's
 * event order, the session kind during and after the run, and that progress never falls. It then
 * reads each output back with ffprobe and with the program's own reader. MakeSongs must run first,
 * because the song names it sets become the output file names the test looks for.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "app/adding/AddSongThreadWithProgressWindow.h"
#include "app/core/WideText.h"
#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "engine/audiofile/song/CPlaylistSong.h"
#include "tests/session/export/ExportFixture.h"
#include "tests/support/RegisteredCdImage.h"

using Tavrel::FileExportParameter;
using Tavrel::TrackInfo;
using F = FileExportParameter;

namespace
{
// Asks ffprobe for the given entries of the first audio stream only, printed as bare values with
// no keys or section wrappers.
std::string Probe(const juce::File& f, const std::string& entries)
{
    std::string value =
        qm::test::runCommandOutput("ffprobe -v error -select_streams a:0 -show_entries " + entries +
                                   " -of default=nw=1:nk=1 " + qm::test::shellQuote(f.getFullPathName().toStdString()));
    // Trailing newlines and carriage returns are stripped so the value compares directly with
    // plain strings.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

// Five songs of every kind the list holds, exported to every format at
// several rates and depths, and read back by ffprobe and our readers.
class EndToEnd : public qm::test::ExportFixture
{
protected:
    void MakeSongs()
    {
        // A failing command's text is streamed into the assertion message, so the failure shows
        // which tool call broke.
        auto sh = [&](const std::string& command) { ASSERT_EQ(qm::test::runCommand(command), 0) << command; };
        // Quoted once so each command can append "/name" to the folder.
        const std::string dir = qm::test::shellQuote(folder.path().string());
        // 1: stereo 44.1 kHz WAV with texts and a picture.
        Song("tagged", 2.0);
        // As the first song added, the tagged one is row 0.
        TrackInfo* tagged = host->GetTrack(0);
        tagged->setTextField("A Title", TrackInfo::kTitle, false);
        tagged->setTextField("An Artist", TrackInfo::kArtist, false);
        tagged->setTextField("An Album", TrackInfo::kAlbum, false);
        tagged->setTextField("Jazz", TrackInfo::kGenre, false);
        tagged->setTextField("2026", TrackInfo::kYear, false);
        tagged->setTextField("12", TrackInfo::kMonth, false);
        tagged->setTextField("11", TrackInfo::kDay, false);
        juce::Image image(juce::Image::RGB, 32, 32, true);
        image.clear(image.getBounds(), juce::Colours::orange);
        // The JPEG is written to disk and its bytes are kept, so the picture that ffmpeg later
        // extracts from the exports can be compared byte for byte.
        picture = juce::File(folder.file("cover.jpg").string());
        {
            juce::FileOutputStream stream(picture);
            ASSERT_TRUE(juce::JPEGImageFormat().writeImageToStream(image, stream));
        }
        picture.loadFileAsData(pictureBytes);
        tagged->setPicturePath(picture.getFullPathName());

        // 2: mono 48 kHz 24-bit AIFF; 3: a 44.1 kHz MP3; 4: two WAV files
        // combined; 5: an audio-CD track.
        sh("sox -D -n -r 48000 -b 24 -c 1 " + dir + "/mono.aif synth 3 sine 330 vol 0.5");
        sh("sox -D -n -r 44100 -b 16 -c 2 " + dir + "/mp3src.wav synth 2 sine 550 vol 0.5");
        sh("lame --quiet -b 192 " + dir + "/mp3src.wav " + dir + "/song.mp3");
        sh("sox -D -n -r 44100 -b 16 -c 2 " + dir + "/part1.wav synth 1 sine 660 vol 0.5");
        sh("sox -D -n -r 44100 -b 16 -c 2 " + dir + "/part2.wav synth 1 sine 770 vol 0.5");
        // The image is registered under disc->Name(), which is then handed to the adder like any
        // other path.
        disc = std::make_unique<qm::test::RegisteredCdImage>(folder, "disc",
                                                             std::vector<qm::test::CdImageTrack>{{true, 150}});
        juce::StringArray paths;
        for (const char* f : {"mono.aif", "song.mp3", "part1.wav", "part2.wav"})
            paths.add(folder.file(f).string());
        paths.add(disc->Name());
        Tavrel::AddSongThreadWithProgressWindow adder(paths, host->GetTrackCount());
        adder.run();
        // One existing song plus five added paths gives six rows.
        ASSERT_EQ(host->GetTrackCount(), 6);
        // The add sorts what it is given: find the two parts.
        std::vector<int> parts;
        // Starting at 1 skips the tagged song, whose source is not a part.
        for (int i = 1; i < host->GetTrackCount(); ++i)
        {
            std::vector<CPlaylistFile*> sources;
            host->GetTrack(i)->getSourceFiles(sources);
            if (toJuceString(sources[0]->GetPath()).contains("part"))
                parts.push_back(i);
        }
        ASSERT_EQ(parts.size(), 2u);
        // The two parts must be adjacent rows before they can be combined into one.
        ASSERT_EQ(parts[1], parts[0] + 1);
        ASSERT_TRUE(host->CombineTracks(qm::test::RowSet({parts[0], parts[1]})));
        // Combining two rows into one leaves five.
        ASSERT_EQ(host->GetTrackCount(), 5);
        host->RebuildNameIndex();
        // Named by their sources, wherever the add put them.
        for (int i = 1; i < 5; ++i)
        {
            std::vector<CPlaylistFile*> sources;
            TrackInfo* track = host->GetTrack(i);
            track->getSourceFiles(sources);
            ASSERT_FALSE(sources.empty());
            // The order of tests matters: a song with two sources is the combined one; otherwise
            // one channel means mono; otherwise the CD format name; whatever remains is the MP3.
            const char* name = sources.size() == 2         ? "combined"
                               : track->channels == 1      ? "mono"
                               : track->formatName == "CD" ? "cd"
                                                           : "mp3";
            track->setTextField(name, TrackInfo::kSongName, false);
        }
        host->RebuildNameIndex();
        // Each of the five songs must be readable before any export starts.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(host->GetTrack(i)->isReadable()) << i;
    }

    juce::File picture;
    juce::MemoryBlock pictureBytes;
    std::unique_ptr<qm::test::RegisteredCdImage> disc;
};

TEST_F(EndToEnd, EveryFormatReadsBack)
{
    MakeSongs();
    // Lengths follow the order of names: the mono tone was made 3 s long, and the combined song is
    // two 1 s parts.
    const double seconds[] = {2.0, 3.0, 2.0, 2.0, 2.0};
    const char* names[] = {"tagged", "mono", "mp3", "combined", "cd"};
    struct Case
    {
        int format;
        int rate;
        int bits;
        int bitRate;
        const char* codec;
        const char* extension;
    };
    // The codec strings are what ffprobe reports: little-endian PCM for WAV and big-endian PCM for
    // AIFF.
    const Case cases[] = {
        {F::kFormatWav, 44100, 16, 0, "pcm_s16le", ".wav"},  {F::kFormatWav, 96000, 24, 0, "pcm_s24le", ".wav"},
        {F::kFormatAiff, 48000, 24, 0, "pcm_s24be", ".aif"}, {F::kFormatAiff, 44100, 16, 0, "pcm_s16be", ".aif"},
        {F::kFormatMp3, 44100, 0, 128000, "mp3", ".mp3"},    {F::kFormatMp3, 48000, 0, 320000, "mp3", ".mp3"},
        {F::kFormatWma, 44100, 0, 128016, "wmav2", ".wma"},  {F::kFormatWma, 48000, 0, 128016, "wmav2", ".wma"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.rate << " " << c.bits << " " << c.bitRate);
        // Emptied for each case, so files from an earlier format cannot satisfy this one.
        out.deleteRecursively();
        out.createDirectory();
        ASSERT_TRUE(file.selectChoiceByValue(F::kFormat, c.format));
        // File type 1 writes one file per song, with mono copied to both channels, as the
        // FilesPerSongAndFileType cases show; this is why every output below is expected to have
        // two channels.
        ASSERT_TRUE(file.selectChoiceByValue(F::kFileType, 1));
        ASSERT_TRUE(file.selectChoiceByValue(F::kSampleRate, c.rate));
        if (c.bits != 0)
        {
            ASSERT_TRUE(file.selectChoiceByValue(F::kBitDepth, c.bits));
        }
        if (c.bitRate != 0)
        {
            ASSERT_TRUE(file.selectChoiceByValue(F::kBitRate, c.bitRate));
        }
        int kindWhileRunning = -1;
        bool filesBeforeProcessing = false;
        // Runs at the processing event, recording the session kind at that moment and whether any
        // output already exists.
        events.onProcessing = [&] {
            kindWhileRunning = exports->getCurrentSessionKind();
            filesBeforeProcessing = !OutFiles().isEmpty();
        };
        ASSERT_TRUE(Export());
        // Cleared so the callback, which captures these locals by reference, cannot fire after
        // they are gone.
        events.onProcessing = nullptr;
        EXPECT_EQ(events.names(), (std::vector<std::string>{"started", "processing", "finished"}));
        EXPECT_EQ(kindWhileRunning, Tavrel::kExportSessionFileExport);
        EXPECT_FALSE(filesBeforeProcessing);
        EXPECT_EQ(exports->getCurrentSessionKind(), Tavrel::kExportSessionNone);
        EXPECT_TRUE(std::is_sorted(events.progressValues.begin(), events.progressValues.end()));
        for (int i = 0; i < 5; ++i)
        {
            const juce::File f = out.getChildFile(juce::String(names[i]) + c.extension);
            SCOPED_TRACE(f.getFileName());
            ASSERT_TRUE(f.existsAsFile());
            EXPECT_EQ(Probe(f, "stream=codec_name"), c.codec);
            EXPECT_EQ(Probe(f, "stream=sample_rate"), std::to_string(c.rate));
            EXPECT_EQ(Probe(f, "stream=channels"), "2");
            std::unique_ptr<CAudioFileReadBase> reader(
                CreateAudioFileReader(toEngineText(f.getFullPathName()).c_str(), false));
            ASSERT_NE(reader, nullptr);
            const uint64_t frames = static_cast<uint64_t>(seconds[i] * c.rate);
            // WMA lengths are expected rounded up to a whole multiple of 2048 frames: for example,
            // 2 s at 44100 Hz is 88200 frames, (88200 + 2047) / 2048 = 44, and 44 × 2048 = 90112.
            const uint64_t expected = c.format == F::kFormatWma ? (frames + 2047) / 2048 * 2048 : frames;
            EXPECT_EQ(reader->GetLength(), expected);
            // Only row 0 was given texts and a picture.
            if (i == 0)
            {
                EXPECT_EQ(Probe(f, "format_tags=title"), "A Title");
                EXPECT_EQ(Probe(f, "format_tags=artist"), "An Artist");
                EXPECT_EQ(Probe(f, "format_tags=genre"), "Jazz");
                // The RIFF INFO list has no album; the tags of the others do.
                if (c.format != F::kFormatWav)
                {
                    EXPECT_EQ(Probe(f, "format_tags=album"), "An Album");
                }
                // WAV outputs are expected to carry no picture, so only the other formats are
                // checked for one.
                if (c.format != F::kFormatWav)
                {
                    const juce::File extracted(folder.file("extracted.jpg").string());
                    // Deleted first, so a picture left from an earlier case cannot pass the
                    // comparison.
                    extracted.deleteFile();
                    // The embedded picture is the video stream; copying it without re-encoding
                    // means equal bytes prove the JPEG went through unchanged.
                    ASSERT_EQ(qm::test::runCommand("ffmpeg -v error -i " +
                                                   qm::test::shellQuote(f.getFullPathName().toStdString()) +
                                                   " -map 0:v -c copy -f mjpeg " +
                                                   qm::test::shellQuote(extracted.getFullPathName().toStdString())),
                              0);
                    juce::MemoryBlock bytes;
                    extracted.loadFileAsData(bytes);
                    EXPECT_EQ(bytes, pictureBytes);
                }
            }
        }
    }
}
} // namespace
