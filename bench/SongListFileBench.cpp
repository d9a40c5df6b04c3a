// Saving and loading large song lists: the time per song must not grow with
// the list (linear in the number of songs), and a save must cost no more than
// twice a load. Run by hand from a Release build:
//   build/release/bench/bench_song_list_file [folder]
// The peak memory of a load alone is measured on a list written beforehand:
//   build/release/bench/bench_song_list_file write 100000 /tmp/list.qmpl
//   /usr/bin/time -v build/release/bench/bench_song_list_file load /tmp/list.qmpl
// The song-list reader (one song element at a time) against the whole-document
// parse it replaced, each load in a process of its own, taking turns:
//   taskset -c 5 build/release/bench/bench_song_list_file compare /tmp/list.qmpl [turns]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/songlist/SongListFile.h"
#include "app/songlist/TVSLReader.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/song/CSongRead.h"

using Tavrel::TrackInfo;

namespace
{
double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures
{
    double save;
    double load;
};

std::vector<std::unique_ptr<TrackInfo>> makeRecords(int songs)
{
    std::vector<std::unique_ptr<TrackInfo>> records;
    std::vector<TrackInfo*> list;
    for (int i = 0; i < songs; ++i)
    {
        auto record = std::make_unique<TrackInfo>();
        record->text[TrackInfo::kSongName] = juce::String("Song ") + juce::String(i);
        record->text[TrackInfo::kTitle] = juce::String::fromUTF8("タイトル ") + juce::String(i);
        const std::string path = "/music/" + std::string(120, 'p') + "/" + std::to_string(i) + ".wav";
        record->song->AddSection()->AddTrack()->AddFile()->SetPath(std::u16string(path.begin(), path.end()));
        records.push_back(std::move(record));
    }
    return records;
}

// Drains the reader of the file; the number of songs read. Prints the time of
// opening (the document's checks) apart when asked.
int load(const juce::File& target, bool printOpening = false)
{
    const auto start = std::chrono::steady_clock::now();
    Tavrel::TVSLReader reader(target);
    if (printOpening)
        std::printf("opened in %.3f s\n", seconds(start));
    int count = 0;
    while (reader.hasNext())
    {
        std::unique_ptr<TrackInfo> back(reader.next());
        ++count;
    }
    return count;
}

// Reads the file as the song-list reader did before it read one song element at
// a time: the whole document parsed into one tree, then a record filled from
// each "Track" child.
int loadWhole(const juce::File& target)
{
    const std::unique_ptr<juce::XmlElement> root = Tavrel::loadSongListDocument(target);
    if (root == nullptr || root->getTagName() != "QuillmarkProject")
        return 0;
    CSongRead songReader;
    const juce::File folder = target.getParentDirectory();
    juce::String error;
    int count = 0;
    for (const auto* child : root->getChildIterator())
    {
        if (child->getTagName() != "Track")
            continue;
        std::unique_ptr<TrackInfo> record(new TrackInfo());
        Tavrel::readTrackElement(*record, *child, folder, error);
        if (record->getFormatName() == "WMA" && record->lossless)
            record->refreshDataSpec(songReader, nullptr, false);
        ++count;
    }
    return count;
}

struct Usage
{
    double cpu;  // user + system, s
    double wall; // s
    double peakMb;
    int songs;
};

// Runs this program on the file in the given load mode in a process of its own.
bool runLoad(const char* self, const char* mode, const char* file, Usage& usage)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(self, self, mode, file, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage used{};
    if (::wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    usage.wall = seconds(start);
    usage.cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) * 1e-6;
    usage.peakMb = static_cast<double>(used.ru_maxrss) / 1024.0;
    usage.songs = std::atoi(output.c_str());
    return true;
}

// The median, lowest and highest of the values.
struct Spread
{
    double median, low, high;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

int compare(const char* self, const char* file, int turns)
{
    std::vector<double> wholeCpu, streamCpu, ratios, wholePeak, streamPeak, wholeWall, streamWall;
    std::printf("%5s %22s %22s %8s\n", "turn", "whole: CPU s / MB", "stream: CPU s / MB", "ratio");
    for (int turn = 0; turn < turns; ++turn)
    {
        Usage whole{}, stream{};
        // The order alternates, so that neither always runs with a warmer cache.
        const bool wholeFirst = turn % 2 == 0;
        if (!runLoad(self, wholeFirst ? "load-whole-count" : "load-count", file, wholeFirst ? whole : stream) ||
            !runLoad(self, wholeFirst ? "load-count" : "load-whole-count", file, wholeFirst ? stream : whole))
        {
            std::fprintf(stderr, "a load failed\n");
            return 1;
        }
        if (whole.songs != stream.songs)
            std::fprintf(stderr, "the whole parse read %d songs, the stream %d\n", whole.songs, stream.songs);
        std::printf("%5d %14.3f / %5.0f %14.3f / %5.0f %8.3f\n", turn + 1, whole.cpu, whole.peakMb, stream.cpu,
                    stream.peakMb, stream.cpu / whole.cpu);
        wholeCpu.push_back(whole.cpu);
        streamCpu.push_back(stream.cpu);
        ratios.push_back(stream.cpu / whole.cpu);
        wholePeak.push_back(whole.peakMb);
        streamPeak.push_back(stream.peakMb);
        wholeWall.push_back(whole.wall);
        streamWall.push_back(stream.wall);
    }
    auto print = [](const char* what, const std::vector<double>& values, const char* format) {
        const Spread s = spreadOf(values);
        std::printf("%-22s", what);
        std::printf(format, s.median, s.low, s.high);
        std::printf("\n");
    };
    print("whole CPU s", wholeCpu, " %.3f (%.3f-%.3f)");
    print("stream CPU s", streamCpu, " %.3f (%.3f-%.3f)");
    print("stream / whole CPU", ratios, " %.3f (%.3f-%.3f)");
    print("whole wall s", wholeWall, " %.3f (%.3f-%.3f)");
    print("stream wall s", streamWall, " %.3f (%.3f-%.3f)");
    print("whole peak MB", wholePeak, " %.0f (%.0f-%.0f)");
    print("stream peak MB", streamPeak, " %.0f (%.0f-%.0f)");
    return 0;
}

Figures measure(int songs, const juce::File& target)
{
    const auto records = makeRecords(songs);
    std::vector<TrackInfo*> list;
    for (const auto& record : records)
        list.push_back(record.get());
    auto start = std::chrono::steady_clock::now();
    if (!Tavrel::writeSongListFile(list, target))
        std::fprintf(stderr, "save failed\n");
    const double save = seconds(start);

    start = std::chrono::steady_clock::now();
    const int count = load(target);
    const double loaded = seconds(start);
    if (count != songs)
        std::fprintf(stderr, "read %d of %d songs\n", count, songs);
    return {save, loaded};
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
    {
        const auto records = makeRecords(std::atoi(argv[2]));
        std::vector<TrackInfo*> list;
        for (const auto& record : records)
            list.push_back(record.get());
        return Tavrel::writeSongListFile(list, juce::File(juce::String(argv[3]))) ? 0 : 1;
    }
    // The number of songs alone, for compare().
    if ((mode == "load-count" || mode == "load-whole-count") && argc == 3)
    {
        const juce::File file{juce::String(argv[2])};
        std::printf("%d\n", mode == "load-count" ? load(file) : loadWhole(file));
        return 0;
    }
    if (mode == "compare" && (argc == 3 || argc == 4))
        return compare("/proc/self/exe", argv[2], argc == 4 ? std::max(1, std::atoi(argv[3])) : 5);
    if (mode == "load" && argc == 3)
    {
        const auto start = std::chrono::steady_clock::now();
        const int count = load(juce::File(juce::String(argv[2])), true);
        std::printf("%d songs read in %.3f s\n", count, seconds(start));
        return 0;
    }
    const juce::File folder =
        argc > 1 ? juce::File(juce::String(argv[1])) : juce::File::getSpecialLocation(juce::File::tempDirectory);
    const juce::File target = folder.getChildFile("bench-song-list.qmpl");
    std::printf("%8s %10s %10s %14s %14s %10s\n", "songs", "save s", "load s", "save us/song", "load us/song",
                "save/load");
    for (const int songs : {10000, 100000, 10000, 100000})
    {
        const Figures f = measure(songs, target);
        std::printf("%8d %10.3f %10.3f %14.2f %14.2f %10.2f\n", songs, f.save, f.load, f.save * 1e6 / songs,
                    f.load * 1e6 / songs, f.save / f.load);
    }
    target.deleteFile();
    return 0;
}
