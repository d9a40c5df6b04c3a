/*
 * Picks the display the framework would open and tests it by opening a connection and closing it
 * again at once.
 */
#include "platform/x11/DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace qm::platform
{
std::string displayName()
{
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts the same as an unset one.
    if (name == nullptr || name[0] == '\0')
        return ":0.0";
    return name;
}

bool canOpenDisplay()
{
    Display* const connection = XOpenDisplay(displayName().c_str());
    if (connection == nullptr)
        return false;
    XCloseDisplay(connection);
    return true;
}
} // namespace qm::platform
