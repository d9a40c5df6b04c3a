#include "platform/x11/WindowName.h"

#include "platform/x11/DisplayCheck.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qm::platform
{
namespace
{
// One connection, opened at the first call and kept: a title changes with
// every song list.
Display* display()
{
    static Display* const connection = XOpenDisplay(displayName().c_str());
    return connection;
}
} // namespace

bool setDesktopWindowName(NativeWindow window, const std::string& utf8)
{
    Display* x = display();
    if (x == nullptr || window == 0)
        return false;
    const Atom type = XInternAtom(x, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(x, static_cast<Window>(window), XInternAtom(x, property, False), type, 8, PropModeReplace,
                        bytes, length);
    XFlush(x);
    return true;
}
} // namespace qm::platform
