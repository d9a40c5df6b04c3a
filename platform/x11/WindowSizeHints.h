#pragma once

#include "platform/x11/DesktopWindowRoles.h"

// The size limits the window manager reads for a window of the framework
// (WM_NORMAL_HINTS). Each time the framework moves or resizes one of its
// windows it replaces these hints with the window's place and size alone, so
// that a window manager would let the user give the window any size; this
// puts the limits back.
// Message thread only.
namespace qm::platform
{
// A window's client area and the least and greatest sizes it may take, in
// the display's pixels (the window manager's frame not included).
struct ClientSizeHints
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};

// Replaces the window's WM_NORMAL_HINTS with what the framework writes there
// when it moves or resizes the window (the place and size, as the program's
// own: USPosition|USSize) and the limits (PMinSize|PMaxSize). Written on the
// framework's own connection, after all it has written so far, and sent at
// once; so call it after each move or resize the framework makes, as a later
// one loses the limits again. Makes no request that waits for the server (a
// reply would read the framework's events into its queue, unhandled). False
// without the framework's display, with a null window, or with limits that
// are not positive or whose least exceeds their greatest.
[[nodiscard]] bool keepSizeLimits(NativeWindow window, const ClientSizeHints& hints);
} // namespace qm::platform
