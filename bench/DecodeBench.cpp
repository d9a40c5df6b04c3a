// Decoding benchmark: compressed files (MP3 constant and variable rate, AAC
// and ALAC in MP4, WMA) read straight through by our readers into 32-bit
// integer samples, against the ffmpeg program decoding the same file on one
// thread into 32-bit integer samples in the same run
// (ffmpeg -threads 1 -i in -map 0:a -c:a pcm_s32le -f null -, wall clock,
// less the same command over the first second, its start-up). The files are
// made from a stereo 44.1 kHz sweep by ffmpeg. Wall clock, best of five runs
// taken in turns. Opening (which measures the exact length) is timed apart and
// not in the ratio.
// Ratio = our decode time / ffmpeg's (target <= 1.05).
//
// Usage: bench_decode [seconds]   (default 600)

#include "engine/audiofile/media/CQuickTimeFileRead.h"
#include "engine/audiofile/media/CWindowsMediaFileRead.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

struct Format
{
    const char* file;
    const char* options;
    bool quickTime;
};

// Opens the file; returns the open time and, through `decode`, the time of a
// straight read of all of it in blocks of 4096 frames.
double RunOurs(const std::string& path, bool quickTime, double& decode, uint64_t& frames)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CAudioFileReadBase> reader;
    if (quickTime)
        reader = std::make_unique<CQuickTimeFileRead>();
    else
        reader = std::make_unique<CWindowsMediaFileRead>();
    if (reader->Open(Wide(path).c_str()) != ReaderOpenResult::Ok)
    {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    const double open = Seconds(start);
    const auto decodeStart = std::chrono::steady_clock::now();
    constexpr uint32_t kBlock = 4096;
    std::vector<int32_t> left(kBlock), right(kBlock);
    int32_t* channels[2] = {left.data(), right.data()};
    frames = 0;
    for (;;)
    {
        const uint32_t n = reader->ReadInt32(channels, kBlock, 0);
        frames += n;
        if (n < kBlock)
            break;
    }
    decode = Seconds(decodeStart);
    return open;
}

// The library's own single-threaded decode loop: the ffmpeg program decoding the file on
// one thread into 32-bit samples for the null muxer, wall clock, less the same run over
// the file's first second (its start-up and probing). `limit` is "-t 1" for that run.
double RunFfmpeg(const std::string& path, const char* limit)
{
    const std::string command = std::string("ffmpeg -hide_banner -nostats -v error -nostdin -threads 1 ") + limit +
                                " -i '" + path + "' -map 0:a -c:a pcm_s32le -f null - 2>&1";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
    {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillmark-bench-decode";
    std::filesystem::create_directories(folder);
    const std::string wav = (folder / "source.wav").string();
    Run("sox -D -r 44100 -n -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
        " sine 100-8000 sine 8000-100 gain -3");

    const Format formats[] = {
        {"cbr.mp3", "-c:a libmp3lame -b:a 192k", false}, {"vbr.mp3", "-c:a libmp3lame -q:a 2", false},
        {"aac.m4a", "-c:a aac -b:a 192k", true},         {"alac.m4a", "-c:a alac", true},
        {"wma.wma", "-c:a wmav2 -b:a 192k", false},
    };
    std::printf("%d s of stereo 44.1 kHz audio; best of 5\n", seconds);
    std::printf("| file | open (ms) | ours (ms) | ffmpeg (ms) | ratio |\n|---|---|---|---|---|\n");
    for (const Format& f : formats)
    {
        const std::string path = (folder / f.file).string();
        Run("ffmpeg -v error -nostdin -y -i '" + wav + "' " + f.options + " '" + path + "'");
        double bestOpen = 1e9, bestOurs = 1e9, bestPeer = 1e9, bestStart = 1e9;
        uint64_t frames = 0;
        for (int i = 0; i < 5; ++i)
        {
            double decode = 0;
            bestOpen = std::min(bestOpen, RunOurs(path, f.quickTime, decode, frames));
            bestOurs = std::min(bestOurs, decode);
            bestPeer = std::min(bestPeer, RunFfmpeg(path, ""));
            bestStart = std::min(bestStart, RunFfmpeg(path, "-t 1"));
        }
        const double peer = bestPeer - bestStart;
        std::printf("| %s (%llu frames) | %.1f | %.1f | %.1f | %.2f |\n", f.file,
                    static_cast<unsigned long long>(frames), bestOpen * 1e3, bestOurs * 1e3, peer * 1e3,
                    bestOurs / peer);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
