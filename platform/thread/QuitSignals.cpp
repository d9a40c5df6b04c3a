#include "platform/thread/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qm::platform
{
namespace
{
// Lock-free, so the handler may touch them.
std::atomic<bool> g_quitRequested{false};
std::atomic<int> g_wakeWrite{-1};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// write() is async-signal-safe; a full pipe already wakes the loop, so a
// failed write loses nothing. errno is kept for the interrupted code.
void writeWakeByte()
{
    const int fd = g_wakeWrite.load();
    if (fd < 0)
        return;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

extern "C" void noteQuitSignal(int)
{
    g_quitRequested.store(true);
    writeWakeByte();
}

// Both ends non-blocking and closed on exec; they live as long as the process.
int makeWakePipe()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    g_wakeWrite.store(ends[1]);
    return ends[0];
}
} // namespace

int messageWakeFd()
{
    static const int readEnd = makeWakePipe();
    return readEnd;
}

void installQuitSignalHandlers()
{
    // The pipe exists before a handler can write to it.
    (void)messageWakeFd();
    struct sigaction action = {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool takeQuitSignal()
{
    return g_quitRequested.exchange(false);
}

void wakeMessageLoop()
{
    (void)messageWakeFd();
    writeWakeByte();
}

void drainMessageWake()
{
    const int fd = messageWakeFd();
    if (fd < 0)
        return;
    char bytes[64];
    while (::read(fd, bytes, sizeof(bytes)) > 0)
    {
    }
}
} // namespace qm::platform
