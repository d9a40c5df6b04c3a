#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavrel
{
// Puts a dialog (a top-level window of the program) centred over the main
// window, whole, and keeps it so until the window manager has shown it so;
// then makes it the active window, so that the keyboard goes to it.
//
// While a window manager takes a new window over, the framework can read the
// window's place from the server when it is inside the manager's frame and
// the frame is still at the screen's corner; no later event need correct
// that, and the framework's next change of the window's bounds (a box that
// grows with its message) puts it at the corner for good. The framework also
// takes on whatever size the server reports, and on a busy machine the
// window manager can report a size the program has already left behind (a
// box that grew as its rows and buttons were added, before the manager had
// carried out the growth): any move of the window sent with that size would
// cut the box short for good. So the size the window's content asked for is
// kept here apart from what the server reports, every correction sends that
// size, and after every move or resize, and once the window is active, the
// place and size are read back from the server; until they are those put,
// they are put again (a few times at most). Once the window has been shown
// in place, later moves are the user's; a size below the one asked for is
// still put right.
//
// A member of the window it places (so it lives as long as the window);
// message thread only. The window calls windowBoundsChanged() from moved()
// and resized(), and windowActivated() when it becomes the active window.
class DialogPlacement
{
public:
    enum class Size
    {
        // The size given to placeOver() is the window's size (a chooser).
        held,
        // The program grows the window later (a box that takes on rows,
        // buttons or a longer message): a larger size is taken on, centred
        // where the window was put. A box never shrinks by its program, so a
        // smaller size is a report of a size it had before, never taken.
        followed
    };

    DialogPlacement(juce::TopLevelWindow& window, Size size);

    // Centres the window over the owner (the screen when there is none) at
    // the size, and holds it there until it is shown so.
    void placeOver(juce::Component* owner, int width, int height);

    void windowBoundsChanged();
    void windowActivated();

    // The bounds it puts the window at (empty before placeOver()).
    juce::Rectangle<int> getPlaced() const { return m_placed; }

private:
    void checkLater();
    void check();
    // Asks for the keyboard once the window is shown, when it is the
    // topmost modal window and not active yet.
    void activate();

    juce::TopLevelWindow& m_window;
    const Size m_size;
    juce::Rectangle<int> m_placed;
    bool m_placedShown = false;
    bool m_checkPending = false;
    bool m_activated = false;
    int m_corrections = 0;
};
} // namespace Tavrel
