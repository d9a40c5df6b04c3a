#pragma once

// A JACK server of a test's own on the dummy back end, and a JACK client that
// records what reaches it: for the tests that play through the device
// manager's JACK driver. The test executable links the JACK client library.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// A process to wait for with a deadline: a Linux process handle (pidfd),
// which poll() reports readable once the process has ended, whether it is a
// child or not. It refers to one process for good: a process number taken
// again by another process after the end is never signalled.
class ProcessHandle
{
public:
    explicit ProcessHandle(pid_t pid)
        : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))
    {
    }
    ~ProcessHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // False when the process had already gone (and been reaped).
    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    bool Signal(int signal) const { return ::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0) == 0; }
    // True once the process has ended (a child then waits to be reaped),
    // false when it still runs at the end of the limit.
    bool WaitForEnd(std::chrono::milliseconds limit) const;

private:
    int m_fd;
};

// Waits on the descriptors until one is ready or the deadline passes; the
// number of ready descriptors, 0 at the deadline.
inline int PollUntil(pollfd* fds, nfds_t count, std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const int ready = ::poll(fds, count, static_cast<int>(std::max<long long>(left, 0)));
        if (ready >= 0 || errno != EINTR)
            return std::max(ready, 0);
    }
}

inline bool ProcessHandle::WaitForEnd(std::chrono::milliseconds limit) const
{
    if (m_fd < 0)
        return true;
    pollfd end{m_fd, POLLIN, 0};
    return PollUntil(&end, 1, std::chrono::steady_clock::now() + limit) > 0;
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
//
// The JACK library maps the registry (and the metadata folder's files) the
// first time its process opens a client and keeps that mapping until the
// process ends. A registry file removed and made anew by the next server is
// therefore never seen by a process that was a client before: it looks the
// new server's memory up in the old registry, and every client it opens
// fails ("Cannot open shm segment"). So nothing is removed while any process
// holds one of these files mapped.
namespace jackstate
{
inline const char* const kFolder = "/dev/shm";

// A process's file of /proc; empty when the process ended while it was read
// (the read fails with ESRCH, which the stream's buffer reports by
// throwing): such a process is gone.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text;
    try
    {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    catch (const std::ios_base::failure&)
    {
        return {};
    }
    return text;
}

// The running processes' numbers (from /proc).
inline std::vector<pid_t> Processes()
{
    std::vector<pid_t> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
            processes.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return processes;
}

// The state letter of a process ("Z" for a zombie), empty once it is gone.
// The state follows the command name, which may hold spaces and ')'.
inline std::string State(pid_t process)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(process) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? std::string() : stat.substr(close + 2, 1);
}

// True while any JACK server process (a zombie is none) runs on the
// machine, ours or another user's.
inline bool ServerRunning()
{
    for (const pid_t process : Processes())
    {
        std::string command = ReadFile("/proc/" + std::to_string(process) + "/comm");
        if (!command.empty() && command.back() == '\n')
            command.pop_back();
        if ((command == "jackd" || command == "jackdbus") && !State(process).empty() && State(process) != "Z")
            return true;
    }
    return false;
}

// True while a process other than `except` has a JACK file of /dev/shm
// mapped (a JACK client or server). Processes of other users whose maps
// cannot be read are not counted.
inline bool FilesMapped(pid_t except)
{
    for (const pid_t process : Processes())
        if (process != except &&
            ReadFile("/proc/" + std::to_string(process) + "/maps").find(std::string(kFolder) + "/jack") !=
                std::string::npos)
            return true;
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

// With no JACK server running and no process but `except` holding a JACK
// file mapped, everything JACK keeps in /dev/shm is what ended or killed
// servers left: removes it, the registry with its dead entries included.
// Otherwise nothing is touched. Call while holding the test servers' turn.
inline void RemoveLeftovers(pid_t except = 0)
{
    if (!ServerRunning() && !FilesMapped(except))
        Remove(Files());
}
} // namespace jackstate

namespace detail
{
// What the JACK library said while a probe client opened.
inline std::mutex& JackSaidGate()
{
    static std::mutex gate;
    return gate;
}
inline std::string& JackSaid()
{
    static std::string said;
    return said;
}
inline void KeepJackMessage(const char* message)
{
    std::lock_guard<std::mutex> guard(JackSaidGate());
    if (JackSaid().size() < 4096)
        JackSaid() += std::string("  ") + message + "\n";
}
inline void PrintJackMessage(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}
} // namespace detail

// A JACK server of this test's own on the dummy back end: 44100 Hz, 512
// frames a period. JACK servers share state in /dev/shm and one that exits
// disturbs others starting meanwhile, so test runs that overlap (several
// checkouts on one machine) take turns through a lock file, which names the
// server of the test holding the turn. As they take turns, the test servers
// share one name, "quillmark-test-0" (or the next of eight whose files are
// gone): a server killed with its test leaves its entry in JACK's registry,
// which the next server of that name takes over instead of filling the
// registry's eight places with dead entries.
// Whatever way a test ends (passed, failed, or its process killed), its
// server ends and nothing of it stays: the server dies with the test process,
// the process's guardian ends it and removes its files after a process that
// died, the next test ends a server the last holder of the turn left, and
// the last process using JACK removes what is left in /dev/shm, the registry
// included, when it ends (or its guardian does, after it).
class JackServer : public ::testing::Test
{
protected:
    static constexpr const char* kTurnFile = "/tmp/quillmark-jack-test.lock";
    // Generous: a loaded machine starts a server in well under a second.
    static constexpr std::chrono::seconds kStartLimit{30};
    static constexpr std::chrono::seconds kEndLimit{10};

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TakeTurn());
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }

    void TearDown() override
    {
        EndServer();
        ::unsetenv("JACK_DEFAULT_SERVER");
        if (m_turn >= 0)
        {
            ::close(m_turn); // gives the turn to the next run
            m_turn = -1;
        }
        // The log goes with the test; a failed test shows it first.
        if (!m_log.empty())
        {
            if (HasFailure())
                std::cerr << "What jackd wrote (" << m_log << "):\n"
                          << juce::File(m_log).loadFileAsString().toStdString() << "\n";
            std::remove(m_log.c_str());
        }
    }

    // Starts this test's server and returns once it answers a client; a
    // server ended with EndServer starts again under its name, as a sound
    // server that restarts.
    void StartServer()
    {
        // A long client timeout: on a loaded machine a client that misses a
        // period by more than the default 500 ms is thrown out of the graph
        // for good, and the device would never be called again. Ordinary
        // scheduling: the tests that play sound judge a take by the xruns
        // counted in it.
        const char* argv[] = {"jackd", "--no-realtime", "-t", "30000", "-d",   "dummy",
                              "-r",    "44100",         "-p", "512",   nullptr};
        // The server must never outlive this process, even when a test aborts
        // before its tear-down: the kernel ends it when we die. It runs in a
        // process group of its own with its output in a file, so it can
        // never hold the test runner's output pipe open.
        const pid_t parent = ::getpid();
        m_server = ::fork();
        ASSERT_GE(m_server, 0);
        if (m_server == 0)
        {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            const int out = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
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
        TellGuardian("start " + std::to_string(m_server) + " " + m_log);
        ASSERT_NO_FATAL_FAILURE(WaitUntilAnswering());
    }

    // Ends this test's server (SIGTERM; killed when it has not ended within
    // 10 s) and removes what a killed server leaves under its name. The test
    // keeps its turn.
    void EndServer()
    {
        if (m_server > 0)
        {
            const ProcessHandle server(m_server);
            ::kill(-m_server, SIGTERM);
            if (!server.WaitForEnd(kEndLimit))
            {
                std::fprintf(stderr, "the JACK server \"%s\" did not end within %d s of SIGTERM: killed\n",
                             m_name.c_str(), static_cast<int>(kEndLimit.count()));
                ::kill(-m_server, SIGKILL);
            }
            // The guardian forgets the server before its process number is
            // free to be taken again.
            TellGuardian("end");
            int status = 0;
            ::waitpid(m_server, &status, 0);
            m_server = -1;
        }
        if (!m_name.empty())
            jackstate::Remove(jackstate::Files(m_name));
        if (m_turn >= 0)
            RecordServer(0);
    }

private:
    // Takes the turn (waiting for other runs' tests), ends what the last
    // holder left, and chooses the server's name.
    void TakeTurn()
    {
        m_turn = ::open(kTurnFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(m_turn, 0) << "cannot open " << kTurnFile;
        if (::flock(m_turn, LOCK_EX | LOCK_NB) != 0)
        {
            // Another test or a guardian's clean-up holds the turn: said
            // before and after, so that the wait is not taken for this
            // test's.
            std::fprintf(stderr, "waiting for the JACK test servers' turn, held by another test or a clean-up\n");
            const auto asked = std::chrono::steady_clock::now();
            ASSERT_EQ(::flock(m_turn, LOCK_EX), 0);
            std::fprintf(stderr, "had the turn after %.1f s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        }
        RemoveLeftoversAtExit();
        StartGuardian();
        ASSERT_NO_FATAL_FAILURE(EndLastServer());
        jackstate::RemoveLeftovers();
        m_name = FreeServerName();
        ASSERT_FALSE(m_name.empty()) << "no free JACK server name: " << NamePrefix() << "0 to 7 all have files in "
                                     << jackstate::kFolder << " and another JACK server runs";
        ::setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // One log for the test's servers (a restarted one writes after the
        // first).
        m_log = "/tmp/quillmark-jackd-" + std::to_string(::getpid()) + ".log";
        std::remove(m_log.c_str());
    }

    // Once per process: when it ends (its clients closed, its servers
    // ended), removes what JACK keeps in /dev/shm if no JACK server runs and
    // no other process has those files mapped. (This process keeps them
    // mapped until it ends, so its tests cannot remove them.) A turn held by
    // another run is not waited for: that run is a JACK user, and the last
    // one removes them.
    static void RemoveLeftoversAtExit()
    {
        static const bool registered = std::atexit([] {
                                           const int turn = ::open(kTurnFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                                           if (turn < 0)
                                               return;
                                           if (::flock(turn, LOCK_EX | LOCK_NB) == 0)
                                               jackstate::RemoveLeftovers(::getpid());
                                           ::close(turn);
                                       }) == 0;
        (void)registered; // a process whose hook was refused leaves files the next run removes
    }

    // Waits until the server answers a client, and fails the test with what
    // went wrong when it ends first or does not answer within the limit.
    // The server listens once its socket is in /dev/shm; the wait sleeps on
    // the folder's changes (inotify) and on the server's end, and opens a
    // probe client each time the folder changed while the socket is there.
    void WaitUntilAnswering()
    {
        const std::filesystem::path socket =
            std::filesystem::path(jackstate::kFolder) / ("jack_" + m_name + "_" + std::to_string(::getuid()) + "_0");
        const int changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(changes, 0) << "no inotify: " << std::strerror(errno);
        const bool watched = ::inotify_add_watch(changes, jackstate::kFolder, IN_CREATE | IN_MOVED_TO) >= 0;
        const int watchError = errno;
        const ProcessHandle server(m_server);
        if (!watched || !server.IsValid())
            ::close(changes);
        ASSERT_TRUE(watched) << "cannot watch " << jackstate::kFolder << ": " << std::strerror(watchError);
        ASSERT_TRUE(server.IsValid()) << "no handle on the JACK server's process";

        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        bool changed = true;
        bool listened = false;
        bool answered = false;
        bool ended = false;
        std::string said;
        for (;;)
        {
            ended = server.WaitForEnd(std::chrono::milliseconds(0));
            if (ended)
                break;
            if (changed && std::filesystem::exists(socket))
            {
                listened = true;
                answered = Probe(said);
                if (answered)
                    break;
            }
            pollfd waits[2] = {{changes, POLLIN, 0}, {server.Fd(), POLLIN, 0}};
            if (PollUntil(waits, 2, deadline) == 0)
                break;
            changed = (waits[0].revents & POLLIN) != 0;
            char events[4096];
            while (::read(changes, events, sizeof(events)) > 0)
            {
            }
        }
        ::close(changes);
        if (ended)
        {
            // The guardian forgets the server before its process number is
            // free to be taken again.
            TellGuardian("end");
            ::waitpid(m_server, &m_status, 0);
            m_server = -1;
        }
        ASSERT_TRUE(answered) << "the JACK server \"" << m_name << "\" "
                              << (ended      ? EndedText()
                                  : listened ? "did not answer a client within " + std::to_string(kStartLimit.count()) +
                                                   " s; the JACK library said:\n" + said
                                             : "did not make its socket " + socket.string() + " within " +
                                                   std::to_string(kStartLimit.count()) + " s")
                              << "\njackd said:\n"
                              << LogTail();
    }

    // Opens and closes a client of the server; what the library said on a
    // refusal goes to `said`.
    static bool Probe(std::string& said)
    {
        {
            std::lock_guard<std::mutex> guard(detail::JackSaidGate());
            detail::JackSaid().clear();
        }
        jack_set_error_function(&detail::KeepJackMessage);
        jack_status_t status{};
        jack_client_t* probe = jack_client_open("qmprobe", JackNoStartServer, &status);
        if (probe != nullptr)
            jack_client_close(probe);
        jack_set_error_function(&detail::PrintJackMessage);
        std::lock_guard<std::mutex> guard(detail::JackSaidGate());
        said = detail::JackSaid();
        return probe != nullptr;
    }

    std::string EndedText() const
    {
        if (WIFEXITED(m_status) && WEXITSTATUS(m_status) == 127)
            return "did not start: no jackd (package jackd2)";
        if (WIFEXITED(m_status))
            return "ended with status " + std::to_string(WEXITSTATUS(m_status)) + " before it answered a client";
        return "ended on signal " + std::to_string(WTERMSIG(m_status)) + " before it answered a client";
    }

    // A shell that outlives this process, one for all its servers: it is
    // told of each server that starts and ends, and when the process ends
    // (normally, killed, crashed or aborted; the socket it reads from
    // closes) it ends a server the process left running (a server whose
    // clients died with the process can hang in its own shut-down for good:
    // killed after 10 s, noted in the server's log), and once it has the
    // turn removes the files of test servers and, when no server runs and no
    // process has JACK's files mapped, what JACK keeps in /dev/shm.
    static void StartGuardian()
    {
        if (GuardSocket() >= 0)
            return;
        // $1 the turn file, $2 the start of the test servers' names (their
        // files are removed under the turn, when no test server runs).
        // Lines read: "start <server's process (and group)> <its log>",
        // "end". pidwait (package procps) sleeps until the group has ended
        // (status 0, or 1 when it had already); timeout ends it at the
        // deadline (status 124).
        static const char* const kScript = R"sh(
            server=0
            while read -r word process log; do
                case "$word" in
                start) server=$process; serverlog=$log ;;
                end) server=0 ;;
                esac
            done
            if [ "$server" -gt 0 ] && kill -0 "$server" 2>/dev/null; then
                kill -TERM "-$server"
                timeout 10 pidwait -g "$server"
                ended=$?
                if [ $ended -gt 1 ]; then
                    echo "guardian: the server did not end within 10 s of SIGTERM (status $ended): killed" >>"$serverlog"
                    kill -KILL "-$server" 2>/dev/null
                    timeout 10 pidwait -g "$server"
                fi
            fi
            exec flock "$1" sh -c '
                rm -rf /dev/shm/jack_"$1"* /dev/shm/jack_sem.*_"$1"*
                for task in /proc/[0-9]*; do
                    case "$(cat "$task/comm" 2>/dev/null)" in
                    jackd|jackdbus)
                        [ "$(cut -d")" -f2 "$task/stat" 2>/dev/null | cut -c2)" = Z ] || exit 0 ;;
                    esac
                done
                grep -qs /dev/shm/jack /proc/[0-9]*/maps && exit 0
                rm -rf /dev/shm/jack-* /dev/shm/jack_*
            ' sh "$2"
        )sh";
        // A socket rather than a pipe: a word to a guardian that is gone
        // fails instead of raising SIGPIPE.
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        {
            ADD_FAILURE() << "no socket for the JACK servers' guardian: " << std::strerror(errno);
            return;
        }
        const std::string names = NamePrefix();
        const char* argv[] = {"sh", "-c", kScript, "guardian", kTurnFile, names.c_str(), nullptr};
        // Started through a child that ends at once, so that the guardian is
        // no descendant of this process: ctest ends a test that runs over
        // its time-out with all its descendants (the server included).
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::setpgid(0, 0);
            if (::fork() != 0)
                ::_exit(0);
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
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            ::close(ends[1]);
            ADD_FAILURE() << "the JACK servers' guardian did not start";
            return;
        }
        // Open until the process ends; the guardian is never waited for (it
        // works after the process).
        GuardSocket() = ends[1];
    }

    static int& GuardSocket()
    {
        static int socket = -1;
        return socket;
    }

    static void TellGuardian(const std::string& line)
    {
        const std::string text = line + "\n";
        if (GuardSocket() < 0 || ::send(GuardSocket(), text.data(), text.size(), MSG_NOSIGNAL) < 0)
            ADD_FAILURE() << "the JACK servers' guardian is gone: a killed test would leave its server";
    }

    // The start of the test servers' names.
    static std::string NamePrefix() { return "quillmark-test-"; }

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
        // number may have been taken again). Checked once the handle is
        // taken, so the handle refers to that server.
        const ProcessHandle server(last);
        const std::string named = "JACK_DEFAULT_SERVER=" + words[1].toStdString();
        const std::string environment = jackstate::ReadFile("/proc/" + std::to_string(last) + "/environ");
        const bool isJackd =
            server.IsValid() && jackstate::State(last) != "Z" &&
            jackstate::ReadFile("/proc/" + std::to_string(last) + "/comm") == "jackd\n" &&
            (environment.find('\0' + named + '\0') != std::string::npos || environment.rfind(named + '\0', 0) == 0);
        if (!isJackd)
            return;
        server.Signal(SIGTERM);
        if (server.WaitForEnd(kEndLimit))
            return;
        server.Signal(SIGKILL);
        ASSERT_TRUE(server.WaitForEnd(kEndLimit))
            << "the JACK server " << last << " that the last test left did not end on SIGKILL";
    }

    // The first test server name that has no files in /dev/shm (a running
    // server keeps its socket there); empty when all eight have.
    static std::string FreeServerName()
    {
        for (int n = 0; n < 8; ++n)
        {
            const std::string name = NamePrefix() + std::to_string(n);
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
        std::string text = said.joinIntoString("\n").toStdString() + "\n(the whole log follows the test)";
        if (lines.joinIntoString("\n").contains("Too many servers"))
            text += "\nThe JACK registry in /dev/shm holds eight servers, dead ones included; other JACK servers "
                    "run now, or other processes have it mapped, so the dead entries cannot be removed. Once no "
                    "JACK server runs and no JACK client is left, the next test removes them.";
        return text;
    }

protected:
    juce::ScopedJuceInitialiser_GUI m_juce;
    pid_t m_server = -1;
    int m_turn = -1;
    int m_status = 0;
    std::string m_name;
    std::string m_log;
};
} // namespace qm::test
