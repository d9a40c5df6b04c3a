#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance/SingleInstance.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using qm::platform::InstanceProblem;
using qm::platform::InstanceRole;

namespace
{
// A runtime folder of the test's own; the guard's folder below it is made
// with the mode given.
class Runtime
{
public:
    explicit Runtime(fs::perms mode)
    {
        fs::create_directory(folder());
        fs::permissions(folder(), mode, fs::perm_options::replace);
    }
    ~Runtime()
    {
        if (m_lock >= 0)
            ::close(m_lock);
    }
    fs::path folder() const { return m_root.path() / "quillmark"; }
    // Holds the lock as a running program does.
    void HoldLock()
    {
        m_lock = ::open((folder() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(m_lock, 0);
        ASSERT_EQ(::flock(m_lock, LOCK_EX | LOCK_NB), 0);
    }
    qm::platform::InstanceClaim Claim() const
    {
        return qm::platform::claimSingleInstance({"song.wav"}, "/somewhere", [](std::vector<std::string>) {});
    }

private:
    qm::test::TempFolder m_root;
    qm::test::ScopedEnv m_variable{"XDG_RUNTIME_DIR", m_root.path().string()};
    int m_lock = -1;
};

int listeningSocket(const fs::path& path, bool listenNow = true)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listenNow && ::listen(fd, 4) != 0))
        ADD_FAILURE() << "cannot listen on " << path;
    return fd;
}

bool hasWaitingConnection(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}
} // namespace

// A link planted as the lock is not followed: its target is not made and
// the start is refused.
TEST(SingleInstance, ALinkedLockIsRefused)
{
    Runtime runtime(fs::perms::owner_all);
    fs::create_symlink(runtime.folder() / "made-by-the-start", runtime.folder() / "instance.lock");
    const auto claim = runtime.Claim();
    EXPECT_EQ(claim.role, InstanceRole::Failed);
    EXPECT_EQ(claim.problem, InstanceProblem::FileNotOurs);
    EXPECT_EQ(claim.path, (runtime.folder() / "instance.lock").string());
    EXPECT_FALSE(claim.otherRunning) << "whether a program runs cannot be told";
    EXPECT_FALSE(fs::exists(runtime.folder() / "made-by-the-start"));
}

// In a folder others may enter the running program is still found through
// its lock; nothing is handed over and a first start does not listen there.
TEST(SingleInstance, AnOpenFolderStillFindsTheRunningProgram)
{
    {
        Runtime runtime(fs::perms::all);
        runtime.HoldLock();
        const int listener = listeningSocket(runtime.folder() / "instance.sock");
        const auto claim = runtime.Claim();
        EXPECT_EQ(claim.role, InstanceRole::Failed);
        EXPECT_EQ(claim.problem, InstanceProblem::FolderNotPrivate);
        EXPECT_EQ(claim.path, runtime.folder().string());
        EXPECT_TRUE(claim.otherRunning);
        EXPECT_FALSE(hasWaitingConnection(listener)) << "nothing is sent into an open folder";
        ::close(listener);
    }
    Runtime runtime(fs::perms::all);
    const auto claim = runtime.Claim();
    EXPECT_EQ(claim.role, InstanceRole::First);
    EXPECT_EQ(claim.problem, InstanceProblem::FolderNotPrivate);
    EXPECT_FALSE(fs::exists(runtime.folder() / "instance.sock"));
    // The first start holds the lock all the same.
    const int lock = ::open((runtime.folder() / "instance.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ::close(lock);
}

// The file names go only to a socket of this user's own program: not
// through a link to a socket elsewhere, not to a listener of another user.
TEST(SingleInstance, HandsOverOnlyToAProgramOfThisUser)
{
    {
        Runtime runtime(fs::perms::owner_all);
        runtime.HoldLock();
        const int elsewhere = listeningSocket(runtime.folder().parent_path() / "elsewhere.sock");
        fs::create_symlink(runtime.folder().parent_path() / "elsewhere.sock", runtime.folder() / "instance.sock");
        const auto claim = runtime.Claim();
        EXPECT_EQ(claim.role, InstanceRole::Failed);
        EXPECT_EQ(claim.problem, InstanceProblem::FileNotOurs);
        EXPECT_TRUE(claim.otherRunning) << "its lock is held";
        EXPECT_FALSE(hasWaitingConnection(elsewhere));
        ::close(elsewhere);
    }
    if (::getuid() != 0)
        GTEST_SKIP() << "a listener of another user needs the superuser";
    Runtime runtime(fs::perms::owner_all);
    runtime.HoldLock();
    // The socket file is this user's; the process listening on it is not.
    const int socket = listeningSocket(runtime.folder() / "instance.sock", false);
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(done[1]);
        char byte;
        if (::setuid(65534) != 0 || ::listen(socket, 4) != 0)
            ::_exit(1);
        ::_exit(::read(done[0], &byte, 1) == 0 ? 0 : 1);
    }
    ::close(done[0]);
    // The child listens once it has given up the superuser's rights.
    for (int tries = 0; tries < 500; ++tries)
    {
        int listening = 0;
        socklen_t length = sizeof listening;
        if (::getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0)
            break;
        ::usleep(10000);
    }
    const auto claim = runtime.Claim();
    ::close(done[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(claim.role, InstanceRole::Failed);
    EXPECT_EQ(claim.problem, InstanceProblem::FileNotOurs);
    EXPECT_EQ(status, 0);
    ::close(socket);
}
