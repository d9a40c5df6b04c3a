#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavrel
{
// Keeps the framework's X events from waiting unhandled in its connection's
// queue (see platform/x11/QueuedEvents.h): at each display refresh of the
// window, which the framework's repaint timer brings anyway, it wakes the
// framework's reader when events wait. One watch serves every window of the
// program, as they share the connection. Message thread only; the window
// must outlive the watch.
class QueuedEventsWatch
{
public:
    explicit QueuedEventsWatch(juce::Component& window);

private:
    juce::Component& m_window;
    juce::VBlankAttachment m_attachment;
};
} // namespace Tavrel
