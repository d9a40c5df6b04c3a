// Another X client that sends a window a key event of no key: a press or a
// release of key code 0, which no keyboard has (real key codes start at 8).
// Any client may send a window such an event, and to a program that keeps
// which keys are down it looks as a key state that no real key reports, as
// the key-map event's first byte (key codes 0 to 7, which Xlib leaves
// unwritten) does.
//
//   qm_test_keyless_event WINDOW press|release
//
// WINDOW is the window's id (decimal or 0x hex). Returns once the server has
// taken the event. Exit status 0 on success, 1 when the display cannot be
// opened or the event is refused, 2 on wrong arguments.

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "press") != 0 && std::strcmp(argv[2], "release") != 0))
        return 2;
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    if (window == 0)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    const bool press = std::strcmp(argv[2], "press") == 0;
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = 0;
    const Status sent = XSendEvent(display, window, False, press ? KeyPressMask : KeyReleaseMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
}
