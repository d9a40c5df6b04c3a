#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavrel
{
// Puts a dialog (a top-level window of the program) centred over the main
// window and keeps it there until the window manager has shown it so.
//
// While a window manager takes a new window over, the framework can read the
// window's place from the server when it is inside the manager's frame and
// the frame is still at the screen's corner; no later event need correct
// that, and the framework's next change of the window's bounds (a box that
// grows with its message) puts it at the corner for good. Under load a
// manager can also keep the size the framework made the window with before
// it was placed. So after every move or resize, and once the window is
// active, the place is read back from the server; until it is shown where it
// was put, it is put there again (a few times at most). Once it has been
// shown in place, later moves are the user's.
//
// A member of the window it places (so it lives as long as the window);
// message thread only. The window calls windowBoundsChanged() from moved()
// and resized(), and windowActivated() when it becomes the active window.
class DialogPlacement
{
public:
    enum class Size
    {
        held,    // the size given to placeOver() is held too (a chooser)
        followed // a size the program gives the window later is taken on, around the same centre (a box)
    };

    DialogPlacement(juce::TopLevelWindow& window, Size size);

    // Centres the window over the owner (the screen when there is none) at
    // the size, and holds it there until it is shown so.
    void placeOver(juce::Component* owner, int width, int height);

    void windowBoundsChanged();
    void windowActivated();

    // The bounds it was put at (empty before placeOver()).
    juce::Rectangle<int> getPlaced() const { return m_placed; }

private:
    void checkLater();
    void check();

    juce::TopLevelWindow& m_window;
    const Size m_size;
    juce::Rectangle<int> m_placed;
    bool m_placedShown = false;
    bool m_checkPending = false;
    int m_corrections = 0;
};
} // namespace Tavrel
