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
// The least and the greatest size of a window's client area, in the
// display's pixels (the window manager's frame not included).
struct ClientSizeLimits
{
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};

// Makes the window's WM_NORMAL_HINTS carry the limits (PMinSize|PMaxSize),
// keeping the place, size and any other items the framework wrote there.
// Writes on the framework's own connection to the X server, after all it has
// written so far, so call it after each move or resize the framework makes:
// a later one loses the limits again. Leaves hints that already carry these
// limits alone. False without the framework's display, with a null window,
// limits that are not positive or whose least exceeds their greatest, or a
// window the server does not know.
[[nodiscard]] bool keepSizeLimits(NativeWindow window, const ClientSizeLimits& limits);
} // namespace qm::platform
