#include "platform/x11/QueuedEvents.h"

// The framework's own connection, its lock and the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace qm::platform
{
bool wakeForQueuedEvents(NativeWindow window)
{
    if (window == 0)
        return false;
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what is already in the queue: no reading, no request.
    if (XEventsQueued(display, QueuedAlready) == 0)
        return false;
    // A client message of a type the framework does not know, which it
    // drops once it has handled the events queued before it.
    static const Atom wake = XInternAtom(display, "_QUILLMARK_WAKE", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(window);
    event.xclient.message_type = wake;
    event.xclient.format = 32;
    XSendEvent(display, static_cast<::Window>(window), False, NoEventMask, &event);
    XFlush(display);
    return true;
}
} // namespace qm::platform
