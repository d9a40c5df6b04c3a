// The program's cost at rest and while playing, against small JACK programs
// of the benchmark's own, in one run with the two sides taking turns:
//
// - at rest without an audio device (no JACK server runs): against an
//   application with one empty framework window (bench_juce_window), built
//   from the unpatched framework: what an unpatched application pays;
// - at rest with its JACK device open, nothing playing, with an empty list
//   and with a song loaded (its player ready and stopped): against a bare
//   JACK client that outputs silence (bench_jack_silence);
// - playing a WAV file through its JACK device: against a plain JACK file
//   player playing the same file (bench_jack_file_player).
//
// Each side runs pinned to one core, under its own Xvfb display and a JACK
// server of the benchmark's own on the dummy back end (44.1 kHz, 512
// frames). CPU is the process's user and system time from /proc/<pid>/stat
// over the measuring time, every thread included, as a percentage of one
// core; wake-ups are the voluntary context switches of all its threads per
// second (/proc/<pid>/task/*/status), which the machine's load sways far less
// than the time. The figures are the median and the lowest and highest of the
// rounds.
//
//     bench_idle_cost [seconds=60] [rounds=3] [core=3]
//
// QM_BENCH_PROGRAM names another build of the program to measure (an
// earlier one, say); the peers are always this build's. QM_BENCH_THREADS=1
// also prints each measurement's wake-ups by thread name.

#include <jack/jack.h>

#include "app/core/CTVPreferences.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr int kRate = 44100;
// The program's JACK client is named after it.
constexpr const char* kProgramPorts = "^Quillmark:out_";
// Start-up work (the window, the list, the device) is over by then.
constexpr int kSettleSeconds = 8;

fs::path g_home;

// Starts a process in a group of its own, ended with the benchmark (by
// `deathSignal` should the benchmark itself be ended), its output in a log
// file; pinned to `core` when it is not negative.
pid_t Spawn(const std::vector<std::string>& words, const std::string& logName, int core, int deathSignal = SIGKILL)
{
    const fs::path log = g_home / logName;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    if (::getppid() != parent)
        ::_exit(1);
    if (core >= 0)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        ::sched_setaffinity(0, sizeof(set), &set);
    }
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out >= 0)
    {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    if (in >= 0)
        ::dup2(in, STDIN_FILENO);
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// SIGTERM, then SIGKILL to the group when it has not ended within 15 s.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(15);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0)
    {
        if (Clock::now() > end)
        {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid, SIGKILL); // what the process left behind in its group
}

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

template <typename Predicate>
bool WaitFor(Predicate predicate, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!predicate())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// User plus system clock ticks of every thread of the process; -1 when gone.
long long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> values;
    for (std::string v; fields >> v;)
        values.push_back(v);
    // After the name: state is field 3, utime 14 and stime 15.
    if (values.size() < 13)
        return -1;
    return std::stoll(values[11]) + std::stoll(values[12]);
}

// Voluntary context switches of the process's threads so far (a thread that
// ended meanwhile takes its count with it), in all and by thread name; -1
// when the process is gone.
long long Wakeups(pid_t pid, std::map<std::string, long long>* byThread = nullptr)
{
    std::error_code error;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    bool any = false;
    for (const auto& task : fs::directory_iterator(tasks, error))
    {
        std::string name;
        if (byThread != nullptr)
            std::getline(std::ifstream(task.path() / "comm"), name);
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            {
                const long long count = std::atoll(line.c_str() + line.find(':') + 1);
                total += count;
                any = true;
                if (byThread != nullptr)
                    (*byThread)[name] += count;
            }
        }
    }
    return any ? total : -1;
}

struct Cost
{
    double cpu;     // percent of one core
    double wakeups; // per second
};

// What the process took over the time; NaN when it ended.
Cost Measure(pid_t pid, int seconds)
{
    std::map<std::string, long long> threadsBefore, threadsAfter;
    const long long before = CpuTicks(pid);
    const long long wakesBefore = Wakeups(pid, &threadsBefore);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = CpuTicks(pid);
    const long long wakesAfter = Wakeups(pid, &threadsAfter);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (before < 0 || after < 0 || wakesBefore < 0 || wakesAfter < 0)
        return {std::nan(""), std::nan("")};
    // Which threads wake, with QM_BENCH_THREADS set (threads of one name
    // together; one that started meanwhile counts from its start).
    if (const char* threads = std::getenv("QM_BENCH_THREADS"); threads != nullptr && threads[0] != '\0')
    {
        std::printf("    by thread:");
        for (const auto& [name, count] : threadsAfter)
            std::printf(" %s %.1f;", name.c_str(), static_cast<double>(count - threadsBefore[name]) / elapsed);
        std::printf("\n");
    }
    return {100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / elapsed,
            static_cast<double>(wakesAfter - wakesBefore) / elapsed};
}

// A stereo 16-bit WAV of a tone with a little noise, long enough to play
// through the measuring time.
void WriteSong(const fs::path& path, int seconds)
{
    const uint32_t frames = static_cast<uint32_t>(seconds) * kRate;
    const uint32_t bytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    uint32_t noise = 12345;
    std::vector<int16_t> block;
    block.reserve(2 * kRate);
    for (uint32_t i = 0; i < frames; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const double tone = 0.4 * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        const double value = tone + 0.05 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
        const auto sample = static_cast<int16_t>(std::lround(value * 32767.0));
        block.push_back(sample);
        block.push_back(sample);
        if (block.size() >= 2 * kRate)
        {
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
            block.clear();
        }
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
}

// A JACK client that notes the loudest sample reaching its two inputs.
class Listener
{
public:
    Listener()
    {
        jack_status_t status{};
        m_client = jack_client_open("qmbench-listen", JackNoStartServer, &status);
        if (m_client == nullptr)
            return;
        m_ports[0] = jack_port_register(m_client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_ports[1] = jack_port_register(m_client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &Listener::Process, this);
        jack_activate(m_client);
    }
    ~Listener()
    {
        if (m_client != nullptr)
        {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    bool Connect(const char* pattern)
    {
        if (m_client == nullptr)
            return false;
        const char** ports = jack_get_ports(m_client, pattern, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (ports == nullptr)
            return false;
        bool connected = ports[0] != nullptr;
        for (int i = 0; i < 2 && ports[i] != nullptr; ++i)
            connected = jack_connect(m_client, ports[i], jack_port_name(m_ports[i])) == 0 && connected;
        jack_free(ports);
        return connected;
    }
    float Peak() const { return m_peak.load(); }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<Listener*>(arg);
        float peak = self->m_peak.load(std::memory_order_relaxed);
        for (jack_port_t* port : self->m_ports)
        {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
                peak = std::max(peak, std::abs(in[i]));
        }
        self->m_peak.store(peak, std::memory_order_relaxed);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_ports[2] = {nullptr, nullptr};
    std::atomic<float> m_peak{0.0f};
};

// Sound of the pattern's ports reaches a listener within the time.
bool Sounds(const char* pattern, int seconds)
{
    Listener listener;
    if (!WaitFor([&] { return listener.Connect(pattern); }, seconds))
        return false;
    return WaitFor([&] { return listener.Peak() > 0.1f; }, seconds);
}

bool ServerUp()
{
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("qmbench-probe", JackNoStartServer, &status);
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

struct Runs
{
    std::vector<double> values;
    std::vector<double> wakeups;
    void Add(double v) { values.push_back(v); }
    // Each figure as it comes, so that a run cut short still tells something.
    void Add(Cost cost, const char* what)
    {
        values.push_back(cost.cpu);
        wakeups.push_back(cost.wakeups);
        std::printf("  %s: %.3f %% of a core, %.0f wake-ups/s\n", what, cost.cpu, cost.wakeups);
        std::fflush(stdout);
    }
    std::string Wakeups() const
    {
        Runs w;
        w.values = wakeups;
        return w.Text(0);
    }
    double Median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? std::nan("") : v[v.size() / 2];
    }
    std::string Text(int decimals = 2) const
    {
        if (values.empty())
            return "-";
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        char text[96];
        std::snprintf(text, sizeof(text), "%.*f (%.*f-%.*f)", decimals, Median(), decimals, *low, decimals, *high);
        return text;
    }
};

std::string g_program;
std::string g_display;

// Starts the program with the arguments and waits for its window; 0 when it
// did not come.
pid_t StartProgram(const std::vector<std::string>& arguments, int core, std::string& window)
{
    std::vector<std::string> words{g_program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(words, "program.log", core);
    window.clear();
    WaitFor(
        [&] {
            // The main window's title ends with the program's name in
            // capitals; the search ignores case, and a hidden window named
            // after the program (earlier builds kept one) takes no focus.
            std::istringstream ids(Output("xdotool search --onlyvisible --name ' - QUILLMARK$' 2>/dev/null"));
            ids >> window;
            return !window.empty();
        },
        60);
    if (window.empty())
    {
        Stop(pid);
        return 0;
    }
    return pid;
}

void WriteSettings(bool jack)
{
    CHfcPreferences preferences;
    if (!preferences.Open())
        return;
    // Kind 1 is JACK: its default device, or no device while no server runs.
    preferences.SetInt("AudioDriverType", jack ? 1 : 0);
    preferences.SetString("AudioDevice", "");
    preferences.Close();
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int core = argc > 3 ? std::atoi(argv[3]) : 3;
    const char* other = std::getenv("QM_BENCH_PROGRAM");
    g_program = other != nullptr && other[0] != '\0' ? other : QM_PROGRAM;

    ::signal(SIGPIPE, SIG_IGN);
    // The probes before the server is up would print their failures.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});

    char pattern[] = "/tmp/qmbench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    g_home = pattern;
    fs::create_directories(g_home / "config");
    fs::create_directories(g_home / "runtime");
    fs::permissions(g_home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("HOME", g_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (g_home / "runtime").c_str(), 1);
    ::setenv("JACK_DEFAULT_SERVER", ("qmbench-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    ::setenv("LANG", "en_US.UTF-8", 1);

    // A display of our own.
    int displayNumber = 70;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(displayNumber)) ||
           fs::exists("/tmp/.X" + std::to_string(displayNumber) + "-lock"))
        ++displayNumber;
    g_display = ":" + std::to_string(displayNumber);
    const pid_t xvfb = Spawn({"Xvfb", g_display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, "xvfb.log", -1);
    if (!WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(displayNumber)); }, 20))
    {
        std::fprintf(stderr, "Xvfb did not start\n");
        Stop(xvfb);
        return 1;
    }
    ::setenv("DISPLAY", g_display.c_str(), 1);
    // A window manager, as on a desktop, when one is installed: it reparents
    // the windows and gives them focus and frame events.
    const bool haveManager = !Output("command -v openbox").empty();
    const pid_t manager = haveManager ? Spawn({"openbox"}, "wm.log", -1) : 0;
    if (haveManager)
        WaitFor(
            [] { return !Output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -F 'window id'").empty(); },
            20);

    const fs::path song = g_home / "song.wav";
    WriteSong(song, kSettleSeconds + seconds + 30);

    std::printf("program %s, %d s per run, %d rounds, pinned to core %d, window manager %s, load average %s",
                g_program.c_str(), seconds, rounds, core, haveManager ? "openbox" : "none",
                Output("cut -d' ' -f1-3 /proc/loadavg").c_str());
    std::fflush(stdout);

    Runs restAlone, windowAlone, windowRatio;
    WriteSettings(true);
    const std::string peers = fs::path(argv[0]).parent_path().string();
    for (int round = 0; round < rounds; ++round)
    {
        const pid_t empty = Spawn({peers + "/bench_juce_window"}, "window.log", core);
        WaitFor([] { return !Output("xdotool search --name '^QmBenchWindow$' 2>/dev/null").empty(); }, 60);
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        windowAlone.Add(Measure(empty, seconds), "empty window at rest");
        Stop(empty);

        std::string window;
        const pid_t program = StartProgram({}, core, window);
        if (program == 0)
        {
            std::fprintf(stderr, "the program's window did not come (see %s)\n", (g_home / "program.log").c_str());
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        restAlone.Add(Measure(program, seconds), "program at rest, no device");
        windowRatio.Add(restAlone.values.back() / windowAlone.values.back());
        Stop(program);
    }

    // A JACK server ended by SIGKILL leaves its entry in the machine's JACK
    // registry, which holds eight: it goes with SIGTERM and removes it.
    const pid_t server = Spawn({"jackd", "--no-realtime", "-t", "30000", "-d", "dummy", "-r", "44100", "-p", "512"},
                               "jackd.log", -1, SIGTERM);
    if (!WaitFor(ServerUp, 20))
    {
        std::fprintf(stderr, "the JACK server did not start (jackd, package jackd2)\n");
        Stop(server);
        Stop(manager);
        Stop(xvfb);
        return 1;
    }

    Runs restProgram, restPeer, restRatio, loadedProgram, loadedRatio, playProgram, playPeer, playRatio;
    bool played = true;
    for (int round = 0; round < rounds; ++round)
    {
        std::string window;
        pid_t program = StartProgram({}, core, window);
        if (program == 0)
            break;
        {
            Listener listener;
            if (!WaitFor([&] { return listener.Connect(kProgramPorts); }, 15))
                std::fprintf(stderr, "the program has no JACK device open\n");
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const Cost ours = Measure(program, seconds);
        Stop(program);
        const pid_t silence = Spawn({peers + "/bench_jack_silence"}, "silence.log", core);
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const Cost theirs = Measure(silence, seconds);
        Stop(silence);
        restProgram.Add(ours, "program at rest, JACK open");
        restPeer.Add(theirs, "silent client");
        restRatio.Add(ours.cpu / theirs.cpu);

        // The song on the command line becomes the list's first song, its
        // player ready and stopped; then space plays it.
        program = StartProgram({song.string()}, core, window);
        if (program == 0)
            break;
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const Cost loaded = Measure(program, seconds);
        loadedProgram.Add(loaded, "program at rest, JACK open, a song loaded");
        loadedRatio.Add(loaded.cpu / theirs.cpu);
        Output("xdotool windowfocus --sync " + window + " key --clearmodifiers space");
        if (!Sounds(kProgramPorts, 15))
        {
            std::fprintf(stderr, "the program did not play\n");
            played = false;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds - 3));
        const Cost playing = Measure(program, seconds);
        Stop(program);
        const pid_t player = Spawn({peers + "/bench_jack_file_player", song.string()}, "player.log", core);
        if (!Sounds("^qmbench-player:out_", 15))
            std::fprintf(stderr, "the file player did not play\n");
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds - 3));
        const Cost peer = Measure(player, seconds);
        Stop(player);
        playProgram.Add(playing, "program playing");
        playPeer.Add(peer, "file player");
        playRatio.Add(playing.cpu / peer.cpu);
    }
    Stop(server);
    Stop(manager);
    Stop(xvfb);

    std::printf("\n| case | program (%% of a core) | peer (%% of a core) | ratio | program (wake-ups/s) | peer "
                "(wake-ups/s) |\n|---|---|---|---|---|---|\n");
    const auto row = [](const char* what, const Runs& ours, const Runs& peer, const char* peerName, const Runs& ratio) {
        std::printf("| %s | %s | %s (%s) | %s | %s | %s |\n", what, ours.Text(3).c_str(), peer.Text(3).c_str(),
                    peerName, ratio.Text().c_str(), ours.Wakeups().c_str(), peer.Wakeups().c_str());
    };
    row("at rest, no audio device", restAlone, windowAlone, "empty unpatched framework window", windowRatio);
    row("at rest, JACK device open", restProgram, restPeer, "silent client", restRatio);
    row("at rest, JACK device open, a song loaded", loadedProgram, restPeer, "silent client", loadedRatio);
    row("playing", playProgram, playPeer, "file player", playRatio);
    // What an unpatched framework application with the peer's work would
    // pay: the empty window's figure plus the peer's.
    std::printf("\nUnpatched framework window plus peer (medians): JACK open %.3f %%, playing %.3f %% of a core\n",
                windowAlone.Median() + restPeer.Median(), windowAlone.Median() + playPeer.Median());
    if (!played)
        std::printf("(the program did not play in every round)\n");
    std::printf("load average after: %s", Output("cut -d' ' -f1-3 /proc/loadavg").c_str());
    std::error_code error;
    fs::remove_all(g_home, error);
    return 0;
}
