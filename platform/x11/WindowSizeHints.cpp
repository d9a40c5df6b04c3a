#include "platform/x11/WindowSizeHints.h"

// The framework's own connection, its lock and the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace qm::platform
{
bool keepSizeLimits(NativeWindow window, const ClientSizeHints& hints)
{
    if (window == 0 || hints.minWidth <= 0 || hints.minHeight <= 0 || hints.minWidth > hints.maxWidth ||
        hints.minHeight > hints.maxHeight)
        return false;
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    XSizeHints written{};
    written.flags = USPosition | USSize | PMinSize | PMaxSize;
    written.x = hints.x;
    written.y = hints.y;
    written.width = hints.width;
    written.height = hints.height;
    written.min_width = hints.minWidth;
    written.min_height = hints.minHeight;
    written.max_width = hints.maxWidth;
    written.max_height = hints.maxHeight;
    // The framework's hints wait in this connection's buffer until it next
    // flushes; written on a connection of our own, ours could reach the
    // server first and be replaced. Here they follow the framework's.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSetWMNormalHints(display, static_cast<::Window>(window), &written);
    // Sent now: a window manager reads the hints when it is told they changed.
    XFlush(display);
    return true;
}
} // namespace qm::platform
