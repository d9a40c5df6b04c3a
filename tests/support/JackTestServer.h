#pragma once

// A JACK server of a test's own on the dummy back end, and a JACK client that
// records what reaches it: for the tests that play through the device
// manager's JACK driver. The test executable links the JACK client library.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qm::test
{
// Frames a capture client can record (20 s at 44.1 kHz).
inline constexpr int kCaptureFrames = 44100 * 20;

// A JACK client with two inputs that records what arrives into fixed buffers.
class CaptureClient
{
public:
    CaptureClient()
        : m_data(2, std::vector<float>(kCaptureFrames, 0.0f))
    {
        jack_status_t status{};
        m_client = jack_client_open("qmcapture", JackNoStartServer, &status);
        if (m_client == nullptr)
            return;
        m_ports[0] = jack_port_register(m_client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_ports[1] = jack_port_register(m_client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &CaptureClient::Process, this);
        jack_set_xrun_callback(m_client, &CaptureClient::XRun, this);
        jack_activate(m_client);
    }
    ~CaptureClient() { Stop(); }

    bool IsValid() const { return m_client != nullptr; }
    jack_client_t* Client() const { return m_client; }

    bool Connect(const char* source, int input)
    {
        return jack_connect(m_client, source, jack_port_name(m_ports[input])) == 0;
    }

    // Connects the two outputs of the framework's JACK device (the device
    // manager's open device) to the two inputs. False when either is missing
    // or does not connect.
    bool ConnectToDevice()
    {
        const char** ports =
            jack_get_ports(m_client, "^Quillmark[^:]*:out_", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (ports == nullptr)
            return false;
        const bool connected =
            ports[0] != nullptr && ports[1] != nullptr && Connect(ports[0], 0) && Connect(ports[1], 1);
        jack_free(ports);
        return connected;
    }

    void Stop()
    {
        if (m_client != nullptr)
        {
            jack_deactivate(m_client);
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }

    // Records from the start of the buffers.
    void StartRecording()
    {
        std::lock_guard<std::mutex> guard(m_gate);
        m_frames.store(0);
        m_recording = true;
    }
    // Once this returns the buffers do not change.
    void StopRecording()
    {
        std::lock_guard<std::mutex> guard(m_gate);
        m_recording = false;
    }

    int Frames() const { return m_frames.load(std::memory_order_acquire); }
    int XRuns() const { return m_xruns.load(); }
    const std::vector<float>& Channel(int c) const { return m_data[c]; }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<CaptureClient*>(arg);
        std::unique_lock<std::mutex> guard(self->m_gate, std::try_to_lock);
        if (!guard.owns_lock() || !self->m_recording)
            return 0;
        const int start = self->m_frames.load(std::memory_order_relaxed);
        const int count = std::min(static_cast<int>(frames), kCaptureFrames - start);
        for (int c = 0; c < 2; ++c)
        {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_ports[c], frames));
            std::copy(in, in + count, self->m_data[c].begin() + start);
        }
        self->m_frames.store(start + count, std::memory_order_release);
        return 0;
    }

    static int XRun(void* arg)
    {
        ++static_cast<CaptureClient*>(arg)->m_xruns;
        return 0;
    }

    jack_client_t* m_client = nullptr;
    std::mutex m_gate;
    bool m_recording = false;
    std::atomic<int> m_xruns{0};
    jack_port_t* m_ports[2] = {nullptr, nullptr};
    std::vector<std::vector<float>> m_data;
    std::atomic<int> m_frames{0};
};

template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The machine's JACK state outside the servers themselves: each jackd2
// server keeps files in /dev/shm (its socket "jack_<name>_<uid>_0", its
// semaphores "jack_sem.<uid>_<name>_*", its memory "jack-<uid>-<n>", the
// metadata folder "jack_db-<uid>") and an entry in the shared registry
// "jack-shm-registry". A server ended with SIGTERM removes all but the
// registry file (its entry cleared); a killed one leaves everything, and the
// registry holds only eight servers: once eight entries of dead servers with
// other names are there, every new server refuses to start ("Too many
// servers already active").
namespace jackstate
{
inline const char* const kFolder = "/dev/shm";

// True while any JACK server process (a zombie is none) runs on the
// machine, ours or another user's.
inline bool ServerRunning()
{
    for (const juce::File& task : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        if (!task.getFileName().containsOnly("0123456789"))
            continue;
        const juce::String comm = task.getChildFile("comm").loadFileAsString().trim();
        if (comm != "jackd" && comm != "jackdbus")
            continue;
        // The state follows the command name, which may hold spaces and ')'.
        const juce::String stat = task.getChildFile("stat").loadFileAsString();
        const juce::String state = stat.fromLastOccurrenceOf(")", false, false).trimStart().substring(0, 1);
        if (state.isNotEmpty() && state != "Z")
            return true;
    }
    return false;
}

// The JACK files in /dev/shm; with a server name, only those of that server.
// (Read with the standard library: the framework takes a socket for a
// folder.)
inline std::vector<std::filesystem::path> Files(const std::string& server = {})
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kFolder, error))
    {
        const std::string name = entry.path().filename().string();
        const bool jack = name.rfind("jack-", 0) == 0 || name.rfind("jack_", 0) == 0;
        const bool ours = name.rfind("jack_" + server + "_", 0) == 0 ||
                          (name.rfind("jack_sem.", 0) == 0 && name.find("_" + server + "_") != std::string::npos);
        if (jack && (server.empty() || ours))
            files.push_back(entry.path());
    }
    return files;
}

inline void Remove(const std::vector<std::filesystem::path>& files)
{
    std::error_code error;
    for (const std::filesystem::path& f : files)
        std::filesystem::remove_all(f, error);
}

// With no JACK server running, everything JACK keeps in /dev/shm is what
// killed servers left: removes it, the registry with its dead entries
// included. With a server running nothing is touched. Call while holding
// the test servers' turn.
inline void RemoveLeftovers()
{
    if (!ServerRunning())
        Remove(Files());
}
} // namespace jackstate

// A JACK server of this test's own (its name is unique to the process), on
// the dummy back end: 44100 Hz, 512 frames a period. JACK servers share
// state in /dev/shm and one that exits disturbs others starting meanwhile, so
// test runs that overlap (several checkouts on one machine) take turns
// through a lock file, which names the server of the test holding the turn.
// Whatever way a test ends (passed, failed, or its process killed), its
// server ends and nothing of it stays: the server dies with the test process,
// the next test ends a server the last holder of the turn left and removes
// what killed servers left in /dev/shm, and a test that ends normally
// removes the registry as well once no server runs.
class JackServer : public ::testing::Test
{
protected:
    static constexpr const char* kTurnFile = "/tmp/quillmark-jack-test.lock";

    void SetUp() override
    {
        m_turn = ::open(kTurnFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(m_turn, 0) << "cannot open " << kTurnFile;
        ASSERT_EQ(::flock(m_turn, LOCK_EX), 0);
        EndLastServer();
        jackstate::RemoveLeftovers();
        const std::string name = FreeServerName();
        ASSERT_FALSE(name.empty()) << "no free JACK server name: quillmark-test-" << ::getpid()
                                   << "-0 to -7 all have files in " << jackstate::kFolder
                                   << " and another JACK server runs";
        m_name = name;
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // A long client timeout: on a loaded machine a client that misses a
        // period by more than the default 500 ms is thrown out of the graph
        // for good, and the device would never be called again. Ordinary
        // scheduling: a server started again in a process that was a client
        // of a real-time one did not answer its clients; the tests that play
        // sound judge a take by the xruns counted in it instead.
        const char* argv[] = {"jackd", "--no-realtime", "-t", "30000", "-d",   "dummy",
                              "-r",    "44100",         "-p", "512",   nullptr};
        // The server must never outlive this process, even when a test aborts
        // before its tear-down: the kernel ends it when we die. It runs in a
        // process group of its own with its output in a file, so it can
        // never hold the test runner's output pipe open.
        m_log = "/tmp/quillmark-jackd-" + std::to_string(::getpid()) + ".log";
        const pid_t parent = ::getpid();
        m_server = ::fork();
        ASSERT_GE(m_server, 0);
        if (m_server == 0)
        {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            const int out = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (out >= 0)
            {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            if (in >= 0)
                ::dup2(in, STDIN_FILENO);
            ::execvp("jackd", const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::setpgid(m_server, m_server);
        RecordServer(m_server);
        StartGuardian();
        bool exited = false;
        int status = 0;
        const bool up = WaitFor(
            [&] {
                if (::waitpid(m_server, &status, WNOHANG) == m_server)
                {
                    exited = true;
                    m_server = -1;
                    return true;
                }
                jack_status_t opened{};
                jack_client_t* probe = jack_client_open("qmprobe", JackNoStartServer, &opened);
                if (probe == nullptr)
                    return false;
                jack_client_close(probe);
                return true;
            },
            // A server started again in a process that was a client of the
            // one before took longer to answer on a loaded machine.
            std::chrono::seconds(30));
        ASSERT_TRUE(up && !exited) << "the JACK server \"" << name << "\" did not start"
                                   << (!exited                                           ? ""
                                       : WIFEXITED(status) && WEXITSTATUS(status) == 127 ? " (no jackd: package jackd2)"
                                                                                         : " (jackd ended)")
                                   << ":\n"
                                   << LogTail();
    }

    void TearDown() override
    {
        if (m_server > 0)
        {
            ::kill(-m_server, SIGTERM);
            // A server that does not end in time is killed, and its files
            // removed by name.
            int status = 0;
            const bool ended =
                WaitFor([&] { return ::waitpid(m_server, &status, WNOHANG) == m_server; }, std::chrono::seconds(10));
            if (!ended)
            {
                std::fprintf(stderr, "the JACK server \"%s\" did not end on SIGTERM within 10 s: killed\n",
                             m_name.c_str());
                ::kill(-m_server, SIGKILL);
                ::waitpid(m_server, &status, 0);
            }
            m_server = -1;
        }
        EndGuardian();
        if (!m_name.empty())
            jackstate::Remove(jackstate::Files(m_name));
        ::unsetenv("JACK_DEFAULT_SERVER");
        if (m_turn >= 0)
        {
            RecordServer(0);
            jackstate::RemoveLeftovers();
            ::close(m_turn); // gives the turn to the next run
        }
        if (!m_log.empty() && !HasFailure())
            std::remove(m_log.c_str());
    }

private:
    // A shell that outlives this process: when the process ends without its
    // tear-down (killed, crashed, aborted), the pipe it reads from closes,
    // and it ends the server (a server whose clients died with the process
    // can hang in its own shut-down for good), removes the server's files
    // and, once it has the turn and no server runs, what JACK keeps in
    // /dev/shm. After a tear-down it is told "done" and just ends.
    void StartGuardian()
    {
        // $1 the server's process, $2 its name, $3 the turn file.
        static const char* const kScript = R"sh(
            read -r word
            [ "$word" = done ] && exit 0
            if kill -0 "$1" 2>/dev/null; then
                kill -TERM "$1"
                i=0
                while [ $i -lt 50 ] && kill -0 "$1" 2>/dev/null; do sleep 0.1; i=$((i + 1)); done
                kill -KILL "$1" 2>/dev/null
            fi
            exec flock "$3" sh -c '
                rm -rf /dev/shm/jack_"$1"_* /dev/shm/jack_sem.*_"$1"_*
                for task in /proc/[0-9]*; do
                    case "$(cat "$task/comm" 2>/dev/null)" in
                    jackd|jackdbus)
                        [ "$(cut -d")" -f2 "$task/stat" 2>/dev/null | cut -c2)" = Z ] || exit 0 ;;
                    esac
                done
                rm -rf /dev/shm/jack-* /dev/shm/jack_*
            ' sh "$2"
        )sh";
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "no pipe for the JACK server's guardian";
            return;
        }
        const std::string server = std::to_string(m_server);
        const char* argv[] = {"sh", "-c", kScript, "guardian", server.c_str(), m_name.c_str(), kTurnFile, nullptr};
        m_guardian = ::fork();
        if (m_guardian == 0)
        {
            ::setpgid(0, 0);
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(ends[0], STDIN_FILENO);
            if (null >= 0)
            {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execv("/bin/sh", const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(ends[0]);
        if (m_guardian < 0)
        {
            ::close(ends[1]);
            ADD_FAILURE() << "the JACK server's guardian did not start";
            return;
        }
        m_guard = ends[1];
    }

    // Tells the guardian the tear-down did its work, and waits for it.
    void EndGuardian()
    {
        if (m_guard >= 0)
        {
            const char done[] = "done\n";
            (void)!::write(m_guard, done, sizeof(done) - 1);
            ::close(m_guard);
            m_guard = -1;
        }
        if (m_guardian > 0)
        {
            int status = 0;
            if (!WaitFor([&] { return ::waitpid(m_guardian, &status, WNOHANG) == m_guardian; },
                         std::chrono::seconds(10)))
            {
                ::kill(-m_guardian, SIGKILL);
                ::waitpid(m_guardian, &status, 0);
            }
            m_guardian = -1;
        }
    }

    // Notes the server of the turn's holder in the turn file, its process
    // and its name (0: none).
    void RecordServer(pid_t server)
    {
        const std::string text = std::to_string(server) + " " + (server > 0 ? m_name : std::string()) + "\n";
        if (::ftruncate(m_turn, 0) != 0 || ::pwrite(m_turn, text.data(), text.size(), 0) < 0)
            ADD_FAILURE() << "cannot note the JACK server in " << kTurnFile;
    }

    // A server the last holder of the turn left (its process was killed
    // before its tear-down, and the server has not ended yet) is ended.
    void EndLastServer()
    {
        char text[128] = {};
        const ssize_t size = ::pread(m_turn, text, sizeof(text) - 1, 0);
        const juce::StringArray words = juce::StringArray::fromTokens(juce::String(text, size > 0 ? size : 0), false);
        const pid_t last = words.size() == 2 ? static_cast<pid_t>(words[0].getIntValue()) : 0;
        if (last <= 0)
            return;
        // Only that server: a jackd whose environment names it (the process
        // number may have been taken again).
        const juce::String named = "JACK_DEFAULT_SERVER=" + words[1];
        auto isJackd = [last, named] {
            const juce::File task("/proc/" + juce::String(last));
            std::ifstream file(task.getChildFile("environ").getFullPathName().toStdString(), std::ios::binary);
            juce::StringArray variables;
            for (std::string variable; std::getline(file, variable, '\0');)
                variables.add(juce::String::fromUTF8(variable.c_str()));
            return task.getChildFile("comm").loadFileAsString().trim() == "jackd" && variables.contains(named) &&
                   !task.getChildFile("stat")
                        .loadFileAsString()
                        .fromLastOccurrenceOf(")", false, false)
                        .trimStart()
                        .startsWith("Z");
        };
        if (!isJackd())
            return;
        ::kill(last, SIGTERM);
        if (!WaitFor([&] { return !isJackd(); }, std::chrono::seconds(10)))
        {
            ::kill(last, SIGKILL);
            WaitFor([&] { return !isJackd(); }, std::chrono::seconds(5));
        }
    }

    // The first name of this process's that has no files in /dev/shm (a
    // running server keeps its socket there); empty when all eight have.
    static std::string FreeServerName()
    {
        for (int n = 0; n < 8; ++n)
        {
            const std::string name = "quillmark-test-" + std::to_string(::getpid()) + "-" + std::to_string(n);
            if (jackstate::Files(name).empty())
                return name;
        }
        return {};
    }

    // What jackd said, less its banner, and what to do about a full
    // registry.
    std::string LogTail() const
    {
        const juce::StringArray lines = juce::StringArray::fromLines(juce::File(m_log).loadFileAsString().trim());
        juce::StringArray said;
        for (const juce::String& line : lines)
            if (!line.startsWith("jackdmp ") && !line.startsWith("Copyright") && !line.contains("WARRANTY") &&
                !line.startsWith("This is free software") && !line.startsWith("under certain conditions"))
                said.add("  " + line);
        while (said.size() > 8)
            said.remove(0);
        std::string text = said.joinIntoString("\n").toStdString() + "\n(" + m_log + ")";
        if (lines.joinIntoString("\n").contains("Too many servers"))
            text += "\nThe JACK registry in /dev/shm holds eight servers, dead ones included; other JACK servers "
                    "run now, so the dead entries cannot be removed. Once no JACK server runs, the next test "
                    "removes them.";
        return text;
    }

protected:
    juce::ScopedJuceInitialiser_GUI m_juce;
    pid_t m_server = -1;
    pid_t m_guardian = -1;
    int m_guard = -1;
    int m_turn = -1;
    std::string m_name;
    std::string m_log;
};
} // namespace qm::test
