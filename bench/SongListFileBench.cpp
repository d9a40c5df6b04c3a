// Saving and loading large song lists: the time per song must not grow with
// the list (linear in the number of songs), and a save must cost no more than
// twice a load. Run by hand from a Release build:
//   build/release/bench/bench_song_list_file [folder]
// The peak memory of a load alone is measured on a list written beforehand:
//   build/release/bench/bench_song_list_file write 100000 /tmp/list.qmpl
//   /usr/bin/time -v build/release/bench/bench_song_list_file load /tmp/list.qmpl
// (The whole-document parse that the song-list reader replaced is the tests'
// oracle now, tests/support/WholeSongListReader.h; the comparison of the two
// is in the history of this file.)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/songlist/SongListFile.h"
#include "app/songlist/TVSLReader.h"
#include "app/songlist/TrackInfo.h"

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
