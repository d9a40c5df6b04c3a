// Opening a song list with the main window showing: a list of generated WAV
// files opened through the open command, timed until the message loop has
// handled everything the open posted and the window has repainted; against
// the same open with the controller alone and no window, in the same run,
// best of five taken in turns. Target: window / controller <= 1.2 for 1,000
// songs; 10,000 songs are reported too. Then the song-list benchmark's
// scroll (500 pages over the list, each painted) repeated with the list box
// inside the main window, against a plain framework list box of the same
// size: target under 8 ms per page and at most 4 times the plain one.
// Needs an X display (run under xvfb-run).
//
// Usage: bench_open_song_list [songs...]   (default 1000 10000)

#include "app/commands/CommandManager.h"
#include "app/core/CBJXResource.h"
#include "app/core/CTVPreferences.h"
#include "app/core/CTVResourceManager.h"
#include "app/host/CTVHost.h"
#include "app/songlist/SongListFile.h"
#include "app/songlist/SongListFlows.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/io/AudioFileReaderFactory.h"
#include "engine/audiofile/io/CAudioFileReadBase.h"
#include "session/manager/ExportManager.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/main/CTVMainWindow.h"
#include "ui/main/MainComponent.h"
#include "ui/songlist/CTVLayerList.h"
#include "ui/windows/DialogManager.h"

#include "bench/ListBoxPeer.h"
#include "tests/support/MinimalApplication.h"
#include "tests/support/WavWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr int kPages = 500;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs the message loop until a message posted now has arrived, twice: what
// the open posted, and what those messages posted in turn, is handled.
void Settle()
{
    for (int round = 0; round < 2; ++round)
    {
        auto arrived = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([arrived] { *arrived = true; });
        while (!*arrived)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
}

// A list file of `count` songs, each its own small generated WAV file.
juce::File MakeList(const fs::path& base, int count)
{
    const fs::path folder = base / ("songs-" + std::to_string(count));
    fs::create_directories(folder);
    std::vector<Tavrel::TrackInfo*> songs;
    for (int i = 0; i < count; ++i)
    {
        const fs::path file = folder / ("song " + std::to_string(i + 1) + ".wav");
        qm::test::WriteWav(file, 44100, 2, 441, false,
                           [i](int frame, int) { return float((frame + i) % 64) / 32768.0f; });
        std::unique_ptr<CAudioFileReadBase> reader(CreateAudioFileReader(file.u16string().c_str(), false));
        if (reader == nullptr)
            break;
        songs.push_back(new Tavrel::TrackInfo(*reader));
    }
    const juce::File list(juce::String((base / ("list-" + std::to_string(count) + ".qmpl")).string()));
    const bool written = static_cast<int>(songs.size()) == count && Tavrel::writeSongListFile(songs, list);
    for (auto* song : songs)
        delete song;
    return written ? list : juce::File();
}

// One timed open; the list is emptied beforehand, untimed.
double Open(CTVHost& host, const juce::File& list, CTVMainWindow* window)
{
    Tavrel::newSonglist(host);
    Settle();
    if (window != nullptr)
        window->getPeer()->performAnyPendingRepaintsNow();
    const auto start = std::chrono::steady_clock::now();
    const bool opened = Tavrel::openSonglistFile(list, host);
    Settle();
    if (window != nullptr)
        window->getPeer()->performAnyPendingRepaintsNow();
    const double seconds = Seconds(start);
    return opened ? seconds : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(10, std::atoi(argv[i])));
    if (counts.empty())
        counts = {1000, 10000};
    const fs::path base = fs::temp_directory_path() / "quillmark-bench-open-song-list";
    fs::remove_all(base);
    fs::create_directories(base);
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);

    qm::test::InstallMinimalApplication();
    juce::ScopedJuceInitialiser_GUI framework;
    // The program's own order of start-up, without a sound device.
    CTVResourceManager::GetInstance();
    CTVPreferences::GetInstance();
    CTVLookAndFeel* look = CTVLookAndFeel::GetInstance();
    juce::LookAndFeel::setDefaultLookAndFeel(look);
    Tavrel::DialogManager::GetInstance();
    Tavrel::ExportManager::GetInstance();
    CTVHost* host = CTVHost::GetInstance();

    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = -1;
        std::fclose(f);
    }
    std::printf("best of %d in turns (load average %.2f %.2f %.2f)\n", kRuns, load[0], load[1], load[2]);

    int status = 0;
    juce::File list;
    for (const int count : counts)
    {
        list = MakeList(base, count);
        if (list == juce::File())
        {
            std::fprintf(stderr, "cannot make a list of %d songs\n", count);
            return 1;
        }
        double bestWindow = 1e9, bestAlone = 1e9;
        for (int run = 0; run < kRuns; ++run)
        {
            {
                auto window = std::make_unique<CTVMainWindow>(*host);
                window->setVisible(true);
                Settle();
                const double seconds = Open(*host, list, window.get());
                if (seconds < 0 || host->GetTrackCount() != count)
                    status = 1;
                bestWindow = std::min(bestWindow, seconds);
                Tavrel::newSonglist(*host);
                Settle();
            }
            Settle();
            const double seconds = Open(*host, list, nullptr);
            if (seconds < 0 || host->GetTrackCount() != count)
                status = 1;
            bestAlone = std::min(bestAlone, seconds);
        }
        std::printf("open %d songs: main window %.1f ms, controller alone %.1f ms, ratio %.2f%s\n", count,
                    bestWindow * 1000.0, bestAlone * 1000.0, bestWindow / bestAlone,
                    count == 1000 ? " (target <= 1.2)" : "");
    }

    // The scroll inside the main window, over the last list opened.
    {
        auto window = std::make_unique<CTVMainWindow>(*host);
        window->setVisible(true);
        Tavrel::openSonglistFile(list, *host);
        Settle();
        CTVListBox& ours = window->getMainComponent().getSongListPanel().getListBox();
        qm::bench::PlainSongModel model(*host);
        juce::ListBox peer("Peer", &model);
        peer.setRowHeight(ours.getRowHeight());
        peer.setBounds(ours.getBounds());
        double bestOurs = 1e9, bestPeer = 1e9;
        for (int run = 0; run < kRuns; ++run)
        {
            bestOurs = std::min(bestOurs, qm::bench::ScrollPages(ours, kPages));
            bestPeer = std::min(bestPeer, qm::bench::ScrollPages(peer, kPages));
        }
        std::printf("scroll %d songs in the main window (list box %d x %d): ours %.3f ms a page, plain list box "
                    "%.3f ms, ratio %.2f (target <= 4, ours < 8 ms)\n",
                    host->GetTrackCount(), ours.getWidth(), ours.getHeight(), bestOurs * 1000.0, bestPeer * 1000.0,
                    bestOurs / bestPeer);
        Tavrel::newSonglist(*host);
        Settle();
    }

    CTVHost::Release();
    Tavrel::ExportManager::Release();
    Tavrel::DialogManager::Release();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    CTVLookAndFeel::Release();
    CTVPreferences::Release();
    CTVResourceManager::Release();
    fs::remove_all(base);
    return status;
}
