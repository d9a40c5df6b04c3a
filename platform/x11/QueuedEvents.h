#pragma once

#include "platform/x11/DesktopWindowRoles.h"

// Events the framework's X connection has read but not handled.
//
// The framework handles its X events when the connection's socket becomes
// readable. Any request of the framework that waits for a reply (a pointer
// query while a button repaints, a window's state read) also reads every
// event that has arrived by then into the connection's queue, and the socket
// is then empty: those events wait, unhandled, until some later event
// arrives. An Escape's key release read that way left a dialog open until
// the user moved the mouse. Message thread only.
namespace qm::platform
{
// When the framework's connection holds such events, sends `window` (a
// window of the framework's, which ignores the message) an event of its own
// so that the socket becomes readable and the framework reads its queue.
// Without queued events it makes no request to the server. True when the
// event was sent; false without a display, a window, or queued events.
bool wakeForQueuedEvents(NativeWindow window);
} // namespace qm::platform
