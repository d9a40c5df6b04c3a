// Export benchmark: 10-minute stereo WAV files exported with the file converter (WAV
// reader -> converter -> WAV writer), against sox (or cp) doing the same in the same run:
//   44.1 kHz 16-bit source:
//   96 kHz 24-bit with TPDF dither   vs  sox in.wav -b 24 out.wav rate -v 96k dither
//   44.1 kHz 16-bit, noise-shaped    vs  sox in.wav -b 16 out.wav dither -s
//   44.1 kHz 16-bit, noise-shaped after a -1 dB gain (so that the shaper works)
//                                    vs  sox in.wav -b 16 out.wav gain -1 dither -s
//   44.1 kHz 16-bit, no dither (a copy of the samples)
//                                    vs  cp in.wav out.wav
//   96 kHz 24-bit source:
//   44.1 kHz 16-bit, noise-shaped    vs  sox in.wav -b 16 out.wav rate -v 44100 dither -s
// Then the first job through the song reader and the writer factory (as a song of the
// list is exported) against the bare WAV reader and writer, alternated: song / bare.
// Wall-clock time, file reading and writing included (each run writes a new file), best
// of three runs taken in turns. A ratio above 1 means ours is faster.
//
// Usage: bench_export [seconds]   (default 600)

#include "engine/audiofile/song/CPlaylistSong.h"
#include "engine/audiofile/song/CSongRead.h"
#include "engine/audiofile/song/CSongWrite.h"
#include "engine/audiofile/wav/CWavFileRead.h"
#include "engine/audiofile/wav/CWavFileWrite.h"
#include "engine/dsp/convert/CAudioFileConverterPcmOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end()); // the paths here are ASCII
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Job
{
    const char* name;
    bool highRateSource;
    uint32_t rate;
    uint16_t bits;
    int dither;
    float gainDb;
    const char* soxArguments;
};

double RunOurs(const std::string& in, const std::string& out, const Job& job)
{
    const auto start = std::chrono::steady_clock::now();
    CWavFileRead reader;
    CWavFileWrite writer;
    if (reader.Open(Wide(in).c_str()) != ReaderOpenResult::Ok ||
        writer.Open(Wide(out).c_str(), job.rate, job.bits, 2, 0) != WriterOpenResult::Ok)
    {
        std::fprintf(stderr, "cannot open %s or %s\n", in.c_str(), out.c_str());
        std::exit(1);
    }
    CAudioFileConverterPcmOutput converter(2);
    converter.SetDitherMode(ditherModeFromSetting(job.dither));
    converter.GetDynamicControl()->SetGain(job.gainDb);
    if (!converter.Open(&reader, &writer, false))
    {
        std::fprintf(stderr, "the converter refused the job\n");
        std::exit(1);
    }
    converter.Run();
    writer.Close();
    return Seconds(start);
}

// The same export with the song reader over a one-file song and the writer factory.
double RunSong(const std::string& in, const std::string& outBase, const Job& job, uint64_t frames)
{
    const auto start = std::chrono::steady_clock::now();
    CPlaylistSong song;
    CPlaylistFile* file = song.AddSection()->AddTrack()->AddFile();
    file->SetPath(Wide(in));
    file->SetStart(0);
    file->SetEnd(static_cast<int64_t>(frames));
    CSongRead reader;
    CSongWrite writer("WAV", job.rate, job.bits, 2, 2, 0);
    if (!reader.Open(&song) || !writer.Open(Wide(outBase), u".wav"))
    {
        std::fprintf(stderr, "cannot open the song of %s\n", in.c_str());
        std::exit(1);
    }
    CAudioFileConverterPcmOutput converter(2);
    converter.SetDitherMode(ditherModeFromSetting(job.dither));
    converter.GetDynamicControl()->SetGain(job.gainDb);
    if (!converter.Open(&reader, &writer, false))
    {
        std::fprintf(stderr, "the converter refused the song\n");
        std::exit(1);
    }
    converter.Run();
    writer.Close();
    return Seconds(start);
}

double RunPeer(const std::string& in, const std::string& out, const Job& job)
{
    if (std::string(job.soxArguments) == "cp")
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string copy = "cp '" + in + "' '" + out + "'";
        if (std::system(copy.c_str()) != 0)
            std::exit(1);
        return Seconds(start);
    }
    // sox takes the output options before the output name, the effects after it.
    const std::string full =
        "sox '" + in + "' " + std::string(job.soxArguments).substr(0, std::string(job.soxArguments).find(" | ")) +
        " '" + out + "' " + std::string(job.soxArguments).substr(std::string(job.soxArguments).find(" | ") + 3);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(full.c_str()) != 0)
    {
        std::fprintf(stderr, "failed: %s\n", full.c_str());
        std::exit(1);
    }
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillmark_export_bench";
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "in.wav").string();
    const std::string in96 = (folder / "in96.wav").string();
    for (const auto& [file, format] : {std::pair{in, std::string("-r 44100 -b 16")}, {in96, "-r 96000 -b 24"}})
    {
        const std::string synth = "sox -n " + format + " -c 2 '" + file + "' synth " + std::to_string(seconds) +
                                  " pinknoise sine 997 vol 0.4";
        if (std::system(synth.c_str()) != 0)
        {
            std::fprintf(stderr, "sox is needed to make the source files\n");
            return 1;
        }
    }

    // Format of soxArguments: output options | effects; or "cp".
    const Job jobs[] = {
        {"96 kHz 24-bit, TPDF", false, 96000, 24, 1, 0.0f, "-b 24 | rate -v 96k dither"},
        {"44.1 kHz 16-bit, noise-shaped", false, 44100, 16, 2, 0.0f, "-b 16 | dither -s"},
        {"44.1 kHz 16-bit, -1 dB, noise-shaped", false, 44100, 16, 2, -1.0f, "-b 16 | gain -1 dither -s"},
        {"44.1 kHz 16-bit copy (peer: cp)", false, 44100, 16, 0, 0.0f, "cp"},
        {"96 -> 44.1 kHz 16-bit, noise-shaped", true, 44100, 16, 2, 0.0f, "-b 16 | rate -v 44100 dither -s"},
    };
    std::printf("%d s of stereo audio; best of 3 taken in turns, wall clock; ratio = peer / ours\n", seconds);
    std::printf("%-40s %10s %10s %8s\n", "export", "ours (s)", "peer (s)", "ratio");
    for (const Job& job : jobs)
    {
        const std::string& source = job.highRateSource ? in96 : in;
        double ours = 1e30, peer = 1e30;
        for (int run = 0; run < 3; ++run)
        {
            // Each run writes a new file, as an export into an empty folder does.
            std::filesystem::remove(folder / "ours.wav");
            std::filesystem::remove(folder / "peer.wav");
            ours = std::min(ours, RunOurs(source, (folder / "ours.wav").string(), job));
            peer = std::min(peer, RunPeer(source, (folder / "peer.wav").string(), job));
        }
        std::printf("%-40s %10.3f %10.3f %8.2f\n", job.name, ours, peer, peer / ours);
    }

    // The song reader and writer factory against the bare reader and writer, in turns.
    {
        CWavFileRead probe;
        if (probe.Open(Wide(in).c_str()) != ReaderOpenResult::Ok)
            return 1;
        const uint64_t frames = probe.GetLength();
        const Job& job = jobs[0];
        double song = 1e30, bare = 1e30;
        for (int run = 0; run < 5; ++run)
        {
            std::filesystem::remove(folder / "song.wav");
            std::filesystem::remove(folder / "bare.wav");
            song = std::min(song, RunSong(in, (folder / "song").string(), job, frames));
            bare = std::min(bare, RunOurs(in, (folder / "bare.wav").string(), job));
        }
        std::printf("\n%s through the song reader: %.3f s, bare reader: %.3f s, song / bare %.3f (best of 5 in "
                    "turns; target <= 1.05)\n",
                    job.name, song, bare, song / bare);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
