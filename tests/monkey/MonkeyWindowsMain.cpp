// The X side of the monkey test (scripts/monkey.sh), for what xdotool cannot
// do on a server without a window manager:
//
//   qm_monkey_windows list         one line per top-level window that is
//                                  mapped, bottom to top of the stack:
//                                  "ID X Y WIDTH HEIGHT NAME"
//   qm_monkey_windows close ID     asks the window to close as a window
//                                  manager's close button does (the
//                                  WM_DELETE_WINDOW protocol message)
//
// Either makes the window-manager protocol atoms first; run it once before
// the program starts, so that the program knows them.
//
// Exit status 0 on success, 1 when the display or the window is not there,
// 2 on wrong arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
std::string windowName(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr && type == utf8 && format == 8)
        name.assign(reinterpret_cast<const char*>(data), items);
    if (data != nullptr)
        XFree(data);
    if (name.empty())
    {
        // The framework gives WM_NAME in UTF-8, which XFetchName refuses.
        XTextProperty property{};
        if (XGetWMName(display, window, &property) != 0 && property.value != nullptr)
        {
            if (property.format == 8)
                name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
        }
    }
    for (char& c : name)
        if (c == '\n' || c == '\r')
            c = ' ';
    return name;
}

int list(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 1;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
            attributes.c_class != InputOutput)
            continue;
        std::printf("0x%lx %d %d %d %d %s\n", static_cast<unsigned long>(children[i]), attributes.x, attributes.y,
                    attributes.width, attributes.height, windowName(display, children[i]).c_str());
    }
    if (children != nullptr)
        XFree(children);
    return 0;
}

int close(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return 1;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// A window that has gone between listing and asking must not end the run.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "close") == 0 && argc != 3))
    {
        std::fprintf(stderr, "usage: %s list | close WINDOW\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    // A program looks up the window-manager protocol atoms once, at its
    // start, and only as they exist then; on a server without a window
    // manager nobody has made them yet, and the program would never know the
    // close message. Any call made before the program starts makes them.
    for (const char* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        XInternAtom(display, atom, False);
    int status = 2;
    if (std::strcmp(argv[1], "list") == 0)
        status = list(display);
    else if (std::strcmp(argv[1], "close") == 0)
        status = close(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    XCloseDisplay(display);
    return status;
}
