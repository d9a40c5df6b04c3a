#pragma once

#include <functional>
#include <string>
#include <vector>

// One running program per user. The first process holds a lock in a private
// runtime folder ($XDG_RUNTIME_DIR/quillmark, else /tmp/quillmark-<uid>) for
// its whole life and listens on a socket there; a later process hands its
// working folder and arguments to the first one and ends. Only processes of
// the same user are heard and spoken to (checked on both ends of the socket);
// a message that is malformed or larger than 1 MiB is dropped. The lock and
// the socket are never reached through a link.
namespace qm::platform
{
enum class [[nodiscard]] InstanceRole{
    // This is the first process (it listens when the folder was usable).
    First,
    // The arguments went to the running process: this one ends with 0.
    HandedOver,
    // A running process could not be reached, or whether one runs cannot be
    // told safely: this one tells the user and ends with 1.
    Failed,
};

// What the user is to be told about the runtime folder.
enum class InstanceProblem
{
    None,
    // The folder may be entered by others or is not a folder of this user:
    // a running program is still found through its lock, but nothing is
    // handed over and nothing listens there.
    FolderNotPrivate,
    // The lock or the socket is not a file of this user (a link, for one,
    // or a listener of another user): it is not used.
    FileNotOurs,
    // The running program does not answer or did not take the files.
    NoAnswer,
};

struct InstanceClaim
{
    InstanceRole role = InstanceRole::First;
    InstanceProblem problem = InstanceProblem::None;
    // The folder or file the problem concerns (the runtime folder when there
    // is none).
    std::string path;
    // What went wrong, in words for the log; empty when all went well.
    std::string message;
    // A program of this user holds the lock, so one is known to run; false
    // where the lock could not be looked at (it is not a file of ours).
    bool otherRunning = false;
};

inline constexpr size_t kMaxHandOverBytes = 1u << 20;

// Called on the listening thread with the sender's working folder first,
// then its arguments.
using HandOverReceiver = std::function<void(std::vector<std::string> items)>;

// Takes the lock, or hands the arguments over. The receiver is called for
// every later start while this process runs. Call once, before any window.
InstanceClaim claimSingleInstance(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                  HandOverReceiver receiver);

// Stops listening (the thread is asked to end and joined) and removes the
// socket. The lock goes with the process.
void releaseSingleInstance();

// The runtime folder the guard uses.
std::string singleInstanceFolder();
} // namespace qm::platform
