// A busy machine for window tests, made on purpose: the program is stopped
// the moment the window manager frames its first window, before it has heard
// of the frame, the window is minimised meanwhile, and the program goes on
// once the window manager has drawn a few steps of the minimise. The program
// thus learns of its frame, and places itself, while the window manager
// draws the window on its way off the screen, as happens now and then when
// the machine leaves the program no time as its window appears.
//
//   qm_test_minimise_while_framed PIDFILE READYFILE STEPS
//
// READYFILE is written once the root window is watched: start the program
// after it. PIDFILE names the program's process, read when its window is
// framed. STEPS is the number of the window manager's moves of the frame to
// wait for before the program goes on. Prints the window's id. Exit status 0
// on success, 1 when the display, the process or the window is not there
// within a minute, 2 on wrong arguments.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The next event, or false once the deadline has passed.
bool nextEvent(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline)
{
    while (XPending(display) == 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{ConnectionNumber(display), POLLIN, 0};
        poll(&watched, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s PIDFILE READYFILE STEPS\n", argv[0]);
        return 2;
    }
    const int steps = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::ofstream(argv[2]) << "ready\n";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Window client = None;
    Window frame = None;
    pid_t pid = 0;
    XEvent event;
    // The frame is made and the client put into it before either is shown.
    while (client == None)
    {
        if (!nextEvent(display, event, deadline))
            return 1;
        if (event.type != ReparentNotify || event.xreparent.parent == root)
            continue;
        std::ifstream(argv[1]) >> pid;
        if (pid <= 0 || kill(pid, SIGSTOP) != 0)
            return 1;
        client = event.xreparent.window;
        frame = event.xreparent.parent;
    }
    int status = 1;
    for (int moves = -1; moves < steps;)
    {
        if (!nextEvent(display, event, deadline))
            break;
        if (moves < 0 && event.type == MapNotify && event.xmap.window == frame)
        {
            // Shown: minimised as a user's click on the taskbar would.
            XIconifyWindow(display, client, DefaultScreen(display));
            XFlush(display);
            moves = 0;
        }
        else if (moves >= 0 && event.type == ConfigureNotify && event.xconfigure.window == frame)
        {
            ++moves;
        }
        if (moves == steps)
            status = 0;
    }
    kill(pid, SIGCONT);
    std::printf("0x%lx\n", client);
    XCloseDisplay(display);
    return status;
}
