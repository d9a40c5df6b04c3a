// The framework's own connection and its lock are declared only with the X
// headers; this is the one file that reaches them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/x11/WindowSizeHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qm::platform
{
bool keepSizeLimits(NativeWindow window, const ClientSizeLimits& limits)
{
    if (window == 0 || limits.minWidth <= 0 || limits.minHeight <= 0 || limits.minWidth > limits.maxWidth ||
        limits.minHeight > limits.maxHeight)
        return false;
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* x = system != nullptr ? system->getDisplay() : nullptr;
    if (x == nullptr)
        return false;
    const ::Window w = static_cast<::Window>(window);

    // The framework writes its hints on this connection and sends them when
    // it next flushes; a write on another connection could reach the server
    // first and be replaced. Here the read comes after the framework's write
    // and ours after both.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x, w, &hints, &supplied) == 0)
    {
        // No hints yet, or no such window.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, w, &attributes) == 0)
            return false;
        hints = XSizeHints{};
    }
    const bool carried = (hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) &&
                         hints.min_width == limits.minWidth && hints.min_height == limits.minHeight &&
                         hints.max_width == limits.maxWidth && hints.max_height == limits.maxHeight;
    if (carried)
        return true;
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = limits.minWidth;
    hints.min_height = limits.minHeight;
    hints.max_width = limits.maxWidth;
    hints.max_height = limits.maxHeight;
    XSetWMNormalHints(x, w, &hints);
    // Sent now: a window manager reads the hints when it is told they changed.
    XFlush(x);
    return true;
}
} // namespace qm::platform
