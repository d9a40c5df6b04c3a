#include "platform/x11/DesktopWindowRoles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace qm::platform
{
namespace
{
// One connection, opened at the first call and kept: the calls come with
// every dialog, and the framework's connection is not ours to use.
Display* display()
{
    static Display* const connection = XOpenDisplay(nullptr);
    return connection;
}

Atom atom(Display* x, const char* name)
{
    return XInternAtom(x, name, False);
}

// The 32-bit items of a property (longs, as Xlib hands them), at most `limit`.
std::vector<long> readLongs(Display* x, Window window, Atom property, Atom type, long limit)
{
    std::vector<long> values;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, property, 0, limit, False, type, &actualType, &actualFormat, &count, &remaining,
                           &data) == Success &&
        data != nullptr && actualType == type && actualFormat == 32)
    {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

// The window's attributes and where its client area's origin is on the
// screen; false when the server does not know the window.
bool readOnScreen(Display* x, Window window, XWindowAttributes& attributes, int& rootX, int& rootY)
{
    Window child = 0;
    return XGetWindowAttributes(x, window, &attributes) != 0 &&
           XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child) != 0;
}

// True once a window manager has taken the window over (it has WM_STATE).
bool isManaged(Display* x, Window window)
{
    const Atom wmState = atom(x, "WM_STATE");
    return !readLongs(x, window, wmState, wmState, 2).empty();
}
} // namespace

bool markAsDialogOf(NativeWindow window, NativeWindow owner, bool modal)
{
    Display* x = display();
    if (x == nullptr || window == 0 || owner == 0 || window == owner)
        return false;
    const Window w = static_cast<Window>(window);
    // The framework creates its windows on a connection of its own: a window
    // whose creation it has not sent yet is unknown here, and every write
    // below would fail without a word.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, w, &attributes) == 0)
        return false;
    XSetTransientForHint(x, w, static_cast<Window>(owner));

    const Atom dialogType = atom(x, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(x, w, atom(x, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialogType), 1);

    const Atom state = atom(x, "_NET_WM_STATE");
    const Atom modalState = atom(x, "_NET_WM_STATE_MODAL");
    if (isManaged(x, w))
    {
        // A managed window's state belongs to the window manager: ask it.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = modal ? 1 : 0; // add or remove
        event.xclient.data.l[1] = static_cast<long>(modalState);
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    else
    {
        std::vector<long> states = readLongs(x, w, state, XA_ATOM, 64);
        const auto end = std::remove(states.begin(), states.end(), static_cast<long>(modalState));
        const bool present = end != states.end();
        if (modal && !present)
            XChangeProperty(x, w, state, XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<const unsigned char*>(&modalState), 1);
        else if (!modal && present)
            XChangeProperty(x, w, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.data()),
                            static_cast<int>(end - states.begin()));
    }
    // Written before the framework maps the window, on its own connection:
    // the window manager must see the roles when it first manages it.
    XSync(x, False);
    return true;
}

NativeWindow transientParentOf(NativeWindow window)
{
    Display* x = display();
    Window parent = 0;
    if (x == nullptr || window == 0 || XGetTransientForHint(x, static_cast<Window>(window), &parent) == 0)
        return 0;
    return static_cast<NativeWindow>(parent);
}

std::optional<ClientPosition> clientPositionOf(NativeWindow window)
{
    Display* x = display();
    if (x == nullptr || window == 0)
        return std::nullopt;
    const Window w = static_cast<Window>(window);
    XWindowAttributes attributes{};
    int rootX = 0;
    int rootY = 0;
    if (!readOnScreen(x, w, attributes, rootX, rootY))
        return std::nullopt;
    return ClientPosition{rootX, rootY, attributes.width, attributes.height, isManaged(x, w)};
}

namespace
{
// The child of the root window that holds the window: the window manager's
// frame around it, or the window itself on a bare server.
Window topLevelOf(Display* x, Window window)
{
    for (int depth = 0; depth < 64 && window != 0; ++depth)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
    return 0;
}
} // namespace

std::optional<ClientInFrame> clientInFrameOf(NativeWindow window)
{
    Display* x = display();
    if (x == nullptr || window == 0)
        return std::nullopt;
    const Window w = static_cast<Window>(window);
    XWindowAttributes client{};
    int clientX = 0;
    int clientY = 0;
    if (!readOnScreen(x, w, client, clientX, clientY) || client.map_state != IsViewable)
        return std::nullopt;
    const Window top = topLevelOf(x, w);
    if (top == 0)
        return std::nullopt;
    if (top == w)
        return ClientInFrame{clientX, clientY, true};
    XWindowAttributes frame{};
    if (XGetWindowAttributes(x, top, &frame) == 0)
        return std::nullopt;
    // The frame is a child of the root: its place is on the screen.
    const bool apartX = clientX >= frame.x + frame.width || frame.x >= clientX + client.width;
    const bool apartY = clientY >= frame.y + frame.height || frame.y >= clientY + client.height;
    return ClientInFrame{clientX, clientY, !(apartX || apartY)};
}

bool requestClientAt(NativeWindow window, int x, int y)
{
    Display* x11 = display();
    if (x11 == nullptr || window == 0)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = x11;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = atom(x11, "_NET_MOVERESIZE_WINDOW");
    event.xclient.format = 32;
    // Static gravity, x and y given, from an application.
    event.xclient.data.l[0] = StaticGravity | (1L << 8) | (1L << 9) | (1L << 12);
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    XSendEvent(x11, DefaultRootWindow(x11), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x11);
    return true;
}

bool isStackedBelow(NativeWindow window, NativeWindow other)
{
    Display* x = display();
    if (x == nullptr || window == 0 || other == 0)
        return false;
    const Window a = topLevelOf(x, static_cast<Window>(window));
    const Window b = topLevelOf(x, static_cast<Window>(other));
    if (a == 0 || b == 0 || a == b)
        return false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0)
        return false;
    // The root's children come bottom first.
    int indexA = -1;
    int indexB = -1;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == a)
            indexA = static_cast<int>(i);
        if (children[i] == b)
            indexB = static_cast<int>(i);
    }
    if (children != nullptr)
        XFree(children);
    return indexA >= 0 && indexB >= 0 && indexA < indexB;
}

namespace
{
// The watch has a connection of its own, which makes no requests that wait
// for replies once set up: every event it gets is read from its socket, so
// the message loop's wait on that socket sees each one.
struct StackingWatch
{
    Display* connection = nullptr;
    Atom clientList = None;
    Atom clientStacking = None;
    std::function<void()> changed;
};

StackingWatch& stackingWatch()
{
    static StackingWatch watch;
    return watch;
}

void readStackingEvents()
{
    StackingWatch& watch = stackingWatch();
    bool changed = false;
    while (watch.connection != nullptr && XPending(watch.connection) > 0)
    {
        XEvent event{};
        XNextEvent(watch.connection, &event);
        if (event.type == PropertyNotify &&
            (event.xproperty.atom == watch.clientList || event.xproperty.atom == watch.clientStacking))
            changed = true;
    }
    // Called last: it may end the watch.
    if (changed && watch.changed)
        watch.changed();
}
} // namespace

bool watchClientStacking(std::function<void()> changed)
{
    StackingWatch& watch = stackingWatch();
    watch.changed = std::move(changed);
    if (!watch.changed)
    {
        if (watch.connection != nullptr)
        {
            juce::LinuxEventLoop::unregisterFdCallback(ConnectionNumber(watch.connection));
            XCloseDisplay(watch.connection);
            watch.connection = nullptr;
        }
        return true;
    }
    if (watch.connection != nullptr)
        return true;
    watch.connection = XOpenDisplay(nullptr);
    if (watch.connection == nullptr)
        return false;
    watch.clientList = atom(watch.connection, "_NET_CLIENT_LIST");
    watch.clientStacking = atom(watch.connection, "_NET_CLIENT_LIST_STACKING");
    XSelectInput(watch.connection, DefaultRootWindow(watch.connection), PropertyChangeMask);
    XSync(watch.connection, False);
    juce::LinuxEventLoop::registerFdCallback(ConnectionNumber(watch.connection), [](int) { readStackingEvents(); });
    return true;
}

std::optional<WorkArea> readWorkArea()
{
    Display* x = display();
    if (x == nullptr)
        return std::nullopt;
    const Window root = DefaultRootWindow(x);
    // Four numbers per desktop; the current desktop's, else the first.
    const std::vector<long> areas = readLongs(x, root, atom(x, "_NET_WORKAREA"), XA_CARDINAL, 4 * 64);
    const std::vector<long> current = readLongs(x, root, atom(x, "_NET_CURRENT_DESKTOP"), XA_CARDINAL, 1);
    std::size_t desktop = current.empty() || current[0] < 0 ? 0 : static_cast<std::size_t>(current[0]);
    if ((desktop + 1) * 4 > areas.size())
        desktop = 0;
    if (areas.size() < 4)
        return std::nullopt;
    const long* area = areas.data() + desktop * 4;
    if (area[2] <= 0 || area[3] <= 0)
        return std::nullopt;
    return WorkArea{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                    static_cast<int>(area[3])};
}
} // namespace qm::platform
