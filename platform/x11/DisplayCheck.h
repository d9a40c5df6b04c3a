#pragma once

#include <string>

// Whether the program can reach its X display at all, asked before any
// window is made: the framework builds its windows whether or not it opened
// the display, and crashes on the first one that looks for a screen.
namespace qm::platform
{
// The display the framework opens: DISPLAY, or ":0.0" when DISPLAY is unset
// or empty (as the framework does).
std::string displayName();

// True when a connection to that display opens (it is closed again at once).
// Any thread, before the framework's own connection exists.
[[nodiscard]] bool canOpenDisplay();
} // namespace qm::platform
