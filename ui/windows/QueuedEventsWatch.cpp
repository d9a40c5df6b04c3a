/*
 * Ties a vertical-blank attachment to the window so that each display refresh hands the window's
 * native handle to the platform wake call.
 */
#include "ui/windows/QueuedEventsWatch.h"

#include "platform/x11/QueuedEvents.h"

namespace Tavrel
{
QueuedEventsWatch::QueuedEventsWatch(juce::Component& window)
    : m_window(window),
      m_attachment(&window, [this] {
          // A window with no peer has no native handle, so that refresh does nothing; the call's
          // result is dropped.
          if (juce::ComponentPeer* peer = m_window.getPeer())
              (void)qm::platform::wakeForQueuedEvents(
                  reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle())); // false: nothing waited
      })
{
}
} // namespace Tavrel
