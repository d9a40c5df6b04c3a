#pragma once

#include "platform/x11/DesktopWindowRoles.h"

#include <string>

// The window's title as the desktop's own property. The framework sets only
// WM_NAME (in the locale's encoding); window managers and task lists of
// today read _NET_WM_NAME and _NET_WM_ICON_NAME, in UTF-8, first. Uses a
// connection of its own to the display the framework opens. Message thread.
namespace qm::platform
{
// Sets both properties to the UTF-8 text. False without a display or with a
// null window (the window then keeps the framework's WM_NAME only).
[[nodiscard]] bool setDesktopWindowName(NativeWindow window, const std::string& utf8);
} // namespace qm::platform
