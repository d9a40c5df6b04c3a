#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// What the window manager is told about the program's windows, and what it
// says about the desktop, over the X server. The framework gives no window
// an owner on this system and ignores the desktop's panels; these calls fill
// that in. Each uses a connection of its own to the display named by
// DISPLAY; without a display they do nothing and report failure.
// Message thread only.
namespace qm::platform
{
// An X window id, as the framework's window peer hands it out.
using NativeWindow = std::uintptr_t;

// Makes the window a dialog of the owner: the owner becomes its transient
// parent (WM_TRANSIENT_FOR), so that window managers keep it above the owner
// and leave it out of the task list; its type becomes the dialog type; and its
// state includes the modal state exactly when `modal`. Works before the window
// is shown and after (then the window manager is asked through the root
// window, as it owns the state of a managed window). False without a display,
// with a null window or owner, or when the server does not know the window yet
// (the framework may not have sent its creation on its own connection).
bool markAsDialogOf(NativeWindow window, NativeWindow owner, bool modal);

// The window's transient parent (0: none or no display).
NativeWindow transientParentOf(NativeWindow window);

struct ClientPosition
{
    int x = 0;
    int y = 0;
    // The client area's size.
    int width = 0;
    int height = 0;
    // A window manager has taken the window over (it has WM_STATE).
    bool managed = false;
};

// Where the window's client area is on the screen, and its size, as the
// server has them now, whatever the framework last heard. None without a
// display or with a window the server does not know.
std::optional<ClientPosition> clientPositionOf(NativeWindow window);

struct ClientInFrame
{
    // Where the window's client area is on the screen now.
    int x = 0;
    int y = 0;
    // The window manager's frame shows the client area: false while the
    // frame is drawn without it (openbox draws a minimise and a restore as
    // the frame's caption alone travelling between the window's place and a
    // point below the screen, the client area inside it cut off); true when
    // the frame and the client area overlap, or the window has no frame. A
    // place read while this is false is a step of that drawing, not the
    // window's place.
    bool frameShowsClient = true;
};

// The window's client area and its frame as the server has them now. None
// without a display, or when the window is unknown or not shown.
std::optional<ClientInFrame> clientInFrameOf(NativeWindow window);

// Asks the window manager to put the window's client area at (x, y) on the
// screen (the display's pixels), naming the client's own place (the desktop
// protocol's move request with static gravity). Unlike a move of the window
// itself, which names the frame's place, it is not refused when it moves the
// window by exactly its frame's size, which openbox takes as a program's
// mistake and ignores. False without a display or a window.
bool requestClientAt(NativeWindow window, int x, int y);

// True when the window's top-level frame is stacked below the other's (both
// shown, on the same screen). False when either is unknown or not shown.
bool isStackedBelow(NativeWindow window, NativeWindow other);

// Calls `changed` on the message thread each time the window manager changes
// its list of managed windows or their stacking order (_NET_CLIENT_LIST and
// _NET_CLIENT_LIST_STACKING on the root window): after a window of the
// program was taken over, raised or lowered, by whichever party. One watch at
// a time; a new call replaces it, an empty function ends it. False without a
// display.
bool watchClientStacking(std::function<void()> changed);

struct WorkArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The area of the current desktop that panels and docks leave free, as the
// window manager publishes it (_NET_WORKAREA). None without a display, a
// window manager that publishes it, or a usable area.
std::optional<WorkArea> readWorkArea();
} // namespace qm::platform
