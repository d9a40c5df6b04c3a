#pragma once

// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in a terminal) as quit
// requests: the handlers only note the signal and wake the message loop; the
// message thread asks with takeQuitSignal and quits as it would for its own
// quit request. Installing replaces the framework's own SIGINT handling,
// which would quit without asking while a session runs.
//
// The wake-up is a pipe whose read end the message loop watches, so nothing
// polls: a handler writes a byte to it, and so may any thread that leaves
// work for the message thread (wakeMessageLoop).
namespace qm::platform
{
// Makes the wake-up pipe (when it does not exist yet) and installs the
// handlers. Message thread, once.
void installQuitSignalHandlers();
// True once per signal received since the last call. Any thread.
bool takeQuitSignal();
// The read end of the wake-up pipe, made on first use (non-blocking); -1 when
// no pipe could be made. Any thread.
int messageWakeFd();
// Writes a byte to the wake-up pipe. Any thread (a handler writes on its own).
void wakeMessageLoop();
// Reads every byte waiting in the pipe; the watcher calls it before it looks
// for work. Message thread.
void drainMessageWake();
} // namespace qm::platform
